#pragma once
// The invoicing run of the order screen: the customer's open lines are copied into the user's work
// table, the user marks what to invoice (reserving stock), and the marked lines become one invoice
// or credit note: kind, VAT, currency and charges are settled in the totals window and, after
// "Eingaben OK ?", the document is booked (invoice_commit.h).
#include <string>
#include <vector>

#include "console/core/desk.h"
#include "console/orders/invoice_commit.h"
#include "platform/settings/settings.h"
#include "platform/values/date.h"

namespace xq::orders {

using desk::Desk;

extern const settings::Setting kCreditNoteWriters;   // may write credit notes
extern const settings::Setting kDepotCreditWriters;  // may write depot credit notes
extern const settings::Setting kPoolContact;         // whom to tell when the print pool fails

// The invoicing run for the current customer (KD) on the order alias (depot: the depot lines).
void FAKTFUNCS(Desk& d, bool depot);

// A line of the run: the order line as copied, and whether it is marked.
struct RunLine {
    DraftLine draft;
    bool marked = false;
    bool stockCovers = false;
    // What the browse and the header show besides the line's amounts (as the line's handles read them).
    std::string kdnr;                    // as stored
    std::string faktNr, vknr, bearb;     // trimmed
    double rabatt = 0, mRabatt = 0;
    Date lftermin;
};

// Appends the current order line to the work table (TMP) when the desk has one, and returns its copy.
RunLine AUF2TMP(Desk& d);

// The checks of the "Rechnung" item before the document is made: a message when refused.
std::optional<std::string> invoiceRefusal(Desk& d, double markedSum, bool hasBags);

// Document creation from the marked lines (asks kind, VAT, currency, shows the totals window and
// books after "Eingaben OK ?").
void AUFAKT(Desk& d, bool depot, std::vector<DraftLine> marked);

// The kind a marked selection may not become (signs, currencies, depot state): the message.
std::optional<std::string> kindRefusal(const std::vector<DraftLine>& marked, DocKind kind, bool english);

// The reversal of the current order line's invoiced bookings (customer revenue, sales counter and
// stock with its journal entry, revenue per group), for the deletion of invoiced lines.
void invoicedStatistics(Desk& d, bool depotInvoice, std::string_view text);

}  // namespace xq::orders

#pragma once
// Booking an invoice or credit note: everything the document changes is computed into a plan
// first (register record, direct-dispatch address, order lines and rest lines, customer, articles
// and stock journal, revenue per group, parcel record, print pool, notices), then carried out
// under the document's journal (invoice_journal.h), so that a desk killed half way leaves either
// no document (a gap in the numbers) or one whole one.
//
// The number is drawn only after the user confirmed the document, under the configuration
// record's lock, together with the order numbers of the rest lines; nothing is drawn that could
// have to be given back.
#include <optional>
#include <string>
#include <vector>

#include "common/intentjournal.h"
#include "console/core/desk.h"
#include "console/orders/invoice_totals.h"

namespace xq::orders {

using desk::Desk;

// A marked line as the commit needs it: the work-table copy of the order line.
struct DraftLine {
    MarkedLine line;
    std::string lfAdr;
    std::vector<common::FieldRaw> image;   // every field of the order line as copied
};

struct DocumentAddress {
    std::string anrede, name, strasse, plz, ort, land;
};

struct InvoiceDraft {
    DocKind kind = DocKind::Invoice;
    Date date;
    std::string kdnr;
    std::string customerName, customerTown;
    std::string zahlart;                     // first 16 characters of the customer's ZAHLART
    std::vector<DraftLine> lines;
    double goodsValue = 0;
    Charges charges;
    Totals totals;
    double vatRate = 0;
    std::string currency = "EUR";
    PaymentTerms terms;
    double skonto = 0;
    std::string versandart;                  // code and text
    bool directDispatch = false;
    std::optional<DocumentAddress> dispatch; // the address of the first marked line that has one
    std::string lfAdr;                       // delivery address of the run
    bool warehouseShipment = false;          // the goods go to the customer's warehouse (WH_SHIP)
    std::string text;                        // remark
    bool deductionApplied = false, surchargeApplied = false;
    // filled by the commit
    std::string number;
    std::vector<std::string> restNumbers;    // one per split line, in line order
};

// Whether the document moves stock (not a depot sale, not an invoice whose way begins "07").
bool movesStock(const InvoiceDraft& draft);

class PlanTables;

// The plan of a document whose number and rest numbers are set. `tables`: the tables a booking
// opened for its plans (kept open from the check to the run), else opened for this plan alone.
common::JournalPlan invoicePlan(Desk& d, const InvoiceDraft& draft, PlanTables* tables = nullptr);

// The lines are still open and as copied; otherwise the message naming the first that is not.
std::optional<std::string> recheckLines(Desk& d, const InvoiceDraft& draft, PlanTables* tables = nullptr);

struct CommitResult {
    bool booked = false;      // the document exists (complete, or completed at the next start)
    std::string message;      // for the user when not booked or not complete
};

// Re-checks, draws the numbers and books the document.
CommitResult commitInvoice(Desk& d, InvoiceDraft& draft);

// The last number of invoices and credit notes: the register keeps six digits.
inline constexpr int64_t kLastDocumentNumber = 999999;
// The message when the counter of invoices (or credit notes) stands at the last number.
struct InvoiceProfile;
std::string documentNumbersExhausted(const InvoiceProfile& ip, bool credit);

}  // namespace xq::orders

#pragma once
// Chain invoices and credit notes: the values of the invoice dialog, VAT and totals, the numbers
// (LASTWBGRG / LASTWBGGS of xq_cnf, shared with the export build's invoicing), and the booking of
// head, customer and positions.
//
// A booking is planned first and then carried out through the intent journal (common/
// intentjournal.h): the head (the anchor), the customer's turnover, last sale and importer lines,
// then every position. A program killed at any moment leaves the booking whole or void; the next
// start finishes a journal nobody holds (recoverChainJournals).
//
// The rate is frozen when the number is drawn: EXCHG_RATE of head and positions is set then and
// kept; VAL_EURO is VAL_GOODS at that rate whenever the head is saved. The customer's running-year
// turnover follows the invoiced value: the save that draws the number adds VAL_EURO (a credit note
// subtracts it); a later save books only the difference to the VAL_EURO stored before it, so a
// re-save without change books nothing. Deleting an invoiced order gives its value back.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chainbill/chainbill.h"
#include "common/intentjournal.h"

namespace xq::chainbill {

// What the dialog completes and SAVEINV writes.
struct InvoiceData {
    std::string poNoCust;
    xq::Date poDate, invDate;
    std::string employee, currency;
    double valueOfGoods = 0;
    std::string shipCond;
    xq::Date shipDate;
    double bankFee = 0;
    std::string comment;
    double total = 0;                 // value of goods + bank fee + flat-fee total
    std::array<int, 4> zz{};          // payment days ZZ1 to ZZ4
    bool creditNote = false;
    std::string flatFeeText;
    // the invoice-only extras
    std::string aquisit, proven;
    double grossWeight = 0, netWeight = 0;
    std::array<std::string, 6> importers;
    std::string paymTerms;
};

inline constexpr const char* kDefaultFlatFeeText = "Climate-neutral instruments (CN/KR) ";
inline constexpr const char* kPaymentInAdvance = "payment in advance";

// The settings: customers without bank fee, customers never charged VAT, a comment per customer.
bool paysNoBankFee(std::string_view kdnr);
bool neverChargedVat(std::string_view kdnr);
// The configured comment of the customer, blanks when none; always 80 characters.
std::string CCREATECOMMENT(std::string_view kdnr);

// VAT: 19 % of the total rounded to cents when NATION begins "DE" (any case) and the customer is
// not on the no-VAT list; else 0.
double invoiceVat(double total, std::string_view nation, bool noVatCustomer);
// The payment terms after the first payment-days field was left: "payment in advance" for 0, else
// empty.
std::string termsForFirstDays(int days);

// The defaults of the dialog for the current head of the order (a stored document: its values).
InvoiceData invoiceDefaults(ChainBill& cb, const std::string& poNo);

// The outcome of a booking.
struct InvoiceSaveResult {
    bool saved = false;        // every step carried out
    bool leftOpen = false;     // stopped after the head: the next start finishes it
    std::string invNo;         // the document's number (drawn or kept)
    std::string message;       // why not, for the box
};

// Writes head, customer and positions for the order `poNo` (SAVEINV and PUTINV2POS in one
// journalled booking). Draws the number when the head has none.
InvoiceSaveResult SAVEINV(ChainBill& cb, const std::string& poNo, const InvoiceData& d);

// After the order editor stored an invoiced order: VAL_EURO follows VAL_GOODS at the frozen rate,
// and the customer's turnover moves by the difference. Nothing happens when they agree.
InvoiceSaveResult followInvoicedValue(ChainBill& cb, const std::string& poNo);

// Deleting an invoiced order: the customer gets the value back and the head goes, in one booking
// (the positions are deleted before, with their log records). true when the head is gone.
bool deleteInvoicedHead(ChainBill& cb, const std::string& poNo, std::string& message);

// Where the journals lie (setting [chainbill] journal_folder, relative: in the data root).
std::filesystem::path chainJournalFolder(const ChainBill& cb);
// Finishes every journal nobody holds; returns the messages of what stays open.
std::vector<std::string> recoverChainJournals(ChainBill& cb);

}  // namespace xq::chainbill

#pragma once
// Sending a purchase order and keeping it: the order number, the values of the order mail, the
// mail or fax job with its HTML table of the lines, storing header, lines and free text, and the
// supplier backorder SUPPBO of the articles as order creation and deletion change it.
//
// Three modes: a new order (from the proposal), a re-order of an existing order under its number
// (from the editor) and a resend of an order unchanged (from the order list).
#include <optional>
#include <string>
#include <vector>

#include "common/jobfile.h"
#include "orderpad/orderpad.h"
#include "platform/values/date.h"

namespace xq::orderpad {

enum class SendMode { New, Reorder, Resend };

// The supplier record as the order mail and printout read it.
struct Supplier {
    std::string lfnr, name1, name2, ap, fax;
    std::string email[5];
    std::string anrede1, anrede2, endetxt1, endetxt2;
    bool copy2buy = false, copy2chn = false, copy2ptn = false;
};
// The supplier by number (also a hidden one); nullopt when there is none.
std::optional<Supplier> readSupplier(OrderPad& p, std::string_view lfnr);

// The next purchase-order number "H" + five digits, drawn under the configuration record's lock;
// nullopt (after a message) when the user gave up waiting or the numbers are used up.
std::optional<std::string> CGETNEUBESTNR(OrderPad& p);

// Mail address check; with quiet false an invalid address is reported in a message box.
bool LVALIDMAIL(OrderPad& p, std::string_view address, bool quiet);

// What the order mail dialog shows and the sending uses.
struct Compose {
    SendMode mode = SendMode::New;
    std::string bestnr, lfnr;
    Date orderDate;       // the order's BESTAM (resend mode), else today
    Date requested;       // the requested delivery date
    std::string first, second;    // recipients 1 and 2 (padded to 100)
    std::string subject, salutation, freeText, foot;
    Supplier supplier;
};
// The dialog's values before it opens; the number must be known (CGETNEUBESTNR or the order's).
Compose composeValues(OrderPad& p, SendMode mode, const std::string& bestnr, const std::string& lfnr, Date requested,
                      Date orderDate);
// The date sentence and the foot text for a requested date (edits of the foot text are lost).
std::string dateSentence(Date requested);
std::string footText(const OrderPad& p, const Supplier& s, Date requested, const std::string& freeText);
// The foot text after the free text was edited ("Text hinzufügen"): free text first.
std::string footTextWithFreeText(const OrderPad& p, const Supplier& s, Date requested, const std::string& freeText);

// One line of the order as the mail, the printout and the China workbook show it; figures from
// the article as it is now.
struct OrderRow {
    std::string artnr, lfbestnr, bez, zustext, curr;
    double qty = 0, packsize = 0, singlevol = 0;
    double masterBoxes = 0, volume = 0, single = 0, value = 0;   // value = IMPPREISLW * qty / unit
};
// The rows of the work table (WRK) or of the stored lines of an order (BP); quantity > 0 only,
// unless `withEmpty` asks for the order's lines without quantity too.
std::vector<OrderRow> rowsOfWork(OrderPad& p);
std::vector<OrderRow> rowsOfOrder(OrderPad& p, const std::string& bestnr, bool withEmpty = false);

// The job: mail ("@@EMAIL" with recipients) when the first recipient is a valid address, fax
// ("@@NUMMER") otherwise; subject, then the HTML body.
common::JobFile buildOrderJob(const OrderPad& p, const Compose& c, const std::vector<OrderRow>& rows);
// Why the order cannot be sent to anyone ("" when it can).
std::string recipientProblem(const Compose& c);

// Stores a new order (header, free text, lines, SUPPBO) or the re-order's date and text. Lines
// whose append the user gave up are dropped from `rows`. false (after a message) when the header
// append was given up: nothing is stored.
bool storeOrder(OrderPad& p, const Compose& c, std::vector<OrderRow>& rows);

// The outcome of sending.
struct SendResult {
    bool sent = false;       // the order was stored (and the job written unless jobError is set)
    std::string message;     // what to tell the user ("" for nothing)
    std::filesystem::path job;
};
// Checks the recipients, stores (new and re-order), writes the job into the pick-up folder.
SendResult sendOrder(OrderPad& p, const Compose& c);

// SUPPBO of every line's article raised (or lowered) by BESTANZ / unit, each under its lock.
void UPDART(OrderPad& p, const std::string& bestnr, bool subtract);
// The header's BESTAM onto every line of the order.
void DATE2BP(OrderPad& p, const std::string& bestnr);
// The free text of the order into bs_info.
void WRITEPOTEXT(OrderPad& p, const std::string& text, const std::string& bestnr);

// Text for the HTML body: & < > " as entities.
std::string htmlText(std::string_view s);

}  // namespace xq::orderpad

#pragma once
// The customer order screen: one customer's open order lines (or depot lines), the menu that
// enters, prints, cancels and deletes them, and the marking runs of printing and cancelling.
//
// Marks of a marking run live in the visit (the set of marked order numbers), not in the lines'
// MARKIERT flags: a mark left on disk by a run that ended abnormally is neither trusted nor
// cancelled, and leaving the screen drops the marks of an unfinished run, so that only a
// confirmed storno ever cancels lines.
#include <set>
#include <string>
#include <string_view>

#include "console/orders/orders.h"
#include "platform/xbase/table.h"

namespace xq::orders {

// The direct-dispatch address being entered (the branch builds have two address lines).
struct DispatchAddress {
    std::string anrede, name, strasse, adr1, adr2, plz, ort, land;
};

// What one visit of the order screen keeps (shared with order entry and invoicing).
struct OrderVisit {
    enum class Run { None, Print, Storno };
    bool depot = false;
    std::string kdnr;                 // as stored (6 characters)
    OrderNumbers confirmation;        // lines entered or selected in this visit
    DispatchAddress dispatch;
    std::string deliveryText;         // the shown delivery-address text
    std::string lineText, buyer, customerOrderNo;   // carried from one entry pass to the next
    std::set<std::string> marks;      // AUF_NR of the lines marked in the running run
    Run run = Run::None;
    bool memoChecked = false;
    double total = 0;                 // the shown line total
};

// The delivery-address text of the main address ("an Hauptadresse", export "on main address",
// English "to main address"; padded with "." to 49).
std::string mainAddressText(const Desk& d);
// A visit's state as the screen sets it when it opens (RESETLFADR and the blank address).
void resetVisit(const Desk& d, OrderVisit& v);

// The screen (depot: the depot lines of a depot customer); the current customer is KD's.
void KDAUFUNCS(Desk& d, bool depot);
// Binds alias AUF to au_depot (true) or auftrag (false) with its seven index files; ends the
// program with the build's message when the table cannot be opened.
void SWITCHAUDBF(Desk& d, bool depot);
// The customer has at least one open line in AUF (order and record of AUF are kept).
bool LOPENAUF(Desk& d, std::string_view kdnr);

// Keyed browsing of one customer's lines in the current order of `auf`.
void AUGOTOP(xbase::Table& auf, std::string_view kdnr);
void AUGOBOTTOM(xbase::Table& auf, std::string_view kdnr);
long AUSKIPPER(xbase::Table& auf, long n, std::string_view kdnr);

// The article exists and its stock covers the quantity (ART's order and record are kept).
bool CHECKARTMENGE(Desk& d, std::string_view artnr, double quantity);
// The combined percentage of two successive discounts, and its "@E 99.9" form.
double ZGR1R2(double r1, double r2);
std::string CZGR1R2(double r1, double r2);

// Rows `row` and `row` + 1 of a line's header, for the current AUF line of customer `kdnr`: the
// remark ("Bemerkung" and the line's text, marked "D-Versand/" in yellow on red when the line goes
// to a direct-dispatch address: by its invoice once invoiced, else by its own address record) and
// "LfAdresse" with the delivery address text. The order screen and the invoiced lines show both.
void showRemarkAndDelivery(Desk& d, int row, std::string_view kdnr, tui::Attr base);

// The sum of GESAMT of the customer's shown lines.
double lineTotal(Desk& d, std::string_view kdnr);

// The print dialog, the overview dialog and the end of a marking run.
void PRAUFKD(Desk& d, OrderVisit& v);
void DOAUFLIST(Desk& d, OrderVisit& v);
// Ends the marking run: a confirmed storno cancels the marked lines (instrument lines on the
// production plan excepted), any other run only drops its marks. Returns the new line total.
double DELPRINTMARKS(Desk& d, OrderVisit& v, bool storno);

// The current line may be deleted by this user today (delete right and, for an older line, the
// configured list); shows the build's message for an older line.
bool mayDeleteLine(Desk& d);

}  // namespace xq::orders

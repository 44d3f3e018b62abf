#pragma once
// The entry conditions and checks of the order-entry mask's fields: the pick lists of the order
// kind, the credit-note reason and the discounts, the text question with its direct-dispatch
// address, and the salesperson check. Each entry condition shows its list or question, writes the
// choice into its field and returns false (the field itself is never typed into), except the text
// question, which opens its field when a text is wanted.
#include <string>
#include <vector>

#include "common/config.h"
#include "console/orders/order_save.h"
#include "console/orders/order_screen.h"
#include "platform/textui/get.h"

namespace xq::orders {

// One pass of the order-entry mask.
struct EntryMask {
    EntryMask(Desk& desk, OrderVisit& visit) : d(desk), v(visit) {}
    Desk& d;
    OrderVisit& v;
    EntryPass p;
    bool depot = false;
    bool swiss = false;
    bool en = false;
    bool rabattAllowed = false;   // the article allows discounts
    bool runOut = false;
    double listPrice = 0;
    common::UserRights rights;
    int win = 0;                  // the mask's window
};

// A pick list in a window of the selected window's screen, shown again until an entry is taken;
// the number of the choice (1-based).
int pickList(Desk& d, int top, int left, int bottom, int right, const std::string& title,
             const std::vector<std::string>& items, const std::vector<bool>& selectable, int initial);

// The net price, the total and the line text of the pass into their fields.
void showPrices(EntryMask& m, tui::Read& r);

// The salesperson: two digits of a seller of the users table (a tone otherwise).
bool CHKVKNR(Desk& d, tui::Get& g);
// The order kind: in depot mode the depot kind without a list; "RAB" only for "B DISC " articles.
bool PICKAUFART(EntryMask& m, tui::Read& r, tui::Get& g);
// The credit-note reason; reason 6 asks the complaint data at once.
bool PICKGSART(EntryMask& m, tui::Read& r, tui::Get& g);
// The discount window: up to three cascaded discounts become discount 1.
bool PICKAUFRAB(EntryMask& m, tui::Read& r, tui::Get& g);
// The text question: no text, a text, or the direct dispatch (whose address GETDVADRESS asks).
bool LTEXTJN(EntryMask& m, tui::Read& r, tui::Get& g);
// The direct-dispatch address of the pass, asked before anything is written.
void GETDVADRESS(EntryMask& m);

}  // namespace xq::orders

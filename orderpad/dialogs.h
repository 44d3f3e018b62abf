#pragma once
// The dialogs the order list opens: the order proposal, the order mail, the editor and the search.
#include <string>

#include "orderpad/orderpad.h"
#include "platform/values/date.h"

class QWidget;

namespace xq::orderpad {

class OrderListWindow;

// The order proposal for the supplier `lfnr`; returns the bestsys record of the order sent, else
// `current` (the order current when it opened).
uint32_t NBSNEW(OrderPad& p, const std::string& lfnr, uint32_t current);

// The order mail in its three modes (new: again false; re-order: again true; resend: both true)
// for the order `bestnr` of supplier `lfnr` (a new order draws its number first). true when the
// order was sent; *number receives the order's number.
bool LCOMPOSEMAIL(OrderPad& p, Date requested, bool again, bool resend, const std::string& bestnr,
                  const std::string& lfnr, std::string* number = nullptr);

// The small free-text editor; true and the edited text on Ok.
bool LMEMOEDIT(OrderPad& p, std::string& text);

// The editor of the order `bestnr`.
void BSEDIT(OrderPad& p, const std::string& bestnr);

// The search dialog's entry in upper case, trimmed; "" when cancelled.
std::string PO_SEARCH(QWidget* parent);
// The search: 1 an order found by number, 2 a supplier by name, 0 nothing.
int NBSSEARCH(OrderPad& p, OrderListWindow& list);

}  // namespace xq::orderpad

#pragma once
// What the order list, the proposal and the editor hand over to the parts of the program that are
// still to come: the hand-over of an order to the head office, the China workbook, the customers'
// delay notices, the supplier administration and the sales chart. Each tells the user that it is
// not available yet (the hand-over after a new order stays silent: the order itself was sent).
#include <string>
#include <vector>

#include "orderpad/orderpad.h"
#include "platform/values/date.h"

namespace xq::orderpad {

// The zip hand-over of an order to the head office; `announce` false after sending a new order.
bool PUTBS2XQ(OrderPad& p, const std::string& bestnr, bool announce = true);
// The China workbook of an order and its mail.
void MAIL2CHINA(OrderPad& p, const std::string& bestnr);
// The sales chart of a proposal line.
void SALESCHART(OrderPad& p, const std::string& artnr);

}  // namespace xq::orderpad

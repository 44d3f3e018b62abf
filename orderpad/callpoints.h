#pragma once
// What the order list, the proposal and the editor call in the other parts of the program: the
// hand-over of an order to the head office and the China workbook (handover.h) and the sales chart.
#include <string>

#include "orderpad/handover.h"
#include "orderpad/orderpad.h"

namespace xq::orderpad {

// The sales chart of a proposal line.
void SALESCHART(OrderPad& p, const std::string& artnr);

}  // namespace xq::orderpad

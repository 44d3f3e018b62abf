// The sales chart as the proposal calls it.
#include "orderpad/callpoints.h"

#include "orderpad/chart_dialog.h"

namespace xq::orderpad {

void SALESCHART(OrderPad& p, const std::string&) { DIAGRAMM(p, p.window); }

}  // namespace xq::orderpad

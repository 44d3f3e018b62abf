#pragma once
// The shipment lists of the invoice register: invoices not yet shipped (the shipment check) and
// the invoices shipped on one day (the dispatch list).
#include <optional>

#include "platform/values/date.h"
#include "printhub/printhub.h"

namespace xq::printhub {

Result APRAUSCHECK(PrintHub& h);
Result APRAUSGLIST(PrintHub& h);

// The dispatch date is a day of the current year up to today.
bool dispatchDateAccepted(xq::Date date, xq::Date today);
// The controls of the date box beside OK and Cancel (winui::kIdOk, winui::kIdCancel).
inline constexpr int kDispatchPrompt = 10;
inline constexpr int kDispatchDate = 20;
// Asks for the dispatch date until an accepted one is given; nothing when the user cancels.
std::optional<xq::Date> askDispatchDate(PrintHub& h);

}  // namespace xq::printhub

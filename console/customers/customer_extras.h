#pragma once
// The screens around a customer that the customer screen and the masks call through their call
// points: contacts and telephone, memo, turnover and conditions, delivery addresses, web domains.
#include "console/core/desk.h"

namespace xq::desk {

// Fills the customer call points of these screens (once per process; every build).
void installCustomerExtras(Desk& d);

}  // namespace xq::desk

#pragma once
// The order documents plugged into the order desk: the confirmation at the end of a marking run,
// the open-orders mail of the order overview and the partial-delivery notice of invoicing.
#include "console/core/desk.h"

namespace xq::lists {

// Fills the call points of the order screens and invoicing with the order documents of the build.
void installOrderDocuments(desk::Desk& d);

}  // namespace xq::lists

#pragma once
// The printed purchase order: a page document on a grid of Courier cells (rows counted in the body
// font's line height, columns in its character width), and its output to a printer.
#include <optional>
#include <string>

#include "orderpad/orderpad.h"
#include "platform/print/document.h"
#include "platform/values/date.h"

namespace xq::orderpad {

// The cell grid of the printout.
inline constexpr double kRowMm = 3.9;
inline constexpr double kColMm = 1.72;

// The document of an order: the lines of the work table (fromWork) or the stored lines. `date`
// is the latest delivery date asked for. nullopt with *message when the order does not exist or
// has no lines.
std::optional<print::Document> orderDocument(OrderPad& p, bool fromWork, const std::string& bestnr, Date date,
                                             bool resend, std::string* message);

// Prints the order on the configured printer (the setting, else the one the user chooses);
// false with a message box when it has nothing to print or the printer failed. A failed printout
// never undoes a sent order.
bool BSPRINT(OrderPad& p, bool fromWork, const std::string& bestnr, Date date, bool reprint, bool resend);

}  // namespace xq::orderpad

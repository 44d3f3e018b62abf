#pragma once
// The article search of order entry: typed text is looked up incrementally in the articles open
// for sale (or the repair-shop range), and in the export build's second pass on the US article code.
#include "console/core/desk.h"

namespace xq::orders {

using desk::Desk;

// The incremental article search at (row, col) of the selected window; true when an article was
// taken with Enter (ART stands on it).
bool SUCHGET(Desk& d, int row, int col, int width, bool swiss);
// The same search on the US article code (both codes shown); an article locked for export sale
// is refused with its message and the search goes on.
bool SUCHGET_ISN(Desk& d, int row, int col, int width);

}  // namespace xq::orders

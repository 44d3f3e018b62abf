#pragma once
// The warehouses of the branch and US customers: customers that keep a stock of the maker's goods
// have their warehouse address in w_houses (alias WH, one record per customer, order "wh_kdnr" on
// the customer number). The customer masks show it as a page of their own; order entry, invoicing
// and the carrier file look it up.
#include <string_view>

#include "console/core/desk.h"

namespace xq::desk::branch {

// True when WH holds a record for the customer number (exact); WH then stands on it.
bool LSYNC2WH(Desk& d, std::string_view kdnr);

// The warehouse page's labels in the selected window, and the values of the WH record under them
// (blanks when WH stands on no record of the current customer).
void KDWHMASK(Desk& d);
void KDWHDISP(Desk& d);

// The entry of the current customer's warehouse address (`isNew`: the customer has none yet).
// After the entry the save question follows unless it ended with Esc and nothing was changed; on
// yes a new record is appended (nothing is written when the append is given up) or the existing
// one is locked, and every field with the customer number is written. Returns true.
bool KDEDWHOUSE(Desk& d, bool isNew);

// Installs the warehouse page into the customer masks of the branch and US builds.
void installWarehouses(Desk& d);

}  // namespace xq::desk::branch

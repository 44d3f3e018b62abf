#pragma once
// The price of an order line: the gross unit price from the customer's price list, the discounts
// of the customer's discount tables, and the net price and line total computed from them.
#include <string>

#include "console/core/desk.h"

namespace xq::orders {

using desk::Desk;

// The working values of one entry pass.
struct PriceWork {
    double gross = 0, r1 = 0, r2 = 0, r3 = 0, net = 0, total = 0;
    double quantity = 1;
    std::string currency = "EUR";
    std::string kind = "TEL";
    bool depot = false, swiss = false;
    std::string depotText;    // the line text of a depot line, set by COMPRABATT
};

// Reads price, currency and discounts for KD's customer and ART's article into `w` and computes
// net and total. False (after a message) when the customer's price list has no price position:
// nothing may be written then. Ends the program when the article table lacks EURO_BASIC.
bool KDLESEPREIS(Desk& d, PriceWork& w);

// Net unit price and line total from the working values (the gross price is taken negative for
// discount lines); in depot mode also the depot line text.
void COMPRABATT(const Desk& d, PriceWork& w);

// Three cascaded discounts as one percentage.
double cascadeDiscounts(double r1, double r2, double r3);

// A value as an N field of two decimals keeps it: rounded half away from zero.
double storedAmount(double v);

// The price-list currency of the home build (lists 1-9); empty above 9.
std::string homeListCurrency(int list);

}  // namespace xq::orders

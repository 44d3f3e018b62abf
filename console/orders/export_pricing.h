#pragma once
// The line price of the export build: the landed cost times the customer's export surcharge for
// the article group, else the price list and discounts of the customer's export conditions.
#include <string>

#include "console/core/desk.h"
#include "console/orders/pricing.h"

namespace xq::orders {

// The price list actually read: 0 reads 1, lists above 21 read 21, list 17 reads list 11.
int exportPriceList(int list);
// The currency of a price list of the export build (after exportPriceList); lists 11 to 14 carry
// the currencies their price fields are named for: OEM_EURO EUR, OEM_USD USD, JNR_EURO EUR,
// JNR_USD USD.
std::string exportListCurrency(int list);

// Price, currency and discounts of ART's article for KD's customer into `w`, then net and total.
// Ends the program when the article table lacks EURO_BASIC; false (after a message) when the
// price list has no price field in the article table: nothing may be written then.
bool CKDLESEPREIS(Desk& d, PriceWork& w);

// The question before pricing: "EUR", "USD" or "RMB"; empty for "Abbruch" or Esc.
std::string askPricesIn(Desk& d);

}  // namespace xq::orders

#pragma once
// Order entry: one pass takes one article and writes one order line, or several for a scheduled
// order, each with its own order number.
//
// The pass is two halves: the mask (article search, price, quantity check, terms, text), which
// writes nothing, and saveLines() (order_save.h), which writes the lines with their texts, direct-
// dispatch addresses and backorder counters once the user has said yes.
#include <string>
#include <string_view>

#include "console/orders/article_search.h"
#include "console/orders/order_save.h"
#include "console/orders/order_screen.h"

namespace xq::orders {

// One entry pass for KD's customer in the alias AUF.
void AUFNEU(Desk& d, OrderVisit& v);
// The export build's second pass for customers in the USA and Canada: the same entry, its article
// searched by the US article code.
void AUFNEU_ISN(Desk& d, OrderVisit& v);
void AUFNEU(Desk& d, OrderVisit& v, bool isn);

// The delivery address as one line of text (the hook, else from the delivery-address table).
std::string deliveryAddressText(Desk& d, std::string_view kdnr, std::string_view adrNo);

}  // namespace xq::orders

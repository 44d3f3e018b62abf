#pragma once
// The dispatch ways of the table vers_art (alias VA: a two-digit code and an 18-character text in
// VERS_ART, a short name in KURZ_BEZ) and the three pseudo ways the order desk adds: "97" credit
// note, "98" no shipment, "99" shipped with another invoice (stored as "99-RE. " + that number).
//
// Codes with a meaning of their own: "01" parcel service, "07" goods issue booked at invoicing,
// "08" the forwarding agent (the invoice is handed to the agent's import file).
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/table.h"

namespace xq::orders {

struct DispatchWay {
    std::string text;    // VERS_ART as shown in the pick list
    std::string shortName;
};

// Width of the way as the register stores it (RAUS_PER, VERSANDART).
inline constexpr size_t kWayWidth = 20;

// Every record of the dispatch-way table, then with `pseudo` the pseudo ways ("97", "98", "99",
// padded to the way's width) and with `blank` an empty entry last. A table without VERS_ART or
// KURZ_BEZ fails with common::UnknownFieldError naming the table and the field.
std::vector<DispatchWay> dispatchWays(xbase::Table& va, bool pseudo, bool english, bool blank = false);

// The short name of the way's code (its first two characters), or of the blank entry (blank)
// when the code is not in the list.
std::string CGETVBEZ(const std::vector<DispatchWay>& ways, std::string_view way);

// "99-RE. " + invoice number.
std::string shippedWithInvoice(std::string_view invoice);

// The way is handed to the forwarding agent.
inline bool isCarrierWay(std::string_view way) { return way.substr(0, 2) == "08"; }

}  // namespace xq::orders

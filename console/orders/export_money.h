#pragma once
// Small conversions of the export build's invoicing: amounts between currencies, the postcode
// without its country prefix and the broker part of a dispatch way.
#include <string>
#include <string_view>

#include "common/valuehelpers.h"

namespace xq::orders {

// An amount converted from one currency to another through euros with the export build's
// multipliers (MACHEURO), rounded to cents. A target currency without a rate converts as euros.
double NCHANGE_MONEY(double amount, std::string_view from, std::string_view to, const common::EuroRates& rates);

// The postcode without a country prefix that matches the country ("D-" for DE, ...); "." or "-"
// alone become empty; a prefix of another country stays.
std::string CGETPLZ(std::string_view postcode, std::string_view country);

// The characters of the way before its first digit, padded with blanks to the way's length.
std::string EXTRBROKER(std::string_view way);

}  // namespace xq::orders

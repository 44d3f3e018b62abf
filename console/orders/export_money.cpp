/*
 * Computes currency amounts, postcodes and broker names from its arguments alone and keeps no
 * state between calls.
 */
#include "console/orders/export_money.h"

#include <cctype>

#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

double NCHANGE_MONEY(double amount, std::string_view from, std::string_view to, const common::EuroRates& rates) {
    double euros = common::MACHEURO(amount, from, rates);
    double perUnit = common::MACHEURO(1, to, rates);   // euros per unit of the target currency
    if (perUnit == 0) return 0;                         // a division by zero counts as 0
    // Rounded only here, so the step through euros loses no cents: 3.5 EUR at 0.8 euros per dollar
    // is 4.375 and becomes 4.38.
    return xq::round(euros / perUnit, 2);
}

std::string CGETPLZ(std::string_view postcode, std::string_view country) {
    std::string plz = xq::alltrim(postcode);
    if (plz == "." || plz == "-") return {};
    std::string land = xq::upper(xq::alltrim(country));
    struct Prefix {
        const char* prefix;
        const char* countries;   // blank-separated
    };
    static const Prefix kPrefixes[] = {
        {"D-", "DE"},  {"A-", "AT"},  {"BG-", "BG"}, {"CH-", "CH"},    {"CZ-", "CZ"}, {"E-", "ES"},
        {"FIN-", "FI"}, {"F-", "FR"}, {"FR-", "FR"}, {"GR-", "GR"},    {"GB-", "GB UK"}, {"UK-", "GB UK"},
        {"IT-", "IT"}, {"NL-", "NL"}, {"N-", "NO"},  {"PL-", "PL"},    {"PL ", "PL"}, {"P-", "PT"},
        {"S-", "SE"},
    };
    std::string upper = xq::upper(plz);
    for (const Prefix& p : kPrefixes) {
        std::string_view pre = p.prefix;
        if (upper.compare(0, pre.size(), pre) != 0) continue;
        // Blanks on both sides let only a whole country code match: " UK " is found in " GB UK ",
        // a lone "K" is not. An empty country strips nothing. The cut is made from plz, not from
        // its upper-case copy, so the letters keep their case.
        std::string list = std::string(" ") + p.countries + " ";
        if (!land.empty() && list.find(" " + land + " ") != std::string::npos) return xq::alltrim(plz.substr(pre.size()));
    }
    return plz;
}

std::string EXTRBROKER(std::string_view way) {
    // Without a digit the index reaches the end and the whole way is kept. The cast is needed
    // because isdigit is undefined for negative char values.
    size_t i = 0;
    while (i < way.size() && !std::isdigit(static_cast<unsigned char>(way[i]))) ++i;
    std::string out(way.substr(0, i));
    out.resize(way.size(), ' ');
    return out;
}

}  // namespace xq::orders

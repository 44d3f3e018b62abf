/*
 * Checks the money, postcode and broker helpers with fixed inputs and expected results, without a
 * desk or tables.
 */
#include "console/orders/export_money.h"

#include <gtest/gtest.h>

namespace xq::orders {
namespace {

TEST(ExportMoney, ChangesMoneyThroughEuros) {
    common::EuroRates r;
    r.usdKurs = 0.8;   // euros per dollar
    r.rmbKurs = 0.125;
    r.gbpKurs = 1.2;
    struct Case {
        double amount;
        const char* from;
        const char* to;
        double want;
    } cases[] = {{3.5, "EUR", "USD", 4.38}, {0.9, "USD", "EUR", 0.72}, {0.9, "USD", "RMB", 5.76},
                 {10, "EUR", "EUR", 10},    {1.9, "EUR", "GBP", 1.58}, {100, "GBP", "USD", 150},
                 {7.5, "EUR", "CZK", 7.5}};
    // 100 GBP are 120 euros at 1.2 and 150 USD at 0.8; 0.9 USD are 0.72 euros and 5.76 RMB at
    // 0.125. CZK has no rate here, so 7.5 stays 7.5.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(NCHANGE_MONEY(c.amount, c.from, c.to, r), c.want) << c.from << c.to;
    // With rates left at their defaults the dollar is worth 0 euros, and the result is 0 instead
    // of a division by zero.
    common::EuroRates none;
    EXPECT_DOUBLE_EQ(NCHANGE_MONEY(10, "EUR", "USD", none), 0);
}

TEST(ExportMoney, PostcodesLoseOnlyTheirOwnCountrysPrefix) {
    struct Case {
        const char* plz;
        const char* country;
        const char* want;
    } cases[] = {{"D-10115", "DE", "10115"}, {"D-10115", "AT", "D-10115"}, {"A-1010", "AT", "1010"},
                 {"GB-SW1A 1AA", "UK", "SW1A 1AA"}, {"UK-EC1", "GB", "EC1"}, {"PL 00-950", "PL", "00-950"},
                 {"PL-00-950", "PL", "00-950"}, {"F-75001", "FR", "75001"}, {"FR-75001", "FR", "75001"},
                 {"FIN-00100", "FI", "00100"}, {".", "DE", ""}, {"-", "", ""}, {"12345", "US", "12345"},
                 {"S-11122", "SE", "11122"}, {"N-0150", "NO", "0150"}, {"N-0150", "NL", "N-0150"}};
    // The pairs cover both spellings for one country ("F-" and "FR-"), GB and UK standing for each
    // other, and a prefix kept because the country differs, as "N-0150" with NL.
    for (const auto& c : cases) EXPECT_EQ(CGETPLZ(c.plz, c.country), c.want) << c.plz << " " << c.country;
}

TEST(ExportMoney, TheBrokerIsTheWayBeforeItsFirstDigit) {
    EXPECT_EQ(EXTRBROKER("DHL 01 Express     "), "DHL                ");
    // A way that starts with a digit has no broker, which leaves 16 blanks for its 16 characters.
    EXPECT_EQ(EXTRBROKER("01-German Parcel"), "                ");
    EXPECT_EQ(EXTRBROKER("Kuehne+Nagel"), "Kuehne+Nagel");
    EXPECT_EQ(EXTRBROKER(""), "");
}

}  // namespace
}  // namespace xq::orders

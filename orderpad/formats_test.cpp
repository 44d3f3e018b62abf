#include "orderpad/formats.h"

#include <gtest/gtest.h>

namespace xq::orderpad {
namespace {

TEST(Formats, ShortAndMonthDates) {
    EXPECT_EQ(CFMTSHORT(Date::fromYmd(2010, 3, 5)), "05.03.10");
    EXPECT_EQ(CFMTSHORT(Date()), "  .  .  ");
    EXPECT_EQ(CMONTHDATE(Date::fromYmd(2010, 3, 5)), "Mar. 05. 2010");
    EXPECT_EQ(CMONTHDATE(Date::fromYmd(2026, 5, 31)), "May. 31. 2026");
    EXPECT_EQ(CMONTHDATE(Date()), "");
    EXPECT_EQ(CMONTHDATE("05.12.2026"), "Dec. 05. 2026");
}

TEST(Formats, MonthKeysCrossTheYear) {
    auto keys = ALAST13MONTH(Date::fromYmd(2026, 2, 10), false);
    ASSERT_EQ(keys.size(), 13u);
    EXPECT_EQ(keys[0], "202602");
    EXPECT_EQ(keys[1], "202601");
    EXPECT_EQ(keys[2], "202512");
    EXPECT_EQ(keys[12], "202502");
    auto names = ALAST13MONTH(Date::fromYmd(2026, 2, 10), true);
    EXPECT_EQ(names.front(), "Feb");   // oldest first
    EXPECT_EQ(names[10], "Dez");
    EXPECT_EQ(names.back(), "Feb");
    EXPECT_EQ(CYEARMONTH(Date::fromYmd(2025, 12, 31)), "202512");
}

TEST(Formats, ProposedQuantity) {
    struct Case {
        double raw;
        QuantityRule rule;
        long expected;
    } cases[] = {
        {13.4, {12, 0, 0}, 24},    // stored 13, raised to the unit
        {13.4, {12, 0, 20}, 20},   // then held to the maximum
        {13.4, {12, 30, 20}, 30},  // a minimum above the maximum wins
        {0.6, {1, 0, 0}, 1},
        {0.4, {1, 0, 0}, 0},
        {-5, {10, 30, 0}, 0},      // nothing needed: no minimum either
        {2.5, {1, 0, 0}, 3},       // halves away from zero
    };
    for (const auto& c : cases) EXPECT_EQ(proposedQuantity(c.raw, c.rule), c.expected) << c.raw;
}

TEST(Formats, OrderQuantityRules) {
    EXPECT_TRUE(LCHECKORDQTY(24, 0, 0, 12));
    EXPECT_FALSE(LCHECKORDQTY(20, 0, 0, 12));   // no multiple of the unit
    EXPECT_FALSE(LCHECKORDQTY(10, 20, 0, 1));   // below the minimum
    EXPECT_FALSE(LCHECKORDQTY(40, 0, 30, 1));   // above the maximum
    EXPECT_FALSE(LCHECKORDQTY(0, 0, 0, 1));
    EXPECT_TRUE(LCHECKORDQTY(5, 0, 0, 0));      // unit 0 counts as 1
}

TEST(Formats, AddressesAndSigns) {
    EXPECT_TRUE(LVALIDEMAIL("a@b.de"));
    EXPECT_FALSE(LVALIDEMAIL("a@bde"));
    EXPECT_FALSE(LVALIDEMAIL("a@.d"));   // shorter than five
    EXPECT_EQ(CGETONLYNUMS("(089) 12-34 56"), "089123456");
    EXPECT_EQ(CGETONLYNUMS("12-345"), "");   // five digits are not enough
    EXPECT_TRUE(LVALIDFAX("12-345"));
    EXPECT_EQ(CGETCURRSIGN("EUR"), "€");
    EXPECT_EQ(CGETCURRSIGN("USD"), "$");
    EXPECT_EQ(CGETCURRSIGN("GBP"), "£");
    EXPECT_EQ(CGETCURRSIGN("RMB"), "?");
    EXPECT_EQ(infoForDisplay("a<br>b\n"), "a\r\nb");
    EXPECT_EQ(infoForStorage("a\r\nb"), "a<br>b");
}

}  // namespace
}  // namespace xq::orderpad

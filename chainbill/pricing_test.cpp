// Chain prices, rates, totals, container sizes and the climate-neutral flat fee.
#include "chainbill/pricing.h"

#include <gtest/gtest.h>

#include "chainbill/chainbill_testsupport.h"
#include "chainbill/lookups.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

using namespace xq::chainbill;

namespace {

// USD, RMB and GBP in this order, all different, so that a mixed-up rate changes a result.
const Rates kRates{0.9, 0.125, 1.2};

TEST(ChainPricing, ContainerFollowsTheVolume) {
    struct Case {
        double volume;
        const char* container;
    };
    // Each limit is tested on the value itself and one thousandth above it, which is the precision
    // the volume is rounded to. One box per position makes the total equal the case's volume.
    for (const Case& c : {Case{28, "20 Ft.    "}, Case{28.001, "40 Ft.    "}, Case{58, "40 Ft.    "},
                          Case{58.001, "40 Ft. HC"}, Case{0, "          "}, Case{0.5, "20 Ft.    "}}) {
        Position p;
        p.mboxQty = 1;
        p.mbVolume = c.volume;
        EXPECT_EQ(CALCALLVALS({p}).container, c.container) << c.volume;
    }
}

TEST(ChainPricing, TotalsSumBoxesAndLines) {
    Position a;
    a.total = 50;
    a.mbWeight = 2.5;
    a.mbVolume = 0.2;
    a.mboxQty = 2;
    // This line keeps mboxQty 0, so its weight and volume add nothing while its value still
    // counts: 50 + 30 = 80, but the volume is only 2 x 0.2.
    Position b;
    b.total = 30;
    b.mbWeight = 1;
    b.mbVolume = 1;
    Totals t = CALCALLVALS({a, b});
    EXPECT_DOUBLE_EQ(t.volume, 0.4);
    EXPECT_DOUBLE_EQ(t.weight, 5);
    EXPECT_DOUBLE_EQ(t.value, 80);
}

TEST(ChainPricing, FlatFeeCountsClimateNeutralGroupsInTheOrderCurrency) {
    Positions p;
    Position neutral;
    neutral.qty = 10;
    neutral.artgrp = "127";
    // A group outside the list: its 5 pieces must not raise the count above 10.
    Position other;
    other.qty = 5;
    other.artgrp = "001";
    p = {neutral, other};
    FlatFee eur = AGET_CN_PAUSCHALE(p, "EUR", kRates);
    EXPECT_EQ(eur.count, 10);
    EXPECT_DOUBLE_EQ(eur.unitFee, 0.81);   // 0.90 USD x USD_KURS 0.9
    EXPECT_DOUBLE_EQ(eur.total, 8.10);
    // With USD as source and target the rate cancels out, and the fee stays at 0.90.
    FlatFee usd = AGET_CN_PAUSCHALE(p, "USD", kRates);
    EXPECT_DOUBLE_EQ(usd.unitFee, 0.90);
    EXPECT_DOUBLE_EQ(usd.total, 9.00);
    FlatFee rmb = AGET_CN_PAUSCHALE(p, "RMB", kRates);
    EXPECT_DOUBLE_EQ(rmb.unitFee, 6.48);   // 0.9 x 0.9 / 0.125
    for (const char* g : {"002", "042", "047", "078", "089", "123", "124", "125", "127"}) EXPECT_TRUE(climateNeutralGroup(g));
    EXPECT_FALSE(climateNeutralGroup("001"));
}

TEST(ChainPricing, RatesAndCurrencyChanges) {
    struct Case {
        const char* currency;
        double rate;
    };
    // "EP " shares the GBP rate; "SFR" has no rate of its own and falls back to 1, as "EUR" does.
    for (const Case& c : {Case{"USD", 0.9}, Case{"RMB", 0.125}, Case{"GBP", 1.2}, Case{"EP ", 1.2}, Case{"EUR", 1},
                          Case{"SFR", 1}}) {
        EXPECT_DOUBLE_EQ(NGETEXRATE(kRates, c.currency), c.rate) << c.currency;
    }
    EXPECT_DOUBLE_EQ(NCHANGE_MONEY(kRates, 100, "USD", "EUR"), 90);
    // 100 / 0.9 is 111.111..., which also shows the rounding to two places.
    EXPECT_DOUBLE_EQ(NCHANGE_MONEY(kRates, 100, "EUR", "USD"), 111.11);
    // 10 x 0.9 = 9 EUR, and 9 / 0.125 = 72.
    EXPECT_DOUBLE_EQ(NCHANGE_MONEY(kRates, 10, "USD", "RMB"), 72);
    EXPECT_DOUBLE_EQ(NCHANGE_MONEY(Rates{}, 10, "EUR", "USD"), 0);   // no rate: 0, never a division by zero
}

TEST(ChainPricing, LinePricesAndMasterBoxes) {
    Position p;
    p.qty = 25;
    p.gross = 40;
    p.discount = 10;
    // 40 less 10 percent is 36, and 25 pieces make 900.
    reprice(p);
    EXPECT_DOUBLE_EQ(p.net, 36);
    EXPECT_DOUBLE_EQ(p.total, 900);
    p.mbCont = 10;
    // 25 pieces fill two boxes of 10; the 5 left over do not count as a box.
    EXPECT_DOUBLE_EQ(masterBoxes(p), 2);
    p.mbCont = 0;
    EXPECT_DOUBLE_EQ(masterBoxes(p), 0);   // no master-box content: no boxes
}

TEST(ChainPricing, PriceListSixteenForJuniorCustomersOfAutoJuniorGroups) {
    xq::chainbill::testing::ChainRoot root;
    root.customer("600001", "Plain");
    root.group("005", true);
    root.group("001", false);
    // Each article has two prices, here 50 in list 4 and 44 in list 16, so the result tells which
    // list was read.
    root.article("JR-1", "005", "01", 50, 10, 0.1, 5, 0, 44);
    root.article("EG-1", "001", "02", 70, 10, 0.1, 5, 0, 61);
    ChainBill& cb = root.start();
    xq::xbase::Table& at = cb.area("AT");
    struct Case {
        const char* code;
        int dispColor;
        double price;
    };
    // Only the first case meets both conditions; the other two each miss one and must get the list
    // 4 price.
    for (const Case& c : {Case{"JR-1", 2, 44}, Case{"JR-1", 0, 50}, Case{"EG-1", 2, 70}}) {
        at.setOrder("artnr");
        // The seek has to come first because XPUTKDPREIS and the group lookup work on the current
        // record; the code is padded to 20 to match the index key.
        ASSERT_TRUE(at.seek(xq::Value(xq::padr(c.code, 20)), false));
        std::string group = xq::trim(at.str(at.field("ARTGRP")));
        ChainPrice p = XPUTKDPREIS(at, cb.f().at, c.dispColor, LISAUTOJUNIOR(cb, group));
        EXPECT_DOUBLE_EQ(p.gross, c.price) << c.code << " " << c.dispColor;
        EXPECT_DOUBLE_EQ(p.net, c.price);
        EXPECT_DOUBLE_EQ(p.discount, 0);
    }
}

}  // namespace

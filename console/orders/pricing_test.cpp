/*
 * Checks the price calculation against real table files. Most tests build an OrderDesk, write a
 * customer and an article, make both current and call KDLESEPREIS, then compare the PriceWork.
 * Cases in a loop get a desk of their own, so no record or position carries over. The remaining
 * tests call the arithmetic and COMPRABATT directly, without any records.
 */
#include "console/orders/pricing.h"

#include <gtest/gtest.h>

#include "common/fields.h"
#include "common/fields_testsupport.h"
#include "console/orders/orders_testsupport.h"
#include "platform/textui/keys.h"

namespace xq::orders {
namespace {

using testing::OrderDesk;

// The customer 100001 on price list `list`, the article D-100 (group 010, list prices 10, 20, ...
// from EURO_BASIC on) and the discount records of a case; today is 15.01.2024.
struct PriceCase {
    const char* name;
    int list;
    bool articleDiscounts;
    // Each table is a list of records, and each record a list of field names with their values as
    // text. An empty list leaves the table without records.
    std::vector<std::vector<std::pair<const char*, const char*>>> cuatdis, cuagdis, kdDlr, dlrRab;
    const char* kind;
    double quantity;
    double wantGross, wantR1, wantR2, wantNet, wantTotal;
    const char* wantCurrency;
};

// The text is converted by the field's type, so a case can write numbers and dates ("20240101") as
// plain strings. A refused append throws, since the case would otherwise run without its record.
// The record is committed before its lock is released.
void add(xbase::Table& t, const std::vector<std::pair<const char*, const char*>>& values) {
    if (!t.append()) throw std::runtime_error("append refused");
    for (auto [n, v] : values) {
        int f = t.field(n);
        switch (t.fieldDef(f).type) {
            case 'N': t.putNum(f, xq::val(v)); break;
            case 'D': t.putDate(f, xq::stod(v)); break;
            default: t.putStr(f, v); break;
        }
    }
    t.commit();
    t.unlock();
}

TEST(Pricing, ReadsListPriceAndTheDiscountTables) {
    using R = std::vector<std::vector<std::pair<const char*, const char*>>>;
    const R none;
    // With article discounts of 10 and 5, 10 becomes 10 * 0.9 * 0.95 = 8.55, and the group's 30 is
    // ignored. The expired article record ended on 14.01., one day before today, while the group
    // record ends today and still counts: 10 * 0.92 = 9.2. The dealer's 12 beats the group's 8
    // (8.8) but not its 15 (8.5). The discount line takes list 2, so 20 turns into -20, and twice
    // that is -40.
    const PriceCase cases[] = {
        {"list 0 reads list 1", 0, true, none, none, none, none, "TEL", 1, 10, 0, 0, 10, 10, "EUR"},
        {"list 3 in dollars", 3, true, none, none, none, none, "TEL", 2, 30, 0, 0, 30, 60, "USD"},
        {"customer and article", 1, true,
         R{{{"CUST_ID", "100001"}, {"ARTNR", "D-100"}, {"START", "20240101"}, {"END", "20241231"}, {"DISCOUNT1", "10"},
            {"DISCOUNT2", "5"}}},
         R{{{"CUST_ID", "100001"}, {"ARTGRP", "010"}, {"START", "20240101"}, {"END", "20241231"}, {"DISCOUNT1", "30"}}},
         none, none, "TEL", 1, 10, 10, 5, 8.55, 8.55, "EUR"},
        {"expired article record falls to the group", 1, true,
         R{{{"CUST_ID", "100001"}, {"ARTNR", "D-100"}, {"START", "20230101"}, {"END", "20240114"}, {"DISCOUNT1", "10"}}},
         R{{{"CUST_ID", "100001"}, {"ARTGRP", "010"}, {"START", "20240101"}, {"END", "20240115"}, {"DISCOUNT1", "8"}}},
         none, none, "TEL", 1, 10, 8, 0, 9.2, 9.2, "EUR"},
        {"dealer type above the group", 1, true, none,
         R{{{"CUST_ID", "100001"}, {"ARTGRP", "010"}, {"START", "20240101"}, {"END", "20241231"}, {"DISCOUNT1", "8"}}},
         R{{{"KDNR", "100001"}, {"DLR_DEF_ID", "000001"}, {"START", "20240101"}, {"END", "20241231"}}},
         R{{{"DLR_DEF_ID", "000001"}, {"ARTGRP", "010"}, {"DISCOUNT", "12"}}}, "TEL", 1, 10, 12, 0, 8.8, 8.8, "EUR"},
        {"group above the dealer type", 1, true, none,
         R{{{"CUST_ID", "100001"}, {"ARTGRP", "010"}, {"START", "20240101"}, {"END", "20241231"}, {"DISCOUNT1", "15"}}},
         R{{{"KDNR", "100001"}, {"DLR_DEF_ID", "000001"}, {"START", "20240101"}, {"END", "20241231"}}},
         R{{{"DLR_DEF_ID", "000001"}, {"ARTGRP", "010"}, {"DISCOUNT", "12"}}}, "TEL", 1, 10, 15, 0, 8.5, 8.5, "EUR"},
        {"article without discounts", 1, false,
         R{{{"CUST_ID", "100001"}, {"ARTNR", "D-100"}, {"START", "20240101"}, {"END", "20241231"}, {"DISCOUNT1", "10"}}},
         none, none, none, "TEL", 1, 10, 0, 0, 10, 10, "EUR"},
        {"discount line", 2, true, none, none, none, none, "RAB", 2, -20, 0, 0, -20, -40, "EUR"},
    };
    for (const auto& c : cases) {
        OrderDesk od;
        // The temporary string behind c_str() lives until the end of this statement, so the
        // pointer is valid throughout the call.
        od.addCustomer({{"KDNR", "100001"}, {"PREISLISTE", std::to_string(c.list).c_str()}});
        // EURO_BASIC holds 5, which is no list's price, so a position one field too low would show
        // up in list 1.
        od.addArticle({{"ARTCODE", "D-100"}, {"ARTGRP", "010"}, {"RABATT", c.articleDiscounts ? "J" : "N"},
                       {"EURO_BASIC", "5"}, {"EURO_GER", "10"}, {"EURO_EXP", "20"}, {"USD_MNK", "30"}});
        for (const auto& r : c.cuatdis) add(od.area("CAD"), r);
        for (const auto& r : c.cuagdis) add(od.area("CGD"), r);
        for (const auto& r : c.kdDlr) add(od.area("KD_DLR"), r);
        for (const auto& r : c.dlrRab) add(od.area("DLR_RAB"), r);
        // The price is read from the current records, so both must be selected before the call.
        od.selectCustomer("100001");
        od.selectArticle("D-100");
        PriceWork w;
        w.kind = c.kind;
        w.quantity = c.quantity;
        // A refusal ends the whole test, because the values compared below would mean nothing.
        ASSERT_TRUE(KDLESEPREIS(od.d(), w)) << c.name;
        EXPECT_DOUBLE_EQ(w.gross, c.wantGross) << c.name;
        EXPECT_DOUBLE_EQ(w.r1, c.wantR1) << c.name;
        EXPECT_DOUBLE_EQ(w.r2, c.wantR2) << c.name;
        // Net and total are products of binary fractions and need a tolerance; gross price and
        // discounts come straight from the fields.
        EXPECT_NEAR(w.net, c.wantNet, 1e-9) << c.name;
        EXPECT_NEAR(w.total, c.wantTotal, 1e-9) << c.name;
        EXPECT_EQ(w.currency, c.wantCurrency) << c.name;
    }
}

// List 10 has no currency, so the call is refused before any price is read.
TEST(Pricing, AListWithoutAPricePositionIsRefused) {
    OrderDesk od;
    od.addCustomer({{"KDNR", "100001"}, {"PREISLISTE", "10"}});
    od.addArticle({{"ARTCODE", "D-100"}, {"EURO_BASIC", "5"}});
    od.selectCustomer("100001");
    od.selectArticle("D-100");
    // The refusal shows a box that waits for a key, so Enter is queued before the call.
    od.screen.keyboard(std::vector<int>{tui::key::kEnter});
    PriceWork w;
    // A false result shows that the call came to its end without asking for a further key.
    bool waited = od.runUntilWaiting([&] { EXPECT_FALSE(KDLESEPREIS(od.d(), w)); });
    EXPECT_FALSE(waited);
}

TEST(Pricing, ATableLackingAFieldThePriceReadsFailsNamingTableAndField) {
    // The price calculation does not use VERTR or MWST_SATZ itself. They are here because the
    // customer's and article's field sets are resolved as a whole, so any missing member fails.
    const std::pair<const char*, const char*> cases[] = {{"KD", "PREISLISTE"}, {"KD", "VERTR"}, {"ART", "RABATT"},
                                                         {"ART", "MWST_SATZ"}};
    for (auto [alias, field] : cases) {
        OrderDesk od;
        od.dropField(alias, field);
        // No records are added: the fields are resolved before any value is read, so empty tables
        // are enough.
        PriceWork w;
        try {
            KDLESEPREIS(od.d(), w);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << alias << " without " << field << " was read";
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.field, field);
            // rfind() from position 0 tests for a prefix: the reported table name must begin with
            // the alias, and more may follow.
            EXPECT_EQ(e.table.rfind(alias, 0), 0u) << e.table;
        }
    }
}

// The discount tables are resolved when the price takes them (an article with discounts): one
// lacking a field fails naming table and field, whether or not it holds a record of the customer.
TEST(Pricing, ADiscountTableLackingAFieldFailsNamingTableAndField) {
    // All of these tables stay without records. The article and group lookups therefore find
    // nothing, and the search goes on as far as the dealer tables.
    const std::pair<const char*, const char*> cases[] = {
        {"CAD", "DISCOUNT2"}, {"CAD", "END"}, {"CGD", "DISCOUNT3"}, {"KD_DLR", "START"}, {"DLR_RAB", "DISCOUNT"}};
    for (auto [alias, field] : cases) {
        SCOPED_TRACE(std::string(alias) + " " + field);
        OrderDesk od;
        od.dropField(alias, field);
        od.addCustomer({{"KDNR", "100001"}, {"PREISLISTE", "1"}});
        // RABATT must be "J"; otherwise the discount tables are not touched and nothing would
        // fail.
        od.addArticle({{"ARTCODE", "D-100"}, {"ARTGRP", "010"}, {"RABATT", "J"}, {"EURO_BASIC", "5"}, {"EURO_GER", "10"}});
        od.selectCustomer("100001");
        od.selectArticle("D-100");
        PriceWork w;
        w.quantity = 1;
        common::testing::expectUnknownField([&] { KDLESEPREIS(od.d(), w); }, alias, field);
    }
}

TEST(Pricing, CascadedDiscountsAndStoredAmounts) {
    // 0.9 * 0.95 * 0.98 leaves 83.79 percent, which is a discount of 16.21.
    EXPECT_NEAR(cascadeDiscounts(10, 5, 2), 16.21, 1e-9);
    EXPECT_NEAR(cascadeDiscounts(10, 0, 0), 10, 1e-9);
    struct Case {
        // The values lie on half a cent, where rounding is most fragile. 2.675 is held in binary
        // as slightly less, yet must become 2.68, and negative amounts must mirror the positive
        // ones.
        double v, stored;
    } cases[] = {{8.555, 8.56}, {-8.555, -8.56}, {0.005, 0.01}, {-0.005, -0.01}, {2.675, 2.68}, {-40, -40}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(storedAmount(c.v), c.stored) << c.v;
}

// COMPRABATT needs only the build's profile and the working values, so no customer or article is
// set up.
TEST(Pricing, DepotLinesCarryTheirTextInTheBuildsForm) {
    OrderDesk home;
    PriceWork w;
    // With no discounts, 100 times 2 gives 200,00. The amount fills nine characters, which
    // explains the run of blanks before it in the expected text.
    w.gross = 100;
    w.quantity = 2;
    w.depot = true;
    COMPRABATT(home.d(), w);
    EXPECT_EQ(w.depotText, "Ausstellungsware lt. Depotvereinb. Netto Netto    200,00 EUR");
    // The second call replaces the text instead of adding to it, and only the currency changes.
    w.swiss = true;
    COMPRABATT(home.d(), w);
    EXPECT_EQ(w.depotText, "Ausstellungsware lt. Depotvereinb. Netto Netto    200,00 SFR");
}

}  // namespace
}  // namespace xq::orders

/*
 * Runs STAT_EU for a market and STAT_XP for the export against small table sets and checks the
 * resulting sums by article group and by salesperson or customer. A test adds its order,
 * previous-year and chain rows to the StatsRoot, calls finish, and then hands root.context() to
 * the run together with the criteria. The outcomes carry either a result or an error, and a market
 * run may carry neither. The tables are built anew for each test, while one test may start several
 * runs on them with different criteria.
 */
#include "stats/salesboard/building.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/values/text.h"
#include "stats/salesboard/salesboard_testsupport.h"

namespace xq::salesboard {
namespace {

using testing::Line;

Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

// The braces fill Salesperson in member order: ticked, number, name, sort key. The sort key stays
// empty, so the sellers reach the run in the order written here.
std::vector<Salesperson> list(std::initializer_list<std::pair<const char*, bool>> entries) {
    std::vector<Salesperson> v;
    for (const auto& [nr, on] : entries) v.push_back({on, nr, std::string("VK ") + nr, ""});
    return v;
}

class SalesBuild : public ::testing::Test {
protected:
    // Groups 110 and 111 share the master M10, so their sales must meet in one sum. M20 carries
    // the exclusion flag, and 300 has no master and is summed under its own number.
    SalesBuild() {
        // Two article groups into one master; a master excluded from statistics.
        root.mapGroup("110", "M10", "Gitarren", "010");
        root.mapGroup("111", "M10", "Gitarren", "010");
        root.mapGroup("200", "M20", "Intern", "020");
        root.group("M20", "Intern", "020", true);
        root.group("300", "Kabel", "030");
    }
    // The period covers the whole of 2026, both end days included. Invoice is the default kind, so
    // a test that passes nothing selects lines by their second date.
    Criteria year2026(DateKind kind = DateKind::Invoice) {
        Criteria c;
        c.from = d(2026, 1, 1);
        c.to = d(2026, 12, 31);
        c.kind = kind;
        return c;
    }
    testing::StatsRoot root;
};

TEST_F(SalesBuild, MarketLinesPerMasterGroupAndSalesperson) {
    // The columns are customer, salesperson, article group, amount, currency, order date and
    // invoice date, then optionally the commission flag and the quantity. An empty invoice date
    // marks a line that is still open.
    root.lines("AUF", {
                          {"011001", "01", "110", 100, "EUR", d(2026, 3, 1), d(2026, 3, 2)},
                          {"011001", "01", "111", 50, "USD", d(2026, 3, 1), d(2026, 3, 2)},   // 40 EUR
                          {"011002", "02", "110", 30, "EUR", d(2026, 3, 1), d(2026, 3, 2)},   // not ticked: 99
                          {"011002", "01", "200", 999, "EUR", d(2026, 3, 1), d(2026, 3, 2)}, // NO_STAT master
                          {"025102", "01", "300", 500, "EUR", d(2026, 3, 1), d(2026, 3, 2)}, // CH customer
                          {"011003", "01", "300", 70, "EUR", d(2026, 4, 1), {}},               // open line
                          {"011003", "01", "300", 20, "EUR", d(2025, 12, 30), d(2026, 1, 3), true, 4},
                      });
    // With 2026 as the period, the comparison covers 2025 only. The 80 counts as previous year and
    // the 60 from 2024 must not appear anywhere.
    root.lines("POVJ", {{"011001", "01", "110", 80, "EUR", d(2025, 3, 1), d(2025, 3, 2)},
                        {"011001", "01", "110", 60, "EUR", d(2024, 3, 1), d(2024, 3, 2)}});   // two years ago
    root.finish();
    Criteria c = year2026();
    c.comparison = true;
    MarketOutcome out = STAT_EU(root.context(), list({{"01", true}, {"02", false}}), "DE", c);
    ASSERT_TRUE(out.run) << (out.error ? out.error->message : "");
    const Aggregation& a = out.run->sums;
    // The three keys are M10/01, M10/99 and 300/01. The 500 of customer 025102 adds nothing,
    // because that customer belongs to CH although its salesperson is ticked.
    ASSERT_EQ(a.size(), 3u);
    const Sums* m10 = a.find("M10", "01");
    ASSERT_TRUE(m10);
    // 100 EUR from group 110 plus 50 USD, converted to 40 EUR, from group 111.
    EXPECT_DOUBLE_EQ(m10->salesRy, 140);
    EXPECT_DOUBLE_EQ(m10->salesPy, 80);
    EXPECT_EQ(m10->sfeld, "010");
    ASSERT_TRUE(a.find("M10", "99"));
    // Salesperson 02 is in the list but not ticked, so the 30 is kept under the collective number
    // 99 instead of being dropped.
    EXPECT_DOUBLE_EQ(a.find("M10", "99")->salesRy, 30);
    // Invoice mode: the open line does not count, the line invoiced in January does.
    ASSERT_TRUE(a.find("300", "01"));
    EXPECT_DOUBLE_EQ(a.find("300", "01")->salesRy, 20);
    EXPECT_DOUBLE_EQ(a.find("300", "01")->qtyRy, 4);
    EXPECT_FALSE(a.find("M20", "01"));
    // The sellers of the run are the ticked 01 and the collective 99, which must come last.
    ASSERT_EQ(out.run->sellers.size(), 2u);
    EXPECT_EQ(out.run->sellers.back().vknr, "99");
    // Order-date mode counts the open line and leaves out the December order.
    MarketOutcome byOrder = STAT_EU(root.context(), list({{"01", true}}), "DE", year2026(DateKind::Order));
    ASSERT_TRUE(byOrder.run);
    EXPECT_DOUBLE_EQ(byOrder.run->sums.find("300", "01")->salesRy, 70);
    // The summary counts every line under one key.
    Criteria sum = year2026();
    sum.summary = true;
    MarketOutcome s = STAT_EU(root.context(), list({{"01", true}}), "DE", sum);
    ASSERT_TRUE(s.run);
    // 100 + 40 + 30 = 170: in a summary the amount of the unticked 02 joins the rest under ZZ,
    // which is why no 99 entry may exist.
    EXPECT_DOUBLE_EQ(s.run->sums.find("M10", "ZZ")->salesRy, 170);
    EXPECT_FALSE(s.run->sums.find("M10", "99"));
}

// Without a ticked salesperson the outcome is empty on both sides. Callers must therefore test for
// an error and for a run separately, since the absence of one does not imply the other.
TEST_F(SalesBuild, NoTickedSalespersonNoRun) {
    root.finish();
    MarketOutcome out = STAT_EU(root.context(), list({{"01", false}}), "DE", year2026());
    EXPECT_FALSE(out.run);
    EXPECT_FALSE(out.error);
}

TEST_F(SalesBuild, MissingSourceNamesTheTable) {
    root.finish();
    // Only an index file is removed, and only after finish. The run must report the table it
    // belongs to and leave no AUFUK alias open in the session.
    std::filesystem::remove(root.root() / "xq_eng" / "aufktdat.ntx");
    MarketOutcome out = STAT_EU(root.context(), list({{"50", true}}), "UK", year2026());
    ASSERT_TRUE(out.error);
    EXPECT_NE(out.error->message.find("auftrag"), std::string::npos) << out.error->message;
    EXPECT_FALSE(root.session.find("AUFUK"));
}

TEST_F(SalesBuild, SouthAmericaRangeAndChainSales) {
    root.lines("XAUF", {{"690001", "71", "300", 100, "EUR", d(2026, 5, 1), d(2026, 5, 3)},
                        {"690001", "72", "300", 10, "EUR", d(2026, 5, 1), d(2026, 5, 3)},   // inside, unticked
                        {"690001", "75", "300", 1000, "EUR", d(2026, 5, 1), d(2026, 5, 3)},  // outside the range
                        {"690001", "73", "300", 5, "EUR", d(2026, 5, 1), d(2026, 5, 3), false}});   // no commission
    root.chain({{"690001", "300", 400, d(2026, 5, 1), d(2026, 5, 2), "5"},
                {"690001", "300", 900, d(2026, 5, 1), d(2026, 5, 2), "1"}});   // another sales area
    root.finish();
    // The unticked 72 stands last on purpose: chain sales go to the first entry of the list, which
    // here is the ticked 71.
    auto sellers = list({{"71", true}, {"73", true}, {"72", false}});
    Criteria c = year2026();
    MarketOutcome out = STAT_EU(root.context(), sellers, "SA", c);
    ASSERT_TRUE(out.run);
    // 100 from the order line plus 400 from the chain sale. The chain sale of 900 carries another
    // sales area and stays out.
    EXPECT_DOUBLE_EQ(out.run->sums.find("300", "71")->salesRy, 500);   // chain sale to the list's first
    // Only the 10 of salesperson 72 lands here. The 1000 of 75 is dropped altogether, not moved to
    // 99.
    EXPECT_DOUBLE_EQ(out.run->sums.find("300", "99")->salesRy, 10);
    EXPECT_DOUBLE_EQ(out.run->sums.find("300", "73")->salesRy, 5);
    c.commissionOnly = true;
    MarketOutcome commission = STAT_EU(root.context(), sellers, "SA", c);
    ASSERT_TRUE(commission.run);
    // The one line of 73 earns no commission. With it filtered out nothing is left to sum, so the
    // key itself is missing rather than holding zero.
    EXPECT_FALSE(commission.run->sums.find("300", "73"));
}

TEST_F(SalesBuild, LeapDayComparesWithTheLastOfFebruary) {
    root.lines("AUF", {{"011001", "01", "300", 100, "EUR", d(2024, 2, 29), d(2024, 2, 29)}});
    root.lines("POVJ", {{"011001", "01", "300", 40, "EUR", d(2023, 2, 28), d(2023, 2, 28)},
                        {"011001", "01", "300", 99, "EUR", d(2023, 2, 27), d(2023, 2, 27)}});
    root.finish();
    Criteria c;
    // A period of a single day. One year earlier the 29th does not exist, so the comparison must
    // use 28 February 2023: it finds the 40 and not the 99 of the 27th.
    c.from = c.to = d(2024, 2, 29);
    c.comparison = true;
    MarketOutcome out = STAT_EU(root.context(), list({{"01", true}}), "DE", c);
    ASSERT_TRUE(out.run);
    EXPECT_DOUBLE_EQ(out.run->sums.find("300", "01")->salesPy, 40);
    EXPECT_DOUBLE_EQ(out.run->sums.find("300", "01")->salesRy, 100);
}

TEST_F(SalesBuild, ExportCustomersAndChainModes) {
    root.lines("XAUF", {{"690001", "71", "300", 100, "USD", d(2026, 5, 1), d(2026, 5, 3)},   // 80 EUR
                        {"690002", "71", "300", 50, "EUR", d(2026, 5, 1), d(2026, 5, 3)}});
    root.lines("XPOVJ", {{"690001", "71", "300", 30, "EUR", d(2025, 5, 1), d(2025, 5, 3)}});
    // The two chain sales differ in customer and in year. The 7 can show up only as current sales
    // of 690001, and the 3 only in the previous year when all customers are taken together.
    root.chain({{"690001", "300", 7, d(2026, 5, 1), d(2026, 5, 2)}, {"690002", "300", 3, d(2025, 5, 1), d(2025, 5, 2)}});
    root.finish();
    Criteria c = year2026();
    c.comparison = true;
    struct Case {
        ChainMode mode;
        bool all;
        // Expected current and previous-year sales. For one customer with chain sales that is 80 +
        // 7 = 87 and 30; for all customers it is 80 + 50 + 7 = 137 and 30 + 3 = 33.
        double ry, py;
    } cases[] = {
        {ChainMode::With, false, 87, 30},   {ChainMode::Without, false, 80, 30}, {ChainMode::Only, false, 7, 0},
        {ChainMode::With, true, 137, 33},   {ChainMode::Without, true, 130, 30}, {ChainMode::Only, true, 7, 3},
    };
    for (const auto& k : cases) {
        c.allCustomers = k.all;
        ExportOutcome out = STAT_XP(root.context(), "690001", k.mode, c);
        ASSERT_TRUE(out.sums);
        // The run is always given 690001, yet with allCustomers set the sums are filed under
        // 999999, so the flag outranks the number passed in.
        const Sums* s = out.sums->find("300", k.all ? "999999" : "690001");
        ASSERT_TRUE(s) << int(k.mode) << k.all;
        EXPECT_DOUBLE_EQ(s->salesRy, k.ry) << int(k.mode) << k.all;
        EXPECT_DOUBLE_EQ(s->salesPy, k.py) << int(k.mode) << k.all;
    }
}

// A source of a run that lacks a field the run reads stops it before anything is summed, naming
// table and field; the sources taken before are closed again.
TEST(SalesBuildFields, TableLackingAFieldStopsTheRunNamingIt) {
    struct Case {
        const char* alias;
        const char* field;
        const char* market;   // "XP": the export run
        const char* file;
    };
    // PROVISION must be present even though the criteria do not ask for commission lines only: the
    // fields are checked regardless of the options chosen.
    for (const Case& c : std::vector<Case>{{"AUF", "GESAMT", "DE", "AUFTRAG.DBF"},
                                           {"AUF", "PROVISION", "CH", "AUFTRAG.DBF"},
                                           {"POVJ", "VKNR", "AU", "POSVORJ.DBF"},
                                           {"AUFUK", "ARTGRP", "UK", "AUFTRAG.DBF"},
                                           {"XAUF", "CURR", "SA", "XAUFTRAG.DBF"},
                                           {"FXP", "SALES_AREA", "SA", "FX_POS.DBF"},
                                           {"XPOVJ", "GESAMT", "XP", "XPOSVORJ.DBF"},
                                           {"FXP", "VAL_EURO", "XP", "FX_POS.DBF"}}) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        testing::StatsRoot root;
        root.finish();
        // The first finish leaves a complete set of tables. One of them is then replaced by a
        // version without the field, and the second finish completes the set again.
        root.makeWithout(c.alias, c.field);
        root.finish();
        Criteria cr;
        cr.from = d(2026, 1, 1);
        cr.to = d(2026, 12, 31);
        // The comparison has to be on, otherwise the previous-year tables POVJ and XPOVJ would
        // have no reason to be read and their cases would prove nothing.
        cr.comparison = true;
        std::optional<RunError> error;
        if (std::string_view(c.market) == "XP") {
            ExportOutcome out = STAT_XP(root.context(), "999999", ChainMode::With, cr);
            EXPECT_FALSE(out.sums);
            error = out.error;
        } else {
            // 01 and 71 are both ticked so that the run does not end early for want of a
            // salesperson, whichever market the case names.
            MarketOutcome out = STAT_EU(root.context(), list({{"01", true}, {"71", true}}), c.market, cr);
            EXPECT_FALSE(out.run);
            error = out.error;
        }
        ASSERT_TRUE(error);
        // The message is upper-cased first, so the case in which the file name is reported does
        // not matter.
        EXPECT_NE(xq::upper(error->message).find(c.file), std::string::npos) << error->message;
        EXPECT_NE(error->message.find(std::string("has no field ") + c.field), std::string::npos) << error->message;
        for (const char* a : {"AUF", "POVJ", "AUFUK", "POVJUK", "XAUF", "XPOVJ", "FXP"})
            EXPECT_FALSE(root.session.find(a)) << a;
    }
}

}  // namespace
}  // namespace xq::salesboard

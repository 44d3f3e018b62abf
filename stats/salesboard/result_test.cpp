/*
 * Checks the percent change, the grids built from hand-made sums, their titles and the printout.
 * The helpers supply two groups, a run with three sellers and comparison dates, with figures small
 * enough to follow by hand. The grid tests go through the builders, while the page test fills a
 * ResultGrid itself and so sets its own footer. Printed pages are read back through a recording
 * sink that keeps each text with its page.
 */
#include "stats/salesboard/result.h"

#include <gtest/gtest.h>

namespace xq::salesboard {
namespace {

TEST(SalesResult, PercentChange) {
    struct Case {
        double n, o, want;
    } cases[] = {{120, 100, 20},    {80, 100, -20},  {-50, -100, 50}, {50, 0, 100},     {5000, 100, 999.99},
                 {-1100, 100, -100}, {-600, 100, -700}, {100, 100, 0}, {0, 0, 0},       {0, 100, -100}};
    // 5000 against 100 is 4900 % and is capped, -700 % is still in range and stays, and -1200 %
    // falls to -100, the same result as a real drop to 0.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(NMAKEDIFF(c.n, c.o), c.want) << c.n << " " << c.o;
}

common::GroupLookups lookups() {
    common::GroupLookups g;
    // M10 is entered twice with different names and sort keys; the label expected further down
    // carries the first name.
    g.addMap("110", "M10", "Gitarren", "020");
    g.addMap("111", "M10", "Gitarren (alt)", "021");
    g.addGroup("300", "Kabel", "010", false);
    return g;
}

MarketRun twoSellers() {
    MarketRun run;
    // M10 has no entry for 02, and 300 has none for 01 and 99, so the grid has to fill those cells
    // with zeros.
    run.sellers = {{"01", "Nils Nord"}, {"02", "Sophie Süd"}, {"99", "Sonstige VK-Nr."}};
    auto add = [&](const char* g, const char* k, const char* sf, double py, double ry) {
        Sums& s = run.sums.at(g, k, sf);
        s.salesPy = py;
        s.salesRy = ry;
    };
    // The fractions show that rounding comes first: 100 to 121 is 21 %, while the raw figures
    // would give about 20.1 %.
    add("M10", "01", "020", 100.4, 120.6);
    add("M10", "99", "020", 0, 10);
    add("300", "02", "010", 50, 40);
    return run;
}

Criteria comparison() {
    Criteria c;
    c.from = Date::fromYmd(2026, 1, 1);
    c.to = Date::fromYmd(2026, 6, 30);
    c.comparison = true;
    return c;
}

TEST(SalesResult, MarketGridWithTwoSalespersons) {
    common::GroupLookups g = lookups();
    ResultGrid grid = BROWSTATEU(twoSellers(), g, "DE", comparison());
    // Three sellers and the totals make four blocks of three columns.
    ASSERT_EQ(grid.cols.size(), 12u);   // with the label column 1 + 3 x 4
    EXPECT_EQ(grid.cols[0].title, "2025");
    EXPECT_EQ(grid.cols[1].title, "2026");
    EXPECT_EQ(grid.cols[2].title, " Diff.");
    ASSERT_EQ(grid.supers.size(), 4u);
    EXPECT_EQ(grid.supers[0].title, "01-Nils Nord");
    EXPECT_EQ(grid.supers[2].title, "99-Sonstige VK-Nr.");
    EXPECT_EQ(grid.supers[3].title, "Summen");
    // Sorted by the sort key: 300 (010) before M10 (020).
    ASSERT_EQ(grid.labels.size(), 2u);
    EXPECT_EQ(grid.labels[0], "300 - Kabel");
    EXPECT_EQ(grid.labels[1], "M10 - Gitarren");
    const auto& m10 = grid.rows[1];
    EXPECT_EQ(m10[0], 100);
    EXPECT_EQ(m10[1], 121);
    EXPECT_DOUBLE_EQ(m10[2], 21);
    EXPECT_EQ(m10[7], 10);              // "99" this year
    EXPECT_EQ(m10[8], 100);             // old 0: 100 %
    EXPECT_EQ(m10[9], 100);             // totals: 100 -> 131
    EXPECT_EQ(m10[10], 131);
    EXPECT_DOUBLE_EQ(m10[11], 31);
    EXPECT_EQ(grid.footer[9], 150);     // 50 + 100
    EXPECT_EQ(grid.footer[10], 171);    // 40 + 131
    // From 150 to 171 is 14 %; adding the rows' changes of -20 and 31 would give 11.
    EXPECT_DOUBLE_EQ(grid.footer[11], 14);
    EXPECT_EQ(grid.cellText(1, 10), "       131");
    EXPECT_EQ(grid.cellText(0, 5), " -20,00");   // 50 -> 40
    EXPECT_EQ(grid.title, "Faktura innerdeutsch Zeitraum 01.01.2026 - 30.06.2026");
}

TEST(SalesResult, SummaryAndSingleColumns) {
    common::GroupLookups g = lookups();
    Criteria c = comparison();
    c.comparison = false;
    c.summary = true;
    MarketRun run;
    run.sellers = {{"01", "Nils Nord"}, {"99", "Sonstige VK-Nr."}};
    // Only the "ZZ" entry is filled, so the value can't come from a seller's column although the
    // run has two sellers.
    run.sums.at("300", "ZZ", "010").salesRy = 1234567.4;
    ResultGrid grid = BROWSTATEU(run, g, "SA", c);
    ASSERT_EQ(grid.cols.size(), 1u);
    EXPECT_EQ(grid.cols[0].title, "Alle VKs");
    EXPECT_EQ(grid.cols[0].width, 130);
    // The cell still holds 1234567.4; the picture drops the decimal and pads to ten characters.
    EXPECT_EQ(grid.cellText(0, 0), " 1.234.567");
    EXPECT_EQ(grid.title, "Zusammenfassung Faktura Südamerika Zeitraum 01.01.2026 - 30.06.2026");
}

TEST(SalesResult, EmptyRunHasTheNoSalesRow) {
    common::GroupLookups g = lookups();
    MarketRun run;
    run.sellers = {{"01", "Nils Nord"}, {"99", "Sonstige VK-Nr."}};
    ResultGrid grid = BROWSTATEU(run, g, "DE", comparison());
    ASSERT_EQ(grid.labels.size(), 1u);
    EXPECT_EQ(grid.labels[0], "no sales found  ");
    EXPECT_TRUE(grid.empty);
    // Two sellers and the totals give nine columns, all zero.
    EXPECT_EQ(grid.rows[0], std::vector<double>(9, 0.0));
    print::Document doc = PRINTSTAT(grid, "DE");
    // The placeholder row is what produces this page.
    EXPECT_EQ(doc.pageCount(), 1);
}

TEST(SalesResult, ExportGridAndTitle) {
    common::GroupLookups g = lookups();
    Aggregation a;
    a.at("300", "999999", "010").salesRy = 99.6;
    a.at("300", "999999", "010").salesPy = 50;
    Criteria c = comparison();
    c.allCustomers = true;
    c.kind = DateKind::Order;
    ResultGrid grid = BROWSTATXP(a, g, "ignored", ChainMode::Only, c);
    ASSERT_EQ(grid.cols.size(), 3u);
    // 99.6 is rounded to 100.
    EXPECT_EQ(grid.rows[0][1], 100);
    EXPECT_EQ(grid.title, "Export : Alle Kunden Auftragseingang Zeitraum 01.01.2026 - 30.06.2026 nur Dreiecks-Verkäufe");
    EXPECT_FALSE(grid.boldTitle);
}

// 80 rows and 3 value columns: two pages, every row once, the totals on the last.
TEST(SalesResult, PrintoutPages) {
    ResultGrid grid;
    grid.title = "Faktura innerdeutsch Zeitraum";
    grid.comparison = true;
    grid.cols = {{"2025", 58, false, true}, {"2026", 58, false, false}, {" Diff.", 58, true, false}};
    grid.supers = {{0, 2, "Zusammenfassung"}};
    // Summed over the 80 rows the columns give 3160 and 3240, which matches the footer below with
    // its change of 80 / 3160 = 2.53 %. The fixed -5 makes the change cells easy to find among the
    // texts.
    for (int r = 0; r < 80; ++r) {
        grid.labels.push_back("G" + std::to_string(100 + r));
        grid.rows.push_back({double(r), double(r + 1), -5});
    }
    grid.footer = {3160, 3240, 2.53};
    print::Document doc = PRINTSTAT(grid, "DE", "17.12.26 10:00 DEM");
    EXPECT_EQ(doc.name(), "Druck VK-Statistik");
    EXPECT_TRUE(doc.landscape());
    print::RecordingSink sink;
    doc.render(sink);
    ASSERT_EQ(sink.pages, (std::vector<int>{1, 2}));
    EXPECT_TRUE(sink.find("Seite 1 von 2"));
    EXPECT_TRUE(sink.find("Seite 2 von 2"));
    int labels = 0, totals = 0;
    for (const auto& t : sink.texts) {
        // The labels run from G100 to G179, all of four characters, so length and first letter
        // pick them out.
        if (t.text.size() == 4 && t.text[0] == 'G') ++labels;
        if (t.text == "Totals ->") {
            ++totals;
            EXPECT_EQ(t.page, 2);
        }
        if (t.text == "  -5,00") {
            EXPECT_EQ(t.font.family, "Courier New");
        }
    }
    EXPECT_EQ(labels, 80);
    EXPECT_EQ(totals, 1);
    EXPECT_TRUE(sink.find("Zusammenfassung"));
    // The title with four blanks behind it is padded on the left to 11 characters.
    EXPECT_TRUE(sink.find("   2026    "));
    // Twelve value columns: two column blocks of one row page.
    grid.cols.insert(grid.cols.end(), 9, GridCol{"x", 58, false, false});
    for (auto& r : grid.rows) r.resize(12, 1);
    grid.footer.resize(12, 1);
    // Ten rows fit on one page, so a second page can only come from the columns.
    grid.labels.resize(10);
    grid.rows.resize(10);
    print::RecordingSink wide;
    PRINTSTAT(grid, "DE").render(wide);
    EXPECT_TRUE(wide.find("Seite 2 von 2"));
    // This page holds just three value columns, but the head and the row labels are repeated on
    // it.
    EXPECT_EQ(wide.onPage(2).size() > 10, true);
}

}  // namespace
}  // namespace xq::salesboard

/*
 * Checks the revenue list end to end on data roots filled by hand: the area a customer falls in,
 * the rows and totals of a run, the runs that must stop, and the printed list. A typical test
 * fills a Root, constructs Opened, which reads the rates and makes the work table, and then calls
 * NGETFKTVALS. Changes to the rates therefore have to be made before Opened. rowsOf reads the work
 * table back in its "nat" order, so the fixed row positions used below depend on the documents
 * that fill() enters.
 */
#include "stats/turnoverboard/revenue.h"

#include <gtest/gtest.h>

#include "common/catalogue.h"
#include "platform/print/document.h"
#include "platform/values/golden_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "stats/turnoverboard/listprint.h"
#include "stats/turnoverboard/revenue_testsupport.h"

namespace xq::turnoverboard {
namespace {

namespace fs = std::filesystem;
using xbase::Table;
using namespace testing;

// One work table row copied out, so that it can be checked by position; kunde is held trimmed.
struct WorkRow {
    std::string nat, docno, kunde;
    double value, euro;
};
// Walks the table in its selected order, not in record order, and leaves it at the end of file.
// With the fill() data, index 2 is thus the credit note 500011, although 500010 was entered first.
std::vector<WorkRow> rowsOf(Table& w) {
    std::vector<WorkRow> out;
    for (w.goTop(); !w.eof(); w.skip())
        out.push_back({w.str(w.field("NAT")), w.str(w.field("DOCNO")), xq::trim(w.str(w.field("KUNDE"))),
                       w.num(w.field("VALUE")), w.num(w.field("EURO"))});
    return out;
}

// Calls the two customer lookups directly, without a run or a work table.
TEST(RevenueList, NationsAndNames) {
    Root r;
    fill(r);
    auto kd = r.open("KD");
    // Both lookups search by customer number and need the order "kdnum" selected.
    kd->attachIndex(r.path() / "kdnum.ntx");
    struct Case {
        const char* kdnr;
        int area;
        const char* name;
    };
    // Luxembourg counts as Germany, and so does a number that isn't in the table; the latter also
    // gets the "nicht zu finden" text in place of a name.
    for (const Case& c : std::vector<Case>{{"100001", 1, "Musikhaus Nord, Hamburg"},
                                           {"100002", 1, "Luxton Music, Luxemburg"},
                                           {"100003", 2, "Alpen Sound AG, Zürich"},
                                           {"100004", 3, "Wiener Klang GmbH, Wien"},
                                           {"999999", 1, "Kunde Nr. 999999 nicht zu finden !"}}) {
        EXPECT_EQ(NKDNAT(Customers(kd.get()), c.kdnr), c.area) << c.kdnr;
        EXPECT_EQ(CFINDKD(Customers(kd.get()), c.kdnr), c.name) << c.kdnr;
    }
    // 100003 is the Swiss customer, area 2 above; without a customer table the answer falls back
    // to 1.
    EXPECT_EQ(NKDNAT(Customers(), "100003"), 1);
}

// One run over all nine areas, checked for row order, signs, conversion and totals.
TEST(RevenueList, RunListsEveryAreaInOrder) {
    Root r;
    fill(r);
    Opened o(r);
    std::vector<std::pair<int, double>> seen;
    // Records each reported area total, so that the last report can be compared with the final
    // figure.
    RunResult res = NGETFKTVALS(o.list, period(), [&](int i, double t) { seen.emplace_back(i, t); });
    ASSERT_TRUE(res.ok()) << res.error;
    auto rows = rowsOf(*o.list.work());
    std::vector<std::string> order;
    for (const auto& w : rows) order.push_back(w.nat + "-" + w.docno);
    // Area, then date, then number: 15.01 comes before 02.03; the May invoice is outside.
    EXPECT_EQ(order, (std::vector<std::string>{"DE-500002", "DE-500010", "DE-500011", "DE-500012", "DE-500013",
                                               "CH-500014", "AU-500015", "CZ-700001", "XP-800001", "FX-900001",
                                               "FX-900002"}));
    // The credit note: -119.00 (total amount) in both columns.
    EXPECT_DOUBLE_EQ(rows[2].value, -119);
    EXPECT_DOUBLE_EQ(rows[2].euro, -119);
    EXPECT_EQ(rows[4].kunde, "Kunde Nr. 999999 nicht zu finden !");
    EXPECT_DOUBLE_EQ(rows[5].euro, 100);      // 150 SFR at 1.5
    EXPECT_DOUBLE_EQ(rows[7].euro, 120);      // 3000 CZK at 25, a German customer of the Czech branch
    EXPECT_DOUBLE_EQ(rows[8].euro, 100);      // 80 GBP at 0.8
    EXPECT_DOUBLE_EQ(rows[9].value, 1100);    // chain heads: goods in their currency, VAL_EURO in euros
    EXPECT_DOUBLE_EQ(rows[9].euro, 1000);
    EXPECT_DOUBLE_EQ(rows[10].value, -220);
    EXPECT_DOUBLE_EQ(rows[10].euro, -200);
    // Indexed like kAreas: Germany comes to 2016 with the credit note subtracted, and 4 to 6 stay
    // 0 because fill() enters no documents for those branches. The last entry is 1000 - 200 from
    // the chain heads.
    const std::array<double, kAreaCount> want{595 + 1190 - 119 + 300 + 50, 100, 400, 120, 0, 0, 0, 100, 800};
    EXPECT_EQ(res.areaTotals, want);
    EXPECT_DOUBLE_EQ(res.grandTotal, 2016 + 100 + 400 + 120 + 100 + 800);
    // The chain heads are read last, and the total reported after their credit note is the final
    // one: 800, not the 1000 before it.
    EXPECT_EQ(seen.back(), (std::pair<int, double>{8, 800}));
}

// More documents and customers than one read run covers: every row still names its own customer
// and lies in its customer's area, whatever order the customers were entered in.
TEST(RevenueList, EveryRowOfALongRunNamesItsOwnCustomer) {
    Root r;
    const char* nations[] = {"DE", "CH", "AT", "LU"};
    const char* areaOf[] = {"DE", "CH", "AU", "DE"};
    const int customers = 700;
    for (int i = 0; i < customers; ++i) {
        // 389 and 700 share no factor, so each number from 0 to 699 comes up exactly once, but
        // scattered: 0, 389, 78, 467 and so on.
        const int n = (i * 389) % customers;   // entered out of number order
        r.customer("KD", std::to_string(100000 + n), "Kunde " + std::to_string(n), "Ort", nations[n % 4]);
    }
    std::vector<Doc> docs;
    for (int i = 0; i < 1500; ++i) {
        // Every hundredth document names customer 999999, who is never entered. The others use
        // multiples of 7 below 700, which is 100 customers; their remainders by 4 take all four
        // values, so each nation occurs.
        const int n = i % 100 == 99 ? 999999 - 100000 : (i * 7) % customers;
        // Adding 0 to 89 days covers 1 January to 31 March 2026, both ends of period() included,
        // so all 1500 documents must be listed.
        docs.push_back({std::to_string(500000 + i), "R", std::to_string(100000 + n), d(2026, 1, 1) + i % 90, 10, 10});
    }
    r.invoices("FAKT", docs);
    r.finish();
    Opened o(r);
    RunResult res = NGETFKTVALS(o.list, period());
    ASSERT_TRUE(res.ok()) << res.error;
    Table& w = *o.list.work();
    int rows = 0;
    for (w.goTop(); !w.eof(); w.skip(), ++rows) {
        const int n = std::stoi(w.str(w.field("KDNR"))) - 100000;
        const std::string nat = w.str(w.field("NAT"));
        // The missing customer is checked apart, since the nation formula below holds only for
        // customers that were entered.
        if (n == 999999 - 100000) {
            EXPECT_EQ(xq::trim(w.str(w.field("KUNDE"))), "Kunde Nr. 999999 nicht zu finden !");
            EXPECT_EQ(nat, "DE");
            continue;
        }
        EXPECT_EQ(xq::trim(w.str(w.field("KUNDE"))), "Kunde " + std::to_string(n) + ", Ort") << w.str(w.field("DOCNO"));
        EXPECT_EQ(nat, areaOf[n % 4]) << w.str(w.field("DOCNO"));
    }
    EXPECT_EQ(rows, 1500);
}

TEST(RevenueList, GoodsValueAndSwitchedOffAreas) {
    Root r;
    fill(r);
    Opened o(r);
    RunInput in = period();
    in.goodsOnly = true;
    // Only Germany and the chain heads are on; the other registers' documents must leave neither
    // rows nor totals.
    in.on = {true, false, false, false, false, false, false, false, true};
    RunResult res = NGETFKTVALS(o.list, in);
    ASSERT_TRUE(res.ok());
    // Goods values; the credit note of 100.00 lowers Germany by 100; chain heads keep VAL_EURO.
    EXPECT_DOUBLE_EQ(res.areaTotals[0], 500 + 1000 - 100 + 300 + 50);
    EXPECT_DOUBLE_EQ(res.areaTotals[1], 0);
    EXPECT_DOUBLE_EQ(res.areaTotals[8], 800);
    auto rows = rowsOf(*o.list.work());
    // Five German rows and two chain heads.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_DOUBLE_EQ(rows[2].value, -100);
    EXPECT_DOUBLE_EQ(rows[2].euro, -100);
}

// Each row is listed in whole cents; the totals are the sums of the rows as listed, so that the
// printed subtotal of an area is what its printed rows add up to.
TEST(RevenueList, TotalsAreTheSumsOfTheListedRows) {
    // Customer 200001 is not entered here. The rows still count for area 3, since a branch
    // register's area does not come from the customer's nation.
    Root r;
    r.invoices("FAKTCZ", {{"700001", "R", "200001", d(2026, 2, 1), 10.10, 10.10, "CZK"},
                          {"700002", "R", "200001", d(2026, 2, 2), 10.10, 10.10, "CZK"},
                          {"700003", "R", "200001", d(2026, 2, 3), 10.10, 10.10, "CZK"}});
    r.finish();
    Opened o(r);
    RunResult res = NGETFKTVALS(o.list, period());
    ASSERT_TRUE(res.ok());
    auto rows = rowsOf(*o.list.work());
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) EXPECT_DOUBLE_EQ(row.euro, 0.40);   // 10.10 / 25 = 0.404
    // Compared with a tolerance because 0.40 added three times need not equal 1.20 exactly in
    // binary floating point.
    EXPECT_NEAR(res.areaTotals[3], 1.20, 1e-9);
    EXPECT_NEAR(res.grandTotal, 1.20, 1e-9);
    print::RecordingSink sink;
    DOPRINT(*o.list.work(), res.areaTotals, period().on, res.grandTotal, {d(2026, 1, 1), d(2026, 3, 31), "17.12.26 10:00 Tester"},
            o.list.rates)
        .render(sink);
    // The area's subtotal, its line on the totals page and the grand total.
    auto shown = [&](const std::string& text) {
        // Counts the printed texts that equal the given one once surrounding blanks are removed.
        int n = 0;
        for (const auto& t : sink.texts) n += xq::alltrim(t.text) == text;
        return n;
    };
    EXPECT_EQ(shown("1,20"), 3);
    // Summing before rounding would give 3 x 0.404 = 1.212, printed as 1,21.
    EXPECT_EQ(shown("1,21"), 0);
}

TEST(RevenueList, AllAreasOffPrintsTheTotalsPageOnly) {
    Root r;
    fill(r);
    Opened o(r);
    RunInput in = period();
    in.on.fill(false);
    RunResult res = NGETFKTVALS(o.list, in);
    ASSERT_TRUE(res.ok());
    EXPECT_EQ(res.grandTotal, 0);
    EXPECT_TRUE(rowsOf(*o.list.work()).empty());
    print::Document doc = DOPRINT(*o.list.work(), res.areaTotals, in.on, 0, {in.from, in.to, "17.12.26 10:00 Tester"},
                                  o.list.rates);
    // No area is on, so no area page comes out, yet the totals page with its "Gesamt" line still
    // does.
    EXPECT_EQ(doc.pageCount(), 1);
    bool gesamt = false;
    for (const auto& t : doc.texts()) gesamt |= t.text == "Gesamt";
    EXPECT_TRUE(gesamt);
}

TEST(RevenueList, SourceThatCannotBeOpenedGivesNoTotals) {
    Root r;
    fill(r);
    const common::TableDef& pl = *common::catalogueOf("turnoverboard").findAlias("FAKTPL");
    // Removed after fill() has built the orders. Opened still succeeds, because it needs only the
    // rates and the work table; the run is what reports the missing register.
    fs::remove(common::tableFile({r.path(), nullptr}, pl));
    Opened o(r);
    RunResult res = NGETFKTVALS(o.list, period());
    EXPECT_NE(res.error.find("Die Tabelle "), std::string::npos);
    EXPECT_NE(res.error.find("xq_pl"), std::string::npos) << res.error;
    EXPECT_EQ(res.grandTotal, 0);
    EXPECT_EQ(res.areaTotals, (std::array<double, kAreaCount>{}));
    EXPECT_TRUE(rowsOf(*o.list.work()).empty());
}

// A register, customer table or chain-heads table of this data set that lacks a field the list
// reads stops the run before a total is shown, naming table and field; the rows of the run before
// are gone and nothing else is written.
TEST(RevenueList, TableLackingAFieldStopsTheRunNamingIt) {
    struct Case {
        const char* alias;
        const char* field;
        const char* file;
    };
    // KD and KDCZ share a file name in different folders, so the alias decides which table is
    // damaged.
    for (const Case& c : std::vector<Case>{{"FAKT", "GESBETRAG", "FAKTSYS.DBF"},
                                           {"FAKT", "BELEGART", "FAKTSYS.DBF"},
                                           {"KD", "NATION", "KUNDEN.DBF"},
                                           {"KDCZ", "ORT", "KUNDEN.DBF"},
                                           {"FAKTUK", "CURRENCY", "FAKTSYS.DBF"},
                                           {"XFAKT", "KDNR", "XFAKTSYS.DBF"},
                                           {"XKD", "NAME1", "XKD.DBF"},
                                           {"FXH", "VAL_EURO", "FX_HEAD.DBF"},
                                           {"FXH", "CREDITNOTE", "FX_HEAD.DBF"}}) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        Root r;
        fill(r);
        Opened o(r);
        // A good run comes first, so that there are old rows which the failing run has to clear.
        ASSERT_TRUE(NGETFKTVALS(o.list, period()).ok());
        ASSERT_FALSE(rowsOf(*o.list.work()).empty());
        r.makeWithout(c.alias, c.field);
        r.buildIndexes(true);
        std::vector<double> shown;
        RunResult res = NGETFKTVALS(o.list, period(), [&](int, double total) { shown.push_back(total); });
        // Compared in upper case, so the spelling of the file name on disk doesn't matter.
        EXPECT_NE(xq::upper(res.error).find(c.file), std::string::npos) << res.error;
        EXPECT_NE(res.error.find(std::string("has no field ") + c.field), std::string::npos) << res.error;
        EXPECT_EQ(res.grandTotal, 0);
        // Reports of 0 are allowed, as when displays are reset; a non-zero total must not be
        // shown.
        for (double t : shown) EXPECT_EQ(t, 0);
        EXPECT_TRUE(rowsOf(*o.list.work()).empty());
    }
}

TEST(RevenueList, ZeroRateStopsOnlyARunThatMeetsIt) {
    struct Case {
        double sfr, rmb;
        const char* error;
    };
    // No document in fill() is in RMB, so its zero rate goes unnoticed. Invoice 500014 is in SFR,
    // so that zero rate stops the run.
    for (const Case& c : std::vector<Case>{{1.5, 0, ""}, {0, 7.5, "XQ_Kurse - Kurs für SFR prüfen !"}}) {
        Root r;
        fill(r);
        // Replaces the rates table written by Root's constructor, and must come before Opened,
        // which reads it.
        r.rates(c.sfr, 25, 4, 0.8, 1.1, c.rmb);
        Opened o(r);
        RunResult res = NGETFKTVALS(o.list, period());
        EXPECT_EQ(res.error, c.error);
        if (!res.ok()) {
            EXPECT_TRUE(rowsOf(*o.list.work()).empty());
        }
    }
    common::StatisticsRates rates{1, 1, 1, 1, 1, 8};
    // The last of the six rates is RMB: 80 / 8 = 10. A currency without a rate, like YEN below,
    // passes through unconverted.
    EXPECT_EQ(toEuro(80, "RMB", rates), 10.0);
    EXPECT_EQ(toEuro(80, "YEN", rates), 80.0);
    rates.rmb = 0;
    EXPECT_EQ(toEuro(80, "RMB", rates), std::nullopt);
}

TEST(RevenueList, SecondStartUnderTheSameUserIsRefused) {
    Root r;
    fill(r);
    // Has to stay alive to the end of the test, since it holds the work table exclusively.
    Opened first(r, "TST");
    RevenueList second;
    second.place.folder = r.path();
    EXPECT_EQ(openWorkTable(second, "TST"), kInUseMessage);
    RevenueList other;
    other.place.folder = r.path();
    // Another user code means another file, so the first start doesn't block it.
    EXPECT_EQ(openWorkTable(other, "ABC"), "");
    EXPECT_TRUE(fs::exists(r.path() / "ums_tst.dbf"));
    EXPECT_TRUE(fs::exists(r.path() / "ums_tst.cdx"));
}

// A start killed while it made its work table leaves the table cut short: the next start under that
// user code makes it anew instead of refusing to start until someone deletes the file.
TEST(RevenueList, AWorkTableLeftCutShortIsMadeAnew) {
    Root r;
    fill(r);
    {
        // The inner scope ends this start and lets go of the table before its file is cut.
        Opened first(r, "TST");
    }
    const fs::path dbf = r.path() / "ums_tst.dbf";
    // A DBF header has 32 bytes before its 32-byte field descriptors, so 40 bytes end inside the
    // first one.
    fs::resize_file(dbf, 40);   // within the field descriptors
    Opened again(r, "TST");
    RunResult res = NGETFKTVALS(again.list, period());
    ASSERT_TRUE(res.ok()) << res.error;
    // The same eleven rows as on a fresh table: seven domestic, one Czech, one export and two
    // chain heads.
    EXPECT_EQ(rowsOf(*again.list.work()).size(), 11u);
}

TEST(RevenueList, PrintedListMatchesGolden) {
    Root r;
    fill(r);
    Opened o(r);
    RunInput in = period();
    RunResult res = NGETFKTVALS(o.list, in);
    ASSERT_TRUE(res.ok());
    // Any record other than the first or last will do: printing walks the table and must put it
    // back where it stood.
    o.list.work()->goTo(3);
    print::Document doc = DOPRINT(*o.list.work(), res.areaTotals, in.on, res.grandTotal,
                                  {in.from, in.to, "17.12.26 10:00 Tester Name"}, o.list.rates);
    EXPECT_EQ(o.list.work()->recno(), 3u);
    EXPECT_EQ(doc.name(), "UmsList");
    EXPECT_EQ(doc.pageCount(), 7);   // DE, CH, AU, CZ, XP, FX, totals
    // The date and user text is passed in as a fixed string, so the dump doesn't change from run
    // to run.
    testkit::expectGoldenFile(fs::path(XQ_SOURCE_DIR) / "stats/turnoverboard/testdata/umslist.txt",
                              print::dumpDocument(doc));
}

}  // namespace
}  // namespace xq::turnoverboard

/*
 * Exercises the overall statistics from the market split of customer numbers to the finished
 * workbook. The run tests build a small data root, add a few lines per source, let MAKESTAT sum a
 * period and COMPSTAT merge the groups, then compare rows, workbook cells or windows with figures
 * worked out by hand. Other tests cover failures, where a missing table or field must stop the run
 * by name, and the right to start. Lines go in before the indexes are built, so finish() follows
 * the last of them.
 */
#include "stats/grandtally/grandtally.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <array>
#include <cstdlib>
#include <fstream>

#include "common/catalogue.h"
#include "common/catalogue_testsupport.h"
#include "common/records_testsupport.h"
#include "common/tableopen.h"
#include "platform/sheet/xlsx_testsupport.h"
#include "platform/values/golden_testsupport.h"
#include "platform/values/text.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/winui/gridcheck_testsupport.h"
#include "platform/winui/grid.h"
#include "stats/grandtally/workbook.h"

namespace xq::grandtally {
namespace {

namespace fs = std::filesystem;
using common::testing::appendRecord;
using xbase::Table;

Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

// One order line of a source table. An empty faktDatum stands for a line that is not invoiced.
struct Line {
    std::string kdnr, artgrp;
    double gesamt = 0;
    std::string curr = "EUR";
    Date aufVom, faktDatum;
};

// A small data root: the tables made from the program's catalogue, lines added by hand.
class Root : public common::testing::CatalogueRoot {
public:
    Root() : CatalogueRoot("grandtally") {
    }
    void lines(const std::string& alias, const std::vector<Line>& ls) {
        auto t = open(alias);
        for (const auto& l : ls)
            appendRecord(*t, {{"KDNR", l.kdnr}, {"ARTGRP", l.artgrp}, {"CURR", l.curr}, {"GESAMT", l.gesamt},
                              {"AUF_VOM", l.aufVom}, {"FAKT_DATUM", l.faktDatum}});
    }
    // An FXP record is given its amount in euros, without customer number or currency, and goes
    // unconverted into the kFX column.
    void chain(const std::string& artgrp, double euro, Date sub, Date inv) {
        appendRecord(*open("FXP"), {{"ARTGRP", artgrp}, {"VAL_EURO", euro}, {"SUB_DATE", sub}, {"INV_DATE", inv}});
    }
    // Creates every table that is still missing and builds the indexes.
    void finish() { buildIndexes(); }
    TallyContext context() {
        TallyContext c;
        c.session = &session;
        c.place = {root(), nullptr};
        c.rates = &rates;
        c.ownCustomers = "011999, 011998";
        return c;
    }
    xbase::Session session;
    // Amounts are divided by these rates: 200 SFR / 2 = 100 EUR, 250 CZK / 25 = 10, 50 USD / 1.25
    // = 40 and 8 GBP / 0.8 = 10.
    common::StatisticsRates rates{2, 25, 4, 1.25, 0.8, 8};

};

// Several numbers sit on the edges of ranges: 023999 is OE and 024000 CH, 025999 is CH and 026000
// DE. Single accounts break the pattern: 025102 lies among the CH numbers but has no market, and
// 900002 is CH while 900000 is DE. Accounts named in the second argument give an empty market.
TEST(GrandTallyMarkets, DomesticAndBritishSplit) {
    struct Case {
        const char* kdnr;
        const char* nat;
    } cases[] = {{"025102", ""},   {"900002", "CH"}, {"021500", "OE"}, {"023999", "OE"}, {"024000", "CH"},
                 {"025999", "CH"}, {"011001", "DE"}, {"026000", "DE"}, {"011999", ""},   {"011998", ""},
                 {"900000", "DE"}};
    for (const auto& c : cases) EXPECT_EQ(CGETDENAT(c.kdnr, "011999,011998"), c.nat) << c.kdnr;
    // Without the own accounts the same numbers fall into their ranges.
    EXPECT_EQ(CGETDENAT("011999"), "DE");
    // 061418 is an IR account although its neighbour 061419 is UK.
    EXPECT_EQ(CGETUKNAT("061418"), "IR");
    EXPECT_EQ(CGETUKNAT("065800"), "IR");
    EXPECT_EQ(CGETUKNAT("061419"), "UK");
}

// Fixture for the run tests. The group look-ups are filled by hand instead of being read from
// tables. Besides the lines that count, the sources hold one without a market, one of an own
// account, one of an excluded group and one without an invoice date, to show what stays out of the
// totals.
class GrandTallyRun : public ::testing::Test {
protected:
    GrandTallyRun() {
        groups.addMap("110", "M10", "Gitarren", "010");
        groups.addMap("111", "M10", "Gitarren", "010");
        groups.addGroup("M10", "Gitarren", "010", false);
        groups.addGroup("300", "Kabel", "030", false);
        groups.addGroup("400", "Intern", "040", true);   // excluded from statistics
        // A mapped code takes the exclusion from its master group: 401 leads to 400.
        groups.addMap("401", "400", "Intern", "040");
        // The domestic data set: DE, OE, CH, an own account and 025102 (no market).
        root.lines("AUF", {{"011001", "110", 100, "EUR", d(2026, 3, 1), d(2026, 3, 2)},
                           {"021500", "111", 50, "USD", d(2026, 3, 1), d(2026, 3, 2)},   // 40 EUR
                           {"900002", "300", 200, "SFR", d(2026, 3, 1), d(2026, 3, 2)},  // 100 EUR
                           {"025102", "500", 999, "EUR", d(2026, 3, 1), d(2026, 3, 2)},  // no market
                           {"011999", "300", 777, "EUR", d(2026, 3, 1), d(2026, 3, 2)},  // own account
                           {"011001", "401", 55, "EUR", d(2026, 3, 1), d(2026, 3, 2)},   // excluded
                           {"011001", "300", 30, "EUR", d(2026, 3, 1), {}}});            // not invoiced
        // Dated on the first day of the previous year's period, so it counts only if that day is
        // included.
        root.lines("POVJ", {{"011001", "110", 80, "EUR", d(2025, 2, 28), d(2025, 2, 28)}});
        root.lines("AUFUK", {{"061418", "110", 8, "GBP", d(2026, 3, 1), d(2026, 3, 2)},     // 10 EUR, IR
                             {"061000", "110", 16, "GBP", d(2026, 3, 1), d(2026, 3, 2)}});  // 20 EUR, UK
        root.lines("AUFCZ", {{"040000", "300", 250, "CZK", d(2026, 3, 1), d(2026, 3, 2)}}); // 10 EUR
        root.lines("XAUF", {{"999001", "110", 60, "EUR", d(2026, 3, 1), d(2026, 3, 2)}});
        // Both dates of a record fall into the same period, so counting by order or by invoice
        // date gives the same amount.
        root.chain("300", 33, d(2026, 3, 1), d(2026, 3, 5));
        root.chain("300", 44, d(2025, 3, 1), d(2025, 3, 5));
        root.finish();
    }
    // The kind is left at its default, which counts by invoice date.
    Criteria march2026(bool comparison) {
        Criteria c;
        c.from = d(2026, 2, 28);
        c.to = d(2026, 3, 31);
        c.comparison = comparison;
        return c;
    }
    // A missing code is reported as a failure without ending the test; the caller gets an empty
    // row to go on with, static because a reference is returned.
    const TallyRow& row(const std::vector<TallyRow>& rows, const std::string& code) {
        for (const auto& r : rows)
            if (r.artgrp == code) return r;
        ADD_FAILURE() << "no row " << code;
        static TallyRow none;
        return none;
    }
    Root root;
    common::GroupLookups groups;
};

TEST_F(GrandTallyRun, MarketsMasterMergeAndExcludedGroups) {
    TallyOutcome out = MAKESTAT(root.context(), march2026(true));
    ASSERT_TRUE(out.sums) << out.error->message;
    std::vector<TallyRow> rows = COMPSTAT(*out.sums, groups);
    // The codes 110, 111, 300, 401 and 500 come down to three rows: 110 and 111 merge into M10,
    // and 401 belongs to an excluded group.
    ASSERT_EQ(rows.size(), 3u);
    // Display order by sort key; the unknown group 500 last.
    EXPECT_EQ(rows[0].artgrp, "M10");
    EXPECT_EQ(rows[1].artgrp, "300");
    EXPECT_EQ(rows[2].artgrp, "500");
    const TallyRow& m10 = row(rows, "M10");
    EXPECT_EQ(m10.agname, "Gitarren");
    EXPECT_DOUBLE_EQ(m10.ry[kDE], 100);
    EXPECT_DOUBLE_EQ(m10.ry[kOE], 40);
    EXPECT_DOUBLE_EQ(m10.ry[kIR], 10);
    EXPECT_DOUBLE_EQ(m10.ry[kUK], 20);
    EXPECT_DOUBLE_EQ(m10.ry[kXP], 60);
    // The sum over the markets: 100 + 40 + 10 + 20 + 60.
    EXPECT_DOUBLE_EQ(m10.ry[kAll], 230);
    // 29 February has no twin: the previous period starts on 28 February 2025.
    EXPECT_DOUBLE_EQ(m10.py[kDE], 80);
    const TallyRow& g300 = row(rows, "300");
    EXPECT_DOUBLE_EQ(g300.ry[kCH], 100);   // 900002 counts as Switzerland; the own account nowhere
    EXPECT_DOUBLE_EQ(g300.ry[kCZ], 10);
    EXPECT_DOUBLE_EQ(g300.ry[kFX], 33);
    EXPECT_DOUBLE_EQ(g300.py[kFX], 44);
    // 100 CH + 10 CZ + 33 FX; the 30 EUR without an invoice date stay out.
    EXPECT_DOUBLE_EQ(g300.ry[kAll], 143);
    // A group whose lines belong to no market is a row of zeros.
    const TallyRow& g500 = row(rows, "500");
    EXPECT_EQ(g500.agname, "unbekannt   ");
    EXPECT_EQ(g500.sfeld, "999");
    EXPECT_DOUBLE_EQ(g500.ry[kAll], 0);
}

TEST_F(GrandTallyRun, WithoutComparisonPreviousYearStaysZero) {
    Criteria c = march2026(false);
    c.kind = DateKind::Order;
    TallyOutcome out = MAKESTAT(root.context(), c);
    ASSERT_TRUE(out.sums);
    std::vector<TallyRow> rows = COMPSTAT(*out.sums, groups);
    const TallyRow& g300 = row(rows, "300");
    // The data holds an FXP record of 44 EUR for 2025, which must not be counted while the
    // comparison is off.
    EXPECT_DOUBLE_EQ(g300.py[kFX], 0);
    EXPECT_DOUBLE_EQ(g300.ry[kDE], 30);   // the line not invoiced counts by its order date
    EXPECT_DOUBLE_EQ(g300.ry[kFX], 33);
}

TEST_F(GrandTallyRun, SourceThatCannotBeOpenedIsNamedAndGivesNoTotals) {
    // fs::remove does nothing when no file has this exact spelling; the loop then finds it in
    // whatever case it was written.
    fs::remove(root.root() / "xq_pl" / "auftrag.dbf");
    for (const auto& e : fs::directory_iterator(root.root() / "xq_pl"))
        if (xq::lower(e.path().filename().string()) == "auftrag.dbf") fs::remove(e.path());
    TallyOutcome out = MAKESTAT(root.context(), march2026(false));
    EXPECT_FALSE(out.sums);
    ASSERT_TRUE(out.error);
    EXPECT_NE(xq::lower(out.error->message).find("auftrag"), std::string::npos) << out.error->message;
    // More than one source is a file of this name, so the folder has to tell which one failed.
    EXPECT_NE(out.error->message.find("xq_pl"), std::string::npos) << out.error->message;
    // The tables opened before are closed again.
    EXPECT_FALSE(root.session.find("AUF"));
}

// A source that lacks a field the run reads stops it before anything is summed, naming table and
// field; the tables taken before are closed again.
TEST(GrandTallyFields, TableLackingAFieldStopsTheRunNamingIt) {
    struct Case {
        const char* alias;
        const char* field;
        const char* file;
    };
    for (const Case& c : std::vector<Case>{{"AUF", "GESAMT", "AUFTRAG.DBF"},
                                           {"AUF", "KDNR", "AUFTRAG.DBF"},
                                           {"POVJ", "FAKT_DATUM", "POSVORJ.DBF"},
                                           {"AUFUK", "CURR", "AUFTRAG.DBF"},
                                           {"XAUF", "ARTGRP", "XAUFTRAG.DBF"},
                                           {"FXP", "VAL_EURO", "FX_POS.DBF"},
                                           {"FXP", "SUB_DATE", "FX_POS.DBF"}}) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        Root root;
        // A complete data set comes first, then one table is replaced by a twin without the field,
        // so that nothing else can be the cause; the indexes are built anew after that.
        root.finish();
        root.makeWithout(c.alias, c.field);
        root.buildIndexes(true);
        Criteria cr;
        cr.from = d(2026, 1, 1);
        cr.to = d(2026, 3, 31);
        // The run counts by order date, yet POVJ without FAKT_DATUM must still be refused: the
        // field check does not depend on which date the run uses.
        cr.kind = DateKind::Order;
        cr.comparison = true;
        TallyOutcome out = MAKESTAT(root.context(), cr);
        EXPECT_FALSE(out.sums);
        ASSERT_TRUE(out.error);
        EXPECT_NE(xq::upper(out.error->message).find(c.file), std::string::npos) << out.error->message;
        EXPECT_NE(out.error->message.find(std::string("has no field ") + c.field), std::string::npos)
            << out.error->message;
        for (const char* a : {"AUF", "POVJ", "AUFUK", "XAUF", "FXP"}) EXPECT_FALSE(root.session.find(a)) << a;
    }
}

// The group tables lacking a field the look-ups read stop the start, naming table and field.
TEST(GrandTallyFields, GroupTableLackingAFieldStopsTheStart) {
    for (const auto& [alias, field, file] : std::vector<std::array<const char*, 3>>{
             {"AG", "NO_STAT", "ATGRPNEU.DBF"}, {"AG", "SFELD", "ATGRPNEU.DBF"}, {"MAP", "DESCR", "ATGRPMAP.DBF"}}) {
        SCOPED_TRACE(std::string(alias) + " " + field);
        Root root;
        root.finish();
        root.makeWithout(alias, field);
        root.buildIndexes(true);
        // prepare() loads the rates before the group tables, and a zero rate ends it. All six
        // therefore get a value; otherwise the rates message would come back instead of the one
        // tested here.
        const fs::path curr = root.root() / "XQ_CURR.DBF";
        common::createTable(curr, *common::tableLayout("xq_curr"));
        common::testing::appendToFile(curr, {{"STAT_SFR", 1.5}, {"STAT_CZK", 25.0}, {"STAT_PLN", 4.0},
                                             {"STAT_USD", 1.1}, {"STAT_GBP", 0.8}, {"STAT_RMB", 7.5}});
        GrandTally g;
        g.workDir = root.root();
        const std::string bad = prepare(g);
        EXPECT_NE(xq::upper(bad).find(file), std::string::npos) << bad;
        EXPECT_NE(bad.find(std::string("has no field ") + field), std::string::npos) << bad;
    }
}

TEST_F(GrandTallyRun, GoldenWorkbookWithComparison) {
    TallyOutcome out = MAKESTAT(root.context(), march2026(true));
    ASSERT_TRUE(out.sums);
    std::vector<TallyRow> rows = COMPSTAT(*out.sums, groups);
    SheetApp app("DEM");
    STAT2EXCEL(app, rows, runTitle(march2026(true)), march2026(true));
    ASSERT_EQ(app.sheetCount(), 1);
    const fs::path file = root.root() / "gt.xlsx";
    ASSERT_TRUE(app.saveAs(file));
    const std::string xml = sheet::testing::zipEntry(file, "xl/worksheets/sheet1.xml");
    // The first, second and last triple. Eleven triples of three columns fill B to AH, columns 2
    // to 34, beside the group names in A.
    for (const char* merge : {"B3:D3", "E3:G3", "AF3:AH3"})
        EXPECT_NE(xml.find(std::string("<mergeCell ref=\"") + merge + "\""), std::string::npos) << merge;
    // The three groups take rows 5 to 7 and the totals row 8. For DE, B8 adds up to 80 and C8 to
    // 100, so the change formula tested next gives (100 / 80 - 1) * 100 = 25; its MAX keeps an
    // empty previous year from dividing by zero.
    EXPECT_NE(xml.find("SUM(B5:B7)"), std::string::npos);
    // The change of a total: current against previous year, at most 100.
    EXPECT_NE(xml.find("<f>MIN( 100,((C8/MAX( 1,B8 ) ) - 1 ) * 100 )</f>"), std::string::npos);
    // The values are numbers: row 5's DE values are number cells.
    EXPECT_NE(xml.find("<c r=\"C5\" s=\"3\"><v>100</v>"), std::string::npos);
    const std::string shared = sheet::testing::zipEntry(file, "xl/sharedStrings.xml");
    EXPECT_NE(shared.find(" Euro Totals "), std::string::npos);
    EXPECT_EQ(shared.find(">100<"), std::string::npos);   // no value written as text
    testkit::expectGoldenFile(std::string(XQ_SOURCE_DIR) + "/stats/grandtally/testdata/comparison_sheet1.xml", xml);
}

TEST_F(GrandTallyRun, WorkbookWithoutComparisonSumsEveryColumn) {
    TallyOutcome out = MAKESTAT(root.context(), march2026(false));
    ASSERT_TRUE(out.sums);
    std::vector<TallyRow> rows = COMPSTAT(*out.sums, groups);
    SheetApp app("DEM");
    STAT2EXCEL(app, rows, "t", march2026(false));
    SheetOps s = app.activeSheet();
    const sheet::Sheet& sh = s.model();
    EXPECT_TRUE(sh.merges().empty());
    auto cell = [&](int r, int c) -> const sheet::Cell& {
        auto it = sh.cells().find(sheet::CellRef{r, c});
        static const sheet::Cell none{};
        return it == sh.cells().end() ? none : it->second;
    };
    // Without the comparison a market takes one column: the group name stands in 1 and the eleven
    // figures in 2 to 12, the total last.
    EXPECT_EQ(std::get<std::string>(cell(4, 12).value), "Gesamt");
    EXPECT_DOUBLE_EQ(std::get<double>(cell(5, 12).value), 230);
    // The totals row adds up the number cells: 230 + 143 + 0.
    EXPECT_TRUE(std::holds_alternative<sheet::Formula>(cell(8, 12).value));
    EXPECT_EQ(sh.numericValue(8, 12), std::optional<double>(373));
    EXPECT_EQ(std::get<std::string>(cell(8, 1).value), " Euro Totals ");
}

// Saves a picture of a window when XQ_SCREENSHOTS names a folder (to look at, not to compare).
void screenshot(QWidget& w, const char* name) {
    const char* dir = std::getenv("XQ_SCREENSHOTS");
    if (!dir || !*dir) return;
    w.show();
    QApplication::processEvents();
    w.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// Drives the windows without MAIN(): the state that the start would load is set by hand, and
// start() and toExcel() are called directly. The log folder is made beforehand, as the run log is
// read back from it at the end.
TEST_F(GrandTallyRun, StartWithComparisonShowsTriplesAndWritesWorkbookAndLog) {
    fs::create_directories(root.root() / "log");
    GrandTally g;
    g.workDir = root.root();
    g.user.code = "DEM";
    g.user.whole = "DEMO";
    g.groups = groups;
    g.rates = root.rates;
    g.ownCustomers = "011999";
    g.clock = [] { return std::string("00:00:00"); };
    int delivered = 0;
    // Takes the place of showing the workbook to the user. The empty text returned means success,
    // and one merged heading per figure column proves that the comparison layout was written.
    g.deliver = [&](SheetApp& app) {
        ++delivered;
        EXPECT_EQ(app.activeSheet().model().merges().size(), size_t(kColumns));
        return std::string();
    };
    StartWindow w(g);
    screenshot(w, "grandtally_start");
    w.setChecked(StartWindow::kComparison, true);
    w.controlAs<winui::DateEdit>(StartWindow::kFrom)->setDate(d(2026, 2, 28));
    w.controlAs<winui::DateEdit>(StartWindow::kTo)->setDate(d(2026, 3, 31));
    w.start(false);
    ResultWindow* r = w.lastResult();
    ASSERT_TRUE(r);
    // The group column stands beside its figures, row for row.
    r->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(r));
    int grids = 0;
    EXPECT_EQ(winui::testing::frozenGridFaults(*r, &grids).join('\n').toStdString(), "");
    EXPECT_EQ(grids, 1);
    EXPECT_EQ(r->windowTitle(), QStringLiteral(" Faktura von 28.02.2026 bis 31.03.2026"));
    EXPECT_EQ(r->rows().size(), 3u);
    auto* model = r->view()->model();
    // One group column and eleven triples: 1 + 3 * 11 = 34.
    EXPECT_EQ(model->columnCount(), 1 + 3 * kColumns);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("2025"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("2026"));
    screenshot(*r, "grandtally_result");
    r->toExcel();
    EXPECT_EQ(delivered, 1);
    std::ifstream log(root.root() / "log" / "Stat_Prgr.log");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find(" DEMO grandtally.exe"), std::string::npos);
}

// The list is read from the settings on each call, so a new settings object takes effect at once.
// "dem" admits DEM, and without the setting the default list is empty and nobody may start.
TEST(GrandTallyRights, AllowedUsersFromTheSetting) {
    GrandTally g;
    g.user.code = "DEM";
    g.settings = settings::Settings(settings::IniFile::parse("[grandtally]\nusers=ABC, dem\n"));
    EXPECT_TRUE(g.allowed());
    g.settings = settings::Settings(settings::IniFile::parse("[grandtally]\nusers=ABC\n"));
    EXPECT_FALSE(g.allowed());
    g.settings = settings::Settings();
    EXPECT_FALSE(g.allowed());
}

}  // namespace
}  // namespace xq::grandtally

/*
 * Checks the market and date rules, the counting, the workbook and the start window against a few
 * hand-made records, with expected numbers that can be worked out from those records. Root makes
 * the tables, and VendorRun fills them in its constructor. Its helpers turn them into group and
 * supplier rows, which go with a Criteria into DOSTAT, and the lines of that outcome go on to
 * STAT2EXCEL. Records are appended before finish() builds the indexes, and a test that later
 * replaces a table builds them again. Changing a fixture record therefore shifts the expected
 * values of several tests at once.
 */
#include "stats/vendorboard/vendorboard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "common/catalogue.h"
#include "common/catalogue_testsupport.h"
#include "common/records_testsupport.h"
#include "common/tableopen.h"
#include "platform/sheet/xlsx_testsupport.h"
#include "platform/values/golden_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"
#include "stats/vendorboard/workbook.h"

namespace xq::vendorboard {
namespace {

namespace fs = std::filesystem;
using common::testing::appendRecord;
using xbase::Table;

Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

// One order line. An empty faktNr with a default faktDatum stands for a line that is not invoiced
// and must not be counted. anz is in article units, so the expected pieces are anz times the
// supplier unit of the article.
struct Line {
    std::string artnr, kdnr;
    double anz = 0;
    std::string faktNr;
    Date faktDatum;
};

// One article record. supplier is the two-digit form ("01"), while the supplier table carries
// three digits ("001"). A unit of 0 is legal input and counts as 1.
struct Article {
    std::string code, group, supplier, reference;
    double price = 0;
    std::string curr;
    double unit = 0;
};

// A small data root: the tables made from the program's catalogue, records added by hand.
class Root : public common::testing::CatalogueRoot {
public:
    Root() : CatalogueRoot("vendorboard") {
    }
    void lines(const std::string& alias, const std::vector<Line>& ls) {
        auto t = open(alias);
        for (const auto& l : ls)
            appendRecord(*t, {{"ARTNR", l.artnr}, {"KDNR", l.kdnr}, {"ANZ", l.anz}, {"FAKT_NR", l.faktNr},
                              {"FAKT_DATUM", l.faktDatum}});
    }
    void articles(const std::vector<Article>& as) {
        auto t = open("ART");
        for (const auto& a : as)
            appendRecord(*t, {{"ARTCODE", a.code}, {"ARTGRP", a.group}, {"LIEFERANT", a.supplier}, {"LFBESTNR", a.reference},
                              {"IMPPREISLW", a.price}, {"IMPCURR", a.curr}, {"LF_UNIT", a.unit}});
    }
    void records(const std::string& alias, const std::vector<std::vector<std::pair<const char*, std::string>>>& rs) {
        auto t = open(alias);
        for (const auto& r : rs) {
            common::testing::Fields record;
            for (const auto& [f, v] : r) record.emplace_back(f, v);
            appendRecord(*t, record);
        }
    }
    // Creates every table that is still missing and builds the indexes.
    void finish() { buildIndexes(); }
    // seekRatio decides how the run reads the line tables; tests pass the extremes 0 and 1000000
    // to get both ways. The context points at the session of this root, so a test can ask that
    // session afterwards which tables are still open.
    StatContext context(long seekRatio = 64) {
        StatContext c;
        c.session = &session;
        c.place = {root(), nullptr};
        c.seekRatio = seekRatio;
        return c;
    }
    xbase::Session session;

};

TEST(VendorBoardRules, MarketsDatesAndColumns) {
    // The pairs sit on the edges between markets: 023999 still belongs to AU and 024000 to CH,
    // while 025102 is DE and its neighbour 025103 is CH. One number may count in two markets, as
    // 011001 does for DE and XP.
    struct Case {
        const char* kdnr;
        int market;
        bool counts;
    } cases[] = {{"025102", kDE, true},  {"025102", kCH, false}, {"025103", kCH, true},  {"025103", kDE, false},
                 {"024000", kCH, true},  {"021500", kAU, true},  {"021500", kDE, false}, {"023999", kAU, true},
                 {"020000", kDE, true},  {"011001", kDE, true},  {"011001", kAU, false}, {"390001", kUK, true},
                 {"011001", kXP, true},  {"026000", kDE, true}};
    for (const auto& c : cases) EXPECT_EQ(LKDISNAT(c.kdnr, c.market), c.counts) << c.kdnr << " " << c.market;
    // 2011 has no 29 February, so the leap day falls back to the 28th; other dates keep day and
    // month.
    EXPECT_EQ(DMKPREVYEAR(d(2012, 2, 29)), d(2011, 2, 28));
    EXPECT_EQ(DMKPREVYEAR(d(2026, 3, 31)), d(2025, 3, 31));
    // Column names have no zero digit: 26 is Z, 27 starts again at AA, and 52 = 26 + 26 is still
    // AZ before 53 turns to BA.
    const std::pair<int, const char*> cols[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}};
    for (const auto& [n, name] : cols) EXPECT_EQ(CMAKECOL(n), name);
}

class VendorRun : public ::testing::Test {
protected:
    VendorRun() {
        root.records("AG", {{{"ARTGRP", "110"}, {"NAME", "Gitarren"}},
                            {{"ARTGRP", "120"}, {"NAME", "Drums"}},
                            {{"ARTGRP", "130"}, {"NAME", "Keys"}}});
        root.records("LF", {{{"LFNR", "001"}, {"NAME1", "Guitar Works"}, {"NAME2", "Ltd"}, {"EMAIL1", " gw@example.com "}},
                            {{"LFNR", "002"}, {"NAME1", "Drum Co"}, {"NAME2", ""}, {"EMAIL1", "dc@example.com"}}});
        root.articles({{"G-100", "110", "01", "GW-100", 12.5, "EUR", 10},
                       {"G-200", "110", "02", "DC-200", 7.25, "USD", 0},
                       {".G-300", "110", "01", "GW-300", 1, "EUR", 1},     // a dot article: never counted
                       {"D-100", "120", "02", "DC-100", 100, "EUR", 1},
                       {"G-400", "110", "03", "XX-400", 5, "EUR", 1}});   // its supplier is missing
        root.lines("AUF", {{"G-100", "025102", 3, "R1", d(2026, 3, 10)},   // DE: 3 x 10 = 30
                           {"G-100", "025103", 2, "R2", d(2026, 3, 10)},   // CH
                           {"G-100", "021500", 1, "R3", d(2026, 3, 31)},   // AU
                           {"G-100", "011001", 5, "", {}},                 // not invoiced
                           {"G-100", "011001", 4, "R4", d(2026, 4, 1)},    // after the period
                           {"G-200", "011001", 2, "R5", d(2026, 3, 1)},
                           {".G-300", "011001", 9, "R6", d(2026, 3, 1)}});
        // POS is the source of last year's counts. P1 gives 1 x 10 = 10 pieces in DE; P2 shows
        // that the date decides and not the table alone.
        root.lines("POS", {{"G-100", "011001", 1, "P1", d(2025, 3, 5)},
                           {"G-100", "011001", 7, "P2", d(2026, 3, 5)}});   // outside last year's period
        root.lines("AUFPL", {{"G-200", "490001", 4, "L1", d(2026, 3, 2)}});
        root.lines("XAUF", {{"D-100", "690001", 1, "X1", d(2026, 3, 2)}});
        root.finish();
    }
    // Leaves the markets at the defaults of Criteria, so a test that depends on certain markets
    // sets them itself. The last-year period is filled even without the comparison, because the
    // workbook prints it either way.
    Criteria march(bool compare) {
        Criteria c;
        c.from = d(2026, 3, 1);
        c.to = d(2026, 3, 31);
        c.lyFrom = d(2025, 3, 1);
        c.lyTo = d(2025, 3, 31);
        c.compare = compare;
        return c;
    }
    // The groups and suppliers as the start window has them with the group `ticked` ticked.
    std::vector<GroupRow> groups(std::initializer_list<const char*> ticked) {
        auto ag = root.open("AG");
        ag->ensureIndex(xbase::IndexSpec{"atgrpneu.ntx", "", "artgrp", "", false, false});
        std::vector<GroupRow> out = readGroups(*ag);
        // A code in `ticked` that matches no group is passed over silently, so a misspelt one
        // shows up only as missing suppliers later.
        for (auto& g : out)
            for (const char* t : ticked)
                if (g.artgrp == t) g.ticked = true;
        return out;
    }
    // Must run while the ART and LF tables still have their full set of fields, since both field
    // lists are taken here. The rows are returned by value and the tables are local to this
    // helper.
    std::vector<SupplierRow> suppliers(const std::vector<GroupRow>& gs) {
        auto art = root.open("ART");
        art->ensureIndex(xbase::IndexSpec{"atgrplf.ntx", "", "artgrp + lieferant", "", true, false});
        auto lf = root.open("LF");
        lf->ensureIndex(xbase::IndexSpec{"lfnr.ntx", "", "lfnr", "", false, false});
        return AGETLF(gs, Articles{*art, common::ArticleFields(*art)}, Suppliers{*lf, common::SupplierFields(*lf)});
    }
    // Returns a reference into out.lines, so the outcome must outlive its use. A missing article
    // is recorded as a test failure and answered with an empty line, which lets the remaining
    // checks run on.
    const WorkLine& line(const StatOutcome& out, const std::string& artnr) {
        for (const auto& l : out.lines)
            if (l.artnr == artnr) return l;
        ADD_FAILURE() << "no line " << artnr;
        static WorkLine none;
        return none;
    }
    Root root;
};

TEST_F(VendorRun, GroupsSuppliersAndNames) {
    std::vector<GroupRow> gs = groups({"110", "120"});
    ASSERT_EQ(gs.size(), 3u);
    EXPECT_EQ(CGETPRODS(gs), "Gitarren\r\nDrums\r\n");
    // The last argument is the place in the list: 1 gives no separator, 2 puts a comma in front.
    // An unknown group gives an empty text, without a comma.
    EXPECT_EQ(CGETAGNAME(gs, "110", 1), " 110 Gitarren");
    EXPECT_EQ(CGETAGNAME(gs, "120", 2), ", 120 Drums");
    EXPECT_EQ(CGETAGNAME(gs, "999", 2), "");
    std::vector<SupplierRow> lf = suppliers(gs);
    // 110: suppliers 01 and 02 (03 has no record); 120: supplier 02 once more.
    ASSERT_EQ(lf.size(), 3u);
    // NAME1 and NAME2 are joined by a line feed, the address loses its outer blanks, and the code
    // is the article's "01" and not the "001" of the supplier record. Rows start out ticked.
    EXPECT_EQ(lf[0].name, "Guitar Works\nLtd");
    EXPECT_EQ(lf[0].code, "01");
    EXPECT_EQ(lf[0].mail, "gw@example.com");
    EXPECT_TRUE(lf[0].ticked);
    EXPECT_EQ(lf[1].code, "02");
    EXPECT_EQ(lf[2].code, "02");
    EXPECT_TRUE(suppliers(groups({})).empty());
}

TEST_F(VendorRun, PiecesPerMarketWithComparisonEitherWayOfReading) {
    std::vector<GroupRow> gs = groups({"110", "120"});
    std::vector<SupplierRow> lf = suppliers(gs);
    Criteria c = march(true);
    c.markets.fill(true);
    // Along the article orders (few articles in a table) and through whole tables: the same counts.
    for (long ratio : {0L, 1000000L}) {
        SCOPED_TRACE(ratio);
        StatOutcome out = DOSTAT(root.context(ratio), gs, lf, c);
        ASSERT_FALSE(out.error) << *out.error;
        ASSERT_EQ(out.lines.size(), 3u);   // G-100, G-200, D-100: no dot article, no article of a missing supplier
        EXPECT_EQ(out.lines[0].artnr, "D-100");   // article order
        const WorkLine& g100 = line(out, "G-100");
        EXPECT_EQ(g100.unit, 10);
        EXPECT_EQ(g100.lfbestnr, "GW-100");
        // Of the DE lines only R1 counts. Taking the line without an invoice number and the one of
        // 1 April as well would give (3 + 5 + 4) x 10 = 120.
        EXPECT_EQ(g100.ty[kDE], 30);   // 3 article units of supplier unit 10
        EXPECT_EQ(g100.ty[kCH], 20);
        // R3 is dated 31 March, the end of the period, so this also shows that the last day is
        // included.
        EXPECT_EQ(g100.ty[kAU], 10);
        EXPECT_EQ(g100.ly[kDE], 10);
        EXPECT_EQ(g100.ty[kPL], 0);
        const WorkLine& g200 = line(out, "G-200");
        EXPECT_EQ(g200.unit, 1);   // LF_UNIT 0 counts as 1
        EXPECT_EQ(g200.ty[kDE], 2);
        // The four pieces come from the AUFPL table, while the two in DE come from AUF: one
        // article gathers its counts from several sources.
        EXPECT_EQ(g200.ty[kPL], 4);
        EXPECT_EQ(line(out, "D-100").ty[kXP], 1);
    }
    // Without the comparison nothing of last year; unticked markets stay 0.
    c = march(false);
    StatOutcome out = DOSTAT(root.context(), gs, lf, c);
    // P1 lies inside the last-year period and would give 10 here if the comparison flag were
    // ignored.
    EXPECT_EQ(line(out, "G-100").ly[kDE], 0);
    EXPECT_EQ(line(out, "G-200").ty[kPL], 0);
    // An unticked supplier's articles are left out.
    lf[0].ticked = false;
    out = DOSTAT(root.context(), gs, lf, c);
    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_EQ(out.lines[1].artnr, "G-200");
}

// Along the article order a run gathers the order's entries of its articles and reads their lines
// in record order: jumping to each when they are few in the table, stepping through it when they
// are many. Either way, and through the whole table, the counts are those of the lines: a deleted
// line does not count, nor does the line of an article whose number begins with a run's article.
TEST(VendorRunReading, ArticleOrderJumpsOrStepsToTheSameCounts) {
    for (int filler : {0, 300}) {
        SCOPED_TRACE(filler);
        Root root;
        root.records("AG", {{{"ARTGRP", "110"}, {"NAME", "Gitarren"}}});
        root.records("LF", {{{"LFNR", "001"}, {"NAME1", "Guitar Works"}}});
        // G-1 is the beginning of G-10, so an order lookup that matched only the start of the key
        // would mix the two. Z-1 belongs to group 130, which is not ticked.
        root.articles({{"G-1", "110", "01", "R1", 1, "EUR", 1}, {"G-10", "110", "01", "R10", 1, "EUR", 1},
                       {"Z-1", "130", "01", "RZ", 1, "EUR", 1}});
        std::vector<Line> lines;
        // The filler lines only make the table larger: with 300 before and 300 after the wanted
        // lines it holds 604 records, without them 4. That changes how dense the wanted articles
        // are, and no expected count.
        for (int i = 0; i < filler; ++i) lines.push_back({"Z-1", "011001", 1, "F", d(2026, 3, 3)});
        lines.push_back({"G-1", "011001", 3, "A", d(2026, 3, 3)});
        lines.push_back({"G-10", "011001", 5, "B", d(2026, 3, 4)});
        lines.push_back({"G-1", "011001", 100, "C", d(2026, 3, 5)});   // deleted below
        for (int i = 0; i < filler; ++i) lines.push_back({"Z-1", "011001", 1, "F", d(2026, 3, 3)});
        lines.push_back({"G-1", "021500", 7, "D", d(2026, 3, 6)});
        root.lines("AUF", lines);
        {
            auto t = root.open("AUF");
            // Record numbers start at 1, so the line to delete is number 3 without filler and
            // number 303 with it. The check of ANZ guards this sum if lines are added above.
            ASSERT_TRUE(t->goTo(uint32_t(filler + 3)));
            ASSERT_EQ(t->num(t->field("ANZ")), 100);
            t->deleteRecord();
        }
        root.finish();
        // These rows are written by hand instead of being read from the tables, so this test
        // depends on DOSTAT alone.
        std::vector<GroupRow> gs{{true, "110", "Gitarren"}};
        std::vector<SupplierRow> lf{{true, "Guitar Works", "01", ""}};
        Criteria c;
        c.markets[size_t(kDE)] = c.markets[size_t(kAU)] = true;
        c.from = d(2026, 3, 1);
        c.to = d(2026, 3, 31);
        for (long ratio : {0L, 1000000L}) {
            SCOPED_TRACE(ratio);
            StatOutcome out = DOSTAT(root.context(ratio), gs, lf, c);
            ASSERT_FALSE(out.error) << *out.error;
            ASSERT_EQ(out.lines.size(), 2u);
            EXPECT_EQ(out.lines[0].artnr, "G-1");
            // Counting the deleted line would give 103 here, and taking G-10 for G-1 would give 8.
            EXPECT_EQ(out.lines[0].ty[kDE], 3);
            // This line stands after the second block of filler, so the reading must not stop at
            // the first G-1 lines.
            EXPECT_EQ(out.lines[0].ty[kAU], 7);
            EXPECT_EQ(out.lines[1].artnr, "G-10");
            EXPECT_EQ(out.lines[1].ty[kDE], 5);
        }
    }
}

TEST_F(VendorRun, SourceThatCannotBeOpenedIsNamedAndGivesNoTotals) {
    // The name is compared in lower case because the file may be stored in either case.
    for (const auto& e : fs::directory_iterator(root.root() / "xq_pl"))
        if (xq::lower(e.path().filename().string()) == "auftrag.dbf") fs::remove(e.path());
    std::vector<GroupRow> gs = groups({"110"});
    Criteria c = march(false);
    StatOutcome out = DOSTAT(root.context(), gs, suppliers(gs), c);   // PL not ticked: runs
    ASSERT_FALSE(out.error);
    // G-100 and G-200. The market whose table is gone is not ticked, so its absence does not
    // matter yet.
    EXPECT_EQ(out.lines.size(), 2u);
    c.markets[kPL] = true;
    out = DOSTAT(root.context(), gs, suppliers(gs), c);
    // Ticking PL makes the run need the removed table. The error must name the folder as well as
    // the file, since other markets have an AUFTRAG table too.
    ASSERT_TRUE(out.error);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_NE(out.error->find("xq_pl"), std::string::npos) << *out.error;
    EXPECT_NE(xq::lower(*out.error).find("auftrag"), std::string::npos) << *out.error;
    // The tables opened before are closed again.
    EXPECT_FALSE(root.session.find("AUF"));
    EXPECT_FALSE(root.session.find("ART"));
}

// A line table or the articles lacking a field the run reads stop it before anything is counted,
// naming table and field; the tables it took are closed again.
TEST_F(VendorRun, TableLackingAFieldStopsTheRunNamingIt) {
    // `market` is the one market to tick so that the run reads the table named by `alias`; `file`
    // is what the error must contain, compared in upper case.
    struct Case {
        const char* alias;
        const char* field;
        int market;
        const char* file;
    };
    // Groups and suppliers are read once before the loop, because the loop takes fields out of
    // ART, which suppliers() needs complete.
    std::vector<GroupRow> gs = groups({"110"});
    const std::vector<SupplierRow> lf = suppliers(gs);
    for (const Case& c : std::vector<Case>{{"AUF", "ANZ", kDE, "AUFTRAG.DBF"},
                                           {"POS", "FAKT_NR", kAU, "POSVORJ.DBF"},
                                           {"AUFUK", "KDNR", kUK, "AUFTRAG.DBF"},
                                           {"XAUF", "FAKT_DATUM", kXP, "XAUFTRAG.DBF"},
                                           {"ART", "LFBESTNR", kDE, "ARTIKEL.DBF"},
                                           {"ART", "IMPCURR", kDE, "ARTIKEL.DBF"}}) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        root.makeWithout(c.alias, c.field);
        root.buildIndexes(true);
        // The comparison is on so that the last-year tables are read as well; without it the POS
        // case would have nothing to stop at.
        Criteria cr = march(true);
        cr.markets = {};
        cr.markets[size_t(c.market)] = true;
        StatOutcome out = DOSTAT(root.context(), gs, lf, cr);
        ASSERT_TRUE(out.error);
        EXPECT_TRUE(out.lines.empty());
        EXPECT_NE(xq::upper(*out.error).find(c.file), std::string::npos) << *out.error;
        EXPECT_NE(out.error->find(std::string("has no field ") + c.field), std::string::npos) << *out.error;
        for (const char* a : {"AUF", "POS", "AUFUK", "POSUK", "XAUF", "XPOS", "ART"})
            EXPECT_FALSE(root.session.find(a)) << a;
        // The table as it was, for the next case.
        const common::TableDef& def = *root.catalogue().findAlias(c.alias);
        std::error_code ec;
        // The file lacking the field is removed before the table is made again. Its records are
        // not appended again here, which does no harm because each case expects a stop before
        // anything is counted.
        fs::remove(xbase::Table::resolve(common::tableFile({root.root(), nullptr}, def)), ec);
        root.make(c.alias);
        root.buildIndexes(true);
    }
}

// The start's tables lacking a field the program reads: the start stops, naming table and field.
TEST(VendorBoardStart, TableLackingAFieldStopsTheStartNamingIt) {
    struct Case {
        const char* alias;
        const char* field;
        const char* file;
    };
    for (const Case& c : std::vector<Case>{{"AG", "NAME", "ATGRPNEU.DBF"},
                                           {"LF", "EMAIL1", "LIEFER.DBF"},
                                           {"LF", "NAME2", "LIEFER.DBF"},
                                           {"ART", "LF_UNIT", "ARTIKEL.DBF"}}) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        Root root;
        // All tables are first made complete, then one is replaced, so the missing field is the
        // only reason for the start to stop. AG fails in the first step of OPENDBF, the others in
        // its table loop.
        root.finish();
        root.makeWithout(c.alias, c.field);
        root.buildIndexes(true);
        VendorBoard v;
        v.workDir = root.root();
        const std::string bad = OPENDBF(v);
        EXPECT_NE(xq::upper(bad).find(c.file), std::string::npos) << bad;
        EXPECT_NE(bad.find(std::string("has no field ") + c.field), std::string::npos) << bad;
        // OPENDBF does not close what it opened before the failure; for ART, the groups and
        // suppliers are already open by then.
        v.session.closeAll();
    }
}

// A cell that was not written comes back as a shared empty cell, whose value is std::monostate.
// Tests use this to show that a place was left blank.
const sheet::Cell& cell(const sheet::Sheet& sh, int r, int c) {
    auto it = sh.cells().find(sheet::CellRef{r, c});
    static const sheet::Cell none{};
    return it == sh.cells().end() ? none : it->second;
}

TEST_F(VendorRun, GoldenWorkbookWithComparisonAndOneSumsRowPerCurrency) {
    std::vector<GroupRow> gs = groups({"110", "120"});
    std::vector<SupplierRow> lf = suppliers(gs);
    Criteria c = march(true);
    c.markets = {true, false, true, false, false, true, false};   // DE, CH, PL
    // D-100 was sold only in XP, which is not ticked here, yet its line stays in the outcome with
    // zero counts and takes row 11.
    StatOutcome out = DOSTAT(root.context(), gs, lf, c);
    SheetApp app("DEM");
    SheetLayout lay = STAT2EXCEL(app, gs, lf, c, out.lines);
    ASSERT_EQ(app.sheetCount(), 1);
    const sheet::Sheet& sh = app.activeSheet().model();
    EXPECT_EQ(sh.name(), "Sales Statistic");
    // Three suppliers under the groups, an empty row, the two periods, three rows lower the head.
    EXPECT_EQ(std::get<std::string>(cell(sh, 1, 1).value), "Product Group(s):  110 Gitarren, 120 Drums");
    EXPECT_EQ(std::get<std::string>(cell(sh, 6, 1).value), "Sales Period Last Year : 01.03.2025 - 31.03.2025");
    EXPECT_EQ(std::get<std::string>(cell(sh, 7, 1).value), "Sales Period This Year : 01.03.2026 - 31.03.2026");
    EXPECT_EQ(lay.headRow, 10);
    // Four blocks (three markets and the totals) of four columns.
    EXPECT_EQ(lay.lastColumn, 20);
    // Four article columns come first, then the blocks: DE in 5 to 8, CH in 9 to 12, PL in 13 to
    // 16, totals in 17 to 20, which is 4 + 4 x 4 = 20. Within a block the first pair is last year,
    // the second this year.
    EXPECT_EQ(std::get<std::string>(cell(sh, 10, 5).value), "Qty DE");
    EXPECT_EQ(std::get<std::string>(cell(sh, 10, 12).value), "TO CH");
    EXPECT_EQ(std::get<std::string>(cell(sh, 10, 20).value), "TO Total");
    EXPECT_EQ(std::get<std::string>(cell(sh, 9, 5).value), "Last Year");
    EXPECT_EQ(std::get<std::string>(cell(sh, 9, 7).value), "This Year");
    // D-100 first, then G-100 (row 12): 30 pieces in DE this year at 12,50; article data as text.
    EXPECT_EQ(std::get<std::string>(cell(sh, 12, 1).value), "G-100");
    EXPECT_DOUBLE_EQ(std::get<double>(cell(sh, 12, 7).value), 30);
    EXPECT_DOUBLE_EQ(std::get<double>(cell(sh, 12, 8).value), 375);
    // 20 CH pieces at 12,50 make the 250. The 10 pieces sold in AU would add 125, but that market
    // is not ticked and must stay out of the total.
    EXPECT_DOUBLE_EQ(std::get<double>(cell(sh, 12, 20).value), 625);   // DE 375 + CH 250
    // EUR and USD articles: one sums row each, the worths not added across currencies.
    EXPECT_EQ(lay.sumsRows, 2);
    EXPECT_EQ(std::get<std::string>(cell(sh, lay.sumsRow, 4).value), "EUR");
    EXPECT_DOUBLE_EQ(std::get<double>(cell(sh, lay.sumsRow, 20).value), 625);
    EXPECT_EQ(std::get<std::string>(cell(sh, lay.sumsRow + 1, 4).value), "USD");
    EXPECT_DOUBLE_EQ(std::get<double>(cell(sh, lay.sumsRow + 1, 16).value), 29);   // 4 x 7,25 in PL
    // Row 11 is the first one below the head, so the head rows and the first two columns stay in
    // view.
    EXPECT_EQ(sh.frozenAt(), (sheet::CellRef{11, 3}));
    const fs::path file = root.root() / "vb.xlsx";
    // The merged period headings are checked in the saved file. E to H are the two pairs of the
    // first block, Q to T those of the totals.
    ASSERT_TRUE(app.saveAs(file));
    const std::string xml = sheet::testing::zipEntry(file, "xl/worksheets/sheet1.xml");
    for (const char* merge : {"E9:F9", "G9:H9", "Q9:R9", "S9:T9"})
        EXPECT_NE(xml.find(std::string("<mergeCell ref=\"") + merge + "\""), std::string::npos) << merge;
    testkit::expectGoldenFile(std::string(XQ_SOURCE_DIR) + "/stats/vendorboard/testdata/comparison_sheet1.xml", xml);
}

TEST_F(VendorRun, OneCurrencyOneSumsRowAndOneMarketWithoutTotals) {
    std::vector<GroupRow> gs = groups({"110"});
    std::vector<SupplierRow> lf = suppliers(gs);
    lf[1].ticked = false;   // only the EUR supplier
    Criteria c = march(false);
    c.markets = {true, false, false, false, false, false, false};
    StatOutcome out = DOSTAT(root.context(), gs, lf, c);
    ASSERT_EQ(out.lines.size(), 1u);
    SheetApp app("DEM");
    SheetLayout lay = STAT2EXCEL(app, gs, lf, c, out.lines);
    const sheet::Sheet& sh = app.activeSheet().model();
    // One supplier ticked: the head row is row 8; one market: no total columns.
    EXPECT_EQ(lay.headRow, 8);
    // Without the comparison a block has just the this-year pair, so one market gives 4 + 2 = 6
    // columns.
    EXPECT_EQ(lay.lastColumn, 6);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(cell(sh, 8, 7).value));
    EXPECT_EQ(std::get<std::string>(cell(sh, 7, 5).value), "This Year");
    // The last-year line is written without the comparison all the same.
    EXPECT_EQ(std::get<std::string>(cell(sh, 4, 1).value), "Sales Period Last Year : 01.03.2025 - 31.03.2025");
    EXPECT_EQ(lay.sumsRows, 1);
    // With a single currency the sums row carries no currency code in column 4.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(cell(sh, lay.sumsRow, 4).value));
    EXPECT_DOUBLE_EQ(std::get<double>(cell(sh, lay.sumsRow, 6).value), 375);
}

// Saves a picture of a window when XQ_SCREENSHOTS names a folder (to look at, not to compare).
void screenshot(QWidget& w, const char* name) {
    const char* dir = std::getenv("XQ_SCREENSHOTS");
    if (!dir || !*dir) return;
    // The window is shown and its pending events are handled first, so that it is laid out and
    // painted before the picture is taken.
    w.show();
    QApplication::processEvents();
    w.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

TEST_F(VendorRun, StartWindowTicksPicksDatesAndDeliversTheWorkbook) {
    std::vector<winui::MessageRequest> boxes;
    // Each message box is recorded and answered with its default button, so no box waits for a
    // user. The hook is global and refers to the local `boxes`, so the previous one must be put
    // back before the test ends.
    auto previous = winui::setMessageHook([&](const winui::MessageRequest& r) {
        boxes.push_back(r);
        return r.defaultButton;
    });
    VendorBoard v;
    v.workDir = root.root();
    v.user.code = "DEM";
    v.user.whole = "DEM";
    v.today = d(2026, 3, 31);
    Date calendarResult;
    // The result is captured by reference: assigning calendarResult further down changes what the
    // next calendar button returns. It starts as an empty date, the case of nothing taken.
    v.calendar = [&](Date) { return calendarResult; };
    int delivered = 0;
    v.deliver = [&](SheetApp& app) {
        ++delivered;
        EXPECT_EQ(app.activeSheet().name(), "Sales Statistic");
        return std::string();
    };
    ASSERT_EQ(OPENDBF(v), "");
    {
        StartWindow w(v);
        EXPECT_TRUE(w.text(StartWindow::kProducts).contains(QStringLiteral("Produktgruppen")));
        EXPECT_EQ(w.supplierGrid()->model()->rowCount(), 1);   // one empty row before the first tick
        // The this-year period starts on 1 January of the fixed today, and the last-year period
        // first ends on 31 December, a full year and not the day matching today.
        EXPECT_EQ(w.controlAs<winui::DateEdit>(StartWindow::kFrom)->date(), d(2026, 1, 1));
        EXPECT_EQ(w.controlAs<winui::DateEdit>(StartWindow::kLyTo)->date(), d(2025, 12, 31));
        EXPECT_TRUE(w.isChecked(StartWindow::kFirstMarket + int(kCH)));
        EXPECT_FALSE(w.isChecked(StartWindow::kFirstMarket + int(kUK)));
        w.toggleGroup(0);
        EXPECT_EQ(w.text(StartWindow::kProducts), QStringLiteral("Gitarren\r\n"));
        ASSERT_EQ(w.suppliers().size(), 2u);
        w.toggleSupplier(1);
        EXPECT_FALSE(w.suppliers()[1].ticked);
        // The calendar: an empty result is ignored; a this-year date moves last year's.
        w.pickDate(StartWindow::kFromCal);
        EXPECT_EQ(w.controlAs<winui::DateEdit>(StartWindow::kFrom)->date(), d(2026, 1, 1));
        calendarResult = d(2026, 3, 1);
        w.pickDate(StartWindow::kFromCal);
        EXPECT_EQ(w.controlAs<winui::DateEdit>(StartWindow::kLyFrom)->date(), d(2025, 3, 1));
        calendarResult = d(2026, 2, 1);   // before from: not taken
        w.pickDate(StartWindow::kToCal);
        // Both dates keep their values: a refused date must not move the last-year end either.
        EXPECT_EQ(w.controlAs<winui::DateEdit>(StartWindow::kTo)->date(), d(2026, 3, 31));
        EXPECT_EQ(w.controlAs<winui::DateEdit>(StartWindow::kLyTo)->date(), d(2025, 12, 31));
        w.controlAs<winui::DateEdit>(StartWindow::kTo)->setDate(d(2026, 3, 31));
        // The test calls the handler itself after setDate, and only then the last-year end moves
        // from 31 December to 31 March 2025.
        w.thisYearChanged(StartWindow::kTo);
        EXPECT_EQ(w.controlAs<winui::DateEdit>(StartWindow::kLyTo)->date(), d(2025, 3, 31));
        w.click(StartWindow::kAllMarkets);
        EXPECT_TRUE(w.isChecked(StartWindow::kFirstMarket + int(kXP)));
        w.setChecked(StartWindow::kCompare, true);
        screenshot(w, "vendorboard_start");
        w.start();
        EXPECT_EQ(delivered, 1);
        EXPECT_TRUE(boxes.empty());
        // Nothing invoiced in the period: the message, no workbook.
        w.controlAs<winui::DateEdit>(StartWindow::kFrom)->setDate(d(2020, 1, 1));
        w.controlAs<winui::DateEdit>(StartWindow::kTo)->setDate(d(2020, 1, 2));
        w.toggleGroup(0);
        w.start();
        EXPECT_EQ(delivered, 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("No Sales for this Period found!"));
    }
    v.session.closeAll();
    winui::setMessageHook(previous);
}

}  // namespace
}  // namespace xq::vendorboard

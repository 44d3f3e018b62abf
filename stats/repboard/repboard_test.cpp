/*
 * Tests the customer statistics from single rules up to the windows. The first tests call plain
 * functions with literal values. The later ones build a Root, a folder of small tables whose
 * totals can be worked out by hand, and run GETDATA, prepare, the workbook writer or the windows
 * over it. march2026 supplies the shared query and expectRows the row comparison, so a changed
 * line in Root moves the expected numbers of several tests and of the golden files.
 */
#include "stats/repboard/repboard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <array>
#include <cstdlib>

#include "common/catalogue.h"
#include "common/catalogue_testsupport.h"
#include "common/records_testsupport.h"
#include "common/tableopen.h"
#include "common/winkit/flags.h"
#include "platform/print/document.h"
#include "platform/print/render.h"
#include "platform/sheet/xlsx_testsupport.h"
#include "platform/values/golden_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"
#include "stats/repboard/workbook.h"

namespace xq::repboard {
namespace {

namespace fs = std::filesystem;
using common::testing::appendRecord;
using xbase::Table;

Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

TEST(RepBoardMarkets, CustomersOfTheMainDataSet) {
    // Neighbouring numbers mark the edges of the ranges: 025101 belongs to no market while 025102
    // is CH, and 031600 is DE while 031601 is XP. A number outside the ranges and an empty one
    // both give an empty code.
    struct Case {
        const char* kdnr;
        const char* code;
    } cases[] = {{"070050", "DE"}, {"071000", "ED"}, {"042500", "CZ"}, {"025102", "CH"}, {"025101", ""},
                 {"031600", "DE"}, {"031601", "XP"}, {"002500", "UK"}, {"065800", "UK"}, {"080500", "PL"},
                 {"021500", "AT"}, {"057000", "BN"}, {"059999", ""},   {"011000", ""},   {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(customerMarket(c.kdnr), c.code) << c.kdnr;
    EXPECT_TRUE(LKDISNAT("070050", 1));
    // The endorser 071000 belongs to market 8 alone, so the next line makes sure that market 1
    // does not count it as well.
    EXPECT_TRUE(LKDISNAT("071000", 8));
    EXPECT_FALSE(LKDISNAT("071000", 1));
    EXPECT_TRUE(LKDISNAT("042500", 4));
    EXPECT_FALSE(LKDISNAT("099999", 1));
}

TEST(RepBoardMarkets, EuroConversionAndRmbRate) {
    // Amounts are divided by the rate: the first value serves francs (100 / 2 = 50), the fourth
    // dollars (100 / 1.25 = 80) and the last RMB (80 / 8 = 10).
    common::StatisticsRates r{2, 25, 4, 1.25, 0.8, 8};
    EXPECT_DOUBLE_EQ(*CONV2EURO(100, "SFR", r), 50);
    EXPECT_DOUBLE_EQ(*CONV2EURO(100, "USD", r), 80);
    EXPECT_DOUBLE_EQ(*CONV2EURO(80, "RMB", r), 10);
    EXPECT_DOUBLE_EQ(*CONV2EURO(100, "EUR", r), 100);
    // An unknown currency code is treated like euro and passes through unchanged.
    EXPECT_DOUBLE_EQ(*CONV2EURO(100, "XYZ", r), 100);
    r.rmb = 0;
    // A zero RMB rate gives an empty result instead of a division by zero, which lets the caller
    // tell "no rate" from an amount of 0. Other currencies are not affected.
    EXPECT_FALSE(CONV2EURO(80, "RMB", r));
    EXPECT_TRUE(CONV2EURO(100, "EUR", r));
}

TEST(RepBoardMarkets, PeriodsFooterAndTitle) {
    // A leap day as the current date: the same day does not exist in 2027, so last year's period
    // has to end on 28 February.
    Periods p = periodsFor(2028, d(2028, 2, 29));
    EXPECT_EQ(p.tyFrom, d(2028, 1, 1));
    EXPECT_EQ(p.tyTo, d(2028, 2, 29));
    EXPECT_EQ(p.lyFrom, d(2027, 1, 1));
    EXPECT_EQ(p.lyTo, d(2027, 2, 28));
    std::vector<RepRow> rows(2);
    rows[0].qtyTy = 5;
    rows[0].toTy = 100;
    rows[1].qtyLy = 0;
    // The quantities are 5 this year and 0 last year. The footer reports 0 here, unlike a result
    // row, which shows 100 when last year is 0 (see the "Keys" row in the key mode test).
    RepFooter f = UPDFOOTVALS(rows);
    EXPECT_DOUBLE_EQ(f.qtyDiff, 0);   // last year 0: no change
    rows[1].qtyLy = 2;
    rows[1].toLy = 40;
    f = UPDFOOTVALS(rows);
    // The sums are 5 against 2 pieces and 100 against 40 in turnover; (5 - 2) / 2 and (100 - 40) /
    // 40 both make 150 percent.
    EXPECT_DOUBLE_EQ(f.qtyDiff, 150);
    EXPECT_DOUBLE_EQ(f.toDiff, 150);   // unbounded
    // The choices are left at their defaults, so the title ends in the three "all" texts. The
    // customer name passed in is ignored while allCustomers is set.
    RepQuery q;
    q.tyFrom = d(2026, 1, 1);
    q.tyTo = d(2026, 3, 15);
    q.lyFrom = d(2025, 1, 1);
    q.lyTo = d(2025, 3, 15);
    EXPECT_EQ(printTitle(q, "Musikhaus  "),
              "Sales to All Customers Period 01.01.2026-15.03.2026 to 01.01.2025-15.03.2025 All Product Groups, "
              "All Models All");
    q.allCustomers = false;
    q.groupChoice = "001 - Guitars";
    q.modelChoice = "EG1 - Strat long";
    // The strings choice carries a leading blank, which is why two blanks stand before "12-str."
    // in the expected title. The blanks after the customer's name are trimmed.
    q.stringsChoice = " 12";
    EXPECT_EQ(printTitle(q, "Musikhaus  "),
              "Sales to Musikhaus Period 01.01.2026-15.03.2026 to 01.01.2025-15.03.2025 001 - Guitars, "
              "EG1 - Strat long  12-str.");
}

// Groups: 001 and 002 under master 001 "Guitars", 010 "Amps", 020 and 030 unmapped, both "Keys".
common::GroupLookups fixtureGroups() {
    common::GroupLookups g;
    // The last text is the sort key that a result row carries as sfeld: "010" for Guitars puts
    // them before Amps with "020". Groups 020 and 030 have no map entry and so take their name and
    // key from addGroup below.
    g.addMap("001", "001", "Guitars", "010");
    g.addMap("002", "001", "Guitars", "010");
    g.addMap("010", "010", "Amps", "020");
    g.addGroup("001", "E-Git", "010", false);
    g.addGroup("010", "Amps", "020", false);
    g.addGroup("020", "Keys", "030", false);
    g.addGroup("030", "Keys", "040", false);
    return g;
}

TEST(RepBoardChoices, GroupsModelsAndNames) {
    const common::GroupLookups g = fixtureGroups();
    EXPECT_EQ(AGETARTGRPS(g),
              (std::vector<std::string>{"All Product Groups", "001 - Guitars", "010 - Amps", "020 - Keys", "030 - Keys"}));
    // Membership goes by the master group: 002 is mapped to 001 and belongs to it, while the
    // unmapped 030 is its own master.
    EXPECT_TRUE(LISINGRP(g, "002", "001"));
    EXPECT_TRUE(LISINGRP(g, "030", "030"));
    EXPECT_FALSE(LISINGRP(g, "010", "001"));
    // The models are handed in out of order to show that the choices are sorted by code. The
    // choices use the long name, CGETINSTNAME the short one.
    Models m({{"WG2", "Dread", "Western long"}, {"EG1", "Strat", "Strat long"}});
    EXPECT_EQ(m.choices(), (std::vector<std::string>{"All Models", "EG1 - Strat long", "WG2 - Western long"}));
    EXPECT_EQ(m.CGETINSTNAME("EG1"), "Strat");
    EXPECT_EQ(m.CGETINSTNAME("XX9"), "unknown Model XX9");
    EXPECT_EQ(&m.CGETINSTNAME("XX9"), &m.CGETINSTNAME("XX9"));   // answered from the cache
}

struct Line {
    std::string kdnr, artnr, artgrp;
    double anz, gesamt;
    std::string curr;
    Date fakt;
};

// A data root with the home market, the Polish branch and the export market.
class Root : public common::testing::CatalogueRoot {
public:
    Root() : CatalogueRoot("repboard") {
        for (const char* a : {"CAUF", "CPOS", "CST", "CAUFX", "CPOSX", "CSTX", "CAUFPL", "CPOSPL", "CSTPL", "FXP"})
            make(a);
        // This year's lines. For market 1 the master group Guitars gets 2 + 1 + 4 pieces from the
        // EG articles and 1 from WG2-100, whose 210 SFR at a rate of 2.1 are 100 euro: 8 pieces
        // and 800 euro in all. Amps get 3 and 300, Keys 1 + 1 and 50 + 25.
        lines("CAUF", {{"011001", "EG1-2000", "001", 2, 200, "EUR", d(2026, 2, 1)},
                       {"011001", "EG10300", "001", 1, 100, "EUR", d(2026, 3, 1)},
                       {"011001", "EG12555", "001", 4, 400, "EUR", d(2026, 2, 5)},
                       {"070050", "WG2-100", "002", 1, 210, "SFR", d(2026, 1, 10)},
                       {"011001", "SON-1", "001", 5, 500, "EUR", d(2026, 2, 1)},
                       {"011001", "AMP-1", "010", 3, 300, "EUR", d(2026, 2, 2)},
                       {"071000", "EG1-2000", "001", 7, 700, "EUR", d(2026, 2, 1)},
                       {"011001", "KEY-1", "020", 1, 50, "EUR", d(2026, 2, 3)},
                       {"011001", "KEY-2", "030", 1, 25, "EUR", d(2026, 2, 4)},
                       {"011001", "EG1-2000", "001", 1, 100, "EUR", d(2026, 4, 1)},
                       {"011001", "EG1-2000", "001", 1, 100, "EUR", Date()}});
        // Last year's lines. The shared period ends on 15.03.2025, so the Amps line of 16.03. is
        // one day too late and only 1 piece and 150 euro remain.
        lines("CPOS", {{"011001", "EG1-2000", "001", 1, 100, "EUR", d(2025, 2, 1)},
                       {"011001", "AMP-1", "010", 1, 150, "EUR", d(2025, 3, 10)},
                       {"011001", "AMP-1", "010", 9, 900, "EUR", d(2025, 3, 16)}});
        lines("CAUFX", {{"500001", "EG1-2000", "001", 1, 100, "USD", d(2026, 2, 1)}});
        lines("CPOSX", {{"500001", "EG1-2000", "001", 1, 80, "RMB", d(2025, 2, 1)}});
        // One table holds the chain positions of both years, so only the invoice date decides
        // which year a line counts for. Their values are in euro already and need no rate.
        chain("EG1-9", "001", 10, 1000, d(2026, 2, 10));
        chain("EG1-9", "001", 5, 500, d(2025, 2, 10));
        // The records stand in number order, which differs from search-word order: "BUEHNE WEST"
        // comes before "MUSIKHAUS NORD". A browse that skipped the sort would show up in the
        // window test.
        customers("CST", {{"011001", "Musikhaus Nord", "MUSIKHAUS NORD"},
                          {"070050", "Bühne West", "BUEHNE WEST"},
                          {"071000", "Endorser One", "ENDORSER ONE"}});
        // Runs last, when the tables have been made and filled. A test that makes further tables
        // or replaces one has to call it again.
        finish();
    }
    void lines(const std::string& alias, const std::vector<Line>& ls) {
        auto t = open(alias);
        for (const auto& l : ls)
            appendRecord(*t, {{"KDNR", l.kdnr}, {"ARTNR", l.artnr}, {"ARTGRP", l.artgrp}, {"ANZ", l.anz},
                              {"GESAMT", l.gesamt}, {"CURR", l.curr}, {"FAKT_DATUM", l.fakt}});
    }
    void chain(const std::string& artnr, const std::string& grp, double qty, double euro, Date inv) {
        appendRecord(*open("FXP"), {{"CUST_ID", "500001"}, {"ARTNR", artnr}, {"ARTGRP", grp}, {"ORDER_QTY", qty},
                                    {"VAL_EURO", euro}, {"INV_DATE", inv}});
    }
    void customers(const std::string& alias, const std::vector<std::array<const char*, 3>>& cs) {
        auto t = open(alias);
        for (const auto& c : cs) appendRecord(*t, {{"KDNR", c[0]}, {"NAME1", c[1]}, {"SUCHWORT", c[2]}});
    }
    // Builds the indexes of the tables made so far.
    void finish() { buildIndexes(true); }

    xbase::Session session;
    // Public so that a test can change a rate between two runs. The first value, 2.1, turns the
    // 210 SFR line into exactly 100 euro on paper.
    common::StatisticsRates rates{2.1, 25, 4, 1.25, 0.8, 8};
    common::GroupLookups groups = fixtureGroups();
    Models models{{{"EG1", "Strat", "Strat long"}, {"WG2", "Dread", "Western long"}}};

    // The context holds pointers to this object's members, so the Root must outlive it, and a rate
    // changed on the Root is seen by the next run.
    RepContext context() {
        RepContext c;
        c.session = &session;
        c.place = {root(), nullptr};
        c.groups = &groups;
        c.models = &models;
        c.rates = &rates;
        return c;
    }
};

// Customer, group, model and strings stay at their "all" defaults. Assigning a new march2026() to
// a query therefore also clears choices a test made earlier.
RepQuery march2026(int market = 1) {
    RepQuery q;
    q.market = market;
    q.tyFrom = d(2026, 1, 1);
    q.tyTo = d(2026, 3, 15);
    q.lyFrom = d(2025, 1, 1);
    q.lyTo = d(2025, 3, 15);
    return q;
}

// key, qty last year, qty this year, turnover last year, turnover this year
struct Want {
    std::string key;
    double qtyLy, qtyTy, toLy, toTy;
};

void expectRows(const std::vector<RepRow>& rows, const std::vector<Want>& want, const std::string& what) {
    // A failed ASSERT leaves only this helper, not the calling test; it is needed here because the
    // loop indexes rows by the length of want.
    ASSERT_EQ(rows.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        // Keys come back padded to 20 characters, so the short expected text is padded before the
        // comparison.
        EXPECT_EQ(rows[i].key, xq::padr(want[i].key, 20)) << what << " row " << i;
        EXPECT_DOUBLE_EQ(rows[i].qtyLy, want[i].qtyLy) << what << " " << want[i].key;
        EXPECT_DOUBLE_EQ(rows[i].qtyTy, want[i].qtyTy) << what << " " << want[i].key;
        // Turnover may come from a division by a rate, such as 210 / 2.1, which need not be exact
        // in binary; quantities are plain sums and are compared more strictly.
        EXPECT_NEAR(rows[i].toLy, want[i].toLy, 1e-9) << what << " " << want[i].key;
        EXPECT_NEAR(rows[i].toTy, want[i].toTy, 1e-9) << what << " " << want[i].key;
    }
}

TEST(RepBoardRun, KeyModesOfTheHomeMarket) {
    Root root;
    struct Case {
        const char* group;
        const char* model;
        const char* strings;
        KeyMode mode;
        std::vector<Want> rows;
    } cases[] = {
        // SON lines, the endorser's line, lines outside the periods or not invoiced never count;
        // 020 and 030 share the name "Keys" and are one row.
        {"All Product Groups", "All Models", "All", KeyMode::Groups,
         {{"Guitars", 1, 8, 100, 800}, {"Amps", 1, 3, 150, 300}, {"Keys", 0, 2, 0, 75}}},
        {"001 - Guitars", "All Models", "All", KeyMode::GroupModels, {{"Strat", 1, 7, 100, 700}, {"Dread", 0, 1, 0, 100}}},
        {"010 - Amps", "All Models", "All", KeyMode::GroupModels, {{"AMP-1", 1, 3, 150, 300}}},
        {"001 - Guitars", "EG1 - Strat long", "All", KeyMode::ModelArticles,
         {{"EG1-2000", 1, 2, 100, 200}, {"EG10300", 0, 1, 0, 100}, {"EG12555", 0, 4, 0, 400}}},
        {"001 - Guitars", "EG1 - Strat long", " 12", KeyMode::ModelStrings, {{"EG12555", 0, 4, 0, 400}}},
        {"001 - Guitars", "EG1 - Strat long", " 10", KeyMode::ModelStrings, {{"EG10300", 0, 1, 0, 100}}},
        {"001 - Guitars", "All Models", " 12", KeyMode::GroupStrings, {{"Strat", 0, 4, 0, 400}}},
    };
    // Each case runs the whole calculation on the same tables. The expected rows split the same
    // lines differently: the 8 guitars become 7 Strat and 1 Dread by model, and the 7 Strat become
    // 2, 1 and 4 by article. Amps have no model, so their rows fall back to the article number.
    for (const auto& c : cases) {
        RepQuery q = march2026();
        q.groupChoice = c.group;
        q.modelChoice = c.model;
        q.stringsChoice = c.strings;
        EXPECT_EQ(keyModeOf(q), c.mode) << c.group << "/" << c.model << "/" << c.strings;
        RepOutcome out = GETDATA(root.context(), q);
        // The message is only evaluated when the assertion fails, so the empty error is not
        // dereferenced after a good run.
        ASSERT_FALSE(out.error) << *out.error;
        expectRows(out.rows, c.rows, std::string(c.group) + "/" + c.model + "/" + c.strings);
    }
    EXPECT_EQ(modelKeyOf(march2026()), "ALLL");
    // The row's group, sort key and latest invoice date; the changes of the row.
    RepQuery q = march2026();
    RepOutcome out = GETDATA(root.context(), q);
    EXPECT_EQ(out.rows[0].artgrp, "001");
    EXPECT_EQ(out.rows[0].sfeld, "010");
    // The latest date comes from the EG10300 line. The line of 01.04.2026 lies after the period
    // and must not move it.
    EXPECT_EQ(out.rows[0].lastDate, d(2026, 3, 1));
    // 800 against 100 is a rise of 700 percent, with no cap at 100.
    EXPECT_DOUBLE_EQ(out.rows[0].toDiff, 700);
    // Keys went from 0 to 75; a row without turnover last year shows 100.
    EXPECT_DOUBLE_EQ(out.rows[2].toDiff, 100);
    // One customer; the endorsers' market.
    q.allCustomers = false;
    q.kdnr = "070050";
    expectRows(GETDATA(root.context(), q).rows, {{"Guitars", 0, 1, 0, 100}}, "one customer");
    // The new query drops the customer filter set just above. Market 8 reads the same table as
    // market 1 but keeps only the line of 071000.
    q = march2026(8);
    expectRows(GETDATA(root.context(), q).rows, {{"Guitars", 0, 7, 0, 700}}, "endorsers");
    EXPECT_FALSE(root.session.find("CAUF"));   // the sources are closed again
}

TEST(RepBoardRun, ChainPositionsOnlyInTheAllModelViewsAndRmbRate) {
    Root root;
    // Market 7 adds the chain positions to its own tables: 1 + 10 pieces and 80 + 1000 euro this
    // year, 1 + 5 and 10 + 500 last year.
    RepQuery q = march2026(7);
    // 100 USD / 1.25 = 80 this year; 80 RMB / 8 = 10 last year; the chain positions as they are.
    expectRows(GETDATA(root.context(), q).rows, {{"Guitars", 6, 11, 510, 1080}}, "export groups");
    q.groupChoice = "001 - Guitars";
    expectRows(GETDATA(root.context(), q).rows, {{"Strat", 6, 11, 510, 1080}}, "export models");
    // With a single model chosen, the chain article EG1-9 gets no row, and only the one line per
    // year from the market's own tables is left.
    q.modelChoice = "EG1 - Strat long";
    expectRows(GETDATA(root.context(), q).rows, {{"EG1-2000", 1, 1, 10, 80}}, "export articles");
    // Without an RMB rate the run that meets an RMB amount stops, with no rows; others run.
    root.rates.rmb = 0;
    RepOutcome out = GETDATA(root.context(), q);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, kRmbRateMessage);
    // This year's dollar line could be converted, but partial results are not handed out. Market 1
    // has no RMB lines and still runs with the same zero rate.
    EXPECT_TRUE(out.rows.empty());
    EXPECT_FALSE(GETDATA(root.context(), march2026(1)).error);
}

TEST(RepBoardRun, SourceThatCannotBeOpenedIsNamedAndGivesNoTotals) {
    Root root;
    // Names are compared in lower case, so the file is found however its name is written on disk.
    for (const auto& e : fs::directory_iterator(root.root() / "xq_pl"))
        if (xq::lower(e.path().filename().string()) == "auftrag.dbf") fs::remove(e.path());
    RepOutcome out = GETDATA(root.context(), march2026(5));
    ASSERT_TRUE(out.error);
    EXPECT_TRUE(out.rows.empty());
    // Folder and file are both checked because the home market has an AUFTRAG.DBF too; the file
    // name alone would not say which one failed.
    EXPECT_NE(xq::lower(*out.error).find("xq_pl"), std::string::npos) << *out.error;
    EXPECT_NE(xq::lower(*out.error).find("auftrag"), std::string::npos) << *out.error;
    EXPECT_FALSE(root.session.find("CPOSPL"));
}

// A table that lacks a field the program reads stops before anything is computed or shown, naming
// table and field: the run's sources (nothing summed, nothing left open), the customer table (no
// market window) and the model table (no start window).
TEST(RepBoardFields, TableLackingAFieldStopsNamingIt) {
    struct Case {
        const char* alias;
        const char* field;
        int market;
        const char* file;
    };
    // The cases take this year's and last year's tables, the Polish branch, the export market and
    // the chain positions. Market 2 appears with CPOS because it reads the home market's tables as
    // well.
    for (const Case& c : std::vector<Case>{{"CAUF", "GESAMT", 1, "AUFTRAG.DBF"},
                                           {"CPOS", "FAKT_DATUM", 2, "POSVORJ.DBF"},
                                           {"CAUFPL", "ARTNR", 5, "AUFTRAG.DBF"},
                                           {"CAUFX", "CURR", 7, "XAUFTRAG.DBF"},
                                           {"FXP", "ORDER_QTY", 7, "FX_POS.DBF"}}) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        Root root;
        // The constructor has already made and indexed the complete table, so this one replaces it
        // and finish() has to build the indexes again.
        root.makeWithout(c.alias, c.field);
        root.finish();
        RepOutcome out = GETDATA(root.context(), march2026(c.market));
        ASSERT_TRUE(out.error);
        EXPECT_TRUE(out.rows.empty());
        EXPECT_NE(xq::upper(*out.error).find(c.file), std::string::npos) << *out.error;
        EXPECT_NE(out.error->find(std::string("has no field ") + c.field), std::string::npos) << *out.error;
        // The whole list is checked, whichever market ran, so a source opened before the faulty
        // one must have been closed too.
        for (const char* a : {"CAUF", "CPOS", "CAUFPL", "CPOSPL", "CAUFX", "CPOSX", "FXP"})
            EXPECT_FALSE(root.session.find(a)) << a;
    }
    // ORT is not part of Customer, yet its absence stops the reading as well: readCustomers looks
    // up the whole field set before it reads a record.
    for (const char* field : {"NAME1", "ORT"}) {
        Root root;
        root.makeWithout("CSTPL", field);
        root.finish();
        RepBoard b;
        b.workDir = root.root();
        try {
            readCustomers(b, 5);
            // Reached only when no exception came, which is the failure; the right exception jumps
            // past it.
            ADD_FAILURE() << field;
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.field, field);
            EXPECT_NE(xq::upper(e.what()).find("KUNDEN.DBF"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(b.session.find("CSTPL"));
    }
    {
        Root root;
        // prepare() reads these three tables before the model table, so they must exist, though
        // empty, for the start to get as far as the missing field. The rates are read after the
        // models and need no table here.
        for (const char* a : {"CNF", "MAP", "AG"}) root.make(a);
        root.finish();
        // A copy of the catalogue's layout, so removing the field leaves the shared layout intact
        // for other tests.
        common::TableLayout noLong = *common::tableLayout("modell");
        std::erase_if(noLong.fields, [](const xbase::FieldDef& f) { return f.name == "DESCRLONG"; });
        common::createTable(root.root() / "modell.dbf", noLong);
        RepBoard b;
        b.workDir = root.root();
        const std::string bad = prepare(b);
        EXPECT_NE(bad.find("has no field DESCRLONG"), std::string::npos) << bad;
        EXPECT_NE(xq::lower(bad).find("modell.dbf"), std::string::npos) << bad;
    }
}

TEST(RepBoardRun, GoldenWorkbook) {
    Root root;
    RepQuery q = march2026();
    RepOutcome out = GETDATA(root.context(), q);
    ASSERT_FALSE(out.error);
    SheetApp app("DEM");
    STAT2EXCEL(app, out.rows, "All Customers", q, "Germay");
    ASSERT_EQ(app.sheetCount(), 1);
    EXPECT_EQ(app.activeSheet().name(), "Statistic");
    const sheet::Sheet& sh = app.activeSheet().model();
    // Totals: 1175 this year against 250.
    EXPECT_EQ(sh.numericValue(9, 6), std::optional<double>(1175));
    // Column 5 is last year's turnover, 100 + 150 + 0, and column 6 this year's, 800 + 300 + 75.
    EXPECT_EQ(sh.numericValue(9, 5), std::optional<double>(250));
    const fs::path file = root.root() / "rep.xlsx";
    ASSERT_TRUE(app.saveAs(file));
    const std::string xml = sheet::testing::zipEntry(file, "xl/worksheets/sheet1.xml");
    // The three groups fill rows 6 to 8, which puts the totals in row 9. The change formula tests
    // the divisor first, so a last year of 0 gives 0 rather than an error in the cell.
    EXPECT_NE(xml.find("<f>SUM(B6:B8)</f>"), std::string::npos);
    EXPECT_NE(xml.find("<f>IF(B9=0,0,((C9-B9)/B9)*100)</f>"), std::string::npos);
    testkit::expectGoldenFile(std::string(XQ_SOURCE_DIR) + "/stats/repboard/testdata/groups_sheet1.xml", xml);
    // An xlsx file keeps its texts in a separate entry, so the headings are looked for there and
    // not in the sheet's own XML.
    const std::string shared = sheet::testing::zipEntry(file, "xl/sharedStrings.xml");
    EXPECT_NE(shared.find("Statistic for All Customers, Germay"), std::string::npos);
    EXPECT_NE(shared.find("Period 01.01.2026 to 15.03.2026 compared with 01.01.2025 to 15.03.2025"), std::string::npos);
}

TEST(RepBoardStart, RatesGroupsAndTheModelTable) {
    Root root;
    for (const char* a : {"CNF", "MAP", "AG"}) root.make(a);
    // The franc rate has to reach the result because the rate table below leaves it at 0. The RMB
    // rate of 7.0 is there to be ignored.
    appendRecord(*root.open("CNF"), {{"CONST_SFR", 1.5}, {"CONST_RMB", 7.0}});
    appendRecord(*root.open("MAP"), {{"ARTGRP", "002"}, {"MASTER_GRP", "001"}, {"DESCR", "Guitars"}});
    root.finish();
    const fs::path curr = root.root() / "XQ_CURR.DBF";
    common::createTable(curr, *common::tableLayout("xq_curr"));
    common::testing::appendToFile(curr, {{"STAT_CZK", 25.0}});
    RepBoard b;
    b.workDir = root.root();
    // No model table: the start stops with a message naming it.
    std::string bad = prepare(b);
    EXPECT_NE(xq::lower(bad).find("modell.dbf"), std::string::npos) << bad;
    // The model table where the setting says.
    fs::create_directories(root.root() / "models");
    common::createTable(root.root() / "models" / "inst.dbf", *common::tableLayout("modell"));
    common::testing::appendToFile(root.root() / "models" / "inst.dbf", {{"CODE", "EG1"}, {"DESCR", "Strat"}});
    // The path in the setting is relative and is resolved against the working folder, here the
    // root.
    b.settings = settings::Settings(settings::IniFile::parse("[repboard]\nmodel_table = models/inst.dbf\n"));
    // The second call works on the same RepBoard, which relies on the failed first call having
    // closed its tables.
    ASSERT_EQ(prepare(b), "");
    EXPECT_EQ(b.models.CGETINSTNAME("EG1"), "Strat");
    EXPECT_EQ(b.groups.CGETGRPNUM("002"), "001");
    // A zero rate comes from the configuration record, except RMB, which stays 0 until a run needs it.
    EXPECT_DOUBLE_EQ(b.rates.sfr, 1.5);
    EXPECT_DOUBLE_EQ(b.rates.czk, 25);
    EXPECT_DOUBLE_EQ(b.rates.rmb, 0);
    EXPECT_FALSE(CONV2EURO(1, "RMB", b.rates));
}

// Saves a picture of a window when XQ_SCREENSHOTS names a folder (to look at, not to compare).
void screenshot(QWidget& w, const char* name) {
    const char* dir = std::getenv("XQ_SCREENSHOTS");
    if (!dir || !*dir) return;
    w.show();
    // Lets the window paint itself before the picture is taken.
    QApplication::processEvents();
    w.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

TEST(RepBoardWindow, StartPrintExcelAndSearch) {
    Root root;
    RepBoard b;
    b.workDir = root.root();
    b.user.code = "DEM";
    b.groups = root.groups;
    b.models = root.models;
    b.rates = root.rates;
    // A fixed date gives the window the same periods as march2026, so the expected totals do not
    // depend on the day the test runs.
    b.today = d(2026, 3, 15);
    std::vector<std::string> printed;
    // Printing and delivery are replaced before a window is opened, so nothing reaches a printer
    // or a spreadsheet program; an empty text reports success.
    b.print = [&](const print::Document& doc) {
        printed.push_back(print::dumpDocument(doc));
        return std::string();
    };
    int delivered = 0;
    b.deliver = [&](SheetApp& app) {
        ++delivered;
        EXPECT_EQ(app.activeSheet().name(), "Statistic");
        return std::string();
    };
    std::vector<winui::MessageRequest> boxes;
    // Records message boxes and answers with the default button, so the test does not wait for a
    // user. The earlier hook is kept and put back at the end.
    auto previous = winui::setMessageHook([&](const winui::MessageRequest& r) {
        boxes.push_back(r);
        return r.defaultButton;
    });
    StartWindow start(b);
    screenshot(start, "repboard_start");
    // Every market button shows its flag: Germany black over gold, Switzerland red with a white
    // cross, the endorsers the German colours with their own mark.
    auto flag = [&](int id) { return start.controlAs<QPushButton>(id)->icon().pixmap(kFlagSize).toImage(); };
    EXPECT_EQ(flag(10).pixelColor(2, 2), QColor(Qt::black));
    EXPECT_EQ(flag(10).pixelColor(2, 29), QColor(255, 206, 0));
    EXPECT_EQ(flag(12).pixelColor(2, 2), QColor(218, 41, 28));
    EXPECT_EQ(flag(12).pixelColor(24, 16), QColor(Qt::white));
    EXPECT_EQ(flag(17).pixelColor(2, 2), QColor(Qt::black));
    EXPECT_NE(flag(17), flag(10));
    for (int id : {11, 13, 14, 15, 16, 18}) EXPECT_FALSE(flag(id).isNull()) << id;
    // The start window is the parent; as w is declared later, it is destroyed first.
    MarketWindow w(b, 1, 2026, readCustomers(b, 1), &start);
    // The endorser belongs to another market; the browse is in search-word order.
    ASSERT_EQ(w.customerView()->model()->rowCount(), 2);
    EXPECT_EQ(w.customerView()->model()->cellText(0, 0), QStringLiteral("070050"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" Sales statistics for Germay"));
    // Models and strings only for the instrument groups.
    EXPECT_FALSE(w.controlAs<QComboBox>(MarketWindow::kModel)->isEnabled());
    // Index 1 is "001 - Guitars" and opens the model choice. Moving on to index 2, "010 - Amps",
    // must also reset the chosen model, or a hidden EG1 filter would stay in force.
    w.setComboIndex(MarketWindow::kGroup, 1);
    EXPECT_TRUE(w.controlAs<QComboBox>(MarketWindow::kModel)->isEnabled());
    w.setComboIndex(MarketWindow::kModel, 1);
    w.setComboIndex(MarketWindow::kGroup, 2);
    EXPECT_EQ(w.text(MarketWindow::kModel), QStringLiteral("All Models"));
    w.setComboIndex(MarketWindow::kGroup, 0);

    w.setChecked(MarketWindow::kAll, true);
    EXPECT_FALSE(w.customerView()->isEnabled());
    ASSERT_TRUE(w.startStatistic());
    ASSERT_EQ(w.rows().size(), 3u);
    auto* m = w.resultView()->model();
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Qty 2025"));
    EXPECT_EQ(m->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("T.Over 2026"));
    EXPECT_EQ(m->footerText(0), QStringLiteral("Totals"));
    EXPECT_EQ(m->footerText(5).trimmed(), QStringLiteral("1.175"));
    // The footer's change follows from its own totals: (1175 - 250) / 250 is 370 percent.
    EXPECT_EQ(m->footerText(6).trimmed(), QStringLiteral("370,00"));
    screenshot(w, "repboard_market");

    w.printReport();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_NE(printed[0].find("\"Sales to All Customers Period 01.01.2026-15.03.2026"), std::string::npos);
    testkit::expectGoldenFile(std::string(XQ_SOURCE_DIR) + "/stats/repboard/testdata/report.txt", printed[0]);
    if (const char* dir = std::getenv("XQ_SCREENSHOTS"); dir && *dir)
        print::writePdf(w.reportDocument(), fs::path(dir) / "repboard_report.pdf");
    w.toExcel();
    EXPECT_EQ(delivered, 1);

    // The search: by number (the browse then in number order), by search word, and not found.
    w.setChecked(MarketWindow::kAll, false);
    EXPECT_TRUE(w.SEARCH("011001", ""));
    EXPECT_EQ(w.currentCustomer()->kdnr, "011001");
    EXPECT_EQ(w.customerView()->model()->cellText(0, 0), QStringLiteral("011001"));
    EXPECT_FALSE(w.SEARCH("999999", ""));
    // One box in all, so the earlier steps ran without a message.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("The customer ID 999999\ncould not be found!"));
    EXPECT_EQ(boxes[0].title, QStringLiteral(" ATTENTION"));
    EXPECT_EQ(w.currentCustomer()->kdnr, "011001");   // the position stays
    // The search ignores case and takes the first word at or after the text: "bue" finds "BUEHNE
    // WEST". "ZZZ" lies after the last word and finds nothing.
    EXPECT_TRUE(w.SEARCH("", "bue"));
    EXPECT_EQ(w.currentCustomer()->kdnr, "070050");
    EXPECT_FALSE(w.SEARCH("", "ZZZ"));
    EXPECT_EQ(boxes.back().text, QStringLiteral("The customer ZZZ\ncould not be found!"));
    // The failed search left the position on 070050, so that is the customer counted here and
    // named in the report.
    ASSERT_TRUE(w.startStatistic());
    EXPECT_EQ(w.rows().size(), 1u);   // 070050's one guitar line
    EXPECT_NE(print::dumpDocument(w.reportDocument()).find("\"Sales to Bühne West Period"), std::string::npos);
    winui::setMessageHook(previous);
}

}  // namespace
}  // namespace xq::repboard

#include "console/lists/hitlist.h"

#include <gtest/gtest.h>

#include <cctype>

#include "common/catalogue.h"
#include "common/fields_testsupport.h"
#include "common/records_testsupport.h"
#include "console/lists/lists_testsupport.h"
#include "platform/textui/keys.h"
#include "platform/values/text.h"

namespace fs = std::filesystem;

namespace xq::lists {
namespace {

namespace key = tui::key;
using testing::addRecord;
using testing::ListsDesk;
using Args = std::vector<std::string>;

// An order table of a branch data set below the working folder.
void addBranch(ListsDesk& t, const char* folder, std::initializer_list<std::pair<const char*, const char*>> line) {
    // The names match the ones homeHits looks for: auftrag.dbf with aufart.ntx beside it.
    fs::path dir = t.dir.path() / folder;
    fs::create_directories(dir);
    common::createTable(dir / "auftrag.dbf", *common::tableLayout("auftrag"));
    {
        // The block ends the table's life here, so the file is closed before the desk opens it
        // read only.
        auto tb = xbase::Table::open(dir / "auftrag.dbf");
        tb->createIndex(xbase::IndexSpec{dir / "aufart.ntx", "", "artnr", "", false, false});
        addRecord(*tb, line);
    }
}

void addData(ListsDesk& t) {
    xbase::Table& art = t.t("ART");
    for (const char* c : {"EG-0100-SB", "OEM-1", "SP-KABEL", "EG-0200"})
        addRecord(art, {{"ARTCODE", c}, {"ARTGRP", "001"}});
    // Another group, which must not get a row when 001 is counted.
    addRecord(art, {{"ARTCODE", "KB-1"}, {"ARTGRP", "002"}});
    xbase::Table& cnf = t.t("CNF");
    cnf.goTop();
    // Two francs to the euro, so the home line of 100 SFR below becomes 50.
    customers::testing::setFields(cnf, {{"CONST_SFR", "2"}});
    xbase::Table& auf = t.t("AUF");
    // Invoiced home line in francs, an uninvoiced line, lines of articles not on the list.
    addRecord(auf, {{"KDNR", "1"}, {"ARTNR", "EG-0100-SB"}, {"ANZ", "3"}, {"GESAMT", "100"}, {"CURR", "SFR"},
                    {"FAKT_NR", "R1"}, {"FAKT_DATUM", "20261201"}});
    // No invoice date: if this line were counted, the quantity would be 53 instead of 3.
    addRecord(auf, {{"KDNR", "1"}, {"ARTNR", "EG-0100-SB"}, {"ANZ", "50"}, {"GESAMT", "5000"}});
    // Invoiced and in the group, so only the "OEM" at the start of the code keeps it out.
    addRecord(auf, {{"KDNR", "1"}, {"ARTNR", "OEM-1"}, {"ANZ", "7"}, {"GESAMT", "70"}, {"FAKT_DATUM", "20261201"}});
    // The same 100 SFR as at home, but in a branch, where they must stay 100.
    addBranch(t, "xq_eng", {{"KDNR", "2"}, {"ARTNR", "EG-0100-SB"}, {"ANZ", "4"}, {"GESAMT", "100"}, {"CURR", "SFR"},
                            {"FAKT_DATUM", "20261202"}});
    addBranch(t, "xq_pl", {{"KDNR", "3"}, {"ARTNR", "EG-0200"}, {"ANZ", "9"}, {"GESAMT", "90"}, {"FAKT_DATUM", "20261202"}});
    // xq_cz is missing.
}

TEST(HitList, SumsPerMarketWithTheFrancFlagOnHomeLinesOnly) {
    ListsDesk t;
    addData(t);
    HitRows rows;
    // With no key queued the count stops at the Czech message and delivers no rows. The second run
    // below, with Enter waiting, supplies the sums.
    bool waited = t.runUntilWaiting([&] { rows = homeHits(t.d(), "001"); });
    EXPECT_TRUE(waited);   // the Czech data set's message
    EXPECT_NE(t.text().find("cz-auftrag nicht zugänglich"), std::string::npos);
    t.backend.feed({key::kEnter});
    rows = homeHits(t.d(), "001");
    ASSERT_EQ(rows.size(), 2u);   // no "OEM" or "SP" rows
    const HitRow& eg = rows["EG-0100-SB"];
    EXPECT_EQ(eg.qty[0], 3);       // the uninvoiced line counts nothing
    EXPECT_DOUBLE_EQ(eg.ums[0], 50);   // francs divided by the rate
    EXPECT_EQ(eg.qty[1], 4);
    EXPECT_DOUBLE_EQ(eg.ums[1], 100);   // branch lines without the franc flag
    EXPECT_EQ(eg.qty[2], 0);
    // Column 3 is Poland. The article has no home lines and still has its row, because rows come
    // from the article table.
    EXPECT_EQ(rows["EG-0200"].qty[3], 9);
}

TEST(HitList, EscapeOnTheSortBuildsNothing) {
    ListsDesk t;
    addData(t);
    // Escape at the question for the sort, before a work table is reserved.
    t.backend.feed({key::kEsc});
    PRARTSTHITLIST(t.d(), "001");
    EXPECT_TRUE(t.standInRuns().empty());
    // Work tables have names that begin with a digit, so a file of that kind would be a leftover.
    for (const auto& e : fs::directory_iterator(t.dir.path()))
        EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(e.path().filename().string()[0]))) << e.path();
}

TEST(HitList, TableSortedByTheChosenMarketHandedOverAndRemoved) {
    ListsDesk t;
    addData(t);
    // "Eng" (second button); then the Czech message.
    t.backend.feed({key::kRight, key::kEnter, key::kEnter});
    PRARTSTHITLIST(t.d(), "001");
    auto runs = t.standInRuns();
    ASSERT_EQ(runs.size(), 1u);
    Args args = ListsDesk::lines(runs[0] / "args");
    // List code, print code, table, index, sort and group, in this order.
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(args[0], "7");
    EXPECT_EQ(args[4], "2");
    EXPECT_EQ(args[5], "001");
    // The run folder holds the files as the print program got them, which is why they can still be
    // opened here.
    auto tb = xbase::Table::open(runs[0] / args[2]);
    int ix = tb->attachIndex(runs[0] / args[3]);
    EXPECT_EQ(tb->orderAt(ix).info().keyExpr, "str( 999999 - field->qty_uk )");
    tb->setOrder(ix);
    tb->goTop();
    // Sorted by UK quantity: EG-0100-SB with 4 has the key 999995 and comes before EG-0200 with 0
    // and 999999.
    EXPECT_EQ(xq::trim(tb->str(tb->field("ARTNR"))), "EG-0100-SB");
    // 3 at home plus 4 in the UK; Poland and the missing Czech data add nothing to this article.
    EXPECT_EQ(tb->num(tb->field("QTY_GES")), 7);
    EXPECT_FALSE(fs::exists(t.dir.path() / args[2]));
    EXPECT_FALSE(fs::exists(t.dir.path() / args[3]));
}

// The position in this array plus one is the sort number, in the order of the buttons.
TEST(HitList, EachSortIndexesItsMarket) {
    const char* const keys[] = {"str( 999999 - field->qty_ger )", "str( 999999 - field->qty_uk )",
                                "str( 999999 - field->qty_cz )", "str( 999999 - field->qty_pl )",
                                "str( 999999 - field->qty_ges )"};
    for (int sort = 1; sort <= 5; ++sort) {
        ListsDesk t;
        addData(t);
        // The first button is preselected, so sort 3 takes two steps to the right.
        for (int i = 1; i < sort; ++i) t.backend.feed({key::kRight});
        t.backend.feed({key::kEnter, key::kEnter});   // the sort, then the Czech message
        PRARTSTHITLIST(t.d(), "001");
        auto runs = t.standInRuns();
        ASSERT_EQ(runs.size(), 1u) << sort;
        Args args = ListsDesk::lines(runs[0] / "args");
        EXPECT_EQ(args[4], std::to_string(sort));
        auto tb = xbase::Table::open(runs[0] / args[2]);
        EXPECT_EQ(tb->orderAt(tb->attachIndex(runs[0] / args[3])).info().keyExpr, keys[sort - 1]) << sort;
    }
}

TEST(HitList, ExportFormWithoutRowsSaysSo) {
    ListsDesk t("deskexport");
    // No article belongs to group 009, so there are no rows. The export form asks for no sort, and
    // the first thing to wait for a key is the message.
    bool waited = t.runUntilWaiting([&] { PRARTSTHITLIST(t.d(), "009"); });
    EXPECT_TRUE(waited);
    EXPECT_NE(t.text().find("HitListe Export  -  Keine Daten"), std::string::npos);
    EXPECT_TRUE(t.standInRuns().empty());
}

TEST(HitList, ExportFormAddsExportLinesAndThisYearsChainSales) {
    ListsDesk t("deskexport");
    xbase::Table& art = t.t("ART");
    // OEM-9 is kept in the export form. It is added first so that its second place in the index
    // below shows the sorting by article.
    for (const char* c : {"OEM-9", "EG-0100-SB"}) addRecord(art, {{"ARTCODE", c}, {"ARTGRP", "001"}});
    xbase::Table& cnf = t.t("CNF");
    cnf.goTop();
    // 100 USD x 0.5 = 50, the turnover expected for OEM-9.
    customers::testing::setFields(cnf, {{"USD_KURS", "0.5"}});
    addRecord(t.t("AUF"), {{"KDNR", "1"}, {"ARTNR", "OEM-9"}, {"ANZ", "2"}, {"GESAMT", "100"}, {"CURR", "USD"},
                           {"FAKT_DATUM", "20261201"}});
    // Not invoiced: its 5 pieces would turn the expected 2 into 7.
    addRecord(t.t("AUF"), {{"KDNR", "1"}, {"ARTNR", "OEM-9"}, {"ANZ", "5"}, {"GESAMT", "100"}});
    fs::path fx = t.dir.path() / "fx_pos.dbf";
    common::createTable(fx, *common::tableLayout("fx_pos"));
    {
        // Closed at the end of the block, before the list opens the file.
        auto tb = xbase::Table::open(fx);
        addRecord(*tb, {{"ARTNR", "EG-0100-SB"}, {"ARTGRP", "001"}, {"ORDER_QTY", "10"}, {"N_TOTAL", "300"},
                        {"CURRENCY", "EUR"}, {"INV_DATE", "20260301"}});
        // One day before the current year begins; counted, it would raise the quantity from 10 to
        // 109.
        addRecord(*tb, {{"ARTNR", "EG-0100-SB"}, {"ARTGRP", "001"}, {"ORDER_QTY", "99"}, {"N_TOTAL", "999"},
                        {"CURRENCY", "EUR"}, {"INV_DATE", "20251231"}});   // last year
    }
    PRARTSTHITLIST(t.d(), "001");
    auto runs = t.standInRuns();
    ASSERT_EQ(runs.size(), 1u);
    Args args = ListsDesk::lines(runs[0] / "args");
    // One fewer than in the home form, because no sort is handed over; the group moves up to
    // position 4.
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[0], "7");
    EXPECT_EQ(args[1], "EXP");
    EXPECT_EQ(args[4], "001");
    auto tb = xbase::Table::open(runs[0] / args[2]);
    int ix = tb->attachIndex(runs[0] / args[3]);
    tb->setOrder(ix);
    tb->goTop();   // by article: EG before OEM; every article of the group is a row
    EXPECT_EQ(xq::trim(tb->str(tb->field("ARTNR"))), "EG-0100-SB");
    EXPECT_EQ(tb->num(tb->field("FX_QTY_GES")), 10);
    EXPECT_EQ(tb->num(tb->field("QTY_GES")), 10);
    tb->skip(1);
    EXPECT_EQ(xq::trim(tb->str(tb->field("ARTNR"))), "OEM-9");
    EXPECT_EQ(tb->num(tb->field("XP_QTY_GES")), 2);
    EXPECT_DOUBLE_EQ(tb->num(tb->field("XP_UMS_GES")), 50);
}

// An order, article or chain-sales table without a field the hit list counts stops it with table
// and field named (a chain-sales table that is missing altogether only gets its message).
TEST(HitList, ATableWithoutACountedFieldIsNamed) {
    struct Case {
        const char* program;
        const char* alias;
        const char* field;
    };
    // The program decides which count runs: homeHits for deskhome, exportHits for deskexport.
    const Case cases[] = {{"deskhome", "AUF", "CURR"},          {"deskhome", "ART", "ARTGRP"},
                          {"deskexport", "AUF", "FAKT_DATUM"},  {"deskexport", "FX_POS", "CURRENCY"},
                          {"deskexport", "FX_POS", "ARTGRP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.alias + " " + c.field);
        ListsDesk t(c.program);
        addRecord(t.t("ART"), {{"ARTCODE", "EG-0100-SB"}, {"ARTGRP", "001"}});
        // Declared outside the branch below so that it still exists when the count runs.
        std::optional<common::testing::TableWithout> lacking;
        // The chain-sales table is no session table; exportHits opens it from the working folder,
        // so it is created there without the field.
        if (std::string(c.alias) == "FX_POS") common::testing::createTableWithout(t.dir.path(), "fx_pos", c.field);
        else lacking.emplace(t.d().session, c.alias, c.field);
        const bool home = std::string(c.program) == "deskhome";
        // In the home cases the error comes from the articles or the home lines, before any branch
        // is opened, so no message needs a key. The chain-sales cases depend on exportHits passing
        // this error on instead of showing its message.
        common::testing::expectUnknownField([&] { home ? homeHits(t.d(), "001") : exportHits(t.d(), "001"); },
                                            c.alias, c.field);
    }
}

}  // namespace
}  // namespace xq::lists

/*
 * Runs the rename and the group change on table files in a temporary folder, then reads the files
 * back to see what was written. The fixture builds a home desk whose order table is already open,
 * so the tests reach tables both through the desk's own area and through a temporary opening.
 * Lines for the other tables are added through short-lived sessions, before the call under test.
 * The cases cover a full rename, unreadable files, invoiced lines and a table that lacks a field.
 */
#include "console/articles/article_rename.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/catalogue.h"
#include "common/fields_testsupport.h"
#include "common/records_testsupport.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/articles/articles_testsupport.h"
#include "console/core/buildprofile.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/values/text.h"

namespace xq::articles {
namespace {

namespace fs = std::filesystem;
using testing::addRecord;
using testing::catalogueTable;
using testing::codesIn;

class ArticleRename : public ::testing::Test {
protected:
    void SetUp() override {
        d = std::make_unique<desk::Desk>(*desk::buildProfile("deskhome"), screen);
        d->dataDir = root.path();
        d->userCode = "MKL";
        // Leads the production path into the temporary folder, where prodLine puts its table.
        d->paths.add("..\\prod\\", root.path() / "prod");
        testing::createArticleTables(root.path());
        testing::openArticleTables(d->session, root.path());
        catalogueTable(d->session, root.path(), "deskhome", "auftrag");   // AUF, open as the desk has it
        catalogueTable(d->session, root.path(), "deskhome", "updprot");
    }
    // The session lives for this call alone, so the table is not left open when the code under
    // test comes to open the same file.
    void lines(const char* program, const char* table, testing::FieldValues v) {
        xbase::Session s;
        addRecord(catalogueTable(s, root.path(), program, table), v);
    }
    // The first call creates the production table, later ones append to it. A test that never
    // calls this has no such table, and the rename then passes over the "prod" entry without
    // reporting it.
    void prodLine(testing::FieldValues v) {
        fs::create_directories(root.path() / "prod");
        const common::TableDef& def = common::catalogueOf("deskhome").table("auftrag");
        if (!fs::exists(root.path() / "prod" / "auftrag.dbf"))
            common::createTable(root.path() / "prod" / "auftrag.dbf", *common::tableLayout("auftrag"));
        xbase::Session s;
        addRecord(common::openTable(s, {root.path() / "prod", nullptr}, def), v);
    }
    testing::TempFolder root;
    tui::MemoryBackend dev;
    tui::Screen screen{dev};
    std::unique_ptr<desk::Desk> d;
};

TEST_F(ArticleRename, EveryTableKeyedByTheCodeIsRenamedAndTheSalesFactorsStay) {
    addRecord(d->session.area("AUF"), {{"ARTNR", "A"}, {"KDNR", "100001"}});
    // An invoiced line: the rename must take it too, unlike the group change.
    addRecord(d->session.area("AUF"), {{"ARTNR", "A"}, {"KDNR", "100002"}, {"FAKT_NR", "000001"}});
    // AB begins with the old code and must survive, which a comparison by prefix would not ensure.
    addRecord(d->session.area("AUF"), {{"ARTNR", "AB"}, {"KDNR", "100002"}});
    lines("deskhome", "posvorj", {{"ARTNR", "A"}});
    lines("deskhome", "au_depot", {{"ARTNR", "A"}});
    lines("deskhome", "auvvj", {{"ARTNR", "A"}});
    lines("deskexport", "xauftrag", {{"ARTNR", "A"}});
    lines("deskexport", "xposvorj", {{"ARTNR", "A"}});
    lines("deskexport", "xauvvj", {{"ARTNR", "A"}});
    for (const char* b : {"deskbritain", "deskczech", "deskpoland", "deskbenelux"})
        for (const char* t : {"auftrag", "au_depot", "posvorj", "auvvj"}) lines(b, t, {{"ARTNR", "A"}});
    lines("deskhome", "fx_pos", {{"ARTNR", "A"}, {"INV_NO", "R1"}});
    lines("deskhome", "bestpos", {{"ARTNR", "A"}, {"BESTNR", "H00001"}});
    lines("deskhome", "cuatdis", {{"ARTNR", "A"}, {"CUST_ID", "100001"}});
    // One record carries the code in the first column and the next in the second, so each of the
    // two passes over the table has one line to find.
    lines("deskhome", "xqlager", {{"ARTIKEL1", "A"}, {"ARTIKEL2", "X"}});
    lines("deskhome", "xqlager", {{"ARTIKEL1", "Y"}, {"ARTIKEL2", "A"}});
    prodLine({{"ARTNR", "A"}});
    addRecord(d->session.area("VKF"), {{"ARTCODE", "A"}, {"VKFAKTOR", "1.5"}});

    ArticleCtx ctx(*d, d->session.area("ART"), d->session.area("AG"));
    common::ChangeProtocol prot(d->session, common::ProtocolSetup::home("MKL"));
    ctx.protocol = &prot;
    RenameResult r = UPDBACKORD(ctx, "A", "B");
    EXPECT_TRUE(r.skipped.empty());
    // Two lines in the desk's order table, six in the other home and export order tables, 16 in
    // four tables of four branches, three in fx_pos, bestpos and cuatdis, one in production and
    // two storage places: 30 in all.
    EXPECT_EQ(r.lines, 2 + 6 + 16 + 3 + 1 + 2);

    auto all = [](const fs::path& f, const char* field = "ARTNR") { return codesIn(f, field); };
    const fs::path& R = root.path();
    EXPECT_EQ(all(R / "auftrag.dbf"), (std::vector<std::string>{"B", "B", "AB"}));
    for (const char* t : {"posvorj", "au_depot", "auvvj", "xauftrag", "xposvorj", "xauvvj", "fx_pos", "bestpos", "cuatdis"})
        EXPECT_EQ(all(R / (std::string(t) + ".dbf")), std::vector<std::string>{"B"}) << t;
    for (const char* b : {"xq_eng", "xq_cz", "xq_pl", "xq_bn"})
        for (const char* t : {"auftrag", "au_depot", "posvorj", "auvvj"})
            EXPECT_EQ(all(R / b / (std::string(t) + ".dbf")), std::vector<std::string>{"B"}) << b << "/" << t;
    EXPECT_EQ(all(R / "prod" / "auftrag.dbf"), std::vector<std::string>{"B"});
    EXPECT_EQ(all(R / "xqlager.dbf", "ARTIKEL1"), (std::vector<std::string>{"B", "Y"}));
    EXPECT_EQ(all(R / "xqlager.dbf", "ARTIKEL2"), (std::vector<std::string>{"X", "B"}));
    // The sales factors still hold the old code, as that table is in neither list of the rename.
    EXPECT_EQ(all(R / "VKFAKTOR.DBF", "ARTCODE"), std::vector<std::string>{"A"});
    // The index of the desk's open table follows.
    xbase::Table& auf = d->session.area("AUF");
    // Reading the file would not show a stale index, so the new code must be found, and the old
    // one missed, by a seek in the article order. The codes are padded to 20 characters for an
    // exact match.
    auf.setOrder(common::orders::AUF_ARTICLE);
    EXPECT_TRUE(auf.seek(Value(xq::padr("B", 20)), false));
    EXPECT_FALSE(auf.seek(Value(xq::padr("A", 20)), false));
    // One change-protocol record.
    xbase::Table& p = d->session.area("PROT");
    // The protocol notes the rename as a whole: one record, although 30 lines were changed.
    EXPECT_EQ(p.lastRec(), 1u);
    p.goTop();
    EXPECT_EQ(xq::trim(p.str(p.field("ALTWERT"))), "A");
    EXPECT_EQ(xq::trim(p.str(p.field("NEUWERT"))), "B");
    EXPECT_EQ(xq::trim(p.str(p.field("FELD"))), "ArtikelNr");
}

TEST_F(ArticleRename, AnUnreadableTableIsSkippedAndNamedOnce) {
    lines("deskpoland", "auftrag", {{"ARTNR", "A"}});
    fs::create_directories(root.path() / "xq_pl");
    // The file exists but its bytes are not a table, so it fails on opening instead of counting as
    // missing.
    std::ofstream(root.path() / "xq_pl" / "posvorj.dbf", std::ios::binary) << "no table";
    std::ofstream(root.path() / "xqlager.dbf", std::ios::binary) << "no table";
    ArticleCtx ctx(*d, d->session.area("ART"), d->session.area("AG"));
    // One key for the storage places and one for the list of other tables. That no key is left at
    // the end shows that both boxes came up.
    dev.feed({tui::key::kEnter, tui::key::kEnter});   // the two messages
    RenameResult r = UPDBACKORD(ctx, "A", "B");
    // Two passes fail on the storage places, yet the label stands once, after the branch table
    // that ran earlier.
    EXPECT_EQ(r.skipped, (std::vector<std::string>{"XQ-Polen Aufträge Vorjahr", "Lagerplätze"}));
    // The order table of the same branch was renamed although its neighbour could not be read.
    EXPECT_EQ(codesIn(root.path() / "xq_pl" / "auftrag.dbf"), std::vector<std::string>{"B"});
    EXPECT_EQ(dev.keysLeft(), 0u);
}

TEST_F(ArticleRename, TheGroupChangesOnlyInLinesNotInvoiced) {
    addRecord(d->session.area("AUF"), {{"ARTNR", "A"}, {"ARTGRP", "010"}});
    // Same article and group as the line before, but with an invoice number, so this one has to
    // keep group 010.
    addRecord(d->session.area("AUF"), {{"ARTNR", "A"}, {"ARTGRP", "010"}, {"FAKT_NR", "000001"}});
    lines("deskczech", "au_depot", {{"ARTNR", "A"}, {"ARTGRP", "010"}});
    lines("deskexport", "xauftrag", {{"ARTNR", "A"}, {"ARTGRP", "010"}});
    prodLine({{"ARTNR", "A"}, {"ARTGRP", "010"}});
    // Covers the table the desk has open as well as branch, export and production tables opened
    // for the change. Tables of the list that do not exist are not reported as skipped.
    auto skipped = changeGroupEverywhere(*d, "A", "020", common::lockUi());
    EXPECT_TRUE(skipped.empty());
    EXPECT_EQ(codesIn(root.path() / "auftrag.dbf", "ARTGRP"), (std::vector<std::string>{"020", "010"}));
    EXPECT_EQ(codesIn(root.path() / "xq_cz" / "au_depot.dbf", "ARTGRP"), std::vector<std::string>{"020"});
    EXPECT_EQ(codesIn(root.path() / "xauftrag.dbf", "ARTGRP"), std::vector<std::string>{"020"});
    EXPECT_EQ(codesIn(root.path() / "prod" / "auftrag.dbf", "ARTGRP"), std::vector<std::string>{"020"});
}

// An order table of the group change without the group stops the change on it with table and field
// named, before its lines are written.
TEST_F(ArticleRename, AnOrderTableWithoutTheGroupIsNamed) {
    // One table lies in a branch folder and one in the desk's own folder, so the fault is checked
    // in two data sets.
    struct Case {
        const char* set;
        const char* program;
        const char* folder;
        const char* table;
    };
    const Case cases[] = {{"CZ", "deskczech", "xq_cz", "au_depot"}, {"Exp", "deskexport", "", "xauftrag"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const fs::path dir = root.path() / c.folder;
        fs::create_directories(dir);
        const std::string layout = common::catalogueOf(c.program).table(c.table).layoutName();
        const fs::path file = common::testing::createTableWithout(dir, c.table, "ARTGRP", layout);
        common::testing::appendToFile(file, {{"ARTNR", Value("A")}, {"KDNR", Value("100001")}});
        // The alias REN_T in the expected error shows that the table was opened for the change and
        // not borrowed from the desk.
        common::testing::expectUnknownField(
            [&] { CHANGE_ARTGRP(*d, RenameTable(c.table, c.set, c.table), "A", "020", common::lockUi()); }, "REN_T",
            "ARTGRP");
        EXPECT_EQ(d->session.find("REN_T"), nullptr);   // closed again
        // Read by customer number, since the group column does not exist in this file: the line is
        // still there.
        EXPECT_EQ(codesIn(file, "KDNR"), std::vector<std::string>{"100001"});
    }
}

}  // namespace
}  // namespace xq::articles

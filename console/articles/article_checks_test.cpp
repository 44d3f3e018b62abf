#include "console/articles/article_checks.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/orders.h"
#include "common/production_plan_testsupport.h"
#include "console/articles/articles_testsupport.h"
#include "console/core/buildprofile.h"
#include "platform/textui/memory_backend.h"
#include "platform/values/text.h"

namespace xq::articles {
namespace {

namespace fs = std::filesystem;
using testing::addRecord;
using testing::catalogueTable;

// A data root with the home set, the export twins, the branch folders and the production folder.
class ArticleChecks : public ::testing::Test {
protected:
    void SetUp() override { start("deskhome"); }
    void start(const char* program) {
        d = std::make_unique<desk::Desk>(*desk::buildProfile(program), screen);
        d->dataDir = root.path();
        d->paths.add("..\\prod\\", root.path() / "prod");
        d->session.closeAll();
        xbase::Table& auf = catalogueTable(d->session, root.path(), program,
                                           std::string(program) == "deskexport" ? "xauftrag" : "auftrag");
        auf.setOrder(common::orders::AUF_ARTICLE);
    }
    // A table of another data set, filled and closed again.
    void lines(const char* program, const char* table, testing::FieldValues v) {
        xbase::Session s;
        addRecord(catalogueTable(s, root.path(), program, table), v);
    }
    void garbage(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << "this is not a table";
    }
    testing::TempFolder root;
    tui::MemoryBackend dev;
    tui::Screen screen{dev};
    std::unique_ptr<desk::Desk> d;
};

TEST_F(ArticleChecks, OpenLinesAreFoundInEveryDataSetAndNamed) {
    struct Case {
        const char* what;
        std::function<void()> make;
        bool open, unreadable;
        const char* label;
    } cases[] = {
        {"nothing anywhere", [] {}, false, false, ""},
        {"invoiced lines only",
         [&] {
             lines("deskhome", "auftrag", {{"ARTNR", "GIT-1"}, {"FAKT_NR", "000123"}});
             lines("deskczech", "au_depot", {{"ARTNR", "GIT-1"}, {"FAKT_NR", "000124"}});
             lines("deskhome", "fx_pos", {{"ARTNR", "GIT-1"}, {"INV_NO", "R77"}});
         },
         false, false, ""},
        {"the only open line in the Czech depot",
         [&] { lines("deskczech", "au_depot", {{"ARTNR", "GIT-1"}, {"KDNR", "300001"}}); }, true, false, "XQ-CZ Depot"},
        {"a chain-sale position without invoice", [&] { lines("deskhome", "fx_pos", {{"ARTNR", "GIT-1"}}); }, true,
         false, "Dreieck"},
        {"another article's lines", [&] { lines("deskpoland", "auftrag", {{"ARTNR", "GIT-10"}}); }, false, false, ""},
        {"an unreadable Benelux order table", [&] { garbage(root.path() / "xq_bn" / "auftrag.dbf"); }, false, true,
         "XQ-BN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root.path());
        fs::create_directories(root.path());
        start("deskhome");
        c.make();
        BoFinding f = findOpenLines(*d, "GIT-1");
        EXPECT_EQ(f.open, c.open);
        EXPECT_EQ(f.unreadable, c.unreadable);
        EXPECT_EQ(f.label, c.label);
    }
}

TEST_F(ArticleChecks, TheBuildsOwnTableComesFirstAndTheExportBuildSearchesTheHomeTable) {
    addRecord(d->session.area("AUF"), {{"ARTNR", "GIT-1"}});
    EXPECT_EQ(findOpenLines(*d, "GIT-1").label, "XQ-Ger");
    d->session.area("AUF").goTop();
    EXPECT_EQ(d->session.area("AUF").order(), int(common::orders::AUF_ARTICLE));

    start("deskexport");
    EXPECT_EQ(boDataSets(true)[3].label, "XQ-Ger");
    BoFinding f = findOpenLines(*d, "GIT-1");
    EXPECT_TRUE(f.open);
    EXPECT_EQ(f.label, "XQ-Ger");
    addRecord(d->session.area("AUF"), {{"ARTNR", "GIT-1"}});
    EXPECT_EQ(findOpenLines(*d, "GIT-1").label, "XQ-Exp");
}

TEST_F(ArticleChecks, Messages) {
    EXPECT_EQ(ATDELMSG("XQ-CZ Depot"),
              "Der Artikel kann nicht gelöscht werden.;Es sind noch XQ-CZ Depot-Rückstände vorhanden.;");
    EXPECT_EQ(uncheckedMessage("XQ-BN"), "Der Artikel kann nicht gelöscht werden.;XQ-BN konnte nicht geprüft werden.;");
}

TEST_F(ArticleChecks, ProductionOrdersOfInstruments) {
    {
        auto plan = common::testing::createProductionPlan(root.path() / "prod");
        addRecord(*plan, {{"ARTNR", "EG-OPEN"}});
        addRecord(*plan, {{"ARTNR", "EG-DONE"}, {"EINBUCH", "20261201"}});
    }
    EXPECT_EQ(openProductionOrder(*d, "EG-OPEN", "001"), std::optional<bool>(true));
    EXPECT_EQ(openProductionOrder(*d, "EG-DONE", "001"), std::optional<bool>(false));
    EXPECT_EQ(openProductionOrder(*d, "EG-OPEN", "002"), std::optional<bool>(false));   // not an instrument group
    garbage(root.path() / "prod" / "bassplan.dbf");
    EXPECT_EQ(openProductionOrder(*d, "EG-OPEN", "001"), std::nullopt);
    EXPECT_EQ(openProductionOrder(*d, "EG-OPEN", "002"), std::optional<bool>(false));
}

TEST_F(ArticleChecks, SupplierOrderLines) {
    xbase::Table& bs = catalogueTable(d->session, root.path(), "deskhome", "bestpos");
    addRecord(bs, {{"ARTNR", "GIT-1"}, {"BESTNR", "H00001"}, {"BESTANZ", "100"}, {"BESTAM", "20261101"},
                   {"CONF_DATE", "20270115"}});
    addRecord(bs, {{"ARTNR", "GIT-1"}, {"BESTNR", "H00002"}, {"BESTANZ", "50"}, {"FOR_EXP", "T"}});
    addRecord(bs, {{"ARTNR", "GIT-1"}, {"BESTNR", "H00003"}, {"BESTANZ", "70"}, {"ENTREEDONE", "T"}});
    addRecord(bs, {{"ARTNR", "GIT-1"}, {"BESTNR", "H00004"}, {"BESTANZ", "30"}, {"ERLEDIGTAM", "20261201"}});
    addRecord(bs, {{"ARTNR", "GIT-2"}, {"BESTNR", "H00005"}, {"BESTANZ", "30"}, {"ERLEDIGTAM", "20261201"}});
    DateFormat df = d->profile.dateFormat;
    auto home = supplierOrderLines(bs, "GIT-1", 12, false, df);
    ASSERT_EQ(home.size(), 2u);
    EXPECT_EQ(home[0], "GIT-1                │ 01.11.26 │      8 │  15.01.27  │ H00001");
    EXPECT_EQ(home[1], kSupplierClosingLine);
    auto exp = supplierOrderLines(bs, "GIT-1", 0, true, df);
    ASSERT_EQ(exp.size(), 3u);
    EXPECT_NE(exp[0].find("│    100 │"), std::string::npos);   // LF_UNIT 0: the raw quantity
    EXPECT_NE(exp[1].find("H00002"), std::string::npos);
    EXPECT_TRUE(LOPENSUPPO(bs, "GIT-1"));
    EXPECT_FALSE(LOPENSUPPO(bs, "GIT-2"));   // its only line is done
    EXPECT_FALSE(LOPENSUPPO(bs, "GIT-3"));
}

TEST_F(ArticleChecks, PointingToAnArticleKeepsTheOrder) {
    testing::createArticleTables(root.path());
    xbase::Session s;
    testing::openArticleTables(s, root.path());
    xbase::Table& art = s.area("ART");
    testing::addArticle(art, "A-1", "010");
    art.unlock();
    uint32_t b = testing::addArticle(art, "B-2", "010");
    art.unlock();
    art.setOrder(common::orders::ART_GROUP_SUPPLIER);
    art.goTo(b);
    EXPECT_FALSE(LPOINT2ART(art, "C-3"));
    EXPECT_EQ(art.recno(), b);
    EXPECT_TRUE(LPOINT2ART(art, "A-1"));
    EXPECT_EQ(xq::trim(art.str(art.field("ARTCODE"))), "A-1");
    EXPECT_EQ(art.order(), int(common::orders::ART_GROUP_SUPPLIER));
}

TEST_F(ArticleChecks, OneDataSetsLinesForTheUsScreens) {
    xbase::Table& kd = catalogueTable(d->session, root.path(), "deskhome", "kunden");
    addRecord(kd, {{"KDNR", "100001"}, {"NAME1", "Musikhaus Nord"}});
    kd.setOrder(common::orders::KD_NUMBER);
    xbase::Table& auf = d->session.area("AUF");
    addRecord(auf, {{"ARTNR", "GIT-1"}, {"KDNR", "100001"}, {"ANZ", "3"}, {"GESAMT", "1234.5"}, {"AUF_VOM", "20261210"}});
    addRecord(auf, {{"ARTNR", "GIT-1"}, {"KDNR", "100009"}, {"ANZ", "1"}, {"GESAMT", "10"}});
    addRecord(auf, {{"ARTNR", "GIT-1"}, {"KDNR", "100001"}, {"ANZ", "7"}, {"FAKT_NR", "000001"}});
    std::vector<std::string> lines;
    GETATBOS(auf, kd, "GER", "GIT-1", lines, d->profile.dateFormat);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 22), "100001 Musikhaus Nord ");
    EXPECT_NE(lines[0].find("│10.12.26│"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("│GER│    3│"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 13), "│  1.234,50") << lines[0];
    EXPECT_EQ(lines[1].rfind("Kunde Nr. 100009 nicht gefunden !!!  │", 0), 0u) << lines[1];
}

}  // namespace
}  // namespace xq::articles

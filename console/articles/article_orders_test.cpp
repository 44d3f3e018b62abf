#include "console/articles/article_orders.h"

#include <gtest/gtest.h>

#include "common/orders.h"
#include "common/tableopen.h"
#include "console/articles/articles_testsupport.h"
#include "console/core/buildprofile.h"
#include "platform/values/text.h"

namespace xq::articles {
namespace {

using testing::TempFolder;

// The conditional orders of a build's article catalogue.
std::vector<ConditionalOrder> ordersOf(const std::string& program) {
    return conditionalOrders(desk::buildProfile(program)->catalogue);
}

TEST(ArticlesOrders, ConditionsAreComparedWithoutCaseAndBlanks) {
    EXPECT_TRUE(sameCondition("artgrp == \"888\"", "ARTGRP==\"888\""));
    EXPECT_TRUE(sameCondition("!empty( lfbestnr )", "!empty(lfbestnr)"));
    EXPECT_FALSE(sameCondition("artgrp == \"888\"", "artgrp == \"88 8\""));
    EXPECT_FALSE(sameCondition("artgrp == \"abc\"", "artgrp == \"ABC\""));
    auto home = ordersOf("deskhome"), exp = ordersOf("deskexport");
    for (size_t i = 0; i < home.size(); ++i) EXPECT_FALSE(sameCondition(home[i].condition, exp[i].condition)) << i;
}

TEST(ArticlesOrders, TheBuildCataloguesUseTheseConditions) {
    for (auto [program, exportBuild] : {std::pair{"deskhome", false}, std::pair{"deskexport", true}}) {
        const auto* p = desk::buildProfile(program);
        ASSERT_NE(p, nullptr);
        const common::TableDef* art = nullptr;
        for (const auto& t : p->catalogue.tables)
            if (t.table == "artikel") art = &t;
        ASSERT_NE(art, nullptr) << program;
        for (const auto& o : ordersOf(program)) {
            ASSERT_GE(int(art->indexes.size()), o.number);
            EXPECT_EQ(art->indexes[size_t(o.number - 1)].name, o.name);
            const auto& def = art->indexes[size_t(o.number - 1)];
            EXPECT_TRUE(sameCondition(exportBuild ? def.filter : def.condition, o.condition)) << program << " " << o.name;
        }
    }
}

struct Item {
    const char* code;
    const char* group;
    bool auslauf, ltd;
    double stock, suppbo;
    bool lockGer, repshop;
};

// Opens the article table as a build's start-up does (building missing files).
xbase::Table& openAs(xbase::Session& s, const std::filesystem::path& dir, const char* program) {
    return common::openTable(s, {dir}, desk::buildProfile(program)->catalogue.table("artikel"));
}

// Builds the three conditional files with the export build's conditions, as the old export program
// does.
void buildAsTheOldExportProgram(const std::filesystem::path& dir) {
    xbase::Session s;
    xbase::TableOptions o;
    o.alias = "ART";
    auto& art = s.open(dir / "artikel", o);
    for (const auto& c : ordersOf("deskexport")) art.ensureIndex({c.name + ".ntx", "", "artcode", c.condition, false, false});
}

std::vector<std::string> listed(xbase::Table& art, int n, const std::vector<OrderPlan>& plans) {
    bool filtered = useArticleOrder(art, n, plans);
    std::vector<std::string> codes;
    for (art.goTop(); !art.eof(); art.skip()) codes.push_back(xq::trim(art.str(art.field("ARTCODE"))));
    if (filtered) releaseArticleOrder(art);
    return codes;
}

std::vector<std::string> expected(xbase::Table& art, const std::string& condition) {
    art.setOrder(common::orders::ART_CODE);
    std::vector<std::string> codes;
    for (art.goTop(); !art.eof(); art.skip())
        if (art.evaluate(condition).logical()) codes.push_back(xq::trim(art.str(art.field("ARTCODE"))));
    return codes;
}

class ArticlesSharedArticleFile : public ::testing::TestWithParam<const char*> {};

// Whoever built the index files (a build through the catalogue, or the old export program with its
// own conditions), each build lists exactly what its own condition selects.
TEST_P(ArticlesSharedArticleFile, EachBuildListsWhatItsConditionSelects) {
    TempFolder dir;
    testing::createArticleTables(dir.path());
    {
        xbase::Session s;
        xbase::TableOptions o;
        o.alias = "ART";
        auto& art = s.open(dir / "artikel", o);
        const Item items[] = {
            {"A-PLAIN", "010", false, false, 5, 0, false, true},  {"B-OUT-EMPTY", "010", true, false, 0, 0, false, true},
            {"C-OUT-STOCK", "010", true, false, 3, 0, false, false}, {"D-LTD-EMPTY", "010", false, true, 0, 0, false, true},
            {"E-LTD-SUPP", "010", false, true, 0, 4, false, false},  {"F-888", "888", false, false, 9, 0, false, true},
            {"G-LOCKED", "010", false, false, 9, 0, true, true},     {"H-080", "080", false, false, 1, 0, false, false},
            {"I-LTD-OUT", "032", true, true, 0, 0, false, true},
        };
        for (const auto& it : items) {
            testing::addArticle(art, it.code, it.group);
            art.putLogical(art.field("AUSLAUF"), it.auslauf);
            art.putLogical(art.field("LTD"), it.ltd);
            art.putNum(art.field("AKTBESTAND"), it.stock);
            art.putNum(art.field("SUPPBO"), it.suppbo);
            art.putLogical(art.field("VKLOCKGER"), it.lockGer);
            art.putLogical(art.field("REPSHOP_VK"), it.repshop);
            art.unlock();
        }
    }
    std::string builder = GetParam();
    if (builder == "old export program") {
        buildAsTheOldExportProgram(dir.path());
    } else {   // the build starts on a data root without index files and builds them
        xbase::Session s;
        openAs(s, dir.path(), builder.c_str());
    }
    // The catalogue builds the files with the home conditions, whichever build starts first.
    std::string native = builder == "old export program" ? "deskexport" : "deskhome";
    for (std::string program : {"deskhome", "deskexport"}) {
        xbase::Session s;
        auto& art = openAs(s, dir.path(), program.c_str());
        auto own = ordersOf(program);
        auto plans = planArticleOrders(art, own);
        for (const auto& p : plans) EXPECT_EQ(p.native, program == native) << program << " order " << p.number;
        for (const auto& o : own) {
            EXPECT_EQ(listed(art, o.number, plans), expected(art, o.condition)) << program << " order " << o.number;
            EXPECT_EQ(art.order(), o.number == 0 ? 0 : art.order());
        }
        EXPECT_FALSE(expected(art, own[0].condition).empty());
    }
    // The two builds really differ on this data: an ltd article without stock.
    xbase::Session s;
    auto& art = openAs(s, dir.path(), "deskhome");
    auto home = expected(art, ordersOf("deskhome")[0].condition);
    auto exp = expected(art, ordersOf("deskexport")[0].condition);
    EXPECT_NE(home, exp);
}

INSTANTIATE_TEST_SUITE_P(BuiltFirstBy, ArticlesSharedArticleFile,
                         ::testing::Values("deskhome", "deskexport", "old export program"));

}  // namespace
}  // namespace xq::articles

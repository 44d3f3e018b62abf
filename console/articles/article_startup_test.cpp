#include "console/articles/article_startup.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/orders.h"
#include "console/articles/article_layout.h"
#include "console/articles/articles_testsupport.h"
#include "console/core/buildprofile.h"
#include "console/core/startup.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/values/text.h"
#include "tools/xqdemo/demo_root_testsupport.h"

namespace xq::articles {
namespace {

namespace fs = std::filesystem;
namespace key = tui::key;

const Date kToday = Date::fromYmd(2026, 12, 16);

// One start of a build on the root: the main menu's "Artikel" target lists the articles of the
// three conditional orders, then the user ends the program.
struct Start {
    tui::MemoryBackend backend{43, 80};
    tui::Screen screen{backend};
    std::unique_ptr<desk::Desk> d;
    std::vector<std::vector<std::string>> listed;      // per conditional order
    std::vector<std::vector<std::string>> expected;    // what the build's condition selects
    std::vector<OrderPlan> plans;
    bool ran = false;

    Start(const std::string& program, const fs::path& root) {
        d = std::make_unique<desk::Desk>(*desk::buildProfile(program), screen);
        std::ifstream f(root / "xq.ini");
        std::string ini((std::istreambuf_iterator<char>(f)), {});
        desk::prepareDesk(*d, settings::Settings(settings::IniFile::parse(ini, settings::Charset::Utf8, root / "xq.ini")), root);
        d->today = kToday;
        d->login = "tester";
        d->env = [](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "XQ_NAME") return std::string(demo::kDemoUser);
            return std::nullopt;
        };
        d->targets[2] = [this](desk::Desk& desk) { list(desk); };
        backend.feed({'A', key::kEnter, key::kEsc});
        try {
            desk::MAIN(*d);
        } catch (const desk::DeskEnded&) {
        }
    }

    void list(desk::Desk& desk) {
        ran = true;
        ARTSTARTCHECK(desk);
        plans = articleOrderPlans(desk);
        auto& art = desk.session.area("ART");
        for (const auto& o : conditionalOrders(desk.profile.catalogue)) {
            bool filtered = useArticleOrder(desk, o.number);
            std::vector<std::string> codes;
            uint32_t guard = art.lastRec() + 2;
            for (art.goTop(); !art.eof() && codes.size() < guard; art.skip())
                codes.push_back(xq::trim(art.str(art.field("ARTCODE"))));
            EXPECT_LT(codes.size(), guard) << "order " << o.number << (filtered ? " filtered" : " native") << " does not end";
            if (filtered) releaseArticleOrder(art);
            listed.push_back(codes);
            std::vector<std::string> want;
            art.setOrder(common::orders::ART_CODE);
            uint32_t n = 0;
            for (art.goTop(); !art.eof() && n++ < guard; art.skip())
                if (art.evaluate(o.condition).logical()) want.push_back(xq::trim(art.str(art.field("ARTCODE"))));
            EXPECT_LT(n, guard) << "order 1 does not end";
            expected.push_back(want);
        }
    }
};

class ArticlesStartup : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        root_ = new testing::TempFolder();
        demo::DemoOptions o;
        o.customers = 12;
        o.articles = 40;
        o.today = kToday;
        o.birthdaysSoon = false;
        demo::testing::copyDemoRoot(root_->path(), o);
        // Articles on which the two builds' conditions differ: limited editions without stock.
        auto art = xbase::Table::open(root_->path() / "artikel");
        // Every index file of the table is kept current while the articles are added.
        for (const auto& e : fs::directory_iterator(root_->path())) {
            std::string name = e.path().filename().string();
            for (const char* ix : {"artnr.ntx", "artlf.ntx", "atgrplf.ntx", "vt_artnr.ntx", "vt_rshop.ntx", "pr_artnr.ntx",
                                   "art_id.ntx", "art_isn.ntx", "artlfbnr.ntx"})
                if (xq::lower(name) == ix) art->attachIndex(e.path());
        }
        for (const char* code : {"LTD-EMPTY-1", "LTD-EMPTY-2"}) {
            testing::addArticle(*art, code, "001");
            art->putLogical(art->field("LTD"), true);
            art->putNum(art->field("AKTBESTAND"), 0);
            art->putNum(art->field("SUPPBO"), 0);
            art->unlock();
        }
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    static testing::TempFolder* root_;
};
testing::TempFolder* ArticlesStartup::root_ = nullptr;

// Whichever of the two builds starts first, the shared index files get the one definition of the
// catalogue (the home condition), and each build lists exactly the articles its own condition
// selects: the home build from the orders, the export build through its filter.
TEST_P(ArticlesStartup, EachBuildListsWhatItsOwnConditionSelects) {
    std::string first = GetParam();
    std::string second = first == "deskhome" ? "deskexport" : "deskhome";
    for (const char* name : {"vt_artnr.ntx", "vt_rshop.ntx", "pr_artnr.ntx"}) fs::remove(root_->path() / name);
    Start a(first, root_->path());
    ASSERT_TRUE(a.ran) << a.screen.dump();
    Start b(second, root_->path());
    ASSERT_TRUE(b.ran) << b.screen.dump();
    for (const auto* s : {&a, &b}) {
        ASSERT_EQ(s->listed.size(), 3u);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(s->listed[i], s->expected[i]) << s->d->profile.program << " order " << 4 + i;
    }
    for (const auto* s : {&a, &b})
        for (const auto& p : s->plans) EXPECT_EQ(p.native, s->d->profile.program == "deskhome") << s->d->profile.program;
    EXPECT_EQ(a.plans.size(), 3u);
    EXPECT_EQ(b.plans.size(), 3u);
    EXPECT_NE(a.expected[0], b.expected[0]);   // the builds really differ here
    EXPECT_NE(a.expected[2], b.expected[2]);
}

INSTANTIATE_TEST_SUITE_P(BuiltBy, ArticlesStartup, ::testing::Values("deskhome", "deskexport"));

TEST(ArticlesStartupCheck, ABrokenLayoutEndsTheProgram) {
    testing::TempFolder dir;
    auto fields = artikelFields();
    for (size_t i = 0; i + 1 < fields.size(); ++i)
        if (fields[i].name == "GBP_ENGL") {
            std::swap(fields[i], fields[i + 1]);
            break;
        }
    for (auto& f : fields) f.offset = 0;
    xbase::Table::create(dir / "artikel.dbf", fields);
    tui::MemoryBackend backend;
    tui::Screen screen(backend);
    desk::Desk d(*desk::buildProfile("deskhome"), screen);
    xbase::TableOptions o;
    o.alias = "ART";
    d.session.open(dir / "artikel", o);
    bool ended = false;
    backend.feed(key::kEnter);
    try {
        ARTSTARTCHECK(d);
    } catch (const desk::DeskEnded&) {
        ended = true;
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(d.session.aliases().empty());
}

}  // namespace
}  // namespace xq::articles

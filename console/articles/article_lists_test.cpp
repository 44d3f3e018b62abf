#include "console/articles/article_lists.h"

#include <gtest/gtest.h>

#include "common/orders.h"
#include "console/articles/articles_testsupport.h"
#include "console/core/buildprofile.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/values/number.h"

namespace xq::articles {
namespace {

namespace key = tui::key;

class ArticleLists : public ::testing::Test {
protected:
    void SetUp() override {
        d.dataDir = dir.path();
        testing::createArticleTables(dir.path());
        testing::openArticleTables(d.session, dir.path());
        testing::addGroup(ag(), "010", "Gitarren");
        xbase::Table& lf = d.session.area("LF");
        testing::addRecord(lf, {{"LFNR", "007"}, {"NAME1", "Guitar Works"}, {"NAME2", "Berlin"}});
        art().ensureIndex({"art_id.ntx", "", "art_id", "", false, false});
        art().ensureIndex({"art_isn.ntx", "", "artcode_us", "!empty( artcode_us )", false, false});
        art().ensureIndex({"pr_artnr.ntx", "", "artcode", "", false, false});
        art().ensureIndex({"vt_artnr.ntx", "", "artcode", "", false, false});
        art().ensureIndex({"vt_rshop.ntx", "", "artcode", "", false, false});
        art().ensureIndex({"artlfbnr.ntx", "", "lfbestnr", "!empty( lfbestnr )", false, false});
        for (int i = 1; i <= 18; ++i) {
            testing::addArticle(art(), "ART-" + xq::strZero(i, 2), "010");
            art().putStr(art().field("LFBESTNR"), i <= 17 ? "XQPO-" + xq::strZero(i, 3) : "OTHER");
            art().putStr(art().field("BEZ"), "Artikel " + std::to_string(i));
            art().unlock();
        }
        art().setOrder(common::orders::ART_CODE);
        art().goTop();
        ctx = std::make_unique<ArticleCtx>(d, art(), ag());
        ctx->lf = &d.session.area("LF");
        articleListHooks().printHub = [this](const common::handover::Call& c) {
            calls.push_back(common::handover::argv(c));
            launch::Result r;
            r.status = launch::Status::Exited;
            r.exitCode = 0;
            return r;
        };
    }
    void TearDown() override { articleListHooks() = {}; }
    xbase::Table& art() { return d.session.area("ART"); }
    xbase::Table& ag() { return d.session.area("AG"); }

    testing::TempFolder dir;
    tui::MemoryBackend dev;
    tui::Screen s{dev};
    desk::Desk d{*desk::buildProfile("deskhome"), s};
    std::unique_ptr<ArticleCtx> ctx;
    std::vector<std::vector<std::string>> calls;
};

TEST_F(ArticleLists, EachItemStartsThePrintProgramWithItsArguments) {
    using V = std::vector<std::string>;
    dev.feed(key::kEnter);                            // 1 stock list
    ATOUT(*ctx);
    dev.type("6");                                    // 6 negative stock
    ATOUT(*ctx);
    dev.type("5");                                    // 5 representatives
    ATOUT(*ctx);
    dev.type("2");                                    // 2 range
    dev.type("art-01");
    dev.feed(key::kEnter);
    dev.type("art-09");
    dev.feed(key::kEnter);
    ATOUT(*ctx);
    dev.type("3");                                    // 3 values by group: all groups, "Lager 1", "Netto VK"
    dev.feed({key::kEnter, key::kEnter, key::kRight, key::kEnter, key::kRight, key::kEnter});
    ATOUT(*ctx);
    dev.type("3");                                    // by supplier 07, "Lager 1 / 2", "keine Preise"
    dev.feed({key::kDown, key::kEnter, key::kDown, key::kEnter, key::kEnter});
    dev.feed({key::kRight, key::kRight, key::kRight, key::kEnter});
    ATOUT(*ctx);
    EXPECT_EQ(dev.keysLeft(), 0u);
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0], (V{"1", "GER"}));
    EXPECT_EQ(calls[1], (V{"3", "GER"}));
    EXPECT_EQ(calls[2], (V{"6", "GER"}));
    EXPECT_EQ(calls[3], (V{"2", "GER", "ART-01", "ART-09"}));
    EXPECT_EQ(calls[4], (V{"4", "GER", "2", "000", "Alle Warengruppen", "2", "0"}));
    EXPECT_EQ(calls[5], (V{"5", "GER", "4.00", "07", "Guitar Works, Berlin", "1", "0"}));
}

TEST_F(ArticleLists, AMissingPrintProgramIsTold) {
    articleListHooks().printHub = [](const common::handover::Call&) { return launch::Result{}; };
    dev.feed({key::kEnter, key::kEnter});   // item 1, then the message
    ATOUT(*ctx);
    EXPECT_EQ(dev.keysLeft(), 0u);
}

TEST_F(ArticleLists, SelectionBySupplierOrderNumberPagesSixteenAtATime) {
    EXPECT_EQ(supplierNumberHits(art(), "XQPO").size(), 17u);
    ArticleSelection none = ASELARTCODE(*ctx, "NOPE");
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.message, "Artikel mit LFBestNr  NOPE...   nicht gefunden");
    ArticleSelection one = ASELARTCODE(*ctx, "OTH");
    EXPECT_EQ(one.code, 0);
    EXPECT_EQ(one.artcode, "ART-18");
    dev.feed({key::kPgDn, key::kEnter});
    ArticleSelection seventeenth = ASELARTCODE(*ctx, "XQPO");
    EXPECT_EQ(seventeenth.code, 0);
    EXPECT_EQ(seventeenth.artcode, "ART-17");
    dev.feed({key::kDown, key::kPgDn, key::kPgUp, key::kUp, key::kEnter});
    EXPECT_EQ(ASELARTCODE(*ctx, "XQPO").artcode, "ART-15");
    dev.feed(key::kEsc);
    ArticleSelection esc = ASELARTCODE(*ctx, "XQPO");
    EXPECT_EQ(esc.code, 2);
    EXPECT_EQ(esc.message, "Abbruch durch User !");
    EXPECT_EQ(art().order(), int(common::orders::ART_CODE));
}

}  // namespace
}  // namespace xq::articles

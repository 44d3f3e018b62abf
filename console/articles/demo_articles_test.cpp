#include "console/articles/demo_articles.h"

#include <gtest/gtest.h>

#include <set>

#include "common/orders.h"
#include "console/articles/article_lookup.h"
#include "console/articles/articles_testsupport.h"
#include "console/articles/ean.h"
#include "platform/values/text.h"

namespace xq::articles {
namespace {

TEST(ArticlesDemoArticles, ExerciseTheMask) {
    testing::TempFolder dir;
    testing::createArticleTables(dir.path());
    xbase::Session s;
    testing::openArticleTables(s, dir.path());
    auto& art = s.area("ART");
    auto& ag = s.area("AG");
    DemoArticles opt;
    opt.articles = 600;
    DemoCounts n = writeDemoArticles(ag, art, opt);
    EXPECT_EQ(n.articles, 600);
    EXPECT_GT(n.alarms, 0);
    EXPECT_GT(n.phaseOut, 0);
    EXPECT_GT(n.locked, 0);
    EXPECT_GT(n.withEan, 0);
    EXPECT_LT(n.withEan, 600);   // groups without a range, and a range that runs full
    std::set<std::string> codes, eans, suppliers;
    art.setOrder(common::orders::NATURAL);
    for (art.goTop(); !art.eof(); art.skip()) {
        EXPECT_TRUE(codes.insert(art.str(art.field("ARTCODE"))).second);
        suppliers.insert(art.str(art.field("LIEFERANT")));
        for (const char* f : {"EAN", "EAN_MB"}) {
            std::string e = xq::trim(art.str(art.field(f)));
            if (e.empty()) continue;
            EXPECT_TRUE(isValidEan13(e)) << e;
            EXPECT_TRUE(eans.insert(e).second) << e;
        }
    }
    EXPECT_GE(suppliers.size(), 5u);
    // A group's next code continues after the demo codes.
    EanContext ctx{ag, opt.gs1Prefix, common::lockUi(), {}};
    std::string next = CNEWEAN(ctx, "001");
    EXPECT_TRUE(isValidEan13(next));
    EXPECT_FALSE(eans.count(next));
}

}  // namespace
}  // namespace xq::articles

#include "console/articles/group_screen.h"

#include <gtest/gtest.h>

#include "common/catalogue.h"
#include "common/fields_testsupport.h"
#include "common/orders.h"
#include "console/articles/article_screen.h"
#include "console/articles/articles_testsupport.h"
#include "console/core/buildprofile.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/peek_backend_testsupport.h"

namespace xq::articles {
namespace {

namespace key = tui::key;

class ArticlesGroupScreen : public testing::ArticleDeskTest {
protected:
    void SetUp() override {
        openArticleDesk();
        testing::addGroup(ag(), "010", "Gitarren");
        testing::addGroup(ag(), "002", "Kabel");
        ASSERT_NO_FATAL_FAILURE(addStreetType("STREET"));
    }
    xbase::Table& ag() { return d.session.area("AG"); }
    xbase::Table& art() { return d.session.area("ART"); }
    void run() {
        dev.feed(key::kEsc);
        ArticleCtx ctx = articleContext(d);
        ATGRP(ctx);
    }
    // Enter over every field after the name: range (3), image releases (2), three flags, seven locks.
    void enterThroughTheMask() {
        for (int i = 0; i < 15; ++i) dev.feed(key::kEnter);
    }
};

TEST_F(ArticlesGroupScreen, NewGroupIsLockedForTheForeignMarketsAndItsRangeIsChecked) {
    dev.feed({'N', key::kEnter});
    dev.type("77");
    dev.feed(key::kEnter);
    dev.type("Test");
    dev.feed(key::kEnter);
    dev.type("100");
    dev.feed(key::kEnter);
    dev.type("50");
    dev.feed(key::kEnter);   // EANBIS below EANVON: refused
    dev.type("200");
    dev.feed(key::kEnter);
    dev.type("100");
    for (int i = 0; i < 13; ++i) dev.feed(key::kEnter);
    dev.feed(key::kEnter);   // "Eingaben O.K. ?" -> ja
    run();
    ag().setOrder(common::orders::AG_GROUP);
    ASSERT_TRUE(ag().seek(Value("077")));
    EXPECT_EQ(ag().str(ag().field("NAME")), "Test        ");
    EXPECT_EQ(ag().num(ag().field("EANVON")), 100);
    EXPECT_EQ(ag().num(ag().field("EANBIS")), 200);
    EXPECT_EQ(ag().num(ag().field("EANLAST")), 100);
    for (const char* f : {"NO_CH_SALE", "NO_UK_SALE", "NO_CZ_SALE", "NO_BN_SALE", "NO_PL_SALE"}) EXPECT_TRUE(ag().logical(ag().field(f))) << f;
    EXPECT_FALSE(ag().logical(ag().field("NO_DE_SALE")));
}

TEST_F(ArticlesGroupScreen, AnsweringNeinChangesNothing) {
    dev.feed({'N', key::kEnter});
    dev.type("78");
    dev.feed(key::kEnter);
    dev.type("Nix");
    dev.feed(key::kEnter);
    enterThroughTheMask();
    dev.feed({key::kRight, key::kEnter});   // "nein"
    run();
    EXPECT_EQ(ag().lastRec(), 2u);
}

TEST_F(ArticlesGroupScreen, AGroupWithArticlesCannotBeDeletedAnEmptyOneDisappears) {
    testing::addArticle(art(), "K-1", "002");
    art().unlock();
    bool refused = false;
    dev.onWait = [&] { refused = refused || s.dump().find("da noch Artikel dazu existieren!") != std::string::npos; };
    // the list is in sort-key order: "002" first
    dev.feed({'L', key::kEnter, key::kRight, key::kEnter, key::kEnter});
    // then "010": down one, delete
    dev.feed({key::kDown, 'L', key::kEnter, key::kRight, key::kEnter});
    run();
    EXPECT_TRUE(refused);
    ag().setOrder(common::orders::AG_GROUP);
    EXPECT_TRUE(ag().seek(Value("002")));
    EXPECT_FALSE(ag().seek(Value("010")));
}

// A group or article table without a field of the group mask or its cascades stops the group
// screen when it takes the tables, before a window opens or a group is written.
TEST_F(ArticlesGroupScreen, ATableWithoutAGroupMaskFieldIsNamed) {
    struct Case {
        const char* alias;
        const char* field;
    };
    const Case cases[] = {{"AG", "NAME"}, {"AG", "NO_BN_SALE"}, {"AG", "EANLAST"}, {"ART", "JNR_USD"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        common::testing::TableWithout lacking(d.session, c.alias, c.field);
        dev.feed({'N', key::kEnter});
        dev.type("77");
        dev.feed(key::kEnter);
        const size_t keys = dev.keysLeft();
        common::testing::expectUnknownField([&] { run(); }, c.alias, c.field);
        EXPECT_EQ(dev.keysLeft(), keys + 1);   // not one key read (the Esc of run() is left too)
        while (dev.keysLeft() > 0) dev.readKey(0);
        EXPECT_EQ(ag().lastRec(), 2u);
    }
}

}  // namespace
}  // namespace xq::articles

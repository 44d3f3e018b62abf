#include "console/articles/article_screen.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/catalogue.h"
#include "common/fields_testsupport.h"
#include "common/orders.h"
#include "console/articles/articles_testsupport.h"
#include "console/articles/popups.h"
#include "console/core/buildprofile.h"
#include "platform/textui/colour.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/peek_backend_testsupport.h"

namespace xq::articles {
namespace {

namespace key = tui::key;
using tui::colourName;

// The data window starts at screen row 2, column 22; its row 0 is the title row.
constexpr int kTop = 2, kLeft = 22;

class ArticlesScreen : public testing::ArticleDeskTest {
protected:
    void SetUp() override {
        openArticleDesk();
        common::createTable(dir / "secfor.dbf", *common::tableLayout("secfor"));
        xbase::TableOptions o;
        o.alias = "SEC";
        auto& sec = d.session.open(dir / "secfor", o);
        ASSERT_TRUE(sec.append());
        sec.putStr(sec.field("USR_NAME"), "MKL");
        sec.putNum(sec.field("SKEY_AT"), 3);
        sec.putLogical(sec.field("AT_EDIT"), true);
        sec.unlock();
        d.userCode = "MKL";
        ASSERT_NO_FATAL_FAILURE(addStreetType("STREET"));
        auto& ag = d.session.area("AG");
        testing::addGroup(ag, "010", "Gitarren", 1, 99999, 0);
        testing::addGroup(ag, "002", "Kabel");
        art().goTop();
    }
    xbase::Table& art() { return d.session.area("ART"); }
    xbase::Table& sec() { return d.session.area("SEC"); }
    void level(int skeyAt) {
        sec().goTo(1);
        ASSERT_TRUE(sec().lockRecord());
        sec().putNum(sec().field("SKEY_AT"), skeyAt);
        sec().unlock();
        sec().goTo(1);
        ASSERT_EQ(common::readUserRights(sec()).skeyAt, skeyAt);
    }
    uint32_t article(const std::string& code, const std::string& group, double meld, double stock, double qc, double supp) {
        uint32_t r = testing::addArticle(art(), code, group);
        art().putNum(art().field("MELD_BEST"), meld);
        art().putNum(art().field("AKTBESTAND"), stock);
        art().putNum(art().field("EXPSTOCK"), qc);
        art().putNum(art().field("SUPPBO"), supp);
        art().putNum(art().field("PACKSIZE"), 10);
        art().unlock();
        return r;
    }
    double stored(uint32_t rec, const char* field) {
        auto t = xbase::Table::open(dir / "artikel");
        t->goTo(rec);
        return t->num(t->field(field));
    }
    std::string colour(int row, int col) { return colourName(s.attrAt(row, col)); }
    void run() {
        dev.feed(key::kEsc);
        sec().goTo(1);
        ATFUNCS(d);
    }
};

TEST_F(ArticlesScreen, MarkersAndKeysFollowTheUsersLevel) {
    article("A-ALARM", "010", 10, 4, 3, 2);
    article("B-EXACT", "010", 5, 3, 0, 2);
    art().goTop();
    level(2);
    std::string list, markers;
    std::string alarmColour, fieldColour;
    dev.onWait = [&] {
        if (!list.empty()) return;
        list = s.text(kTop + 1, 0, 21) + "|" + s.text(kTop + 2, 0, 21);
        alarmColour = colour(kTop + 1, 20);
        for (const auto& p : popupTable()) {
            std::string at = s.text(kTop + p.markRow, kLeft + p.markCol, 1);
            // The marker letters stand on the labels' own letters: the colour tells them apart.
            if (at == std::string(1, p.key) && colour(kTop + p.markRow, kLeft + p.markCol) == colourName(tui::attr(p.markColour)))
                markers += p.key;
        }
    };
    run();
    EXPECT_EQ(list, "A-ALARM             ■|B-EXACT              ");
    EXPECT_EQ(alarmColour, "R+/W");
    EXPECT_EQ(markers, "#eBSaz");
}

TEST_F(ArticlesScreen, TheHelpLineStaysReadableBelowTheWindows) {
    for (int i = 0; i < 60; ++i) article("PA-" + std::to_string(1000 + i) + "-BK", "010", 0, 1, 0, 0);
    art().goTop();
    std::string help;
    dev.onWait = [&] {
        if (help.empty()) help = s.rowText(s.rows() - 1);
    };
    run();
    EXPECT_EQ(help.find("Suchen = Enter"), 0u) << help;
}

TEST_F(ArticlesScreen, AlarmFieldIsRedAtTheLevelWhileTheListShowsNoMarker) {
    article("B-EXACT", "010", 5, 3, 0, 2);
    art().goTop();
    std::string fieldColour, marker;
    dev.onWait = [&] {
        if (!fieldColour.empty()) return;
        fieldColour = colour(kTop + 18, kLeft + 30);
        marker = s.text(kTop + 1, 20, 1);
    };
    run();
    EXPECT_EQ(fieldColour, "W+/R*");
    EXPECT_EQ(marker, " ");
}

TEST_F(ArticlesScreen, SmallSOpensTheSingleBoxPopUp) {
    uint32_t r = article("A", "010", 0, 1, 0, 0);
    art().goTop();
    level(2);
    // "s" opens ATGETSBOXDATA: 11 cannot leave the field (packsize 10), 10 can.
    dev.feed('s');
    dev.type("11");
    dev.feed(key::kEnter);
    dev.type("10");
    dev.feed({key::kEnter, key::kEnter, key::kEnter});
    run();
    EXPECT_EQ(stored(r, "SBX_INH"), 10);
    EXPECT_TRUE(art().lockedRecords().empty());
}

TEST_F(ArticlesScreen, KeysAboveTheLevelDoNothing) {
    uint32_t r = article("A", "010", 0, 1, 0, 0);
    art().goTop();
    level(2);
    // "U" needs level 3: the keys typed after it reach the key loop and do nothing.
    dev.feed('U');
    dev.type("77");
    run();
    EXPECT_EQ(stored(r, "LF_UNIT"), 1);
}

TEST_F(ArticlesScreen, LfUnitRefusesZero) {
    uint32_t r = article("A", "010", 0, 1, 0, 0);
    art().goTop();
    dev.feed('U');
    dev.type("0");
    dev.feed(key::kEnter);   // refused: the cursor stays
    dev.type("5");
    dev.feed(key::kEnter);
    run();
    EXPECT_EQ(stored(r, "LF_UNIT"), 5);
}

TEST_F(ArticlesScreen, EanOfAGroupWithARangeIsNotEditable) {
    uint32_t r = article("A", "010", 0, 1, 0, 0);
    art().goTop();
    std::string box;
    dev.onWait = [&] {
        std::string dump = s.dump();
        if (box.empty() && dump.find("Dieser EAN-Nummernkreis ist nicht editierbar !") != std::string::npos) box = "shown";
    };
    dev.feed({'#', key::kEnter});
    run();
    EXPECT_EQ(box, "shown");
    auto t = xbase::Table::open(dir / "artikel");
    t->goTo(r);
    EXPECT_EQ(t->str(t->field("EAN")), std::string(13, ' '));
}

TEST_F(ArticlesScreen, F9OutsideTheInstrumentGroupsShowsTheGroupMessage) {
    article("K-1", "002", 0, 1, 0, 0);
    art().goTop();
    bool shown = false;
    dev.onWait = [&] {
        std::string dump = s.dump();
        shown = shown || (dump.find("Es können nur Instrumente der Art.-Gruppen") != std::string::npos &&
                          dump.find("001, 005, 028, 044, 045 und 126 gesucht werden.") != std::string::npos);
    };
    dev.feed({key::kF9, key::kEnter});
    run();
    EXPECT_TRUE(shown);
}

TEST_F(ArticlesScreen, DirectStockEntryAddsTheTypedChange) {
    uint32_t r = article("A", "010", 0, 10, 0, 0);
    art().goTop();
    // Menu item 4 ("Lager"): Right three times, Enter; the field is prefilled with 10.
    dev.feed({key::kRight, key::kRight, key::kRight, key::kEnter});
    dev.type("15");
    dev.feed(key::kEnter);
    run();
    EXPECT_EQ(stored(r, "AKTBESTAND"), 15);
}

TEST_F(ArticlesScreen, SearchThatFindsNothingKeepsTheRecord) {
    article("A-1", "010", 0, 1, 0, 0);
    uint32_t b = article("B-1", "010", 0, 1, 0, 0);
    art().setOrder(common::orders::ART_CODE);
    art().goTo(b);
    bool message = false;
    dev.onWait = [&] { message = message || s.dump().find("ZZZ nicht gefunden") != std::string::npos; };
    // item 1 (search): Enter opens the window; a new code replaces the prefilled one
    dev.feed(key::kEnter);
    dev.feed(key::ctrl('y'));
    dev.type("ZZZ");
    dev.feed({key::kEnter, key::kEnter, key::kEnter});
    run();
    EXPECT_TRUE(message);
    EXPECT_EQ(art().recno(), b);
}

// An article table without a field the screen shows stops the screen, or the key that shows the
// field, with table and field named.
TEST_F(ArticlesScreen, AnArticleTableWithoutAShownFieldIsNamed) {
    struct Case {
        const char* field;
        std::vector<int> keys;   // before the screen's Esc
    };
    const Case cases[] = {{"MELD_BEST", {}},                  // the stock marker of the number window
                          {"DEKLARAT_2", {key::kF3}},         // the customs box
                          {"ARTCODE_US", {key::kEnter}},      // the search
                          {"IMPPREISLW", {}}};                // the purchase box (called directly)
    article("A-1", "010", 0, 1, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        common::testing::TableWithout lacking(d.session, "ART", c.field);
        art().goTop();
        for (int k : c.keys) dev.feed(k);
        common::testing::expectUnknownField(
            [&] {
                if (std::string(c.field) != "IMPPREISLW") return run();
                ArticleCtx ctx = articleContext(d);
                purchaseBox(ctx);
            },
            "ART", c.field);
        while (dev.keysLeft() > 0) dev.readKey(0);   // the keys the stopped screen left
    }
}

TEST(ArticlesScreenHelpers, ViewerArgumentAndGroupMessage) {
    EXPECT_EQ(viewerArgument("GIT\"12\"  "), "GIT[12[");
    EXPECT_EQ(instrumentGroupsMessage({"001", "005", "028"}, false),
              "Es können nur Instrumente der Art.-Gruppen; 001, 005 und 028 gesucht werden.;");
    EXPECT_EQ(instrumentGroupsMessage({"001"}, true), "Es können nur Instrumente der Art.-Gruppe; 001 gesucht werden.;");
}

}  // namespace
}  // namespace xq::articles

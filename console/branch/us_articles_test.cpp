/*
 * Drives the US article screen on a desk in memory with real table files, and calls its helpers
 * directly where no keys are needed. Tests fill the tables, queue keys, run the screen until the
 * last key leaves it and then look at the stored fields. What stands on the screen meanwhile is
 * caught in the device's onWait callback, as the windows are gone once the call has returned.
 */
#include "console/branch/us_articles.h"

#include <gtest/gtest.h>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/fields_testsupport.h"
#include "common/tableopen.h"
#include "console/articles/article_screen.h"
#include "console/core/buildprofile.h"
#include "console/branch/branch_articles.h"
#include "console/branch/branch_testsupport.h"
#include "platform/textui/keys.h"
#include "platform/values/text.h"

namespace xq::branch {
namespace {

namespace key = tui::key;
using testing::ArticleDesk;
using testing::addRecord;

// The US desk: groups 001 and 005 sold in the USA, 028 not.
struct UsScreen : ::testing::Test {
    ArticleDesk ad{"deskusa"};
    void SetUp() override {
        addRecord(ad.area("AG"), {{"ARTGRP", "001"}, {"NAME", "Bässe"}, {"IS4USA", "J"}});
        addRecord(ad.area("AG"), {{"ARTGRP", "005"}, {"NAME", "Gitarren"}, {"IS4USA", "J"}});
        addRecord(ad.area("AG"), {{"ARTGRP", "028"}, {"NAME", "Kabel"}});
        // Built after the groups are added, because the list is a copy and does not follow later
        // changes in the table.
        ad.d().usGroups = CCREATECHARARTGRP4USA(ad.area("AG"));
    }
    // Runs the whole screen on the queued keys, so the last one must leave it. `peek` is called at
    // the first wait for a key and not again.
    void run(std::initializer_list<int> keys, const std::function<void()>& peek) {
        bool seen = false;
        ad.dev.onWait = [&] {
            if (!seen && peek) peek();
            seen = true;
        };
        ad.dev.feed(keys);
        ATFUNCSUS(ad.d());
    }
    // Reads the first record, which is enough because the tests using it add a single article.
    double stock() {
        xbase::Table& art = ad.area("ART");
        art.goTop();
        return common::fieldNum(art, "AKTBESTAND");
    }
};

TEST_F(UsScreen, ArticlesOutsideTheUsGroupsOrWithTheLockAreLockedForUsa) {
    // Group 028 has no flag and is left out.
    EXPECT_EQ(ad.d().usGroups, "001 005");
    struct Case {
        const char* group;
        const char* lock;
        bool locked;
    } cases[] = {{"028", "N", true}, {"005", "J", true}, {"005", "N", false}, {"001", "N", false}, {"", "N", true}};
    for (const auto& c : cases) {
        // A fresh desk for each case, so its article is the first record.
        ArticleDesk other{"deskusa"};
        other.d().usGroups = "001 005";
        addRecord(other.area("ART"), {{"ARTCODE", "US-1"}, {"ARTGRP", c.group}, {"VKLOCKUSA", c.lock}});
        other.area("ART").goTop();
        EXPECT_EQ(lockedForUsa(other.area("ART"), other.d().usGroups), c.locked) << c.group << c.lock;
        std::string shown;
        other.dev.onWait = [&] {
            // Keeps the first non-empty text, taken while the screen waits for its first key.
            if (shown.empty()) shown = other.data(20, 26, 31);
        };
        other.dev.feed(key::kEsc);
        ATFUNCSUS(other.d());
        // The status title is compared over its 31 columns; an article that is not locked must
        // leave them blank.
        EXPECT_EQ(shown, c.locked ? " Article is locked for USA     " : std::string(31, ' ')) << c.group << c.lock;
    }
}

// An article or group table without a field the US screens read or write stops them with table and
// field named, before anything is drawn or written.
TEST_F(UsScreen, ATableWithoutAFieldOfTheUsScreensIsNamed) {
    addRecord(ad.area("ART"), {{"ARTCODE", "US-1"}, {"ARTGRP", "001"}, {"BZL", "DE"}, {"AKTBESTAND", "5"}});
    // Names the function to call in each case, chosen so that it needs the missing field.
    enum Take { Lock, Groups, Store, Mask, Title, Edit };
    struct Case {
        const char* alias;
        const char* field;
        Take take;
    };
    const Case cases[] = {{"ART", "VKLOCKUSA", Lock}, {"AG", "IS4USA", Groups}, {"ART", "BZL", Store},
                          {"ART", "ANZ_BO_UK", Mask}, {"ART", "AUSLAUF", Title}, {"ART", "INFO", Edit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        // Replaces the table in the session for this round, so the context has to be made after
        // it.
        common::testing::TableWithout lacking(ad.d().session, c.alias, c.field);
        ArticleCtx ctx = articles::articleContext(ad.d());
        // Without the right ATEDIT would return before it looks up INFO.
        ctx.rights.atEdit = true;
        ctx.art.goTop();
        UsArticleValues shown{5, "", "DE", 0, 0}, typed = shown;
        // One real difference is needed, or applyUsEdit would return before it resolves the
        // fields.
        typed.origin = "CN";
        common::testing::expectUnknownField(
            [&] {
                switch (c.take) {
                    case Lock: lockedForUsa(ctx.art, "001"); break;
                    case Groups: CCREATECHARARTGRP4USA(ctx.ag); break;
                    case Store: applyUsEdit(ctx.art, shown, typed, common::lockUi(), nullptr); break;
                    case Mask: ZGARTFLDSUS(ctx); break;
                    case Title: DISPLAT(ctx, usPopups(), "US"); break;
                    case Edit: ATEDIT(ctx); break;
                }
            },
            c.alias, c.field);
        // The missing field must be noticed before a record lock is taken.
        EXPECT_TRUE(ctx.art.lockedRecords().empty());
    }
    // The origin typed as "CN" was not written in the round without BZL, nor in another.
    EXPECT_EQ(xq::trim(common::fieldText(ad.area("ART"), "BZL")), "DE");
}

TEST_F(UsScreen, TheAlarmLevelIsRedAtOrBelowStockAndSupplierBackorders) {
    // The level is 10 and 4 pieces are on backorder: 6 + 4 = 10 reaches the level and is red, 7 +
    // 4 = 11 is above it.
    struct Case {
        const char* stock;
        const char* colour;
    } cases[] = {{"6", "W+/R*"}, {"7", "GR+/N*"}};
    for (const auto& c : cases) {
        ArticleDesk other{"deskusa"};
        addRecord(other.area("ART"),
                  {{"ARTCODE", "US-1"}, {"ARTGRP", "005"}, {"MELD_BEST", "10"}, {"AKTBESTAND", c.stock}, {"SUPPBO", "4"}});
        other.area("ART").goTop();
        std::string colour;
        other.dev.onWait = [&] {
            if (colour.empty()) colour = other.colour(17, 30);
        };
        other.dev.feed(key::kEsc);
        ATFUNCSUS(other.d());
        EXPECT_EQ(colour, c.colour) << c.stock;
    }
}

TEST_F(UsScreen, STypesTheStockInItsPopupWithoutJournal) {
    addRecord(ad.area("ART"), {{"ARTCODE", "US-1"}, {"ARTGRP", "005"}, {"AKTBESTAND", "5"}});
    ad.area("ART").goTop();
    // Level 2 is the lowest at which "S" opens the stock field.
    ad.rights({{"SKEY_AT", "2"}});
    // "S" opens the stock field (not the search); 12 and Enter store it.
    run({'S', '1', '2', ' ', ' ', ' ', ' ', key::kEnter, key::kEsc}, {});
    EXPECT_EQ(stock(), 12);
    // The stock pop-up passes no journal, so the journal's file must not come into being.
    EXPECT_FALSE(std::filesystem::exists(ad.dir.path() / "sk_lager.dbf"));
    // Below the level the key does nothing.
    ad.rights({{"SKEY_AT", "1"}});
    run({'S', key::kEsc}, {});
    EXPECT_EQ(stock(), 12);
}

TEST_F(UsScreen, F7ShowsTheOpenOrdersOfTheArticle) {
    addRecord(ad.area("ART"), {{"ARTCODE", "US-1"}, {"ARTGRP", "005"}});
    ad.area("ART").goTop();
    // Replaces the collecting function with three fixed lines, so the test covers the window and
    // its title without order tables.
    branchArticleCalls().GETATBOS = [](ArticleCtx&, std::string_view) {
        return std::vector<std::string>{"100001 Guitar Center", "100002 Sam Ash", "100001 Guitar Center (depot)"};
    };
    std::string screen;
    ad.dev.onWait = [&] {
        std::string t = ad.screen.dump();
        // Later waits without the title do not overwrite the dump that was kept.
        if (t.find("Backorders") != std::string::npos) screen = t;
    };
    // The first Esc closes the list, the second leaves the article screen.
    ad.dev.feed({key::kF7, key::kEsc, key::kEsc});
    ATFUNCSUS(ad.d());
    EXPECT_NE(screen.find("3 Backorders for : US-1"), std::string::npos) << screen;
    EXPECT_EQ(backorderTitle(1, "US-1 "), "1 Backorder for : US-1");
    // The calls are shared by the whole program, so the replacement is removed for the tests that
    // follow.
    branchArticleCalls().GETATBOS = nullptr;
}

// F7's lines: the article's open order lines ("DE ") and depot lines ("DED") of the US data set,
// each once, with the customer's name or the English note of a customer that is gone.
TEST_F(UsScreen, TheOrderViewListsOpenOrderAndDepotLines) {
    common::Place place{ad.d().dataDir, &ad.d().paths};
    // Creates the table file from the catalogue's definition and opens it under the given alias,
    // as usOpenLines finds customers and orders by alias in the session.
    auto make = [&](const char* name, const char* alias) -> xbase::Table& {
        const common::TableDef* def = ad.d().profile.catalogue.find(name);
        common::createTable(common::tableFile(place, *def), *common::tableLayout(def->layoutName()));
        common::OpenOptions o;
        o.alias = alias;
        return common::openTable(ad.d().session, place, *def, o);
    };
    xbase::Table& kd = make("kunden", "KD");
    xbase::Table& auf = make("auftrag", "AUF");
    xbase::Table& dep = make("au_depot", "DEPOT");
    addRecord(kd, {{"KDNR", "100001"}, {"NAME1", "Guitar Center"}});
    auto line = [](xbase::Table& t, const char* nr, const char* kdnr, const char* art, const char* fakt) {
        addRecord(t, {{"KDNR", kdnr}, {"AUF_NR", nr}, {"ARTNR", art}, {"ANZ", "2"}, {"GESAMT", "300"},
                      {"AUF_VOM", "20260105"}, {"FAKT_NR", fakt}});
    };
    line(auf, "U0001", "100001", "US-1", "");
    line(auf, "U0002", "100009", "US-1", "");
    line(auf, "U0003", "100001", "US-1", "700001");   // invoiced
    line(auf, "U0004", "100001", "US-2", "");
    line(dep, "D0001", "100001", "US-1", "");
    // The depot table was open just to receive its line. It is closed so that usOpenLines opens it
    // by itself; the alias is copied first, because the table object may end with the close.
    const std::string depotAlias = dep.alias();
    ad.d().session.close(depotAlias);
    ArticleCtx ctx = articles::articleContext(ad.d());
    std::vector<std::string> lines = usOpenLines(ctx, "US-1");
    // Five lines went in: U0003 drops out as invoiced and U0004 as another article. The two order
    // lines come before the depot line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("100001 Guitar Center", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("│DE │"), std::string::npos) << lines[0];
    // Customer 100009 was never added, so the note takes the place of the name.
    EXPECT_EQ(lines[1].rfind("Customer #100009 not found !!!  ", 0), 0u) << lines[1];
    EXPECT_NE(lines[2].find("│DED│"), std::string::npos) << lines[2];
    EXPECT_EQ(ad.d().session.find("US_DEPOT"), nullptr);   // opened for the view only
}

TEST_F(UsScreen, AnEditKeepsABookingMadeMeanwhileAndWritesOnlyWhatChanged) {
    addRecord(ad.area("ART"), {{"ARTCODE", "US-1"}, {"ARTGRP", "005"}, {"AKTBESTAND", "10"}, {"LIEFERANT", "AB"},
                               {"MIN_BEST", "3"}, {"MELD_BEST", "4"}});
    xbase::Table& art = ad.area("ART");
    art.goTop();
    // Stands for the values an edit read when it opened, before the other desk's change below.
    UsArticleValues shown{10, "AB", "", 3, 4};
    // another desk books 3 pieces and changes the alarm level after the edit opened
    {
        // A second handle on the same file plays the other desk; the block ends it before the edit
        // writes.
        auto other = xbase::Table::open(ad.dir.path() / "artikel");
        other->goTop();
        ASSERT_TRUE(other->lockRecord());
        other->putNum(other->field("AKTBESTAND"), 7);
        other->putNum(other->field("MELD_BEST"), 9);
        other->commit();
        other->unlock();
    }
    UsArticleValues typed = shown;
    // Stock and supplier differ from what was shown; the alarm level stays at 4 and so must not be
    // written over the 9.
    typed.stock = 15;
    typed.supplier = "CD";
    common::LockUi ui;
    ASSERT_TRUE(applyUsEdit(art, shown, typed, ui, nullptr));
    art.goTop();
    EXPECT_EQ(common::fieldNum(art, "AKTBESTAND"), 12);   // the booking's -3 and the typed +5
    EXPECT_EQ(xq::trim(common::fieldText(art, "LIEFERANT")), "CD");
    EXPECT_EQ(common::fieldNum(art, "MELD_BEST"), 9);     // not typed over
    // Equal values return false, as there is nothing to write.
    EXPECT_FALSE(applyUsEdit(art, shown, shown, ui, nullptr));
}

}  // namespace
}  // namespace xq::branch

namespace xq::branch {
namespace {

// "u" opens the supplier pick list on the article's supplier; the chosen one is written.
TEST_F(UsScreen, USetsTheSupplierThroughThePickList) {
    // The supplier table has numbers of three characters, the article two: "0B2" is listed and
    // stored as "B2".
    addRecord(ad.area("LF"), {{"LFNR", "0A1"}, {"NAME1", "Holz GmbH"}});
    addRecord(ad.area("LF"), {{"LFNR", "0B2"}, {"NAME1", "Saiten AG"}, {"NAME2", "Werk 2"}});
    addRecord(ad.area("ART"), {{"ARTCODE", "US-1"}, {"ARTGRP", "005"}, {"LIEFERANT", "A1"}});
    ad.area("ART").goTop();
    std::vector<std::string> seen;
    // Keeps the full screen at every wait, as the pick list is visible during some of them only.
    ad.dev.onWait = [&] {
        std::string all;
        for (int r = 0; r < ad.screen.rows(); ++r) all += ad.screen.rowText(r) + "\n";
        seen.push_back(all);
    };
    // "u" opens the list on A1, Down moves to B2 and Enter takes it. The field needs no key of its
    // own, because it refuses entry, so Esc already leaves the screen.
    ad.dev.feed({'u', key::kDown, key::kEnter, key::kEsc});
    ATFUNCSUS(ad.d());
    bool listed = false;
    for (const auto& t : seen) listed = listed || t.find("B2-Saiten AG, Werk 2") != std::string::npos;
    EXPECT_TRUE(listed);
    xbase::Table& art = ad.area("ART");
    art.goTop();
    EXPECT_EQ(xq::trim(common::fieldText(art, "LIEFERANT")), "B2");
    EXPECT_EQ(ad.dev.keysLeft(), 0u);
}

// "Incoming" lists every open supplier-order line in English, also those ordered for export.
TEST_F(UsScreen, IncomingShowsEveryOpenSupplierOrderInEnglish) {
    // With 10 pieces to the supplier's unit, the order of 100 below is expected as 10 in the
    // window.
    addRecord(ad.area("ART"), {{"ARTCODE", "US-1"}, {"ARTGRP", "005"}, {"LF_UNIT", "10"}});
    ad.area("ART").goTop();
    addRecord(ad.area("BS"), {{"ARTNR", "US-1"}, {"BESTNR", "H00001"}, {"BESTANZ", "100"}});
    // Marked for export; the US screen must list it like the other one.
    addRecord(ad.area("BS"), {{"ARTNR", "US-1"}, {"BESTNR", "H00002"}, {"BESTANZ", "50"}, {"FOR_EXP", "J"}});
    std::string window;
    ad.dev.onWait = [&] {
        std::string all;
        for (int r = 0; r < ad.screen.rows(); ++r) all += ad.screen.rowText(r) + "\n";
        if (all.find("Supplier-Backorders of US-1") != std::string::npos) window = all;
    };
    // Three Rights go from the first menu entry to the fourth, "Incoming". After Enter one Esc
    // closes the window and the next leaves the screen.
    ad.dev.feed({key::kRight, key::kRight, key::kRight, key::kEnter, key::kEsc, key::kEsc});
    ATFUNCSUS(ad.d());
    ASSERT_FALSE(window.empty());
    EXPECT_NE(window.find("│     10 │"), std::string::npos) << window;
    EXPECT_NE(window.find("H00002"), std::string::npos);
}

}  // namespace
}  // namespace xq::branch

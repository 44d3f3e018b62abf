/*
 * Exercises saving and deleting article groups, and the cascades that carry a changed group flag
 * into the articles, on tables in a temporary folder. Tests reach the tables through the AG and
 * ART areas of one session, whose current record is shared state. The usual path is to seek a
 * group, read its values, change some, save them, and then run the update function for the change
 * that the save result reports.
 */
#include "console/articles/groups.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/fields_testsupport.h"
#include "common/orders.h"
#include "console/articles/articles_testsupport.h"

namespace xq::articles {
namespace {

// The folder is declared before the session, so the session is destroyed first, while the folder
// object still exists.
class ArticlesGroups : public ::testing::Test {
protected:
    void SetUp() override {
        testing::createArticleTables(dir.path());
        testing::openArticleTables(s, dir.path());
    }
    xbase::Table& ag() { return s.area("AG"); }
    xbase::Table& art() { return s.area("ART"); }
    // Fills in prices from which the cascades can be worked out by hand: an export price of 40
    // gives 44 in USD_MNK and 48 in USD_CHN. The returned record number is what field() and flag()
    // take.
    uint32_t article(const std::string& code, const std::string& group, double euroGer, double euroExp = 0) {
        uint32_t r = testing::addArticle(art(), code, group);
        art().putNum(art().field("EURO_GER"), euroGer);
        art().putNum(art().field("EURO_EXP"), euroExp);
        art().putNum(art().field("USD_MNK"), euroExp * 1.1);
        art().putNum(art().field("USD_CHN"), euroExp * 1.2);
        art().unlock();
        return r;
    }
    double field(uint32_t rec, const char* name) {
        art().goTo(rec);
        return art().num(art().field(name));
    }
    bool flag(uint32_t rec, const char* name) {
        art().goTo(rec);
        return art().logical(art().field(name));
    }
    testing::TempFolder dir;
    xbase::Session s;
    // The first factor turns an EURO_GER of 200 into 300 in CH_SFR, the second turns 100 into 90
    // in GBP_ENGL.
    SalesRates rates{1.5, 0.9, 25, 4.3, 30};
};

TEST_F(ArticlesGroups, ANewGroupIsLockedForTheForeignMarkets) {
    GroupValues v = newGroupValues();
    v.number = 77;
    v.name = "Neu";
    // The second argument marks the group as new, the last one says whether EANLAST was typed.
    auto r = saveGroup(ag(), true, v, false);
    ASSERT_TRUE(r.saved);
    EXPECT_EQ(r.group, "077");
    ag().setOrder(common::orders::AG_GROUP);
    ASSERT_TRUE(ag().seek(Value("077")));
    for (const char* f : {"NO_CH_SALE", "NO_UK_SALE", "NO_CZ_SALE", "NO_BN_SALE", "NO_PL_SALE"}) EXPECT_TRUE(ag().logical(ag().field(f))) << f;
    for (const char* f : {"NO_DE_SALE", "NO_AU_SALE", "AUTOJUNIOR", "REPSHOP_VK", "IS4CHINA"}) EXPECT_FALSE(ag().logical(ag().field(f))) << f;
    EXPECT_EQ(ag().num(ag().field("IMGDB_NAT")), 1);
    EXPECT_EQ(ag().num(ag().field("IMGDB_INT")), 1);
    EXPECT_FALSE(LGRPISFREE(ag(), 77));
    EXPECT_TRUE(LGRPISFREE(ag(), 78));
    // The message shows the number with three digits and drops the trailing blanks of the name.
    EXPECT_EQ(groupTakenMessage(77, "Neu   "), "Die Artikel-Gruppe;077, Neu;ist schon vergeben !; ");
    EXPECT_TRUE(ag().lockedRecords().empty());
}

TEST_F(ArticlesGroups, UkLockZeroesAndRecomputesThePoundPrices) {
    testing::addGroup(ag(), "010", "Gitarren");
    uint32_t a = article("A", "010", 100), b = article("B", "010", 200), other = article("C", "020", 100);
    ag().seek(Value("010"));
    GroupValues v = readGroup(ag());
    // With the other markets open, the Swiss price shows that the run computed prices while the
    // pound stayed at 0.
    v.noCh = v.noCz = v.noBn = v.noPl = "N";
    v.noUk = "J";
    auto r = saveGroup(ag(), false, v, false);
    ASSERT_TRUE(r.saved);
    EXPECT_TRUE(r.marketLocksChanged);
    // The count is the two articles of group 010. The locks come from the current group record, so
    // AG must still stand on the group just saved.
    EXPECT_EQ(UPDVTGRPPREISE(art(), r.group, marketLocksOf(ag()), rates), 2);
    EXPECT_EQ(field(a, "GBP_ENGL"), 0);
    EXPECT_EQ(field(b, "GBP_ENGL"), 0);
    EXPECT_EQ(field(b, "CH_SFR"), 300);
    EXPECT_EQ(field(other, "CH_SFR"), 0);   // other groups untouched
    v.noUk = "N";
    r = saveGroup(ag(), false, v, false);
    EXPECT_TRUE(r.marketLocksChanged);
    UPDVTGRPPREISE(art(), r.group, marketLocksOf(ag()), rates);
    EXPECT_EQ(field(a, "GBP_ENGL"), 90);
    EXPECT_EQ(field(b, "GBP_ENGL"), 180);
    EXPECT_TRUE(art().lockedRecords().empty());
}

TEST_F(ArticlesGroups, AutoJuniorAndWorkshopFlagsCascade) {
    testing::addGroup(ag(), "010", "Gitarren");
    uint32_t a = article("A", "010", 100, 100), b = article("B", "010", 50, 40);
    ag().seek(Value("010"));
    GroupValues v = readGroup(ag());
    v.autoJunior = "J";
    v.repshop = "J";
    auto r = saveGroup(ag(), false, v, false);
    EXPECT_TRUE(r.autoJuniorChanged);
    EXPECT_TRUE(r.repshopChanged);
    EXPECT_FALSE(r.marketLocksChanged);
    UPDJUNIORUSD(art(), r.group, true);
    UPDARTRSVK(art(), r.group, true);
    // The junior price is 1.25 times the export price, not the German one: B has 40 * 1.25 = 50,
    // where its EURO_GER of 50 would give 62.5. Its dollar prices follow as 44 * 1.25 = 55 and 48
    // * 1.25 = 60.
    EXPECT_EQ(field(a, "JNR_EURO"), 125);
    EXPECT_EQ(field(b, "JNR_EURO"), 50);
    EXPECT_DOUBLE_EQ(field(b, "JNR_USD"), 55);
    EXPECT_DOUBLE_EQ(field(b, "JNR_FOB"), 60);
    EXPECT_TRUE(flag(a, "REPSHOP_VK"));
    UPDJUNIORUSD(art(), r.group, false);
    EXPECT_EQ(field(a, "JNR_EURO"), 0);
    EXPECT_EQ(field(b, "JNR_FOB"), 0);
}

TEST_F(ArticlesGroups, EanLastIsKeptUnlessTypedAndNeverLowered) {
    testing::addGroup(ag(), "010", "Gitarren", 1, 99999, 40);
    ag().seek(Value("010"));
    // Holds what the mask showed before the other desk writes, so its EANLAST is out of date for
    // the saves below.
    GroupValues shown = readGroup(ag());
    // Another desk issues codes up to 45 while the mask is open.
    auto other = xbase::Table::open(dir / "atgrpneu");
    other->goTo(ag().recno());
    ASSERT_TRUE(other->lockRecord());
    other->putNum(other->field("EANLAST"), 45);
    other->unlock();
    // untouched: the issued numbers stay
    GroupValues v = shown;
    v.name = "Gitarren neu";
    EXPECT_TRUE(saveGroup(ag(), false, v, false).saved);
    EXPECT_EQ(ag().num(ag().field("EANLAST")), 45);
    // typed lower than issued: not lowered
    v.eanLast = 30;
    // The typed 30 lies below the stored 45, so 45 is kept and eanLastRaised reports it. The 60
    // further down is taken as typed and the flag stays false.
    auto r = saveGroup(ag(), false, v, true);
    EXPECT_TRUE(r.eanLastRaised);
    EXPECT_EQ(ag().num(ag().field("EANLAST")), 45);
    // typed higher: taken
    v.eanLast = 60;
    r = saveGroup(ag(), false, v, true);
    EXPECT_FALSE(r.eanLastRaised);
    EXPECT_EQ(ag().num(ag().field("EANLAST")), 60);
}

TEST_F(ArticlesGroups, AGroupWithArticlesIsNotDeleted) {
    testing::addGroup(ag(), "010", "Gitarren");
    testing::addGroup(ag(), "020", "Leer");
    uint32_t first = article("A", "010", 1);
    article("B", "010", 1);
    // The first article of the group is deleted: the unique group order may now miss the second.
    art().goTo(first);
    ASSERT_TRUE(art().lockRecord());
    art().deleteRecord();
    art().unlock();
    ag().seek(Value("010"));
    // The search has to get past the deleted first article and find B.
    EXPECT_TRUE(groupHasArticles(art(), "010"));
    EXPECT_EQ(deleteGroup(ag(), art()), GroupDeletion::HasArticles);
    ag().seek(Value("020"));
    EXPECT_EQ(deleteGroup(ag(), art()), GroupDeletion::Deleted);
    EXPECT_FALSE(ag().seek(Value("020")));
    EXPECT_TRUE(LGRPISFREE(ag(), 20));
}

// A group or article table without a field a group function reads or writes stops it with table
// and field named, before anything is appended or written.
TEST_F(ArticlesGroups, ATableWithoutAGroupFieldIsNamed) {
    struct Case {
        const char* alias;
        const char* field;
        std::function<void(xbase::Table& ag, xbase::Table& art)> take;
    };
    GroupValues v = newGroupValues();
    v.number = 77;
    v.name = "Neu";
    const Case cases[] = {
        {"AG", "NO_PL_SALE", [&](xbase::Table& ag, xbase::Table&) { saveGroup(ag, true, v, false); }},
        {"AG", "EANLAST", [&](xbase::Table& ag, xbase::Table&) { saveGroup(ag, false, v, true); }},
        {"AG", "IMGDB_INT", [](xbase::Table& ag, xbase::Table&) { readGroup(ag); }},
        {"AG", "NO_CZ_SALE", [](xbase::Table& ag, xbase::Table&) { marketLocksOf(ag); }},
        {"AG", "ARTGRP", [](xbase::Table& ag, xbase::Table& art) { deleteGroup(ag, art); }},
        {"ART", "PLN_PL",
         [&](xbase::Table&, xbase::Table& art) { UPDVTGRPPREISE(art, "010", MarketLocks{}, rates); }},
        {"ART", "REPSHOP_VK", [](xbase::Table&, xbase::Table& art) { UPDARTRSVK(art, "010", true); }},
        {"ART", "JNR_FOB", [](xbase::Table&, xbase::Table& art) { UPDJUNIORUSD(art, "010", true); }},
        {"ART", "ARTGRP", [](xbase::Table&, xbase::Table& art) { groupHasArticles(art, "010"); }},
    };
    testing::addGroup(ag(), "010", "Gitarren");
    article("A", "010", 100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        // For the rest of this pass the session's area holds a table that lacks the field, and
        // ag() or art() hands it out.
        common::testing::TableWithout lacking(s, c.alias, c.field);
        ag().goTo(1);
        art().goTo(1);
        // Joins the raw fields of the current record, so that a write to a single field shows in
        // the comparison.
        auto bytes = [](const xbase::Table& t) {
            std::string all;
            for (int i = 0; i < t.fieldCount(); ++i) all += t.raw(i);
            return all;
        };
        const std::string before = bytes(ag()) + bytes(art());
        common::testing::expectUnknownField([&] { c.take(ag(), art()); }, c.alias, c.field);
        // Saving a new group must stop before a record is appended.
        EXPECT_EQ(ag().lastRec(), 1u);
        // The call may have moved either table, and bytes() reads the current record.
        ag().goTo(1);
        art().goTo(1);
        EXPECT_EQ(bytes(ag()) + bytes(art()), before);
        EXPECT_TRUE(ag().lockedRecords().empty());
        EXPECT_TRUE(art().lockedRecords().empty());
    }
}

}  // namespace
}  // namespace xq::articles

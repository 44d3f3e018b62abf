/*
 * Checks the pop-up table and the functions under it without a screen: key lookup and rights
 * levels first, then reading, checking and storing values on a temporary article table. The store
 * tests build the before list with values(), change a copy and pass both to storePopup, as
 * runPopup does after an edit. Another user is played by a second handle on the same file.
 */
#include "console/articles/popups.h"

#include <gtest/gtest.h>

#include "common/fields_testsupport.h"
#include "console/articles/articles_testsupport.h"

namespace xq::articles {
namespace {

TEST(ArticlesPopups, KeysAreLookedUpWithoutCase) {
    struct Case {
        int key;
        const char* name;
    } cases[] = {{'s', "ATGETSBOXDATA"}, {'S', "ATGETSBOXDATA"}, {'A', "ATGETMBOXDATA"}, {'a', "ATGETMBOXDATA"},
                 {'#', "ATGETEAN"},      {'c', "ATGETMINBEST"},  {'?', "ATGETLTD"},      {'z', "ATGETLAGPLATZ"},
                 {'t', "ATGETVTPREISE"}, {':', "ATGET_USP"}};
    for (const auto& k : cases) {
        const PopupDef* p = popupForKey(k.key);
        ASSERT_NE(p, nullptr) << char(k.key);
        EXPECT_EQ(p->name, k.name);
    }
    // No row has the key y, and -4 lies outside the range of character codes. The count below
    // changes with each row added to the table.
    EXPECT_EQ(popupForKey('y'), nullptr);
    EXPECT_EQ(popupForKey(-4), nullptr);
    EXPECT_EQ(popupTable().size(), 27u);
}

TEST(ArticlesPopups, LevelTwoReachesSixKeys) {
    std::string keys;
    for (const auto& p : popupTable())
        if (popupAllowed(p, 2)) keys += p.key;
    // Keys are collected in table order, so moving a row can change this string just as changing
    // its level does.
    EXPECT_EQ(keys, "#eBSaz");
}

class ArticlesPopupStore : public ::testing::Test {
protected:
    void SetUp() override {
        testing::createArticleTables(dir.path());
        testing::openArticleTables(s, dir.path());
        rec = testing::addArticle(art(), "GIT-100", "010");
        // PACKSIZE 10 is the limit the 'S' check uses. The four order quantities differ from one
        // another, so a write to the wrong one would show.
        art().putNum(art().field("PACKSIZE"), 10);
        art().putNum(art().field("MIN_BEST"), 1);
        art().putNum(art().field("MELD_BEST"), 2);
        art().putNum(art().field("MIN_ORD"), 3);
        art().putNum(art().field("MAX_ORD"), 4);
        art().putStr(art().field("REIHE"), "07");
        art().unlock();
    }
    xbase::Table& art() { return s.area("ART"); }
    PopupValues values(const PopupDef& p) {
        PopupValues v;
        for (const auto& f : p.fields) v.push_back(workingValue(art(), f));
        return v;
    }
    testing::TempFolder dir;
    xbase::Session s;
    uint32_t rec = 0;
};

TEST_F(ArticlesPopupStore, OnlyEditedFieldsAreWrittenOverTheRecordAsItIsNow) {
    const PopupDef& p = *popupForKey('c');
    PopupValues before = values(p);
    PopupValues after = before;
    // MELD_BEST goes from 2 to 9 and is the single difference between the lists. The before list
    // still holds 3 for MIN_ORD, which would replace the other desk's 33 if unedited fields were
    // written too.
    after[1] = Value(9.0, 5, 0);   // MELD_BEST typed
    // Another desk changes MIN_ORD while the pop-up is open.
    auto other = xbase::Table::open(dir / "artikel");
    other->goTo(rec);
    ASSERT_TRUE(other->lockRecord());
    other->putNum(other->field("MIN_ORD"), 33);
    other->unlock();
    auto written = storePopup(art(), p, before, after, common::lockUi());
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, std::set<std::string>{"MELD_BEST"});
    other->goTo(rec);
    EXPECT_EQ(other->num(other->field("MELD_BEST")), 9);
    EXPECT_EQ(other->num(other->field("MIN_ORD")), 33);
    EXPECT_TRUE(art().lockedRecords().empty());
    // Esc or nothing changed: nothing written, no lock taken.
    written = storePopup(art(), p, before, before, common::lockUi());
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->empty());
}

TEST_F(ArticlesPopupStore, ChecksOfTheFields) {
    const PopupDef& sbox = *popupForKey('S');
    PopupValues v = values(sbox);
    // With PACKSIZE 10 the range is 0 to 10, both ends included.
    EXPECT_TRUE(checkField(sbox.fields[0], Value(10.0, 5, 0), v, art()));
    EXPECT_FALSE(checkField(sbox.fields[0], Value(11.0, 5, 0), v, art()));
    EXPECT_FALSE(checkField(sbox.fields[0], Value(-1.0, 5, 0), v, art()));
    const PopupDef& unit = *popupForKey('U');
    EXPECT_FALSE(checkField(unit.fields[0], Value(0.0, 5, 0), values(unit), art()));
    EXPECT_TRUE(checkField(unit.fields[0], Value(1.0, 5, 0), values(unit), art()));
    const PopupDef& flag = *popupForKey('f');
    // Flags do not look at the other values, so an empty list is enough.
    EXPECT_TRUE(checkField(flag.fields[0], Value("J"), {}, art()));
    EXPECT_TRUE(checkField(flag.fields[0], Value("N"), {}, art()));
    EXPECT_FALSE(checkField(flag.fields[0], Value("X"), {}, art()));
    // storage place: the rack's bound depends on the row
    const PopupDef& place = *popupForKey('z');
    PopupValues pv = values(place);
    EXPECT_EQ(pv[1].dbl(), 7);
    EXPECT_TRUE(checkField(place.fields[2], Value(28.0, 2, 0), pv, art()));
    EXPECT_FALSE(checkField(place.fields[2], Value(30.0, 2, 0), pv, art()));
    // Changing the second working value alone moves the bound. The record still holds row 07, so
    // the check uses what was typed and not what is stored.
    pv[1] = Value(50.0, 2, 0);
    EXPECT_TRUE(checkField(place.fields[2], Value(38.0, 2, 0), pv, art()));
    EXPECT_FALSE(checkField(place.fields[2], Value(39.0, 2, 0), pv, art()));
    EXPECT_FALSE(checkField(place.fields[1], Value(95.0, 2, 0), pv, art()));
    EXPECT_FALSE(checkField(place.fields[3], Value(6.0, 2, 0), pv, art()));
}

TEST_F(ArticlesPopupStore, FlagsAndTwoDigitCodesAreStoredInTheirForm) {
    const PopupDef& place = *popupForKey('z');
    PopupValues before = values(place), after = before;
    // REGAL is a character field, so the number 5 has to come back as text with its leading zero.
    after[2] = Value(5.0, 2, 0);
    ASSERT_TRUE(storePopup(art(), place, before, after, common::lockUi()));
    EXPECT_EQ(art().str(art().field("REGAL")), "05");
    const PopupDef& list = *popupForKey('l');
    before = values(list);
    EXPECT_EQ(before[0].str(), "J");   // not DLR_NOLIST: in the dealers' list
    // N in the mask means not in the list, so the stored field becomes true.
    after = {Value("N")};
    ASSERT_TRUE(storePopup(art(), list, before, after, common::lockUi()));
    EXPECT_TRUE(art().logical(art().field("DLR_NOLIST")));
}

// An article table without a field of a pop-up stops reading, checking or storing it with table
// and field named, before anything is written.
TEST_F(ArticlesPopupStore, AnArticleTableWithoutAPopupFieldIsNamed) {
    struct Case {
        char key;
        const char* field;
        bool store;   // the store is taken, else the reading or the check of the values
    };
    // The 'S' pop-up has no PACKSIZE field of its own; the check of its first field reads it from
    // the table, so that case goes through checkField.
    const Case cases[] = {{'c', "MELD_BEST", false}, {'c', "MAX_ORD", true}, {'S', "PACKSIZE", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const PopupDef& p = *popupForKey(c.key);
        // Read from the complete table before it is swapped, so that the missing field can show in
        // the call under test alone.
        PopupValues before = values(p), after = before;
        // Adding 1 makes the numbers differ, so storePopup counts the fields of 'c' as edited and
        // has to resolve MAX_ORD.
        for (auto& v : after)
            if (v.isNum()) v = Value(v.dbl() + 1, 5, 0);
        common::testing::TableWithout lacking(s, "ART", c.field);
        xbase::Table& art = lacking.table();
        common::testing::expectUnknownField(
            [&] {
                if (c.store) storePopup(art, p, before, after, common::lockUi());
                else if (c.key == 'S') checkField(p.fields[0], Value(1.0, 5, 0), before, art);
                else workingValue(art, p.fields[1]);
            },
            "ART", c.field);
        EXPECT_TRUE(art.lockedRecords().empty());
    }
    // Back on the complete table, a store that had run would have left 5 in MAX_ORD.
    art().goTo(rec);
    EXPECT_EQ(art().num(art().field("MAX_ORD")), 4);   // nothing written
}

}  // namespace
}  // namespace xq::articles

#include "console/articles/article_lookup.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/fields_testsupport.h"
#include "common/orders.h"
#include "console/articles/articles_testsupport.h"

namespace xq::articles {
namespace {

TEST(ArticlesLookup, StockMarkerAndAlarmField) {
    struct Case {
        double meld, stock, qc, supp;
        bool marker, alarm;
    } cases[] = {
        {0, 0, 0, 0, false, false},   // no alarm level: never
        {10, 4, 3, 2, true, true},    // 9 < 10
        {10, 4, 3, 3, false, true},   // 10 is not < 10, but <= 10
        {5, 3, 0, 2, false, true},    // the mask's field is red while the list shows no marker
        {5, 3, 0, 3, false, false},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(stockMarker(k.meld, k.stock, k.qc, k.supp), k.marker) << k.meld << " " << k.stock;
        EXPECT_EQ(stockAlarmField(k.meld, k.stock, k.qc, k.supp), k.alarm) << k.meld << " " << k.stock;
    }
}

TEST(ArticlesLookup, StatusTitle) {
    using P = std::vector<TitlePart>;
    struct Case {
        TitleInput in;
        const char* mode;
        P want;
    } cases[] = {
        {{false, false, true}, "DE", P{{" Vertriebs-Artikel", "n/gr*"}}},
        {{true, false, true}, "DE", P{{" Produktions-Artikel", "gr+/n"}}},
        {{false, true, false}, "DE", P{{" !!! Kein Mengenrabatt / Auslauf -", "n/r*"}, {" Vertriebs-Artikel", "n/gr*"}}},
        {{false, true, true}, "DE", P{{" !!! Auslauf -", "n/r*"}, {" Vertriebs-Artikel", "n/gr*"}}},
        {{false, false, false}, "DE", P{{" !!! Kein Mengenrabatt -", "n/r*"}, {" Vertriebs-Artikel", "n/gr*"}}},
        {{false, true, true, true, false, false, true, 7}, "DE", P{{" LTD-Artikel auf Auslauf NUR noch 7 Stk", "n/r*"}}},
        {{false, true, true, true, false, false, false, 7}, "DE", P{{" !!! Auslauf -", "n/r*"}, {" Vertriebs-Artikel", "n/gr*"}}},
        {{false, true, true, true, false, false, true, 0}, "DE", P{{" !!! Auslauf -", "n/r*"}, {" Vertriebs-Artikel", "n/gr*"}}},
        {{false, false, true, false, true, false}, "DE", P{{" VK-Sperre !!! ", "w+/r*"}, {" Vertriebs-Artikel", "n/gr*"}}},
        {{false, false, true, false, true, false}, "XP", P{{" Vertriebs-Artikel", "n/gr*"}}},
        {{false, false, true, false, false, true}, "XP", P{{" VK-Sperre !!! ", "w+/r*"}, {" Vertriebs-Artikel", "n/gr*"}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(statusTitle(cases[i].in, cases[i].mode), cases[i].want) << i;
}

class ArticlesLookups : public ::testing::Test {
protected:
    void SetUp() override {
        testing::createArticleTables(dir.path());
        testing::openArticleTables(s, dir.path());
    }
    testing::TempFolder dir;
    xbase::Session s;
};

TEST_F(ArticlesLookups, GroupAndSupplierNames) {
    auto& ag = s.area("AG");
    testing::addGroup(ag, "010", "Gitarren");
    EXPECT_EQ(GETATGRPNAME(ag, "010"), "Gitarren    ");
    EXPECT_EQ(GETATGRPNAME(ag, "011"), "unbekannt   ");
    auto& lf = s.area("LF");
    ASSERT_TRUE(lf.append());
    lf.putStr(lf.field("LFNR"), "07K");
    lf.putStr(lf.field("NAME1"), "Shenzhen Überseehandel und Logistik GmbH");
    lf.unlock();
    lf.setOrder(common::orders::LF_NAME);
    lf.goTop();
    uint32_t before = lf.recno();
    EXPECT_EQ(CGETLFNAME(lf, "7K"), "Shenzhen Überseehandel");
    EXPECT_EQ(CGETLFNAME(lf, "99"), "Lieferant unbekannt   ");
    EXPECT_EQ(lf.order(), 1);
    EXPECT_EQ(lf.recno(), before);
}

TEST_F(ArticlesLookups, FactorAndStreetDiscount) {
    auto& ag = s.area("AG");
    testing::addGroup(ag, "010", "Gitarren");   // factor 1.8
    auto& vkf = s.area("VKF");
    ASSERT_TRUE(vkf.append());
    vkf.putStr(vkf.field("ARTCODE"), "GIT-100");
    vkf.putNum(vkf.field("VKFAKTOR"), 1.5);
    vkf.unlock();
    std::vector<std::string> messages;
    auto say = [&](const std::string& m) { messages.push_back(m); };
    EXPECT_DOUBLE_EQ(salesFactor(ag, &vkf, "GIT-100", "010", say), 1.5);
    EXPECT_DOUBLE_EQ(salesFactor(ag, &vkf, "GIT-1", "010", say), 1.8);
    EXPECT_DOUBLE_EQ(salesFactor(ag, &vkf, "GIT-200", "099", say), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "GIT-200  -  ArtGrp '099' nicht gefunden!");

    auto& def = s.area("DLR_DEF");
    ASSERT_TRUE(def.append());
    def.putStr(def.field("REC_ID"), "4711");
    def.putStr(def.field("TYP"), "STREET");
    def.unlock();
    auto& rab = s.area("DLR_RAB");
    ASSERT_TRUE(rab.append());
    rab.putStr(rab.field("DLR_DEF_ID"), "4711");
    rab.putStr(rab.field("ARTGRP"), "010");
    rab.putNum(rab.field("DISCOUNT"), 30);
    rab.unlock();
    auto id = streetTypeId(def, "STREET");
    ASSERT_TRUE(id);
    EXPECT_FALSE(streetTypeId(def, "STREE"));
    EXPECT_EQ(streetTypeMissingMessage("XY"), "'XY' als Kd-Vereinb. in DLR_DEF.DBF nicht gefunden!");
    EXPECT_EQ(streetDiscount(rab, *id, "010"), 30);
    EXPECT_EQ(streetDiscount(rab, *id, "020"), 0);
}

// A table without a field a look-up reads stops it with table and field named, also where the
// look-up finds nothing to read (the fields are resolved before the search).
TEST_F(ArticlesLookups, ATableWithoutALookedUpFieldIsNamed) {
    struct Case {
        const char* alias;
        const char* field;
        std::function<void(xbase::Session&)> take;
    };
    const Case cases[] = {
        {"AG", "NAME", [](xbase::Session& s) { GETATGRPNAME(s.area("AG"), "011"); }},
        {"AG", "VK_FAKTOR", [](xbase::Session& s) { salesFactor(s.area("AG"), nullptr, "GIT-1", "099", {}); }},
        {"VKF", "VKFAKTOR", [](xbase::Session& s) { salesFactor(s.area("AG"), &s.area("VKF"), "GIT-1", "099", {}); }},
        {"LF", "NAME1", [](xbase::Session& s) { CGETLFNAME(s.area("LF"), "99"); }},
        {"DLR_DEF", "REC_ID", [](xbase::Session& s) { streetTypeId(s.area("DLR_DEF"), "STREET"); }},
        {"DLR_RAB", "DISCOUNT", [](xbase::Session& s) { streetDiscount(s.area("DLR_RAB"), "4711", "020"); }},
        {"ART", "SUPPBO", [](xbase::Session& s) { freeQuantity(s.area("ART")); }},
        {"ART", "LTD", [](xbase::Session& s) { titleInput(s.area("ART"), true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        common::testing::TableWithout lacking(s, c.alias, c.field);
        common::testing::expectUnknownField([&] { c.take(s); }, c.alias, c.field);
    }
}

}  // namespace
}  // namespace xq::articles

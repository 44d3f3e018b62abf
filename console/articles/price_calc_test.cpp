#include "console/articles/price_calc.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/catalogue.h"
#include "common/fields_testsupport.h"
#include "console/articles/articles_testsupport.h"
#include "console/core/buildprofile.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/peek_backend_testsupport.h"
#include "platform/values/text.h"

namespace xq::articles {
namespace {

namespace key = tui::key;

class PriceCalc : public testing::PricedArticleTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openPricedArticle({{"EURO_GER", 100}, {"CH_SFR", 150}, {"GBP_ENGL", 90}, {"USD_MNK", 50},
                                                   {"USA_DLR", 40}, {"USA_ENDKD", 80}, {"EURO_EXP", 70}},
                                                  true));
        testing::addRecord(testing::catalogueTable(d.session, dir.path(), "deskhome", "xq_cnf"), {{"USD_KURS", "0.8"}});
    }
    Date storedDate(const char* f) {
        other->goTo(rec);
        return other->date(other->field(f));
    }
    // Another desk changes a field of the article.
    void otherDeskSets(const char* f, double v) {
        other->goTo(rec);
        ASSERT_TRUE(other->lockRecord());
        other->putNum(other->field(f), v);
        other->unlock();
    }
};

TEST_F(PriceCalc, TheCalculationWindowOfTheWorkedExample) {
    // USD from the list (rate 0.8 from the configuration record), 100 USD, freight 10 %, duty 5 %,
    // an extra 2.00 with its text, mark-ups 2.5 and 1.8; the rest passed with Enter; "ja".
    std::vector<std::string> window;
    dev.onWait = [&] {
        if (s.dump().find("Kalkulation übernehmen") != std::string::npos) return;
        window.clear();
        for (int r = 2; r < 2 + 29; ++r) window.push_back(s.text(r, 0, 34));
    };
    // USD-MNK is left upwards, so that the window is seen once more with its junior price.
    dev.feed({key::kEnter, key::kEnter});
    for (const char* typed : {"100", "10", "5", "Fracht Inland", "2", "", "2.5", "1.8", "", "", ""}) {
        dev.type(typed);
        dev.feed(key::kEnter);
    }
    dev.feed({key::kUp, key::ctrl('w'), key::kRight, key::kEnter});
    CalcValues v = readCalcValues(art());
    EXPECT_TRUE(LATCALCULATE(*ctx, v, true, calcSetup(*ctx, "010")));
    EXPECT_EQ(dev.keysLeft(), 0u);
    // The window (no British price: the group is not sold there).
    const std::vector<std::string> golden = {
        "        Kalkulation GIT-100       ",
        "                                  ",
        " Curr + Kurs USD      0,8000      ",
        " ImpPreis in USD    100,0000      ",
        " ───────────────────────────────  ",
        " +         Fracht    10,00 %      ",
        " +           Zoll     5,00 %      ",
        " +Fracht Inland       2,00 EUR    ",
        " ───────────────────────────────  ",
        "  Landed Price       94,40 EUR    ",
        " ───────────────────────────────  ",
        "  Aufschlag GER       2,500       ",
        "  Aufschlag EXP       1,800       ",
        "                                  ",
        "      EUR_GER       236,00 EUR    ",
        " ───────────────────────────────  ",
        "      Schweiz       354,00 SFR    ",
        "      England              GBP    ",
        "      Tschech.     5900,00 CZK    ",
        "      Polen        1014,80 PLN    ",
        " ───────────────────────────────  ",
        "      EUR_EXP       169,92 EUR    ",
        "      USD_CHN         0,00 USD    ",
        "      USD_MNK        50,00 USD    ",
        " ───────────────────────────────  ",
        "      JNR_EUR       212,40 EUR    ",
        "      JNR_USD        62,50 USD    ",
        "      JNR_FOB         0,00 USD    ",
        "                                  "};
    EXPECT_EQ(window, golden);
    EXPECT_EQ(v["IMPCURR"].str().substr(0, 3), "USD");
    EXPECT_NEAR(v["LANDED_EUR"].dbl(), 94.40, 1e-9);
    EXPECT_NEAR(v["EURO_GER"].dbl(), 236.00, 1e-9);
    EXPECT_NEAR(v["EURO_EXP"].dbl(), 169.92, 1e-9);
    EXPECT_NEAR(v["AUF_GER"].dbl(), 2.5, 1e-9);
    EXPECT_EQ(v["GBP_ENGL"].dbl(), 0);
    EXPECT_NEAR(v["JNR_EURO"].dbl(), 212.40, 1e-9);
    EXPECT_EQ(stored("EURO_GER"), 100);   // the caller stores
}

TEST_F(PriceCalc, EscInTheCalculationWindowHandsNothingBack) {
    dev.feed({key::kEnter, key::kEnter});
    dev.type("100");
    dev.feed({key::kEnter, key::kEsc});
    CalcValues v = readCalcValues(art());
    const CalcValues start = v;
    EXPECT_FALSE(LATCALCULATE(*ctx, v, true, calcSetup(*ctx, "010")));
    EXPECT_EQ(v.size(), start.size());
    for (const auto& [f, x] : start) EXPECT_TRUE(sameValue(v[f], x)) << f;
    EXPECT_TRUE(s.windows().empty());
}

TEST_F(PriceCalc, TheExportPopUpEditsUnlockedAndWritesOnlyWhatChanged) {
    // "x": EUR-EXP 200 (junior 250 by the group), then Ctrl+W. While the pop-up is open another
    // desk can lock the article and changes USD-MNK and the domestic price: both kept.
    ctx->rights.prXpEdit = true;
    bool otherCouldLock = false;
    dev.onWait = [&] {
        if (otherCouldLock) return;
        other->goTo(rec);
        otherCouldLock = other->lockRecord();
        other->unlock();
        otherDeskSets("USD_MNK", 77);
        otherDeskSets("EURO_GER", 55);
    };
    dev.type("200");
    dev.feed({key::kEnter, key::ctrl('w')});
    ATGETXPPREISE(*ctx);
    EXPECT_TRUE(otherCouldLock);
    EXPECT_EQ(stored("EURO_EXP"), 200);
    EXPECT_EQ(storedDate("D_EURO_EXP"), d.today);
    EXPECT_EQ(stored("JNR_EURO"), 250);
    EXPECT_EQ(stored("USD_MNK"), 77);
    EXPECT_EQ(stored("EURO_GER"), 55);
    EXPECT_TRUE(storedDate("D_EURO_GER").empty());
    EXPECT_TRUE(art().lockedRecords().empty());
}

TEST_F(PriceCalc, TheDomesticPopUpWritesTheDomesticPriceWithWhatDerivesFromIt) {
    // "t" with the domestic right: EUR-GER 120 derives the foreign prices with the group's
    // markets. Meanwhile another desk sets the British price and the US dealer price: the
    // British price follows the new domestic price (0, no UK sales), the US price is kept.
    ctx->rights.prVtEdit = true;
    bool changed = false;
    dev.onWait = [&] {
        if (changed) return;
        changed = true;
        otherDeskSets("GBP_ENGL", 12);
        otherDeskSets("USA_DLR", 45);
    };
    dev.type("120");
    dev.feed({key::kEnter, key::ctrl('w')});
    ATGETVTPREISE(*ctx);
    EXPECT_EQ(stored("EURO_GER"), 120);
    EXPECT_EQ(storedDate("D_EURO_GER"), d.today);
    EXPECT_EQ(stored("CH_SFR"), 180);
    EXPECT_EQ(stored("GBP_ENGL"), 0);
    EXPECT_EQ(stored("KRO_TSCH"), 3000);
    EXPECT_EQ(stored("USA_DLR"), 45);
    EXPECT_EQ(stored("USA_ENDKD"), 80);
    EXPECT_TRUE(storedDate("D_USA_DLR").empty());
}

TEST_F(PriceCalc, APopUpLeftWithEscWritesNothing) {
    ctx->rights.prVtEdit = ctx->rights.prXpEdit = true;
    dev.type("120");
    dev.feed({key::kEnter, key::kEsc});
    ATGETVTPREISE(*ctx);
    EXPECT_EQ(stored("EURO_GER"), 100);
    EXPECT_EQ(stored("CH_SFR"), 150);
    EXPECT_TRUE(storedDate("D_EURO_GER").empty());
}

TEST_F(PriceCalc, AStoredGbpPurchaseKeepsItsRate) {
    CalcValues v = readCalcValues(art());
    v["IMPCURR"] = Value("GBP");
    v["MITTELKURS"] = Value(1.1765, 8, 4);
    LGETCURRFAKT(v, calcSetup(*ctx, "010"));
    EXPECT_DOUBLE_EQ(v["MITTELKURS"].dbl(), 1.1765);
    v["IMPCURR"] = Value("USD");
    LGETCURRFAKT(v, calcSetup(*ctx, "010"));
    EXPECT_DOUBLE_EQ(v["MITTELKURS"].dbl(), 0.8);
}

// An article table without a price field stops the pop-up's store before the lock, or the article
// screens' context when the field is one of its handles: nothing is written either way.
TEST_F(PriceCalc, AnArticleTableWithoutAPriceFieldIsNamed) {
    for (const char* field : {"OEM_EURO", "D_USA_DLR", "JNR_FOB"}) {
        SCOPED_TRACE(field);
        common::testing::TableWithout lacking(d.session, "ART", field);
        xbase::Table& art = lacking.table();
        art.goTop();
        const std::string before(art.recordData(), art.recordData() + 200);
        common::testing::expectUnknownField(
            [&] {
                ArticleCtx c(d, art, d.session.area("AG"));
                CalcValues shown, typed;
                for (const auto& f : priceFields()) shown[f] = Value(0.0, 9, 2);
                typed = shown;
                typed["OEM_EURO"] = Value(12.0, 9, 2);
                storePrices(c, shown, typed, d.today);
            },
            "ART", field);
        EXPECT_TRUE(art.lockedRecords().empty());
        art.goTop();
        EXPECT_EQ(std::string(art.recordData(), art.recordData() + 200), before);
    }
}

}  // namespace
}  // namespace xq::articles

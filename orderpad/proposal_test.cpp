/*
 * Checks how an order proposal is worked out from an article's sales and backorders, and how the
 * buyer's changes then act on it. SetUp adds two articles and puts their sales lines into the
 * table files on disk. Each Proposal test then runs GETDATA, which builds the proposal in the TMP
 * area, and reads the line back through line(). The area object p is shared by all these steps, so
 * GETDATA has to run before TMP or the totals are looked at. The picture of the state column is
 * tested on its own, without tables.
 */
#include "orderpad/proposal.h"

#include <gtest/gtest.h>

#include "orderpad/orderpad_testsupport.h"
#include "orderpad/tables.h"
#include "platform/settings/pathmap.h"

namespace fs = std::filesystem;

namespace xq::orderpad {
namespace {

// The state column's picture: the minimum stock first, then the alarm stock, each reached at the
// level itself.
TEST(StockPictureOfALine, MinimumBeforeAlarmEachAtItsLevel) {
    struct Case {
        double stock, minStock, alertStock;
        StockPicture want;
    };
    // A stock equal to a level counts as having reached it: 10 against a minimum of 10 gives
    // MIN_BEST, 11 no longer does. The minimum wins even when the alarm level lies below it (5,
    // 10, 3). Negative figures are compared like others: -2 is above a minimum of -5 but not above
    // an alarm level of 0, so it gives MELD_BEST.
    const Case cases[] = {
        {0, 0, 0, StockPicture::MIN_BEST},   {10, 10, 40, StockPicture::MIN_BEST},
        {11, 10, 40, StockPicture::MELD_BEST}, {40, 10, 40, StockPicture::MELD_BEST},
        {41, 10, 40, StockPicture::NIX},       {5, 10, 3, StockPicture::MIN_BEST},
        {-2, -5, 0, StockPicture::MELD_BEST},
    };
    // The three figures are streamed so that a failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ(stockPicture(c.stock, c.minStock, c.alertStock), c.want)
            << c.stock << " " << c.minStock << " " << c.alertStock;
}

// One row to be appended to a sales table. The index has to be one that belongs to the table,
// since addSale attaches it before appending.
struct SaleLine {
    const char* folder;   // "" the data root, else the branch folder
    const char* table;
    const char* index;
    const char* artnr;
    double anz;
    Date faktDatum;       // empty: not invoiced (a customer backorder)
    int gsart = 0;
};

// Two articles of a supplier "09" of its own: ZZ-ONE in group 001, ZZ-SPECIAL in the special
// group; their sales in all five data sets.
class Proposal : public OrderPadFixture {
protected:
    // The VK fields count calendar months back from December 2026. 3 November is therefore one
    // month back, 1 December 2025 is the twelfth, and 30 November 2025 falls out by a single day.
    // Quantities differ within an article's counted lines, so a line landing in the wrong field
    // shows up in the sums.
    void SetUp() override {
        OrderPadFixture::SetUp();
        addArticle("ZZ-ONE", "001");
        addArticle("ZZ-SPECIAL", "888");
        const Date d = Date::fromYmd(2026, 12, 10);
        const SaleLine lines[] = {
            {"", "posvorj", "posvjat", "ZZ-ONE", 3, Date::fromYmd(2026, 11, 3)},       // VK01M
            {"", "auftrag", "aufart", "ZZ-ONE", 5, d},                                  // VK00M: no average
            {"", "auftrag", "aufart", "ZZ-ONE", 2, Date()},                             // home backorder
            {"", "posvorj", "posvjat", "ZZ-ONE", 7, Date::fromYmd(2025, 11, 30)},       // older than 13 months
            {"", "xauftrag", "xaufart", "ZZ-ONE", 100, d, 9},                           // no sale
            {"", "xauftrag", "xaufart", "ZZ-ONE", 50, Date(), 9},                       // no backorder
            {"", "xauftrag", "xaufart", "ZZ-ONE", 4, Date()},                           // export backorder
            {"", "xposvorj", "xposvjat", "ZZ-ONE", 8, Date::fromYmd(2026, 10, 1)},      // VK02M (export)
            {"xq_eng", "posvorj", "posvjat", "ZZ-ONE", 6, Date::fromYmd(2026, 9, 20)},  // VK03M
            {"xq_cz", "auftrag", "aufart", "ZZ-ONE", 1, Date()},                        // Czech backorder
            {"xq_pl", "posvorj", "posvjat", "ZZ-ONE", 12, Date::fromYmd(2025, 12, 1)},  // VK12M
            {"", "posvorj", "posvjat", "ZZ-SPECIAL", 9, Date::fromYmd(2026, 11, 3)},
            {"xq_eng", "auftrag", "aufart", "ZZ-SPECIAL", 5, Date()},                   // not read for 888
            {"", "auftrag", "aufart", "ZZ-SPECIAL", 3, Date()},
        };
        for (const auto& l : lines) addSale(l);
    }

    // Unit 1 at a price of 2.00 and 4 pieces to a pack of volume 0.2 are the figures behind the
    // expected totals. The record is unlocked at the end because ART stays open for the code under
    // test.
    void addArticle(const std::string& code, const std::string& group) {
        xbase::Table& art = p.area("ART");
        ASSERT_TRUE(art.append());
        put(art, "ARTCODE", code);
        put(art, "ARTGRP", group);
        put(art, "LIEFERANT", "09");
        put(art, "BEZ", "Test " + code);
        put(art, "LF_UNIT", 1.0);
        put(art, "IMPPREISLW", 2.0);
        put(art, "IMPCURR", "USD");
        put(art, "PACKSIZE", 4.0);
        put(art, "SINGLEVOL", 0.2);
        art.commit();
        art.unlock();
    }

    // Opens the table by itself and closes it again, because an exclusive open would keep GETDATA
    // from reading it.
    void addSale(const SaleLine& l) {
        fs::path dir = *l.folder ? settings::findNoCase(root.path(), l.folder) : root.path();
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        auto t = xbase::Table::open(settings::findNoCase(dir, std::string(l.table) + ".dbf"), o);
        // The index is attached before the append so that the new record gets its key; a seek by
        // article would miss it otherwise.
        t->attachIndex(settings::findNoCase(dir, std::string(l.index) + ".ntx"));
        ASSERT_TRUE(t->append());
        put(*t, "ARTNR", l.artnr);
        put(*t, "ANZ", l.anz);
        put(*t, "KDNR", "100001");
        // Without an invoice number and date the line stays open and counts as a backorder instead
        // of a sale.
        if (!l.faktDatum.empty()) {
            put(*t, "FAKT_NR", "900001");
            put(*t, "FAKT_DATUM", l.faktDatum);
        }
        put(*t, "GSART", double(l.gsart));
        t->commit();
        t->close();
    }

    // Returns the shared TMP area itself, not a copy of the line. A later seek on TMP moves the
    // returned reference too, so read the fields first.
    xbase::Table& line(const std::string& artnr) {
        xbase::Table& tmp = p.area("TMP");
        tmp.setOrder("artnr");
        EXPECT_TRUE(tmp.seek(xq::Value(artnr), false)) << artnr;
        return tmp;
    }
};

TEST_F(Proposal, SalesBackordersAndQuantityOverTheDataSets) {
    EXPECT_EQ(AGETLFAGRP(p, "09"), (std::vector<std::string>{"001 - E-Gitarren", "888 - Intern"}));
    EXPECT_EQ(AGETLFAGRP(p, "ZZ"), std::vector<std::string>{"keine Produkte gefunden"});
    DataSetChoice all{true, true, true, true, true};
    GETDATA(p, "09", "001", all, Date::fromYmd(2026, 1, 1), Date::fromYmd(2026, 12, 17));
    xbase::Table& t = line("ZZ-ONE");
    // VK_TOTAL is 5+3+8+6+12 = 34. The averages leave out the current month: (3+8+6)/3 = 5.67 and
    // (3+8+6+12)/12 = 2.42, which the tolerance of 0.05 accepts as 5.7 and 2.4. VK_QTY_X covers
    // only the dates given to GETDATA, so the sale of December 2025 drops out: 34 - 12 = 22.
    struct {
        const char* field;
        double value;
    } expected[] = {{"VK00M", 5},    {"VK01M", 3},     {"VK02M", 8},    {"VK03M", 6},   {"VK12M", 12},
                    {"VK_TOTAL", 34}, {"VK_AVG_3", 5.7}, {"VK_AVG_12", 2.4}, {"VK_QTY_X", 22}, {"BO_DE", 2},
                    {"BO_XP", 4},    {"BO_CZ", 1},     {"BO_UK", 0},    {"BO_TOTAL", 7}, {"SUPPBO", 0},
                    {"QTY_2ORDER", 13}};
    for (const auto& e : expected) EXPECT_NEAR(number(t, e.field), e.value, 0.05) << e.field;
    // Only the group's articles: the special article is not in this proposal.
    EXPECT_FALSE(p.area("TMP").seek(xq::Value(std::string("ZZ-SPECIAL")), false));
    EXPECT_DOUBLE_EQ(p.totals.quantity, 13);
    EXPECT_NEAR(p.totals.value, 26, 1e-9);          // 13 x 2.00 per unit
    EXPECT_NEAR(p.totals.volume, 13 * 0.2 / 4, 1e-9);
}

TEST_F(Proposal, WithoutExportTheExportLinesDoNotCount) {
    DataSetChoice noExport{false, true, true, true, true};
    GETDATA(p, "09", "001", noExport, Date::fromYmd(2026, 1, 1), Date::fromYmd(2026, 12, 17));
    xbase::Table& t = line("ZZ-ONE");
    EXPECT_EQ(number(t, "VK02M"), 0);
    EXPECT_EQ(number(t, "BO_XP"), 0);
}

TEST_F(Proposal, TheSpecialGroupReadsTheHomeDataSetOnly) {
    // With every data set switched off, the home sales and backorders of group 888 are still read,
    // while the English backorder of 5 stays out.
    DataSetChoice none{false, false, false, false, false};
    GETDATA(p, "09", "888", none, Date::fromYmd(2026, 1, 1), Date::fromYmd(2026, 12, 17));
    xbase::Table& t = line("ZZ-SPECIAL");
    EXPECT_EQ(number(t, "VK01M"), 9);
    EXPECT_EQ(number(t, "BO_DE"), 3);
    EXPECT_EQ(number(t, "BO_UK"), 0);
    EXPECT_EQ(number(t, "BO_TOTAL"), 3);
}

TEST_F(Proposal, RemovedLinesComeBackAndTheViewKeepsTheTotals) {
    DataSetChoice all{true, true, true, true, true};
    GETDATA(p, "09", "001", all, Date::fromYmd(2026, 1, 1), Date::fromYmd(2026, 12, 17));
    Totals before = p.totals;
    // Switching the line filter must not change the sums that UPDGLOBALVALS recomputes.
    NULLFILTER(p, false);
    UPDGLOBALVALS(p);
    EXPECT_DOUBLE_EQ(p.totals.quantity, before.quantity);
    NULLFILTER(p, true);
    uint32_t rec = line("ZZ-ONE").recno();
    uint32_t removed = NRECTOBCK(p, rec, true);
    ASSERT_NE(removed, 0u);
    UPDGLOBALVALS(p);
    EXPECT_EQ(p.totals.quantity, 0);
    // Takes the record number that NRECTOBCK returned, not the line's former number in TMP. The
    // quantity of 13 must survive the round trip and then reach WRK.
    uint32_t back = takeBackLine(p, removed);
    ASSERT_NE(back, 0u);
    EXPECT_EQ(number(line("ZZ-ONE"), "QTY_2ORDER"), 13);
    proposalToWork(p, "009");
    xbase::Table& wrk = p.area("WRK");
    wrk.goTop();
    EXPECT_EQ(text(wrk, "ARTNR"), "ZZ-ONE");
    EXPECT_EQ(number(wrk, "BESTANZ"), 13);
    EXPECT_EQ(text(wrk, "LFNR"), "009");
}

}  // namespace
}  // namespace xq::orderpad

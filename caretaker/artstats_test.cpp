/*
 * Runs both variants of the article statistics on real tables in a program folder made for each
 * test, and compares the fields afterwards. The tests fill the tables with addRecord or directly,
 * start a run with the fixed day kDay, and read the results back from the files, so the writing is
 * covered along with the sums. They cover the sources of every figure, repeated runs, aborts, the
 * separation of the US data and the order desk's index. The currency conversion is tested on its
 * own, without tables.
 */
#include "caretaker/artstats.h"

#include <gtest/gtest.h>

#include "caretaker/caretaker_testsupport.h"
#include "platform/xbase/table.h"

namespace xq::caretaker {
namespace {

namespace fs = std::filesystem;
using testing::addRecord;
using testing::fieldOf;
using testing::ProgramFolder;

// Fixed, so that the invoices dated 2026 fall in the running year and those of 2025 do not,
// whenever the tests are run.
const Date kDay = Date::fromYmd(2026, 3, 7);

// A program folder with every table the article statistics read: the domestic data set, the four
// branch data sets and the US data set, empty but for the configuration records with their rates.
struct ArtStatsTest : ::testing::Test {
    // Must stay the first member: the two folders below are initialised from it.
    ProgramFolder pf;
    RunContext ctx;
    fs::path home = pf.data();
    fs::path us = pf.us();

    void SetUp() override {
        ctx.programFolder = "G:\\BRELTON\\";
        // Maps the drive paths of the program to the test's own folder.
        ctx.paths = settings::PathMap::fromSettings(pf.settings());
        pf.addMarketTables();
    }
    // Reads the stored field as text from the domestic or the US article table, depending on the
    // folder; records count from 1.
    std::string art(const fs::path& dir, uint32_t recno, const char* field) {
        return fieldOf(dir / "ARTIKEL.DBF", recno, field);
    }
};

TEST_F(ArtStatsTest, DomesticFiguresFromEveryMarketChainSalesAndSupplierLines) {
    // 1: A1 in boxes of 12; 2: A2 with stale figures; 3: A3 with LF_UNIT 0 (counts as 1).
    addRecord(home / "ARTIKEL.DBF", {{"ARTCODE", "A1"}, {"LF_UNIT", "12"}});
    // None of these old values may survive: the new figures replace them and are not added to
    // them.
    addRecord(home / "ARTIKEL.DBF", {{"ARTCODE", "A2"}, {"ANZ_BO_GER", "99"}, {"SUPPBO", "7"},
                                     {"NXT_DELIV", "20250101"}, {"UMS_LFDJ", "5"}});
    addRecord(home / "ARTIKEL.DBF", {{"ARTCODE", "A3"}});

    addRecord(home / "AUFTRAG.DBF", {{"ARTNR", "A1"}, {"ANZ", "5"}});
    // Sold, with 100 USD counted as 50.00 euro.
    addRecord(home / "AUFTRAG.DBF", {{"ARTNR", "A1"}, {"ANZ", "2"}, {"FAKT_NR", "R1"}, {"GESAMT", "100"}, {"CURR", "USD"}});
    addRecord(home / "AUFTRAG.DBF", {{"ARTNR", "X9"}, {"ANZ", "50"}});                 // no such article
    addRecord(home / "AUFTRAG.DBF", {{"ARTNR", "A1"}, {"ANZ", "40"}}, true);           // deleted
    // Open depot pieces join the normal backorder: 5 + 3 make the 8 expected for A1.
    addRecord(home / "AU_DEPOT.DBF", {{"ARTNR", "A1"}, {"ANZ", "3"}});
    // Invoiced depot line: neither its 7 pieces nor its 70 may show up, so A1 stays at 2 sold and
    // 50.00 revenue.
    addRecord(home / "AU_DEPOT.DBF", {{"ARTNR", "A1"}, {"ANZ", "7"}, {"FAKT_NR", "R2"}, {"GESAMT", "70"}});
    // The old pound code is converted like GBP, so 30 become the 60.00 expected for A2.
    addRecord(home / "XQ_ENG" / "AUFTRAG.DBF",
              {{"ARTNR", "A2"}, {"ANZ", "1"}, {"FAKT_NR", "E1"}, {"GESAMT", "30"}, {"CURR", "EP "}});
    addRecord(home / "XQ_BN" / "AU_DEPOT.DBF", {{"ARTNR", "A2"}, {"ANZ", "6"}});
    // The piece counts as sold in Poland, but the amount adds nothing: the 10.00 expected for A3
    // comes from the chain sale alone.
    addRecord(home / "XQ_PL" / "AUFTRAG.DBF",
              {{"ARTNR", "A3"}, {"ANZ", "1"}, {"FAKT_NR", "P1"}, {"GESAMT", "400"}, {"CURR", "PLN"}});
    addRecord(home / "XAUFTRAG.DBF", {{"ARTNR", "A2"}, {"ANZ", "4"}});
    addRecord(home / "FX_POS.DBF", {{"ARTNR", "A3"}, {"ORDER_QTY", "6"}});
    addRecord(home / "FX_POS.DBF",
              {{"ARTNR", "A3"}, {"ORDER_QTY", "2"}, {"INV_NO", "F1"}, {"INV_DATE", "20260110"}, {"VAL_EURO", "10"}});
    // Invoiced in the year before kDay, so neither the 9 pieces nor the 90 count.
    addRecord(home / "FX_POS.DBF",
              {{"ARTNR", "A3"}, {"ORDER_QTY", "9"}, {"INV_NO", "F0"}, {"INV_DATE", "20251230"}, {"VAL_EURO", "90"}});

    addRecord(home / "BESTSYS.DBF", {{"BESTNR", "H00001"}});
    addRecord(home / "BESTSYS.DBF", {{"BESTNR", "H00002"}});
    addRecord(home / "BESTSYS.DBF", {{"BESTNR", "H00003"}, {"ERLEDIGTAM", "20260201"}});
    // A1: 30 pieces in boxes of 12 give 2; the earlier order of the same date comes first.
    addRecord(home / "BESTPOS.DBF", {{"BESTNR", "H00002"}, {"ARTNR", "A1"}, {"BESTANZ", "30"}, {"CONF_DATE", "20260301"}});
    // Later in the file but the lower order number, so its 36 / 12 = 3 become the next quantity;
    // with the 2 units above the supplier backorder is 5.
    addRecord(home / "BESTPOS.DBF", {{"BESTNR", "H00001"}, {"ARTNR", "A1"}, {"BESTANZ", "36"}, {"CONF_DATE", "20260301"}});
    // Has its own completion date, so the 99 pieces are not open, although the head of H00001 is.
    addRecord(home / "BESTPOS.DBF", {{"BESTNR", "H00001"}, {"ARTNR", "A1"}, {"BESTANZ", "99"},
                                     {"CONF_DATE", "20260201"}, {"ERLEDIGTAM", "20260220"}});
    // A2: entered goods of a completed order take the order's date and are no longer open.
    const uint32_t entered = addRecord(home / "BESTPOS.DBF",
                                       {{"BESTNR", "H00003"}, {"ARTNR", "A2"}, {"BESTANZ", "8"}, {"ENTREEDONE", "T"}});
    // A3: no confirmed date; order H00009 has no head (two lines, named once).
    addRecord(home / "BESTPOS.DBF", {{"BESTNR", "H00009"}, {"ARTNR", "A3"}, {"BESTANZ", "5"}});
    // Neither line has a date, so file order decides: the next quantity is the 5 of the line
    // above, while both add up to 6.
    addRecord(home / "BESTPOS.DBF", {{"BESTNR", "H00009"}, {"ARTNR", "A3"}, {"BESTANZ", "1"}, {"CONF_DATE", ""}});
    // H00008 has no head either, but its line is finished and so must not appear in the notice.
    addRecord(home / "BESTPOS.DBF", {{"BESTNR", "H00008"}, {"ARTNR", "A3"}, {"BESTANZ", "1"}, {"ERLEDIGTAM", "20260101"}});

    Result r = AUPDARTDATA_GER(ctx, {kDay});
    // Code 2 is a notice and no abort, so the figures below must be written all the same.
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.text, "  BO_GER - Folgende PO(s) haben keinen Kopfsatz:\r\n      H00009");

    struct Want {
        uint32_t recno;
        const char* field;
        const char* value;
    };
    // A2 has no open supplier line left, so its old delivery date must end up blank and its old
    // quantity at 0.
    const Want want[] = {
        {1, "ANZ_BO_GER", "8"}, {1, "ANZ_VK_GER", "2"}, {1, "UMS_LFDJ", "50.00"}, {1, "SUPPBO", "5"},
        {1, "NXT_DELIV", "20260301"}, {1, "NXT_LF_QTY", "3"},
        {2, "ANZ_BO_GER", "0"}, {2, "ANZ_VK_UK", "1"}, {2, "UMS_LFDJ", "60.00"}, {2, "ANZ_BO_BE", "6"},
        {2, "ANZ_BO_EXP", "4"}, {2, "SUPPBO", "0"}, {2, "NXT_DELIV", ""}, {2, "NXT_LF_QTY", "0"},
        {3, "ANZ_VK_PL", "1"}, {3, "UMS_LFDJ", "10.00"}, {3, "ANZ_BO_FX", "6"}, {3, "ANZ_VK_FX", "2"},
        {3, "SUPPBO", "6"}, {3, "NXT_DELIV", ""}, {3, "NXT_LF_QTY", "5"},
    };
    for (const Want& w : want) EXPECT_EQ(art(home, w.recno, w.field), w.value) << w.recno << " " << w.field;
    // The date of the head H00003, copied into the entered line.
    EXPECT_EQ(fieldOf(home / "BESTPOS.DBF", entered, "ERLEDIGTAM"), "20260201");
    EXPECT_NE(ctx.log.info().find(" Rückstände der England-Kunden beim Artikel kumulieren\r\n"), std::string::npos);
    // All seven order lines are counted, finished ones included, and the number is padded to six
    // places.
    EXPECT_NE(ctx.log.info().find("    Satzanzahl gesamt:       7\r\n"), std::string::npos) << ctx.log.info();
}

TEST_F(ArtStatsTest, ManyOrderLinesSumPerArticleAndASecondRunKeepsThem) {
    addRecord(home / "ARTIKEL.DBF", {{"ARTCODE", "A1"}});
    addRecord(home / "ARTIKEL.DBF", {{"ARTCODE", "A2"}, {"ANZ_VK_GER", "1234"}});
    addRecord(home / "ARTIKEL.DBF", {{"ARTCODE", "A3"}});
    // Only the first A1 record gets the sums; the 5 in this one must be cleared to 0.
    addRecord(home / "ARTIKEL.DBF", {{"ARTCODE", "A1"}, {"ANZ_BO_GER", "5"}});   // a second record of A1
    // More lines than are looked up together; A4 does not exist; every third line invoiced.
    double bo[4] = {}, vk[4] = {}, ums[4] = {}, depotBo[4] = {};
    // 250 lines per file make three full batches of 64 and a rest of 58, so both the flush within
    // the loop and the one after it are needed for the right sums.
    for (const char* file : {"AUFTRAG.DBF", "AU_DEPOT.DBF"}) {
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        auto t = xbase::Table::open(home / file, o);
        const bool depot = std::string(file) == "AU_DEPOT.DBF";
        const int a = t->field("ARTNR"), anz = t->field("ANZ"), fakt = t->field("FAKT_NR"), total = t->field("GESAMT"),
                  curr = t->field("CURR");
        for (int i = 0; i < 250; ++i) {
            t->append();
            // The codes run through A1 to A4 in turn; the totals of the missing A4 are gathered
            // but never compared.
            t->putStr(a, "A" + std::to_string(1 + i % 4));
            t->putNum(anz, 1 + i % 5);
            t->putStr(curr, "EUR");
            if (i % 3 == 0) {
                t->putStr(fakt, "R" + std::to_string(i));
                t->putNum(total, i);
            }
            t->commit();
            const int k = i % 4;
            // The expected sums follow the same rule as the run: open lines count from both files,
            // invoiced ones only outside the depot.
            if (i % 3 != 0) (depot ? depotBo : bo)[k] += 1 + i % 5;
            else if (!depot) vk[k] += 1 + i % 5, ums[k] += i;
        }
    }
    // The second run meets its own results in the table and must arrive at the same values, not at
    // double ones.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(AUPDARTDATA_GER(ctx, {kDay}).code, 0);
        for (uint32_t recno : {1u, 2u, 3u}) {
            const int k = int(recno) - 1;
            EXPECT_EQ(art(home, recno, "ANZ_BO_GER"), std::to_string(int(bo[k] + depotBo[k]))) << recno;
            EXPECT_EQ(art(home, recno, "ANZ_VK_GER"), std::to_string(int(vk[k]))) << recno;
            EXPECT_EQ(art(home, recno, "UMS_LFDJ"), std::to_string(int(ums[k])) + ".00") << recno;
        }
        EXPECT_EQ(art(home, 4, "ANZ_BO_GER"), "0");
        EXPECT_EQ(art(home, 4, "UMS_LFDJ"), "0.00");
    }
}

// Each case stops the run in a different pass, and the old 99 and 7 must still be there because
// writing comes last.
TEST_F(ArtStatsTest, AbortKeepsEveryArticleAsItWas) {
    addRecord(home / "ARTIKEL.DBF", {{"ARTCODE", "A1"}, {"ANZ_BO_GER", "99"}, {"SUPPBO", "7"}});
    addRecord(home / "AUFTRAG.DBF", {{"ARTNR", "A1"}, {"ANZ", "5"}});
    struct Case {
        fs::path missing;
        const char* text;
    };
    const Case cases[] = {
        // Removed one after the other, latest pass first, so that each is the first one missing.
        {home / "BESTSYS.DBF", "Tabelle 'BESTSYS.DBF'  nicht gefunden !"},
        {home / "FX_POS.DBF", "Tabelle 'FX_POS.DBF'  nicht gefunden !"},
        {home / "XAUFTRAG.DBF", "Tabelle 'XAUFTRAG.DBF' / EXP  nicht gefunden !"},
        {home / "XQ_CZ" / "AU_DEPOT.DBF", "Tabelle 'AU_DEPOT.DBF' / CZ  nicht gefunden !"},
    };
    for (const Case& c : cases) {
        // Files removed in earlier rounds stay away. Each new one is read before them, so its
        // message is the one returned.
        fs::remove(c.missing);
        Result r = AUPDARTDATA_GER(ctx, {kDay});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(art(home, 1, "ANZ_BO_GER"), "99");
        EXPECT_EQ(art(home, 1, "SUPPBO"), "7");
    }
}

TEST_F(ArtStatsTest, UsFiguresFromTheUsDataSetAlone) {
    addRecord(us / "ARTIKEL.DBF", {{"ARTCODE", "U1"}, {"ANZ_BO_EXP", "3"}});
    // The first U1 record gets the sums, and the old 5 and 4 in this one must go to 0.
    addRecord(us / "ARTIKEL.DBF", {{"ARTCODE", "U1"}, {"ANZ_BO_GER", "5"}, {"SUPPBO", "4"}});   // same code again
    // The same code in the domestic table, to show that the US run does not write there.
    addRecord(home / "ARTIKEL.DBF", {{"ARTCODE", "U1"}});
    addRecord(us / "AUFTRAG.DBF", {{"ARTNR", "U1"}, {"ANZ", "4"}, {"FAKT_NR", "1"}, {"GESAMT", "12"}, {"CURR", "USD"}});
    addRecord(us / "AU_DEPOT.DBF", {{"ARTNR", "U1"}, {"ANZ", "2"}});
    // A domestic order of 50 pieces that must not reach the US figures.
    addRecord(home / "AUFTRAG.DBF", {{"ARTNR", "U1"}, {"ANZ", "50"}});
    // H00007 has no head, which brings code 2, yet its 9 pieces still count as open with the
    // confirmed date.
    addRecord(us / "BESTPOS.DBF", {{"BESTNR", "H00007"}, {"ARTNR", "U1"}, {"BESTANZ", "9"}, {"CONF_DATE", "20260401"}});
    Result r = AUPDARTDATA_US(ctx, {kDay});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.text, "  BO_US - Folgende PO(s) haben keinen Kopfsatz:\r\n      H00007");
    EXPECT_EQ(art(us, 1, "ANZ_VK_GER"), "4");
    EXPECT_EQ(art(us, 1, "UMS_LFDJ"), "12.00");
    EXPECT_EQ(art(us, 1, "ANZ_BO_GER"), "2");
    // The old export counter of 3 is cleared even though no US pass feeds that market.
    EXPECT_EQ(art(us, 1, "ANZ_BO_EXP"), "0");
    EXPECT_EQ(art(us, 1, "SUPPBO"), "9");
    EXPECT_EQ(art(us, 1, "NXT_DELIV"), "20260401");
    EXPECT_EQ(art(us, 2, "ANZ_BO_GER"), "0");
    EXPECT_EQ(art(us, 2, "SUPPBO"), "0");
    EXPECT_EQ(art(home, 1, "ANZ_BO_GER"), "0");
}

// The article table is written with every index the order desk keeps on it: the selection of
// sellable articles reads SUPPBO in its condition.
TEST_F(ArtStatsTest, OrderDeskIndexesFollowTheNewFigures) {
    addRecord(home / "ARTIKEL.DBF", {{"ARTCODE", "A1"}, {"AUSLAUF", "T"}});   // run out: not sellable
    // Starts out with a supplier backorder but has no open order line, so the run sets it to 0 and
    // the article must leave the selection.
    addRecord(home / "ARTIKEL.DBF", {{"ARTCODE", "A2"}, {"AUSLAUF", "T"}, {"SUPPBO", "5"}});
    addRecord(home / "BESTSYS.DBF", {{"BESTNR", "H00001"}});
    // Gives A1 a supplier backorder of 3, which must bring it into the selection.
    addRecord(home / "BESTPOS.DBF", {{"BESTNR", "H00001"}, {"ARTNR", "A1"}, {"BESTANZ", "3"}});
    ASSERT_EQ(AUPDARTDATA_GER(ctx, {kDay}).code, 0);
    auto t = xbase::Table::open(home / "ARTIKEL.DBF");
    // The index is attached only after the run, so its content shows what the run itself
    // maintained in the file.
    ASSERT_EQ(t->attachIndex(home / "vt_artnr.ntx"), 1);
    t->setOrder(1);
    std::vector<std::string> sellable;
    // Cut to two characters because the code field is wider than the codes used here.
    for (t->goTop(); !t->eof(); t->skip()) sellable.push_back(t->str(t->field("ARTCODE")).substr(0, 2));
    EXPECT_EQ(sellable, std::vector<std::string>{"A1"});
}

TEST(ArtStatsEuro, ConfigurationRatesDivide) {
    // In the order USD, RMB, GBP, SFR, CZK, SKK, PLN. The 0 at the end tests the missing rate: 40
    // PLN must give 0 and not a division by zero.
    const CnfRates rates{2, 8, 0.5, 1.6, 25, 30, 0};
    struct Case {
        const char* currency;
        double amount, euro;
    };
    // A rate below 1 raises the amount, 3 GBP / 0.5 = 6; EUR and the unlisted "DM " come back
    // unchanged.
    const Case cases[] = {{"USD", 10, 5},  {"RMB", 16, 2}, {"GBP", 3, 6},   {"EP ", 3, 6},  {"SFR", 8, 5},
                          {"CZK", 50, 2},  {"SKK", 60, 2}, {"PLN", 40, 0},  {"EUR", 7, 7},  {"DM ", 9, 9}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(NCOMPEURO(c.amount, c.currency, rates), c.euro) << c.currency;
}

}  // namespace
}  // namespace xq::caretaker

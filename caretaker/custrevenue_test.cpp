/*
 * Runs the revenue step and the last-call step on small tables in a test program folder and checks
 * what they leave on disk. The fixture fills the customer table, creates the three order-line
 * tables empty and puts one stale row into the revenue table. A test then adds its own lines or
 * calls, runs a step through the shared run context and reads the outcome back by record number or
 * through an index. Expected figures are written out by hand or tallied a second time in memory.
 * The failure cases check that the previous revenue table survived.
 */
#include "caretaker/custrevenue.h"

#include <gtest/gtest.h>

#include <fstream>

#include <cstdio>
#include <map>

#include "caretaker/caretaker_testsupport.h"
#include "common/catalogue.h"
#include "platform/xbase/table.h"

namespace xq::caretaker {
namespace {

namespace fs = std::filesystem;
using testing::addRecord;
using testing::fieldOf;
using testing::ProgramFolder;
using xbase::Table;

// Record numbers matter here because kd() reads by them: 1 is customer 100, 2 is 200, 3 is the
// deleted 300 and 4 is 400. The old revenue row 999|777 matches no order line in these tests, so
// its absence after a run shows that the table was replaced and not added to.
struct CustRevenueTest : ::testing::Test {
    ProgramFolder pf;
    RunContext ctx;
    fs::path data = pf.data();

    void SetUp() override {
        ctx.programFolder = "G:\\BRELTON\\";
        ctx.paths = settings::PathMap::fromSettings(pf.settings());
        testing::createLike(data / "KUNDEN.DBF", "kunden");
        for (const char* t : {"AUVVJ.DBF", "POSVORJ.DBF", "AUFTRAG.DBF"}) testing::createLike(data / t, "auftrag");
        // The 9 must fall to 0 when customer 100 has no lines in the oldest year; a step that
        // wrote only the totals it found would leave it standing.
        addRecord(data / "KUNDEN.DBF", {{"KDNR", "100"}, {"LETZTVK", "20250101"}, {"UMSLLAST_Y", "9"}});
        addRecord(data / "KUNDEN.DBF", {{"KDNR", "200"}, {"LETZTVK", "20250601"}, {"LAST_CALL", "01.01.15 OLD"}});
        addRecord(data / "KUNDEN.DBF", {{"KDNR", "300"}}, true);
        addRecord(data / "KUNDEN.DBF", {{"KDNR", "400"}, {"LAST_CALL", "02.02.20 OLD"}});
        testing::createLike(data / "KDUMSGRP.DBF", "kdumsgrp");
        addRecord(data / "KDUMSGRP.DBF", {{"KDNR", "999"}, {"ARTGRP", "777"}, {"UMS_LFDJ", "1"}});
    }
    // Gives one text line per revenue record in the order of kdumsgrp.ntx, so expected lists are
    // sorted by customer, then group. The index file has to exist beforehand: a successful run
    // leaves it, and the failure test builds it itself.
    std::vector<std::string> groups() {
        auto t = Table::open(data / "KDUMSGRP.DBF");
        t->attachIndex(data / "kdumsgrp.ntx");
        t->setOrder(1);
        std::vector<std::string> out;
        for (t->goTop(); !t->eof(); t->skip()) {
            std::string line;
            for (const char* f : {"KDNR", "ARTGRP", "UMS_VVJ", "UMS_VORJ", "UMS_LFDJ", "ZULETZT"})
                line += (line.empty() ? "" : "|") + fieldOf(data / "KDUMSGRP.DBF", t->recno(), f);
            out.push_back(line);
        }
        return out;
    }
    std::string kd(uint32_t recno, const char* field) { return fieldOf(data / "KUNDEN.DBF", recno, field); }
};

// Three rules show in the rows: lines of the deleted customer 300 are dropped, the current-year
// line of 77 without an invoice date is not counted, and a previous-year line without a date still
// is. That last one gives group 020 its 20.00 with an empty last-sale date.
TEST_F(CustRevenueTest, RevenuePerGroupReplacesTheOldTableAndSetsTheCustomerTotals) {
    addRecord(data / "AUVVJ.DBF", {{"KDNR", "200"}, {"ARTGRP", "010"}, {"GESAMT", "50"}, {"FAKT_DATUM", "20240510"}});
    addRecord(data / "AUVVJ.DBF", {{"KDNR", "300"}, {"ARTGRP", "010"}, {"GESAMT", "999"}});   // deleted customer
    addRecord(data / "POSVORJ.DBF", {{"KDNR", "100"}, {"ARTGRP", "010"}, {"GESAMT", "30"}, {"FAKT_DATUM", "20250301"}});
    addRecord(data / "POSVORJ.DBF", {{"KDNR", "100"}, {"ARTGRP", "020"}, {"GESAMT", "20"}});
    addRecord(data / "AUFTRAG.DBF", {{"KDNR", "100"}, {"ARTGRP", "010"}, {"GESAMT", "10"}, {"FAKT_DATUM", "20260105"}});
    addRecord(data / "AUFTRAG.DBF", {{"KDNR", "100"}, {"ARTGRP", "010"}, {"GESAMT", "77"}});   // not invoiced

    Result r = ACREATE_KDGRPUMS(ctx, 5);
    ASSERT_EQ(r.code, 0) << r.text;
    EXPECT_EQ(groups(), (std::vector<std::string>{"100|010|0.00|30.00|10.00|20260105", "100|020|0.00|20.00|0.00|",
                                                  "200|010|50.00|0.00|0.00|20240510"}));
    struct Want {
        uint32_t recno;
        const char* field;
        const char* value;
    };
    // Customer 100 gets 30 + 20 = 50.00 for the previous year, and its last sale moves on to
    // 20260105. Customer 200 keeps 20250601, because its only line, of 20240510, is older: the day
    // of the last sale never moves back here.
    const Want want[] = {
        {1, "UMSATZLFDJ", "10.00"}, {1, "UMSLAST_Y", "50.00"}, {1, "UMSLLAST_Y", "0.00"}, {1, "LETZTVK", "20260105"},
        {2, "UMSATZLFDJ", "0.00"},  {2, "UMSLAST_Y", "0.00"},  {2, "UMSLLAST_Y", "50.00"}, {2, "LETZTVK", "20250601"},
    };
    for (const Want& w : want) EXPECT_EQ(kd(w.recno, w.field), w.value) << w.recno << " " << w.field;
    // A file name that starts with the temporary prefix would mean that the new table was built
    // but not fully moved into place.
    for (const auto& e : fs::directory_iterator(data))
        EXPECT_NE(e.path().filename().string().rfind(kTempRevenuePrefix, 0), 0u) << e.path();
    EXPECT_NE(ctx.log.info().find(" KDUMSGRP.DBF   / GER/XP  -  NeuAufbau abgeschlossen !\r\n.\r\n"), std::string::npos);
    // The customers were written with every index file the order desk keeps on them.
    for (const auto& i : common::catalogueOf("deskhome").table("kunden").indexes)
        EXPECT_TRUE(fs::exists(data / (i.name + ".ntx"))) << i.name;
}

TEST_F(CustRevenueTest, ManyLinesSumPerCustomerAndGroupAndASecondRunKeepsThem) {
    // More lines than are looked up together, over every customer (one deleted) and three groups.
    const char* const customers[] = {"100", "200", "300", "400"};
    // Keyed "customer|group", so the map's sort order is the index order that groups() reads in,
    // and the two lists can be compared directly.
    std::map<std::string, std::pair<double, Date>> perGroup;
    double perCustomer[4] = {};
    Date lastOf[4];
    {
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        auto t = Table::open(data / "AUFTRAG.DBF", o);
        const int k = t->field("KDNR"), g = t->field("ARTGRP"), total = t->field("GESAMT"), d = t->field("FAKT_DATUM");
        // With four customers and three groups, the 300 lines spread evenly over 12 pairs, 25
        // lines each. Line i = 0, for example, is customer 100, group 010, amount 1 on 1 January
        // 2026; i % 40 makes the dates jump back, so the last line of a pair need not be its
        // latest.
        for (int i = 0; i < 300; ++i) {
            t->append();
            t->putStr(k, customers[i % 4]);
            t->putStr(g, "0" + std::to_string(10 + i % 3));
            t->putNum(total, i + 1);
            const Date day = Date::fromYmd(2026, 1, 1) + i % 40;
            t->putDate(d, day);
            t->commit();
            // Index 2 is the deleted customer 300: its lines are in the table but stay out of the
            // expected sums.
            if (i % 4 == 2) continue;
            perCustomer[i % 4] += i + 1;
            lastOf[i % 4] = std::max(lastOf[i % 4], day);
            auto& [sum, last] = perGroup[std::string(customers[i % 4]) + "|0" + std::to_string(10 + i % 3)];
            sum += i + 1;
            last = std::max(last, day);
        }
    }
    // The second pass starts from the first one's output. Sums that were added to the stored
    // totals instead of replacing them would double here.
    for (int run = 0; run < 2; ++run) {
        Result r = ACREATE_KDGRPUMS(ctx, 5);
        ASSERT_EQ(r.code, 0) << r.text;
        std::vector<std::string> want;
        for (const auto& [key, group] : perGroup) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", group.first);
            want.push_back(key + "|0.00|0.00|" + buf + "|" + dtos(group.second));
        }
        EXPECT_EQ(groups(), want);
        // Record 3 is left out because it is the deleted customer.
        for (uint32_t recno : {1u, 2u, 4u}) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", perCustomer[recno - 1]);
            EXPECT_EQ(kd(recno, "UMSATZLFDJ"), buf) << recno;
            EXPECT_EQ(kd(recno, "UMSLLAST_Y"), "0.00") << recno;   // 9 before the first run
            EXPECT_EQ(kd(recno, "LETZTVK"), dtos(lastOf[recno - 1])) << recno;
        }
    }
}

TEST_F(CustRevenueTest, FailureKeepsYesterdaysRevenueTable) {
    const std::vector<std::string> before = {"999|777|0.00|0.00|1.00|"};
    {
        // No run has succeeded yet in this test, so the index that groups() needs is created by
        // hand.
        auto t = Table::open(data / "KDUMSGRP.DBF");
        xbase::IndexSpec ix;
        ix.file = data / "kdumsgrp.ntx";
        ix.key = "kdnr+artgrp";
        t->createIndex(ix);
    }
    {
        // Another holder of the customer table makes the exclusive open fail, which is reported as
        // a network error.
        testing::HeldElsewhere user(data / "KUNDEN.DBF");
        ASSERT_TRUE(user.holding());
        Result r = ACREATE_KDGRPUMS(ctx, 5);
        EXPECT_TRUE(user.release());
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.text, "Tabelle 'KUNDEN.DBF' / GER/XP  -  NetError !");
        EXPECT_EQ(groups(), before);
    }
    {
        // A damaged customer table is not a network error: the log names the file and what is wrong.
        const std::string saved = [&] {
            std::ifstream in(data / "KUNDEN.DBF", std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        // Twenty bytes are too few for a complete table header. The temporary stream closes at the
        // end of the statement, so the cut file is on disk before the step opens it.
        std::ofstream(data / "KUNDEN.DBF", std::ios::binary | std::ios::trunc) << saved.substr(0, 20);
        Result r = ACREATE_KDGRPUMS(ctx, 5);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.text.rfind("Tabelle 'KUNDEN.DBF' / GER/XP  -  Datei beschädigt oder nicht lesbar: ", 0), 0u) << r.text;
        // First and last occurrence differ only if the name appears twice: once in the step's own
        // prefix and once in the engine's message.
        EXPECT_NE(r.text.find("KUNDEN.DBF"), r.text.rfind("KUNDEN.DBF")) << r.text;   // the engine names it too
        EXPECT_EQ(groups(), before);
        std::ofstream(data / "KUNDEN.DBF", std::ios::binary | std::ios::trunc) << saved;
    }
    fs::remove(data / "POSVORJ.DBF");
    Result r = ACREATE_KDGRPUMS(ctx, 5);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.text, "Tabelle 'POSVORJ.DBF' / GER/XP  nicht gefunden !");
    EXPECT_EQ(groups(), before);
    // The missing order-line table stopped the step before it touched the customers, so the 9 is
    // still there.
    EXPECT_EQ(kd(1, "UMSLLAST_Y"), "9.00");
}

TEST_F(CustRevenueTest, RowsWithoutTheStepsAreLeftAlone) {
    for (int row : {7, 8}) EXPECT_EQ(ACREATE_KDGRPUMS(ctx, row).code, 0);
    for (int row : {6, 7, 8}) EXPECT_EQ(ACREATE_LASTCALL(ctx, row).code, 0);
    EXPECT_EQ(ctx.log.info(), "");
}

// Customer 100 has two calls and gets the later one. Customer 200 has only a call of 31 March
// 2015, one day too early, so its old text is cleared. Customer 400's call on 1 April 2015 counts:
// the cut-off day itself is included.
TEST_F(CustRevenueTest, LastCallFromTheCallTableFromTheCutOffOn) {
    const fs::path tel = pf.path() / "Telefonliste";
    fs::create_directories(tel);
    Table::create(tel / "TAUSW_JJ.DBF", "ID,C,10;KDNR,C,6;DATUM,D,8;XQ_NAME,C,3", xbase::MemoKind::Fpt);
    addRecord(tel / "TAUSW_JJ.DBF", {{"ID", "1"}, {"KDNR", "100"}, {"DATUM", "20260101"}, {"XQ_NAME", "XYZ"}});
    addRecord(tel / "TAUSW_JJ.DBF", {{"ID", "2"}, {"KDNR", "100"}, {"DATUM", "20150331"}, {"XQ_NAME", "ABC"}});
    addRecord(tel / "TAUSW_JJ.DBF", {{"ID", "3"}, {"KDNR", "200"}, {"DATUM", "20150331"}, {"XQ_NAME", "ABC"}});
    addRecord(tel / "TAUSW_JJ.DBF", {{"ID", "4"}, {"KDNR", "400"}, {"DATUM", "20150401"}, {"XQ_NAME", "DEF"}});
    Result r = ACREATE_LASTCALL(ctx, 5);
    ASSERT_EQ(r.code, 0) << r.text;
    EXPECT_EQ(kd(1, "LAST_CALL"), "01.01.26 XYZ");
    EXPECT_EQ(kd(2, "LAST_CALL"), "");
    EXPECT_EQ(kd(4, "LAST_CALL"), "01.04.15 DEF");
    auto t = Table::open(tel / "TAUSW_JJ.DBF");
    EXPECT_EQ(t->attachIndex(tel / "tausw_jj.cdx"), 4);
    ASSERT_TRUE(t->setOrder("LASTCALL"));
    t->goTop();
    // The top of this order is neither the first record nor the latest call but the call of the
    // highest customer number.
    EXPECT_EQ(t->str(t->field("ID")).substr(0, 1), "4");

    fs::remove(tel / "TAUSW_JJ.DBF");
    r = ACREATE_LASTCALL(ctx, 5);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.text, "Tabelle 'TAUSW_JJ.DBF  nicht gefunden !");
}

}  // namespace
}  // namespace xq::caretaker

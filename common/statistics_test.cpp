/*
 * Tests what the statistics programs share: currency rates and their rules, conversion to euro,
 * article group lookups, raw field access, value caches, the previous-year date and the run log.
 * Tests that need tables build them from catalogue layouts in a temporary folder, write rows
 * through the table engine and read them back through the code under test. Messages and padded
 * names are compared literally, so wording and blanks count.
 */
#include "common/statistics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/linescan.h"
#include "common/records_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::common {
namespace {

namespace fs = std::filesystem;
using xbase::Table;

class Statistics : public ::testing::Test {
protected:
    // A rate history of two periods; the last holds `last`.
    fs::path rateHistory(const StatisticsRates& last) {
        fs::path p = dir_ / "XQ_CURR.DBF";
        createTable(p, *tableLayout("xq_curr"));
        auto t = Table::open(p);
        // The record of nines is a decoy: a reader that took the first record instead of the last
        // would return 9 for each rate and fail the comparison.
        for (const StatisticsRates& r : {StatisticsRates{9, 9, 9, 9, 9, 9}, last}) {
            // EXPECT rather than ASSERT, because an ASSERT macro returns without a value and does
            // not compile in a function that returns a path.
            EXPECT_TRUE(t->append());
            t->putNum(t->field("STAT_SFR"), r.sfr);
            t->putNum(t->field("STAT_CZK"), r.czk);
            t->putNum(t->field("STAT_PLN"), r.pln);
            t->putNum(t->field("STAT_USD"), r.usd);
            t->putNum(t->field("STAT_GBP"), r.gbp);
            t->putNum(t->field("STAT_RMB"), r.rmb);
            t->commit();
        }
        return p;
    }

    // folder_ must stay declared before dir_: members are initialised in declaration order, and
    // dir_ takes its path from folder_.
    xq::testkit::TempFolder folder_{"statistics"};
    fs::path dir_ = folder_.path();
};

TEST_F(Statistics, LastRecordOfTheRateHistoryHoldsTheRates) {
    StatisticsRates want{1.55, 25.5, 4.3, 1.1, 0.85, 7.8};
    rateHistory(want);
    auto got = readStatisticsRates(statisticsRateTable(dir_));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, want);
    StatisticsRatesResult r = loadStatisticsRates(statisticsRateTable(dir_), StatisticsRateRules::stopOnZero());
    EXPECT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.rates, want);
}

// Which zero rate is named first, and what the other rules make of zeros.
TEST(StatisticsRules, ZeroRates) {
    ConfigRecord cnf;
    cnf.constSfr = 1.6, cnf.constCzk = 26, cnf.constPln = 4.5, cnf.constGbp = 0.8, cnf.constUsd = 1.2,
    cnf.constRmb = 8;
    // The numbers stand in the order SFR, CZK, PLN, USD, GBP, RMB. With several zeros the message
    // names a single currency: the first row has USD and GBP at 0 and expects GBP, the third has
    // SFR and CZK at 0 and expects SFR.
    struct Case {
        StatisticsRates read;
        const char* message;
    } cases[] = {
        {{1.5, 25, 4, 0, 0, 7}, "XQ_Kurse - Kurs für GBP prüfen !"},   // GBP before USD
        {{1.5, 25, 4, 1.1, 0.8, 0}, "XQ_Kurse - Kurs für RMB prüfen !"},
        {{0, 0, 4, 1.1, 0.8, 7}, "XQ_Kurse - Kurs für SFR prüfen !"},
        {{1.5, 25, 0, 1.1, 0.8, 7}, "XQ_Kurse - Kurs für PLN prüfen !"},
        {{1.5, 25, 4, 1.1, 0.8, 7}, ""},
    };
    for (const auto& c : cases) {
        StatisticsRatesResult r = applyStatisticsRules(c.read, StatisticsRateRules::stopOnZero());
        EXPECT_EQ(r.message, c.message);
    }
    // The fallback takes the configuration record's rate for each zero one.
    StatisticsRatesResult f = applyStatisticsRules(StatisticsRates{0, 25, 4, 0, 0.8, 0},
                                                   StatisticsRateRules::withFallback(), &cnf);
    EXPECT_TRUE(f.ok());
    // SFR, USD and RMB were 0 and become 1.6, 1.2 and 8 from cnf; CZK keeps its 25 although cnf
    // says 26.
    EXPECT_EQ(f.rates, (StatisticsRates{1.6, 25, 4, 1.2, 0.8, 8}));
    // Five rates: RMB neither checked nor converted.
    StatisticsRatesResult five = applyStatisticsRules(StatisticsRates{1.5, 25, 4, 1.1, 0.8, 0},
                                                      StatisticsRateRules{StatisticsRateRules::OnZero::Stop, false});
    EXPECT_TRUE(five.ok());
    // With RMB switched off the amount passes through undivided, 100 staying 100, although the RMB
    // rate is 0.
    EXPECT_DOUBLE_EQ(NCOMPEURO(100, "RMB", five.rates), 100);
    // Kept as they stand: a zero rate converts to 0.
    StatisticsRatesResult kept =
        applyStatisticsRules(StatisticsRates{1.5, 25, 4, 0, 0.8, 0}, StatisticsRateRules::asTheyStand());
    EXPECT_TRUE(kept.ok());
    // Dividing by the zero rate would give infinity; the conversion answers 0 instead.
    EXPECT_DOUBLE_EQ(NCOMPEURO(100, "USD", kept.rates), 0);
    // A rate history that cannot be read: a message, except under the fallback.
    EXPECT_FALSE(applyStatisticsRules(std::nullopt, StatisticsRateRules::stopOnZero()).ok());
    StatisticsRatesResult none = applyStatisticsRules(std::nullopt, StatisticsRateRules::withFallback(), &cnf);
    EXPECT_TRUE(none.ok());
    EXPECT_DOUBLE_EQ(none.rates.usd, 1.2);
}

TEST_F(Statistics, MissingOrEmptyRateHistoryIsReported) {
    // Two ways to have no rates: no file yet, then a table without a record. Both answer with an
    // empty optional.
    EXPECT_FALSE(readStatisticsRates(dir_ / "XQ_CURR.DBF"));
    createTable(dir_ / "XQ_CURR.DBF", *tableLayout("xq_curr"));
    EXPECT_FALSE(readStatisticsRates(statisticsRateTable(dir_)));
    StatisticsRatesResult r = loadStatisticsRates(statisticsRateTable(dir_), StatisticsRateRules::stopOnZero());
    EXPECT_NE(r.message.find("XQ_CURR"), std::string::npos);
}

TEST(StatisticsEuro, DividesByTheRateOfItsCurrency) {
    StatisticsRates r{2, 25, 4, 1.25, 0.8, 8};
    // Amounts are divided by the rate: 1000 / 1.25 = 800 for USD, 1000 / 0.8 = 1250 for GBP. EUR,
    // an unlisted currency and an empty one leave the amount as it is; a trailing blank does not
    // stop USD from being recognised.
    struct Case {
        const char* currency;
        double eur;
    } cases[] = {{"USD", 800}, {"GBP", 1250}, {"SFR", 500}, {"CZK", 40}, {"PLN", 250},
                 {"RMB", 125}, {"EUR", 1000}, {"YEN", 1000}, {"DM ", 1000}, {"", 1000}, {"USD ", 800}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(NCOMPEURO(1000, c.currency, r), c.eur) << c.currency;
}

class StatisticsGroups : public ::testing::Test {
protected:
    // The rows give the fallbacks of the name and sort key lookups a case: M10 has its own
    // description, M20 has none, 300 has no master and 400 has no name.
    StatisticsGroups() {
        createTable(dir_ / "atgrpmap.dbf", *tableLayout("atgrpmap"));
        createTable(dir_ / "atgrpneu.dbf", *tableLayout("atgrpneu"));
        map_ = Table::open(dir_ / "atgrpmap.dbf");
        ag_ = Table::open(dir_ / "atgrpneu.dbf");
        // Two article groups into one master; the master's first entry names it.
        addMap("110", "M10", "Gitarren", "010");
        addMap("111", "M10", "Gitarren (alt)", "011");
        addMap("200", "M20", "", "");
        addGroup("110", "E-Gitarren", "110", false);
        addGroup("M20", "Zubehör", "020", true);
        addGroup("300", "Kabel", "030", false);
        addGroup("400", "", "", false);
    }
    void addMap(const char* artgrp, const char* master, const char* descr, const char* sfeld) {
        ASSERT_TRUE(map_->append());
        map_->putStr(map_->field("ARTGRP"), artgrp);
        map_->putStr(map_->field("MASTER_GRP"), master);
        map_->putStr(map_->field("DESCR"), descr);
        map_->putStr(map_->field("SFELD"), sfeld);
        map_->commit();
    }
    void addGroup(const char* artgrp, const char* name, const char* sfeld, bool noStat) {
        ASSERT_TRUE(ag_->append());
        ag_->putStr(ag_->field("ARTGRP"), artgrp);
        ag_->putStr(ag_->field("NAME"), name);
        ag_->putStr(ag_->field("SFELD"), sfeld);
        ag_->putLogical(ag_->field("NO_STAT"), noStat);
        ag_->commit();
    }
    xq::testkit::TempFolder folder_{"groups"};
    fs::path dir_ = folder_.path();
    std::unique_ptr<Table> map_, ag_;
};

TEST_F(StatisticsGroups, LookupsReadOnce) {
    GroupLookups g = GroupLookups::read(map_.get(), ag_.get());
    EXPECT_EQ(g.CGETGRPNUM("110"), "M10");
    EXPECT_EQ(g.CGETGRPNUM("111"), "M10");
    // A group without a mapping stands for itself, padded with blanks to three characters: 30
    // becomes "30 ".
    EXPECT_EQ(g.CGETGRPNUM("300"), "300");
    EXPECT_EQ(g.CGETGRPNUM("30"), "30 ");
    EXPECT_EQ(g.CGETMASTERGRP("M10"), "Gitarren");
    EXPECT_EQ(g.CGETMASTERGRP("110"), "");
    EXPECT_EQ(g.CGETSORTMASTER("M10"), "010");
    EXPECT_FALSE(g.LIS4STAT("M20"));
    EXPECT_TRUE(g.LIS4STAT("110"));
    EXPECT_TRUE(g.LIS4STAT("999"));   // unknown groups count
    struct Case {
        const char* group;
        const char* name;
        const char* sfeld;
    } cases[] = {
        {"M10", "Gitarren", "010"},      // the master's description and sort key
        {"M20", "Zubehör", "020"},       // master without description: the article group's
        {"300", "Kabel", "030"},
        {"400", "unbekannt   ", "999"},  // a group without name and sort key
        {"ZZZ", "unbekannt   ", "999"},  // no record at all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g.CGETAGNAME(c.group), c.name) << c.group;
        EXPECT_EQ(g.CGETAGSFELD(c.group), c.sfeld) << c.group;
    }
    EXPECT_EQ(g.CGETAGNAME("ZZZ", "unknown Product Group"), "unknown Product Group");
}

// The fields of an order line read from the record buffer as the table reads them, through a
// whole pass; the period test on the stored dates.
TEST_F(Statistics, LineFieldsAndPeriodOnStoredRecords) {
    fs::path p = dir_ / "lines.dbf";
    createTable(p, *tableLayout("auftrag"));
    auto t = Table::open(p);
    const Date days[] = {Date::fromYmd(2025, 12, 31), Date::fromYmd(2026, 1, 1), Date{}, Date::fromYmd(2026, 2, 28),
                         Date::fromYmd(2026, 3, 1)};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(t->append());
        t->putStr(t->field("ARTGRP"), std::to_string(100 + i));
        t->putNum(t->field("GESAMT"), -12.5 * i);
        t->putLogical(t->field("PROVISION"), i % 2 == 0);
        t->putDate(t->field("FAKT_DATUM"), days[i]);
        t->commit();
    }
    const LineField ag(*t, t->field("ARTGRP")), ges(*t, t->field("GESAMT")), prov(*t, t->field("PROVISION")),
        date(*t, t->field("FAKT_DATUM"));
    // Both ends belong to the period, so records 101 and 103 fall inside. The empty date of 102 is
    // neither inside nor after it; 104, dated 1 March, is the one record that counts as after.
    const RawPeriod period(Date::fromYmd(2026, 1, 1), Date::fromYmd(2026, 2, 28));
    // Fetched once for the whole pass: the loop relies on the buffer keeping its address while
    // skip() loads the next record into it.
    const char* rec = t->recordData();
    std::vector<std::string> inside;
    int n = 0;
    for (t->goTop(); !t->eof(); t->skip(), ++n) {
        EXPECT_EQ(ag.view(rec), t->raw(t->field("ARTGRP")));
        EXPECT_EQ(ges.number(rec), t->num(t->field("GESAMT")));
        EXPECT_EQ(prov.logical(rec), t->logical(t->field("PROVISION")));
        if (period.contains(date.at(rec))) inside.push_back(std::string(ag.view(rec).substr(0, 3)));
        EXPECT_EQ(period.after(date.at(rec)), n == 4) << n;
    }
    EXPECT_EQ(n, 5);
    EXPECT_EQ(inside, (std::vector<std::string>{"101", "103"}));
}

// The cache makes each value once, keeps it through growing, and answers the key it cannot store.
TEST(StatisticsCache, MakesEachValueOnce) {
    PackedCache<int> cache;
    int made = 0;
    // 15000 lookups over 5000 distinct keys, 100000 to 134993 in steps of 7. Rounds two and three
    // must be answered from the cache, so the counter stays at 5000.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 5000; ++i) {
            const std::string k = std::to_string(100000 + i * 7);
            EXPECT_EQ(cache.get(packBytes(k), [&] { return ++made, i; }), i);
        }
    EXPECT_EQ(made, 5000);
    // Parts are packed as if joined, so a key does not show where one part ended; parts need a
    // fixed width to stay apart.
    EXPECT_EQ(packBytes("12", "3"), packBytes("123"));
    // The key with all bits set is not stored: the second call gets -2 from its own maker, not the
    // -1 made before.
    EXPECT_EQ(cache.get(~uint64_t(0), [] { return -1; }), -1);
    EXPECT_EQ(cache.get(~uint64_t(0), [] { return -2; }), -2);
}

// Customer numbers of six digits and other keys are answered alike, each made once.
TEST(StatisticsCache, CustomerNumbersOfEveryShape) {
    CustomerCache cache;
    int made = 0;
    // Blanks and leading zeros distinguish keys: "025102", "25102 ", " 25102" and "02510" hold
    // different values. The results 0 and -1 show that such a value is kept like another and not
    // taken for an empty slot.
    const std::vector<std::pair<std::string, int>> keys = {
        {"000000", 1}, {"999999", 2}, {"025102", -1}, {"25102 ", 3}, {" 25102", 4}, {"ABC", 0}, {"", 5},
        {"1234567890", 6}, {"02510", 7}};
    // v = v copies the value into the lambda, as a structured binding cannot be captured directly
    // before C++20.
    for (int round = 0; round < 2; ++round)
        for (const auto& [k, v] : keys) EXPECT_EQ(cache.get(k, [&, v = v] { return ++made, v; }), v) << k;
    // Eight keys are made once and "1234567890" twice, in two rounds: 10 calls for 9 keys.
    EXPECT_EQ(made, int(keys.size()) + 1);   // the key longer than eight bytes is made each time
}

TEST(StatisticsDates, PreviousYear) {
    // 29 February falls back to the 28th when the previous year has none, while 28 February 2025
    // gives 28 and not 29 February 2024. An empty date stays empty.
    struct Case {
        Date in, out;
    } cases[] = {
        {Date::fromYmd(2024, 2, 29), Date::fromYmd(2023, 2, 28)},
        {Date::fromYmd(2025, 3, 1), Date::fromYmd(2024, 3, 1)},
        {Date::fromYmd(2025, 2, 28), Date::fromYmd(2024, 2, 28)},
        {Date::fromYmd(2026, 12, 31), Date::fromYmd(2025, 12, 31)},
        {Date(), Date()},
    };
    for (const auto& c : cases) EXPECT_EQ(DMAKEVJ(c.in), c.out);
}

TEST(StatisticsLog, LineLayout) {
    // The run time is the end minus the start: 10:07:09 less 09:59:59 is 00:07:10. The end time
    // itself is printed without seconds.
    std::string line = statisticsLogLine(Date::fromYmd(2026, 3, 5), "10:07:09", "DEM-Kasse", "salesboard.exe",
                                         "09:59:59");
    EXPECT_EQ(line, "05.03.2026  10:07 DEM-Kasse salesboard.exe          00:07:10\r\n");
    // Across midnight the run time wraps into the day.
    EXPECT_NE(statisticsLogLine(Date::fromYmd(2026, 3, 5), "00:00:10", "X", "p", "23:59:50").find("00:00:20"),
              std::string::npos);
}

TEST_F(Statistics, LogNeedsTheLogFolder) {
    EXPECT_FALSE(appendStatisticsLog(dir_, "DEM", "salesboard.exe", "00:00:00"));
    EXPECT_FALSE(fs::exists(dir_ / "log"));
    fs::create_directory(dir_ / "log");
    EXPECT_TRUE(appendStatisticsLog(dir_, "DEM", "salesboard.exe", "00:00:00"));
    EXPECT_TRUE(appendStatisticsLog(dir_, "DEM", "grandtally.exe", "00:00:00"));
    std::ifstream in(dir_ / "log" / "Stat_Prgr.log", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    // Date and times come from the clock, so the test looks for the fixed part between them.
    EXPECT_NE(text.find(" DEM salesboard.exe          "), std::string::npos);
    EXPECT_NE(text.find(" DEM grandtally.exe          "), std::string::npos);
    // Two line ends show that the second call appended instead of overwriting the first line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

// The rate history and the group tables are read through handles resolved when the table is
// taken: one that lacks a field stops with the table and the field named (a missing rate read as 0
// would turn every amount of its currency into 0).
TEST(StatisticsFields, ATableLackingAFieldIsNamed) {
    struct Case {
        const char* table;
        const char* field;
        void (*run)(const fs::path& file);
    };
    const Case cases[] = {
        {"xq_curr", "STAT_GBP", [](const fs::path& f) { readStatisticsRates(f); }},
        {"atgrpmap", "DESCR", [](const fs::path& f) { auto t = Table::open(f); GroupLookups::read(t.get(), nullptr); }},
        {"atgrpneu", "NO_STAT", [](const fs::path& f) { auto t = Table::open(f); GroupLookups::read(nullptr, t.get()); }},
    };
    xq::testkit::TempFolder folder{"statfields"};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " without " + c.field);
        fs::path file = testing::createTableWithout(folder.path(), c.table, c.field);
        {
            // The inner block destroys the table before the run opens the file itself. A record is
            // appended because an empty rate history yields no rates even with its fields
            // complete.
            auto t = Table::open(file);
            ASSERT_TRUE(t->append());
            t->commit();
        }
        try {
            c.run(file);
            ADD_FAILURE() << "the missing field went unnoticed";
        } catch (const UnknownFieldError& e) {
            EXPECT_EQ(e.field, c.field);
            EXPECT_NE(e.table.find("(" + std::string(c.table) + ".dbf)"), std::string::npos) << e.table;
        }
    }
}

}  // namespace
}  // namespace xq::common

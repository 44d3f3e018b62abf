#include "common/rates.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/records_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::common {
namespace {

namespace fs = std::filesystem;
using xbase::Table;

class Rates : public ::testing::Test {
protected:
    std::unique_ptr<Table> configRecord() {
        createTable(dir_ / "xq_cnf.dbf", *tableLayout("xq_cnf"));
        auto t = Table::open(dir_ / "xq_cnf.dbf");
        EXPECT_TRUE(t->append());
        t->putNum(t->field("USD_KURS"), 0.9);
        t->putNum(t->field("YEN_KURS"), 0.0065);
        t->putNum(t->field("EURO_KURS"), 0.511292);
        t->putNum(t->field("CONST_SFR"), 1.6);
        t->putNum(t->field("CONST_GBP"), 0.8);
        t->unlock();
        return t;
    }

    // A rate history with two periods; the last one is in force.
    fs::path rateHistory(const std::string& name = "xq_curr.dbf") {
        fs::path p = dir_ / name;
        std::string fields;
        for (const char* kind : {"PLUS_", "MINUS_", "ZZIEL_"})
            for (const char* c : {"EUR", "SFR", "CZK", "PLN", "GBP"}) fields += std::string(kind) + c + ",N,6,2;";
        fields += "AB_AUFDAT,D,8,0;BIS_AUFDAT,D,8,0;STAT_SFR,N,10,4";
        Table::create(p, fields);
        auto t = Table::open(p);
        for (int period = 1; period <= 2; ++period) {
            EXPECT_TRUE(t->append());
            t->putNum(t->field("PLUS_SFR"), 1.5 * period);
            t->putNum(t->field("MINUS_SFR"), 0.5 * period);
            t->putNum(t->field("ZZIEL_SFR"), 30 * period);
            t->putNum(t->field("PLUS_GBP"), 2.0 * period);
            t->putDate(t->field("AB_AUFDAT"), Date::fromYmd(2026, period, 1));
            t->putDate(t->field("BIS_AUFDAT"), Date::fromYmd(2026, period + 6, 30));
        }
        return p;
    }

    xq::testkit::TempFolder folder_{"rates"};
    fs::path dir_ = folder_.path();
};

struct EuroCase {
    const char* currency;
    bool sfr;
    EuroTable table;
    double expected;
};

TEST_F(Rates, TheMultipliersComeFromTheOpenConfigurationRecord) {
    auto cnf = configRecord();
    EuroRates statistics = statisticsRatesOf(*readConfigRecord(*cnf));
    EXPECT_EQ(statistics.usdKurs, 0);   // read at each call instead
    const EuroCase cases[] = {
        {"USD", false, EuroTable::Home, 90},
        {"DM ", false, EuroTable::Home, 51.1292},
        {"GBP", false, EuroTable::Home, 125},
        {"SFR", false, EuroTable::Home, 100},
        {"SFR", true, EuroTable::Home, 62.5},
        {"EUR", false, EuroTable::Home, 100},
        {"YEN", false, EuroTable::Export, 0.65},
        {"USD", false, EuroTable::None, 100},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(NCOMPEURO(100, c.currency, c.sfr, *cnf, statistics, c.table), c.expected, 1e-9) << c.currency;
    // A rate changed in the record counts from the next conversion on.
    ASSERT_TRUE(cnf->lockRecord());
    cnf->putNum(cnf->field("USD_KURS"), 0.8);
    cnf->unlock();
    EXPECT_NEAR(NCOMPEURO(100, "USD", false, *cnf, statistics), 80, 1e-9);

    EuroRates all = euroRatesOf(*readConfigRecord(*cnf));
    EXPECT_DOUBLE_EQ(all.usdKurs, 0.8);
    EXPECT_DOUBLE_EQ(all.constSfr, 1.6);
}

TEST_F(Rates, TheRateHistoryIsFoundBesideTheProgramOrInTheDataRoot) {
    settings::PathMap map;
    map.add("\\Brelton\\XQ93\\", dir_);
    rateHistory("XQ_CURR.DBF");
    struct Case {
        CurrencyTermsForm form;
        std::string program;
        fs::path expected;
    };
    const Case cases[] = {
        {CurrencyTermsForm::Full, "C:\\Brelton\\XQ93\\deskhome.exe", dir_ / "XQ_CURR.DBF"},
        {CurrencyTermsForm::Full, (dir_ / "XQ93" / "bin" / "deskhome").string(), dir_ / "XQ93" / "XQ_CURR.DBF"},
        {CurrencyTermsForm::Full, "/opt/xq/bin/deskhome", fs::current_path() / "XQ_CURR.DBF"},
        {CurrencyTermsForm::Usa, "/opt/xq/bin/deskusa", dir_ / "XQ_CURR.DBF"},
    };
    for (const auto& c : cases) EXPECT_EQ(rateHistoryTable(c.form, c.program, map), c.expected) << c.program;
}

TEST_F(Rates, TheTermsComeFromTheLastPeriod) {
    auto terms = readRateHistoryTerms(rateHistory());
    ASSERT_TRUE(terms);
    EXPECT_DOUBLE_EQ(terms->plus[1], 3.0);
    EXPECT_DOUBLE_EQ(terms->minus[1], 1.0);
    EXPECT_DOUBLE_EQ(terms->zziel[1], 60);
    EXPECT_DOUBLE_EQ(terms->plus[4], 4.0);
    EXPECT_EQ(terms->abAufdat, Date::fromYmd(2026, 2, 1));
    CurrencyTerms sfr = AGETCURRVALS("SFR", *terms);
    EXPECT_EQ(sfr, (CurrencyTerms{3.0, 1.0, 60, Date::fromYmd(2026, 2, 1), Date::fromYmd(2026, 8, 30)}));
    EXPECT_EQ(AGETCURRVALS("USD", *terms), CurrencyTerms{});
}

TEST_F(Rates, AMissingOrEmptyRateHistoryIsReported) {
    EXPECT_FALSE(readRateHistoryTerms(dir_ / "nowhere.dbf"));
    Table::create(dir_ / "empty.dbf", "PLUS_EUR,N,6,2");
    EXPECT_FALSE(readRateHistoryTerms(dir_ / "empty.dbf"));
}

// The terms of the rate history are read through handles: a history without one of the fields
// stops with the table and the field named instead of reading a surcharge or a term of 0.
TEST_F(Rates, ARateHistoryLackingATermIsNamed) {
    for (const char* field : {"PLUS_EUR", "MINUS_GBP", "ZZIEL_PLN", "AB_AUFDAT", "BIS_AUFDAT"}) {
        SCOPED_TRACE(field);
        fs::path dir = dir_ / field;
        fs::create_directories(dir);
        fs::path file = testing::createTableWithout(dir, "xq_curr", field);
        {
            auto t = Table::open(file);
            ASSERT_TRUE(t->append());
            t->commit();
        }
        try {
            readRateHistoryTerms(file);
            ADD_FAILURE() << "the missing field went unnoticed";
        } catch (const UnknownFieldError& e) {
            EXPECT_EQ(e.field, field);
            EXPECT_NE(e.table.find("(xq_curr.dbf)"), std::string::npos) << e.table;
        }
    }
}

}  // namespace
}  // namespace xq::common

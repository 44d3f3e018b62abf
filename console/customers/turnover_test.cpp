#include "console/customers/turnover.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "common/fields.h"
#include "common/fields_testsupport.h"
#include "common/handover.h"
#include "common/orders.h"
#include "console/core/buildprofile.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_extras_testsupport.h"
#include "console/customers/turnover_tables.h"
#include "platform/settings/inifile.h"
#include "platform/textui/keys.h"
#include "platform/values/text.h"

namespace xq::customers {
namespace {

namespace fs = std::filesystem;
namespace key = tui::key;
using testing::addRecord;
using testing::freshTable;
using testing::TestDesk;

// A print program that records its arguments and the line table it was handed.
std::string standIn(const fs::path& dir, const fs::path& table) {
    fs::path script = dir / "printhub.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir / "args").string() << "'\ncp '"
                          << table.string() << "' '" << (dir / "handed.dbf").string() << "'\n";
    ::chmod(script.c_str(), 0755);
    return "[printhub]\nprogram = " + script.string() + "\n";
}

std::vector<std::string> fileLines(const fs::path& p) {
    std::vector<std::string> out;
    std::ifstream f(p);
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
}

struct Fixture {
    std::unique_ptr<TestDesk> t;
    std::vector<std::string> told;
    explicit Fixture(const char* program, std::string_view ini = {}) {
        t = std::make_unique<TestDesk>(program, ini);
        addRecord(t->kd(), {{"KDNR", "100001"}, {"SUCHWORT", "KLANG"}, {"NAME1", "Musikhaus Klang"},
                            {"PREISLISTE", "1"}, {"UMSATZLFDJ", "1"}});
        t->kd().setOrder(common::orders::KD_SEARCH);
        t->kd().goTop();
        xbase::Table& ag = freshTable(*t, "AG");
        addRecord(ag, {{"ARTGRP", "001"}, {"NAME", "E-Gitarren"}, {"SFELD", "010"}});
        addRecord(ag, {{"ARTGRP", "005"}, {"NAME", "E-Bässe"}, {"SFELD", "020"}});
        addRecord(ag, {{"ARTGRP", "030"}, {"NAME", "Drums"}, {"SFELD", "050"}});
        t->d().groupMap = {{"001", "100", "Gitarren und Bässe", "A10"}, {"005", "100", "Gitarren und Bässe", "A10"}};
        testing::setFields(t->d().session.area("CNF"), {{"CONST_SFR", "1.05"}, {"USD_KURS", "2"}});
        if (!t->d().profile.catalogue.findAlias("KDU")) return;   // the export data set has none
        xbase::Table& kdu = freshTable(*t, "KDU");
        addRecord(kdu, {{"KDNR", "100001"}, {"ARTGRP", "001"}, {"UMS_VVJ", "1000"}, {"UMS_VORJ", "2000"},
                        {"UMS_LFDJ", "70"}, {"ZULETZT", "20250501"}});
        addRecord(kdu, {{"KDNR", "100001"}, {"ARTGRP", "030"}, {"UMS_VVJ", "500"}, {"UMS_VORJ", "600"},
                        {"UMS_LFDJ", "30"}, {"ZULETZT", "20250601"}});
        addRecord(kdu, {{"KDNR", "100002"}, {"ARTGRP", "030"}, {"UMS_VVJ", "9"}});
    }
    void invoicedLines(const char* table) {
        xbase::Table& auf = freshTable(*t, table);
        addRecord(auf, {{"KDNR", "100001"}, {"ARTGRP", "005"}, {"ARTNR", "EB-1"}, {"ANZ", "1"}, {"GESAMT", "300"},
                        {"CURR", "EUR"}, {"FAKT_NR", "R00001"}, {"FAKT_DATUM", "20261110"}});
        addRecord(auf, {{"KDNR", "100001"}, {"ARTGRP", "001"}, {"ARTNR", "EG-1"}, {"ANZ", "2"}, {"GESAMT", "50"},
                        {"CURR", "USD"}, {"FAKT_NR", "R00002"}, {"FAKT_DATUM", "20261201"}});
        addRecord(auf, {{"KDNR", "100001"}, {"ARTGRP", "077"}, {"ARTNR", "XX-1"}, {"ANZ", "1"}, {"GESAMT", "50"},
                        {"CURR", "EUR"}, {"FAKT_NR", "R00003"}, {"FAKT_DATUM", "20260301"}});
        addRecord(auf, {{"KDNR", "100001"}, {"ARTGRP", "001"}, {"ARTNR", "EG-2"}, {"ANZ", "9"}, {"GESAMT", "999"},
                        {"CURR", "EUR"}});   // open, not invoiced
    }
    std::vector<desk::TurnoverRow> rows() {
        return desk::AKDARTGRPUMS(t->d(), "100001", [&](const std::string& m) { told.push_back(m); });
    }
};

TEST(Turnover, HomeRowsMergeAMasterGroupConvertToEuroAndTellUnknownGroups) {
    Fixture f("deskhome");
    f.invoicedLines("auftrag");
    auto rows = f.rows();
    ASSERT_EQ(rows.size(), 4u);
    // Sorted by sort key: the unknown group (empty key), Drums "050", the master group "A10".
    EXPECT_EQ(rows[0].group, "077");
    EXPECT_DOUBLE_EQ(rows[0].y0, 50);
    EXPECT_EQ(rows[1].group, "030");
    EXPECT_DOUBLE_EQ(rows[1].y2, 500);
    EXPECT_DOUBLE_EQ(rows[1].y0, 0);
    EXPECT_EQ(rows[2].flag, '1');
    EXPECT_DOUBLE_EQ(rows[2].y2, 1000);
    EXPECT_DOUBLE_EQ(rows[2].y1, 2000);
    EXPECT_NEAR(rows[2].y0, 400, 1e-9);   // 300 EUR + 50 USD x 2
    EXPECT_EQ(rows[2].latest, Date::fromYmd(2026, 12, 1));
    EXPECT_EQ(desk::rowName(f.t->d(), rows[2]), "Gitarren und");
    EXPECT_NEAR(rows[3].y0, 450, 1e-9);
    EXPECT_DOUBLE_EQ(rows[3].y2, 1500);
    EXPECT_EQ(f.told, (std::vector<std::string>{"2-Die Artikelgruppe 077 nicht gefunden !"}));
}

// A franc customer (price list 7) sees francs: its lines in SFR count as stored, beside the two
// earlier years that invoicing keeps in francs, and the year's total is stored in francs too.
TEST(Turnover, AFrancCustomersViewKeepsFrancs) {
    Fixture f("deskhome");
    testing::setFields(f.t->kd(), {{"PREISLISTE", "7"}});
    xbase::Table& auf = freshTable(*f.t, "auftrag");
    addRecord(auf, {{"KDNR", "100001"}, {"ARTGRP", "030"}, {"ARTNR", "DR-1"}, {"ANZ", "1"}, {"GESAMT", "210"},
                    {"CURR", "SFR"}, {"FAKT_NR", "R00004"}, {"FAKT_DATUM", "20261105"}});
    auto rows = f.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].group, "030");
    EXPECT_DOUBLE_EQ(rows[0].y0, 210);   // not 200 EUR at the franc's rate of 1.05
    EXPECT_DOUBLE_EQ(rows[2].y0, 210);
    f.t->backend.feed(key::kEsc);
    desk::KDUMS(f.t->d());
    EXPECT_DOUBLE_EQ(common::fieldNum(f.t->kd(), "UMSATZLFDJ"), 210);
    EXPECT_EQ(desk::turnoverCurrency(f.t->d(), true), "SFR");   // the view's title says so
}

TEST(Turnover, GroupViewWritesTheTotalAndPrintsTheLineTable) {
    testing::TempFolder calls;
    Fixture f("deskhome");
    fs::path table = common::handover::mapPath(f.t->d().paths, "ABC", common::handover::lineTableName("ABC", "_KDDE.DBF"));
    f.t->d().settings = settings::Settings(settings::IniFile::parse(standIn(calls.path(), table)));
    f.invoicedLines("auftrag");
    f.t->backend.feed(key::kEnter);   // the unknown group's message
    f.t->backend.feed({key::kF3, key::kEsc});
    desk::KDUMS(f.t->d());
    EXPECT_NEAR(common::fieldNum(f.t->kd(), "UMSATZLFDJ"), 450, 1e-9);
    EXPECT_EQ(fileLines(calls.path() / "args"),
              (std::vector<std::string>{"10", "GER", "c:\\temp\\ABC_KDDE.DBF", "3"}));
    auto handed = xbase::Table::open(calls.path() / "handed.dbf");
    std::vector<std::string> lines;
    for (handed->goTop(); !handed->eof(); handed->skip()) lines.push_back(xq::trim(handed->str(0)));
    std::string rule;
    for (int i = 0; i < 76; ++i) rule += "─";
    std::vector<std::string> golden = {
        "Umsätze von   '100001'  Musikhaus Klang",
        "Warengruppe            2024           2025           2026    Diff%  zuletzt",
        rule,
        "unbekannt    │         0,00 │         0,00 │        50,00 │ 100,00 │01.03.26",
        "Drums        │       500,00 │       600,00 │         0,00 │-100,00 │01.06.25",
        "Gitarren und │     1.000,00 │     2.000,00 │       400,00 │ -80,00 │01.12.26",
        rule,
        "gesamt       │     1.500,00 │     2.600,00 │       450,00 │ -82,69 │01.12.26"};
    EXPECT_EQ(lines, golden);
    EXPECT_FALSE(fs::exists(table));   // removed once the print program has ended
}

TEST(Turnover, BranchShowsTheStoredTableAndWritesNothing) {
    Fixture f("deskbritain");
    xbase::Table& kd = f.t->kd();
    std::string before(kd.recordData(), kd.recordData() + kd.dbf().recordLength());
    auto rows = f.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(rows.back().y0, 100);
    f.t->backend.feed(key::kEsc);
    desk::KDUMS(f.t->d());
    kd.goTo(kd.recno());
    EXPECT_EQ(std::string(kd.recordData(), kd.recordData() + kd.dbf().recordLength()), before);
}

TEST(Turnover, BranchViewIsEnglish) {
    Fixture f("deskbritain");
    EXPECT_TRUE(f.t->runUntilWaiting([&] { desk::KDUMS(f.t->d()); }));
    std::string s = f.t->text();
    EXPECT_NE(s.find("Turnovers of Musikhaus Klang ( GBP )  F3=Print"), std::string::npos) << s;
    EXPECT_NE(s.find("Product Group          2024"), std::string::npos) << s;
    EXPECT_NE(s.find("total  "), std::string::npos);
}

TEST(Turnover, DetailViewListsTheLinesOfEveryGroupOfTheMasterGroup) {
    Fixture f("deskhome");
    f.invoicedLines("auftrag");
    auto rows = f.rows();
    std::vector<std::string> printed;
    auto keep = desk::customerHooks().PRARTUMS;
    desk::customerHooks().PRARTUMS = [&](desk::Desk&, std::string_view name, const std::vector<std::string>& l,
                                         std::string_view currency, std::string_view year) {
        printed = l;
        printed.push_back(std::string(name) + "|" + std::string(currency) + "|" + std::string(year));
    };
    f.t->backend.feed(key::kEnter);   // " '26 "
    f.t->backend.feed(key::kF3);
    desk::KDARTUMS(f.t->d(), rows, 2);
    desk::customerHooks().PRARTUMS = keep;
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[0].substr(0, 4), "EB-1");
    EXPECT_EQ(printed[1].substr(0, 4), "EG-1");
    EXPECT_NE(printed[1].find(" 50.00"), std::string::npos) << printed[1];   // as stored
    EXPECT_EQ(printed[2], "Gitarren und Bässe|EUR|2026");
}

// An order-line or stored-turnover table without a field the views read stops them with table and
// field named, instead of a row or line of empty values.
TEST(Turnover, ATableWithoutACountedFieldIsNamed) {
    struct Case {
        const char* alias;
        const char* field;
        bool detail;   // the detail lines of a group, else the rows of the groups
    };
    const Case cases[] = {{"AUF", "FAKT_DATUM", false}, {"AUF", "CURR", false}, {"KDU", "ZULETZT", false},
                          {"AUF", "FAKT_NR", true},     {"AUF", "ANZ", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        Fixture f("deskhome");
        f.invoicedLines("auftrag");
        common::testing::TableWithout lacking(f.t->d().session, c.alias, c.field);
        common::testing::expectUnknownField(
            [&] {
                if (c.detail) desk::detailLines(lacking.table(), "100001", ",001,005", f.t->d().profile.dateFormat);
                else f.rows();
            },
            c.alias, c.field);
    }
}

TEST(Conditions, DealerTypesGroupAndArticleDiscounts) {
    Fixture f("deskhome");
    addRecord(freshTable(*f.t, "dlr_def"), {{"REC_ID", "000001"}, {"TYP", "Goldhändler"}});
    addRecord(freshTable(*f.t, "dlr_rab"), {{"DLR_DEF_ID", "000001"}, {"ARTGRP", "001"}, {"DISCOUNT", "12"}});
    addRecord(freshTable(*f.t, "kd_dlr"), {{"KDNR", "100001"}, {"DLR_DEF_ID", "000001"}, {"END", "20251231"}});
    xbase::Table& cgd = freshTable(*f.t, "cuagdis");
    addRecord(cgd, {{"CUST_ID", "100001"}, {"ARTGRP", "030"}, {"DISCOUNT1", "5"}, {"END", "20271231"}});
    freshTable(*f.t, "cuatdis");
    auto lines = desk::conditionLines(f.t->d(), "100001");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "Goldhändler");
    EXPECT_FALSE(lines[0].selectable);
    EXPECT_NE(lines[1].text.find("   001 - E-Gitarren  "), std::string::npos) << lines[1].text;
    EXPECT_NE(lines[1].text.find("%  !!! 31.12.25"), std::string::npos) << lines[1].text;   // ended
    EXPECT_EQ(lines[2].text, "Artikelgruppenrabatte");
    EXPECT_NE(lines[3].text.find("%  bis 31.12.27"), std::string::npos) << lines[3].text;
    auto none = desk::conditionLines(f.t->d(), "100009");
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[0].text, "Kunde hat keine Konditionen");
}

// A table of the conditions view without a field it shows stops the view with table and field
// named, instead of showing an empty value.
TEST(Conditions, ATableWithoutAShownFieldIsNamed) {
    struct Case {
        const char* alias;
        const char* field;
    };
    const Case cases[] = {{"KD_DLR", "END"},      {"DLR_DEF", "TYP"}, {"DLR_RAB", "DISCOUNT"},
                          {"CGD", "DISCOUNT1"},  {"CAD", "END"},     {"AG", "NAME"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        Fixture f("deskhome");
        addRecord(freshTable(*f.t, "dlr_def"), {{"REC_ID", "000001"}, {"TYP", "Goldhändler"}});
        addRecord(freshTable(*f.t, "dlr_rab"), {{"DLR_DEF_ID", "000001"}, {"ARTGRP", "001"}, {"DISCOUNT", "12"}});
        addRecord(freshTable(*f.t, "kd_dlr"), {{"KDNR", "100001"}, {"DLR_DEF_ID", "000001"}, {"END", "20251231"}});
        addRecord(freshTable(*f.t, "cuagdis"), {{"CUST_ID", "100001"}, {"ARTGRP", "030"}, {"DISCOUNT1", "5"}});
        addRecord(freshTable(*f.t, "cuatdis"), {{"CUST_ID", "100001"}, {"ARTNR", "EG-1"}, {"DISCOUNT1", "3"}});
        common::testing::TableWithout lacking(f.t->d().session, c.alias, c.field);
        common::testing::expectUnknownField([&] { desk::conditionLines(f.t->d(), "100001"); }, c.alias, c.field);
    }
}

}  // namespace
}  // namespace xq::customers

namespace xq::customers {
namespace {

TEST(Turnover, ExportSumsThreeYearsOfItsOwnLinesInEuro) {
    Fixture f("deskexport");
    testing::setFields(f.t->kd(), {{"PREISLISTE", "3"}});
    testing::setFields(f.t->d().session.area("CNF"), {{"USD_KURS", "0.5"}});
    xbase::Table& cur = freshTable(*f.t, "xauftrag");
    addRecord(cur, {{"KDNR", "100001"}, {"ARTGRP", "030"}, {"GESAMT", "200"}, {"CURR", "USD"}, {"FAKT_NR", "X1"},
                    {"FAKT_DATUM", "20261001"}});
    xbase::Table& prev = freshTable(*f.t, "xposvorj");
    addRecord(prev, {{"KDNR", "100001"}, {"ARTGRP", "030"}, {"GESAMT", "80"}, {"CURR", "EUR"}, {"FAKT_NR", "X0"},
                     {"FAKT_DATUM", "20250301"}});
    auto rows = f.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].y0, 100);   // 200 USD x 0.5
    EXPECT_DOUBLE_EQ(rows[0].y1, 80);
    EXPECT_DOUBLE_EQ(rows[0].y2, 0);     // the revenue table is not read
    EXPECT_EQ(desk::turnoverCurrency(f.t->d(), true), "EUR");
    EXPECT_EQ(desk::turnoverCurrency(f.t->d(), false), "USD");
}

}  // namespace
}  // namespace xq::customers

namespace xq::customers {
namespace {

TEST(Turnover, PrintArgumentsPerBuild) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
    } cases[] = {{"deskbritain", {"10", "ENG", "c:\\temp\\ABC_KDEN.DBF", "4"}},
                 {"deskbenelux", {"10", "BN", "c:\\temp\\ABC_KDBN.DBF", "3"}},
                 {"deskusa", {"10", "US", "c:\\temp\\ABC_KDUS.DBF", "4"}}};
    for (const auto& c : cases) {
        testing::TempFolder calls;
        Fixture f(c.program);
        fs::path table = common::handover::mapPath(f.t->d().paths, "ABC", c.args[2]);
        f.t->d().settings = settings::Settings(settings::IniFile::parse(standIn(calls.path(), table)));
        f.t->backend.feed({key::kF3, key::kEsc});
        desk::KDUMS(f.t->d());
        EXPECT_EQ(fileLines(calls.path() / "args"), c.args) << c.program;
        auto handed = xbase::Table::open(calls.path() / "handed.dbf");
        handed->goTop();
        EXPECT_EQ(xq::trim(handed->str(0)), "Turnover of  '100001'  Musikhaus Klang") << c.program;
        EXPECT_FALSE(fs::exists(table)) << c.program;
    }
}

}  // namespace
}  // namespace xq::customers

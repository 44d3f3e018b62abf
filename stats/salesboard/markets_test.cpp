/*
 * Checks how customer numbers, salesperson numbers and right masks map to markets, and how the
 * masks are written to and read from a users table. The mapping tests call plain functions on
 * strings and integers. The rights tests share a fixture that fills a users table, opens it and
 * wraps it in Users; it is built afresh for each test, so a mask saved by one doesn't reach
 * another. The last two tests cover the creation of salesboard.ini and the refusal of a users
 * table that lacks a needed field.
 */
#include "stats/salesboard/markets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/tableopen.h"
#include "platform/values/text.h"
#include "platform/settings/inifile.h"
#include "stats/salesboard/salesboard_testsupport.h"

namespace xq::salesboard {
namespace {

TEST(SalesMarkets, CustomerMarket) {
    struct Case {
        const char* kdnr;
        const char* market;   // the one market it belongs to, "" none
    } cases[] = {
        {"025102", "CH"}, {"025101", ""},  {"070050", ""},   {"031600", "DE"}, {"011999", ""},   // own number
        {"011001", "DE"}, {"014457", "DE"}, {"014458", ""},  {"021500", "AU"}, {"024000", "CH"},
        {"025953", "CH"}, {"031500", "XP"}, {"011415", "XP"}, {"061411", "UK"}, {"900001", ""},
        {"900000", "DE"}, {"090000", ""},  {"042500", "SK"}, {"080500", "PL"}, {"057000", "BN"},
    };
    // SK is no entry of markets(), yet LKDISNAT answers for it, so the codes are listed by hand.
    // Asking for every code shows that a number matches its one market and none of the others.
    const char* all[] = {"DE", "CH", "AU", "XP", "UK", "CZ", "SA", "PL", "BN", "SK"};
    for (const auto& c : cases)
        for (const char* m : all)
            EXPECT_EQ(LKDISNAT(c.kdnr, m, "011999,100000"), std::string(c.market) == m) << c.kdnr << " " << m;
}

TEST(SalesMarkets, SalespersonRanges) {
    struct Case {
        const char* vknr;
        const char* markets;   // every market the number belongs to
    } cases[] = {
        {"05", "DE AU CH CZ PL BN UK"}, {"25", "AU"},    {"35", "CH"},   {"45", "CZ"},    {"51", "BN UK"},
        {"52", "UK"},                   {"65", "PL UK"}, {"70", "BN SA"}, {"79", "SA"},  {"  ", ""},
    };
    for (const auto& c : cases)
        for (const auto& m : markets()) {
            // The lists above leave XP out, so there is nothing to compare it with.
            if (std::string(m.code) == "XP") continue;
            bool want = std::string(c.markets).find(m.code) != std::string::npos;
            EXPECT_EQ(vknrInMarket(c.vknr, m.code), want) << c.vknr << " " << m.code;
        }
    // 511 sets all nine bits, so only the unknown code can make this false; 256 is 1 << 8, the BN
    // bit alone.
    EXPECT_FALSE(LGET_RIGHT4C("51", "XX", 511));
    EXPECT_TRUE(LGET_RIGHT4C("51", "BN", 256));
}

class SalesRights : public ::testing::Test {
protected:
    SalesRights() {
        // 511 is every market, 16 is bit 4 (UK), 1 is bit 0 (DE). The numbers and masks are chosen
        // so that range and pre-selection can differ.
        root.users({{"DEM", "11", "Daniel Demo", 511},
                    {"VUJ", "51", "Oliver Jones", 16},
                    {"VUS", "50", "Sarah Smith", 0},
                    {"VNO", "01", "Nils Nord", 1},
                    {"GST", "", "Gerd Gast", 0}});
        root.finish();
        common::OpenOptions o;
        sec = &common::openTable(root.session, {root.root(), nullptr}, common::catalogueOf("salesboard").table("secfor"), o);
        // Users holds a reference to the table and has no default constructor, so it waits in the
        // optional until the table is open.
        users.emplace(*sec);
    }
    testing::StatsRoot root;
    xbase::Table* sec = nullptr;
    std::optional<Users> users;
};

TEST_F(SalesRights, SalespersonListsOfMarkets) {
    auto uk = AGETVKNR(*users, "UK");
    ASSERT_EQ(uk.size(), 4u);   // 01, 11, 50, 51: the pre-selected (11 by 511, 51 by 16) first
    EXPECT_EQ(uk[0].vknr, "11");
    EXPECT_EQ(uk[1].vknr, "51");
    EXPECT_TRUE(uk[1].selected);
    EXPECT_EQ(uk[1].name, "Oliver Jones");
    EXPECT_EQ(uk[2].vknr, "01");
    EXPECT_FALSE(uk[2].selected);
    EXPECT_EQ(uk[3].vknr, "50");
    auto has51 = [](const std::vector<Salesperson>& v) {
        return std::any_of(v.begin(), v.end(), [](const Salesperson& p) { return p.vknr == "51"; });
    };
    // The mask of 51 is 16, without the BN bit: the number's range alone puts it on the list, the
    // mask only pre-selects.
    EXPECT_TRUE(has51(AGETVKNR(*users, "BN")));
    EXPECT_FALSE(has51(AGETVKNR(*users, "DE")));
    auto de = AGETVKNR(*users, "DE");
    ASSERT_EQ(de.size(), 2u);
    EXPECT_EQ(de[0].vknr, "01");   // pre-selected in DE (bit 0)
    EXPECT_EQ(de[1].vknr, "11");   // DEM's mask 511 pre-selects too, but sorts after by number
    EXPECT_TRUE(de[1].selected);
}

TEST_F(SalesRights, RightsSavedAndRead) {
    Rights r = AGETRIGHTS(*users, "VUS");
    EXPECT_EQ(maskOfRights(r), 0);
    Rights want{};
    // Bits 0, 4 and 8 give 1 + 16 + 256 = 273.
    want[0] = want[4] = want[8] = true;   // DE, UK, BN
    bool written = false;
    EXPECT_EQ(NSAVERIGHTS(*users, "VUS", want, &written), 273);
    EXPECT_TRUE(written);
    EXPECT_EQ(AGETRIGHTS(*users, "VUS"), want);
    EXPECT_EQ(AGETRIGHTS(*users, "NOBODY"), Rights{});
    // The mask comes back even though nothing is stored. `written` is still true from the call
    // before, so the check below also proves that it gets reset.
    EXPECT_EQ(NSAVERIGHTS(*users, "NOBODY", want, &written), 273);
    EXPECT_FALSE(written);
    auto rows = rightsRows(*users);
    ASSERT_EQ(rows.size(), 4u);   // the guest has no salesperson number
    // Rows come by salesperson number (01, 11, 50, 51), not by user code, which puts VUS with 50
    // at index 2.
    EXPECT_EQ(rows[0].vknr, "01");
    EXPECT_EQ(rows[2].user, "VUS");
    EXPECT_EQ(rows[2].mask, 273);
}

TEST(SalesIni, CreatedWithDefaultsOnce) {
    testkit::TempFolder dir("salesini");
    ASSERT_TRUE(ensureSalesboardIni(dir.path()));
    auto ini = settings::IniFile::load(salesboardIni(dir.path()), settings::Charset::Ansi);
    EXPECT_EQ(ini.get("VK-Nummern DE", "09", ""), "18");
    EXPECT_EQ(ini.get("VK-Nummern AU", "12", ""), "22");
    EXPECT_EQ(ini.get("VK-Nummern SA", "01", ""), "10");
    EXPECT_EQ(ini.get("VK-Nummern BN", "02", ""), "51");
    {
        // The enclosing block closes the stream, so the new content is on disk before the file is
        // looked at again.
        std::ofstream out(salesboardIni(dir.path()), std::ios::trunc);
        out << "[VK-Nummern DE]\n01=77\n";
    }
    ASSERT_TRUE(ensureSalesboardIni(dir.path()));   // an existing file is kept
    EXPECT_EQ(settings::IniFile::load(salesboardIni(dir.path())).get("VK-Nummern DE", "01", ""), "77");
}

// The users table without a field the rights and the salesperson lists need is refused when the
// program takes it, naming table and field (the program stops before its start window).
TEST(SalesUsersFields, UsersTableLackingAFieldIsRefused) {
    for (const char* field : {"USR_NAME", "VKNR", "FULLNAME", "STATRIGHTS"}) {
        SCOPED_TRACE(field);
        testing::StatsRoot root;
        root.finish();
        root.makeWithout("SEC", field);
        auto t = xbase::Table::open(common::tableFile({root.root(), nullptr},
                                                      common::catalogueOf("salesboard").table("secfor")));
        try {
            Users u(*t);
            ADD_FAILURE() << "taken";
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.field, field);
            EXPECT_NE(xq::upper(e.what()).find("SECFOR.DBF"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace xq::salesboard

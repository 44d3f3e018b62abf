#include "console/articles/ean.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "common/fields_testsupport.h"
#include "common/orders.h"
#include "console/articles/articles_testsupport.h"
#include "platform/values/children_testsupport.h"

namespace xq::articles {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

class QuickUi : public common::LockUi {
public:
    common::LockClock::time_point now() override { return t; }
    void pause(common::LockClock::duration d) override {
        std::this_thread::sleep_for(1ms);
        t += d;
    }
    void sleep(common::LockClock::duration d) override { pause(d); }
    int ask(const common::LockQuestion&) override { return 1; }   // "warten"
    common::LockClock::time_point t{};
};

TEST(ArticlesEan, CheckDigits) {
    struct Case {
        const char* digits;
        const char* code;
    } cases[] = {
        {"400638133393", "4006381333931"},
        {"978020137962", "9780201379624"},
        {"590123412345", "5901234123457"},
        {"000000000000", "0000000000000"},
        {"1234567", "12345670"},          // EAN-8 body
        {"7", "79"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(CMACHEAN(k.digits), k.code) << k.digits;
        if (std::string(k.code).size() == 13) {
            EXPECT_TRUE(isValidEan13(k.code));
        }
    }
    EXPECT_FALSE(isValidEan13("4006381333932"));
    EXPECT_FALSE(isValidEan13("400638133393"));
    EXPECT_FALSE(isValidEan13("40063813339 1"));
    EXPECT_EQ(eanCheckDigit("12a"), -1);
    EXPECT_EQ(eanCheckDigit(""), -1);
}

TEST(ArticlesEan, CompanyPrefixMustBeSevenDigits) {
    for (const char* bad : {"", "123456", "12345678", "12345a7", "123 4567"}) EXPECT_FALSE(isValidCompanyPrefix(bad)) << bad;
    EXPECT_TRUE(isValidCompanyPrefix("4012345"));
    settings::IniFile ini;
    ini.set("articles", "gs1_prefix", " 4012345 ");
    EXPECT_EQ(companyPrefix(settings::Settings(ini)), "4012345");
    ini.set("articles", "gs1_prefix", "40123");
    EXPECT_EQ(companyPrefix(settings::Settings(ini)), std::nullopt);
    EXPECT_EQ(companyPrefix(settings::Settings()), std::nullopt);
}

TEST(ArticlesEan, NextNumberStaysInsideTheRange) {
    struct Case {
        long von, bis, last;
        std::optional<long> next;
    } cases[] = {
        {1, 99999, 41, 42}, {1, 99999, 0, 1}, {100, 200, 0, 100},   // never below the range
        {100, 200, 150, 151}, {100, 200, 200, std::nullopt}, {100, 200, 250, std::nullopt},
        {0, 200, 5, std::nullopt}, {100, 0, 5, std::nullopt}, {1, 99999, 99999, std::nullopt},
    };
    for (const auto& k : cases) EXPECT_EQ(nextEanNumber(k.von, k.bis, k.last), k.next) << k.von << ".." << k.bis << " " << k.last;
}

TEST(ArticlesEan, EanLastIsWrittenOnlyWhenChangedAndNeverLowered) {
    struct Case {
        bool changed;
        long typed, stored;
        std::optional<long> store;
        bool raised;
    } cases[] = {
        {false, 10, 50, std::nullopt, false}, {true, 60, 50, 60, false}, {true, 50, 50, 50, false}, {true, 10, 50, 50, true},
    };
    for (const auto& k : cases) {
        auto d = decideEanLast(k.changed, k.typed, k.stored);
        EXPECT_EQ(d.store, k.store);
        EXPECT_EQ(d.raised, k.raised);
    }
}

class ArticlesEanTables : public ::testing::Test {
protected:
    void SetUp() override {
        testing::createArticleTables(dir.path());
        testing::openArticleTables(s, dir.path());
    }
    xbase::Table& ag() { return s.area("AG"); }
    long eanLast(const std::string& group) {
        ag().setOrder(common::orders::AG_GROUP);
        ag().seek(Value(group));
        return long(ag().num(ag().field("EANLAST")));
    }
    TempFolder dir;
    xbase::Session s;
    QuickUi ui;
    std::vector<std::string> messages;
    EanContext ctx() {
        EanContext c{ag(), "4012345", ui, [this](const std::string& m) { messages.push_back(m); }};
        return c;
    }
};

TEST_F(ArticlesEanTables, IssuesTheNextCodeOfTheGroup) {
    testing::addGroup(ag(), "010", "Gitarren", 1, 99999, 41, true);
    testing::addGroup(ag(), "020", "Kabel", 100, 101, 101);
    testing::addGroup(ag(), "030", "Ohne", 0, 0, 0);
    testing::addGroup(ag(), "040", "Neu", 500, 600, 0);
    auto c = ctx();
    EXPECT_EQ(CNEWEAN(c, "010"), CMACHEAN("401234500042"));
    EXPECT_EQ(eanLast("010"), 42);
    // single and master box of a new article: two numbers
    EXPECT_EQ(CNEWEAN(c, "010", false), CMACHEAN("401234500043"));
    EXPECT_EQ(CNEWEAN(c, "010", true), CMACHEAN("401234500044"));
    EXPECT_EQ(eanLast("010"), 44);
    // full range: message, blank, unchanged
    EXPECT_EQ(CNEWEAN(c, "020"), std::string(13, ' '));
    EXPECT_EQ(eanLast("020"), 101);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "für diese Artikelgruppe ist der EAN-Nummernkreis dicht;Es kann keine neue EAN-Nr. vergeben werden !!!;");
    // master box without HAS_MBOX: one blank, no number used
    EXPECT_EQ(CNEWEAN(c, "040", true), " ");
    EXPECT_EQ(eanLast("040"), 0);
    // a group whose last number stands below its range starts at the range
    EXPECT_EQ(CNEWEAN(c, "040"), CMACHEAN("401234500500"));
    EXPECT_EQ(eanLast("040"), 500);
    // no range, unknown group: blank
    EXPECT_EQ(CNEWEAN(c, "030"), std::string(13, ' '));
    EXPECT_EQ(CNEWEAN(c, "099"), std::string(13, ' '));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(ag().lockedRecords().empty());
}

TEST_F(ArticlesEanTables, NoPrefixNoCodeAndNoNumberUsed) {
    testing::addGroup(ag(), "010", "Gitarren", 1, 99999, 41);
    auto c = ctx();
    c.prefix = "40123";
    EXPECT_EQ(CNEWEAN(c, "010"), std::string(13, ' '));
    EXPECT_EQ(eanLast("010"), 41);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(ArticlesEanTables, ThePositionOfTheGroupTableIsKept) {
    testing::addGroup(ag(), "010", "Gitarren", 1, 99999, 41);
    uint32_t r = testing::addGroup(ag(), "020", "Kabel", 1, 99999, 0);
    ag().setOrder(common::orders::AG_SORT);
    ag().goTo(r);
    auto c = ctx();
    CNEWEAN(c, "010");
    EXPECT_EQ(ag().order(), 2);
    EXPECT_EQ(ag().recno(), r);
}

// Two desks drawing codes from one group at the same time never get the same code.
TEST_F(ArticlesEanTables, TwoProcessesNeverDrawTheSameCode) {
    testing::addGroup(ag(), "010", "Gitarren", 1000, 99999, 0);
    s.closeAll();
    constexpr int kEach = 150;
    std::vector<pid_t> pids;
    for (int child = 0; child < 2; ++child) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int rc = 1;
            try {
                QuickUi cui;
                xbase::Session cs;
                testing::openArticleTables(cs, dir.path());
                EanContext c{cs.area("AG"), "4012345", cui, {}};
                std::ofstream out(dir / ("codes" + std::to_string(child)));
                int drawn = 0;
                for (; drawn < kEach; ++drawn) {
                    std::string code = CNEWEAN(c, "010");
                    if (!isValidEan13(code)) break;
                    out << code << '\n';
                }
                rc = drawn == kEach ? 0 : 2;
            } catch (...) {
            }
            ::_exit(rc);
        }
        pids.push_back(pid);
    }
    testkit::expectChildrenSucceed(pids);
    std::set<std::string> all;
    for (int child = 0; child < 2; ++child) {
        std::ifstream in(dir / ("codes" + std::to_string(child)));
        for (std::string code; in >> code;) EXPECT_TRUE(all.insert(code).second) << "drawn twice: " << code;
    }
    EXPECT_EQ(all.size(), size_t(2 * kEach));
    EXPECT_EQ(*all.begin(), CMACHEAN("401234501000"));
    testing::openArticleTables(s, dir.path());
    EXPECT_EQ(eanLast("010"), 1000 + 2 * kEach - 1);
}

// A group table without one of the fields of the range stops before a code is drawn.
TEST_F(ArticlesEanTables, AGroupTableWithoutARangeFieldIsNamed) {
    testing::addGroup(ag(), "010", "Gitarren", 1, 99999, 41, true);
    for (const char* field : {"HAS_MBOX", "EANVON", "EANBIS", "EANLAST"}) {
        SCOPED_TRACE(field);
        common::testing::TableWithout lacking(s, "AG", field);
        EanContext c = ctx();
        common::testing::expectUnknownField([&] { CNEWEAN(c, "010", true); }, "AG", field);
    }
    EXPECT_EQ(eanLast("010"), 41);
}

}  // namespace
}  // namespace xq::articles

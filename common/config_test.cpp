#include "common/config.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/records_testsupport.h"
#include "platform/values/children_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::common {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xbase::Table;

// Pauses a millisecond of real time but counts the half second on its own clock, so that
// contending processes retry quickly and the question comes after the usual number of tries.
class QuickUi : public LockUi {
public:
    // The clock starts at zero and moves only in pause(), so the waiting time seen by the lock
    // code is the sum of the pauses it asked for, whatever the machine's load.
    LockClock::time_point now() override { return t; }
    void pause(LockClock::duration d) override {
        std::this_thread::sleep_for(1ms);
        t += d;
    }
    // Returns the preset answer to each question: 1 goes on waiting, 2 gives up. The count lets a
    // test tell a refusal at the first question from repeated asking.
    int ask(const LockQuestion&) override {
        ++asked;
        return answer;
    }
    LockClock::time_point t{};
    int asked = 0;
    int answer = 1;   // "warten"
};

class Config : public ::testing::Test {
protected:
    // Builds the table from the catalogue's layout, so the tests follow the layout when it
    // changes. The appended record stays blank, which is why counters start at 0. The handle used
    // for it is gone before the path is returned; each test opens its own.
    fs::path makeTable(const std::string& name, bool withRecord = true) {
        fs::path p = dir_ / (name + ".dbf");
        const TableLayout* l = tableLayout(name);
        EXPECT_NE(l, nullptr) << name;
        createTable(p, *l);
        if (withRecord) {
            auto t = Table::open(p);
            EXPECT_TRUE(t->append());
        }
        return p;
    }

    // Must stay declared before dir_, which is initialised from it: members are built in
    // declaration order.
    xq::testkit::TempFolder folder_{"config"};
    fs::path dir_ = folder_.path();
};

TEST_F(Config, TheCatalogueHasTheConfigurationGroup) {
    // SECFOR is asked for in capitals here and in small letters below, so the lookup has to ignore
    // case.
    for (const char* name : {"xq_cnf", "SECFOR", "atgrpmap", "sk_lager", "updprot", "sync2chn"})
        EXPECT_NE(tableLayout(name), nullptr) << name;
    const TableLayout* sec = tableLayout("secfor");
    auto vknr = std::find_if(sec->fields.begin(), sec->fields.end(), [](const auto& f) { return f.name == "VKNR"; });
    // Fatal on purpose: the next line dereferences the iterator.
    ASSERT_NE(vknr, sec->fields.end());
    EXPECT_EQ(vknr->length, 2);
    // Every counter named by the programs is in the configuration record.
    const TableLayout* cnf = tableLayout("xq_cnf");
    for (auto name : {counter::LASTUNIQUE, counter::LASTRECHNG, counter::LASTGUTSCH, counter::LASTWBGRG,
                      counter::LASTWBGGS, counter::LAST_ARTID, counter::LASTBESTNR, counter::PR_CONF_NO})
        EXPECT_TRUE(std::any_of(cnf->fields.begin(), cnf->fields.end(), [&](const auto& f) { return f.name == name; }))
            << name;
}

TEST_F(Config, ACounterAdvancesUnderTheLockAndReleasesIt) {
    auto p = makeTable("xq_cnf");
    auto cnf = Table::open(p), other = Table::open(p);
    ASSERT_TRUE(other->lockRecord(1));
    other->putNum(other->field("PR_CONF_NO"), 41);
    other->unlock();
    QuickUi ui;
    // The value another process wrote since this one read the record counts.
    EXPECT_EQ(advanceCounter(*cnf, counter::PR_CONF_NO, ui), 42);
    EXPECT_EQ(advanceCounter(*cnf, counter::PR_CONF_NO, ui), 43);
    // The lock is held for one draw only; a record left locked would keep other desks waiting.
    EXPECT_TRUE(cnf->lockedRecords().empty());
    // Positions again before reading, so that the check sees the 43 in the file and not the 41
    // this handle wrote itself.
    other->goTo(1);
    EXPECT_EQ(other->num(other->field("PR_CONF_NO")), 43);
}

TEST_F(Config, GivingUpTheCounterChangesNothing) {
    auto p = makeTable("xq_cnf");
    auto cnf = Table::open(p), other = Table::open(p);
    // A lock belongs to the table handle, so a second handle in the same process blocks cnf just
    // as another desk would.
    ASSERT_TRUE(other->lockRecord(1));
    QuickUi ui;
    ui.answer = 2;   // "Abbruch"
    EXPECT_EQ(advanceCounter(*cnf, counter::LASTUNIQUE, ui), std::nullopt);
    // One question is enough: answer 2 ends the wait without a further try.
    EXPECT_EQ(ui.asked, 1);
    other->unlock();
    other->goTo(1);
    EXPECT_EQ(other->num(other->field("LASTUNIQUE")), 0);
}

// A number given back lowers the counter only while no one drew after it; a later draw keeps it a gap.
TEST_F(Config, ANumberIsGivenBackOnlyWhileItIsTheLastDrawn) {
    auto p = makeTable("xq_cnf");
    auto cnf = Table::open(p), other = Table::open(p);
    QuickUi ui;
    ASSERT_EQ(advanceCounter(*cnf, counter::LASTRECHNG, ui), 1);
    // The counter stands at 1, equal to the number given back, so it returns to 0 and the next
    // draw yields 1 again.
    EXPECT_TRUE(DECRBELNUM(*cnf, counter::LASTRECHNG, 1, ui));
    EXPECT_TRUE(cnf->lockedRecords().empty());
    ASSERT_EQ(advanceCounter(*cnf, counter::LASTRECHNG, ui), 1);   // the same number again
    ASSERT_EQ(advanceCounter(*other, counter::LASTRECHNG, ui), 2);   // another desk draws after it
    // The counter now stands at 2. Lowering it for number 1 would let the 2 already in use be
    // drawn a second time, so 1 remains a gap.
    EXPECT_FALSE(DECRBELNUM(*cnf, counter::LASTRECHNG, 1, ui));
    other->goTo(1);
    EXPECT_EQ(other->num(other->field("LASTRECHNG")), 2);
    // Waiting for the lock given up: nothing changes.
    ASSERT_TRUE(other->lockRecord(1));
    ui.answer = 2;   // "Abbruch"
    // Number 2 is the last one drawn and could be given back; false can therefore only come from
    // the lock that was not obtained.
    EXPECT_FALSE(DECRBELNUM(*cnf, counter::LASTRECHNG, 2, ui));
    other->unlock();
    other->goTo(1);
    EXPECT_EQ(other->num(other->field("LASTRECHNG")), 2);
}

TEST_F(Config, AValueThatNoLongerFitsIsAnErrorAndTheLockIsReleased) {
    auto p = makeTable("xq_cnf");
    auto cnf = Table::open(p);
    ASSERT_TRUE(cnf->lockRecord(1));
    // The next value would be 1000000, a seven-digit number too wide for the field.
    cnf->putNum(cnf->field("LASTBESTNR"), 999999);
    cnf->unlock();
    QuickUi ui;
    EXPECT_THROW(advanceCounter(*cnf, counter::LASTBESTNR, ui), xbase::XbaseError);
    // The error path has to unlock as well, or the record would stay blocked as long as this
    // handle is open.
    EXPECT_TRUE(cnf->lockedRecords().empty());
    EXPECT_THROW(advanceCounter(*cnf, "NO_SUCH", ui), xbase::XbaseError);
}

// Two processes drawing 500 numbers each from one record get 1,000 distinct consecutive numbers.
TEST_F(Config, TwoProcessesNeverDrawTheSameNumber) {
    auto p = makeTable("xq_cnf");
    constexpr int kEach = 500;
    std::vector<pid_t> pids;
    for (int child = 0; child < 2; ++child) {
        pid_t pid = ::fork();
        if (pid == 0) {
            // Exit code 1 stands for an exception, 2 for a draw given up, 0 for all 500 drawn. The
            // child leaves through _exit, so it runs neither the fixture's destructors nor the
            // rest of the test program.
            int rc = 1;
            try {
                QuickUi ui;
                // Opened after the fork, so each child has its own handle and competes for the
                // lock; a handle inherited from the parent would be shared.
                auto cnf = Table::open(p);
                // Lives inside the try block so that it is closed, and its buffer written, before
                // _exit, which flushes no streams.
                std::ofstream out(dir_ / ("numbers" + std::to_string(child)));
                int drawn = 0;
                for (; drawn < kEach; ++drawn) {
                    auto n = advanceCounter(*cnf, counter::LASTWBGRG, ui);
                    if (!n) break;
                    out << *n << '\n';
                }
                rc = drawn == kEach ? 0 : 2;
            } catch (...) {
            }
            ::_exit(rc);
        }
        pids.push_back(pid);
    }
    // The children must have ended before their number files are read.
    testkit::expectChildrenSucceed(pids);
    std::vector<long> all;
    for (int child = 0; child < 2; ++child) {
        std::ifstream in(dir_ / ("numbers" + std::to_string(child)));
        for (long n; in >> n;) all.push_back(n);
    }
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), size_t(2 * kEach));
    // Sorted, position i must hold i + 1. If both children drew 7, all[6] and all[7] would both be
    // 7 and the check for 8 would fail; a skipped number shows up the same way.
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], long(i + 1));
}

TEST_F(Config, TheConfigurationRecordIsReadWhole) {
    auto p = makeTable("xq_cnf");
    {
        // The writing handle is closed at the end of this block, so the values below come from the
        // file through a new handle.
        auto t = Table::open(p);
        ASSERT_TRUE(t->lockRecord(1));
        t->putNum(t->field("CONST_SFR"), 1.5432);
        t->putNum(t->field("USD_KURS"), 0.912345);
        t->putNum(t->field("EURO_KURS"), 0.511292);
        t->putStr(t->field("FAX_PFAD"), "g:\\david\\fax\\");
        t->putStr(t->field("ILN"), "1234567");
        // Larger than 32 bits can hold (2147483647), yet exact in a double, so a narrowing
        // anywhere on the way to lastArtid would show.
        t->putNum(t->field("LAST_ARTID"), 12345678901.0);
        t->unlock();
    }
    auto t = Table::open(p);
    auto c = readConfigRecord(*t);
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->constSfr, 1.5432);
    EXPECT_DOUBLE_EQ(c->usdKurs, 0.912345);
    EXPECT_DOUBLE_EQ(c->euroKurs, 0.511292);
    EXPECT_EQ(c->faxPfad, "g:\\david\\fax\\");
    EXPECT_EQ(c->iln, "1234567");
    EXPECT_EQ(c->lastArtid, 12345678901);
    // This field was not filled; its blanks are trimmed away to an empty string.
    EXPECT_EQ(c->xqKdnr1, "");

    // Created without a record: nullopt tells an empty table from a record whose values are all 0.
    createTable(dir_ / "empty.dbf", *tableLayout("xq_cnf"));
    auto empty = Table::open(dir_ / "empty.dbf");
    EXPECT_FALSE(readConfigRecord(*empty));
}

TEST_F(Config, AUserWithoutRightsHasEveryFlagOff) {
    auto p = makeTable("secfor");
    auto t = Table::open(p);
    ASSERT_TRUE(t->lockRecord(1));
    t->putStr(t->field("USR_NAME"), "NEW");
    t->unlock();
    UserRights u = readUserRights(*t);
    EXPECT_EQ(u.usrName, "NEW");
    EXPECT_FALSE(u.atEdit || u.kdEdit || u.auRaus || u.fkDelete || u.showEk || u.telefon || u.female);
    EXPECT_EQ(u.kdOnly, 0);
    EXPECT_EQ(u.skeyAt, 0);
    EXPECT_EQ(u.vknr, "");
}

TEST_F(Config, TheRightsSnapshotReadsEveryFieldOfTheUsersRecord) {
    auto p = makeTable("secfor");
    {
        auto t = Table::open(p);
        ASSERT_TRUE(t->lockRecord(1));
        t->putStr(t->field("USR_NAME"), "MKL");
        t->putStr(t->field("FULLNAME"), "Maria Klein");
        t->putLogical(t->field("FEMALE"), true);
        t->putLogical(t->field("TELEFON"), true);
        t->putStr(t->field("VKNR"), "17");
        t->putStr(t->field("VKBNR_PL"), "41");
        t->putNum(t->field("KD_CLASS"), 8);
        t->putNum(t->field("SALES_AREA"), 3);
        t->putNum(t->field("SKEY_AT"), 2);
        t->putNum(t->field("STATRIGHTS"), 511);
        t->putLogical(t->field("LG_TS_EDIT"), true);
        t->putLogical(t->field("FK_DELETE"), true);
        // The new record becomes the current one, so the next write goes to record 2 and leaves
        // the first user's data alone.
        EXPECT_TRUE(t->append());
        t->putStr(t->field("USR_NAME"), "ABC");
        t->unlock();
    }
    auto t = Table::open(p);
    auto u = findUserRights(*t, "mkl");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->fullName, "Maria Klein");
    EXPECT_TRUE(u->female && u->telefon && u->lgTsEdit && u->fkDelete);
    // LG_TS_SHOW is the neighbour of the flag set above; two handles swapped in the reader would
    // be noticed here.
    EXPECT_FALSE(u->lgTsShow || u->atEdit);
    EXPECT_EQ(u->vknr, "17");
    EXPECT_EQ(u->vkbnrPl, "41");
    EXPECT_EQ(u->vkbnrDe, "");
    EXPECT_EQ(u->kdClass, 8);
    EXPECT_EQ(u->salesArea, 3);
    EXPECT_EQ(u->skeyAt, 2);
    // 511 has its nine lowest bits set; cut to eight bits it would read as 255.
    EXPECT_EQ(u->statRights, 511);
    // The lookup leaves the table on the record found, so a caller can go on reading from it.
    EXPECT_EQ(t->recno(), 1u);
    EXPECT_EQ(findUserRights(*t, "ABC")->usrName, "ABC");
    EXPECT_FALSE(findUserRights(*t, "XYZ"));
}

TEST_F(Config, AnOlderUsersTableGrantsNothingItDoesNotHold) {
    fs::path p = dir_ / "oldsec.dbf";
    Table::create(p, "USR_NAME,C,3,0;KD_EDIT,L,1,0");
    auto t = Table::open(p);
    ASSERT_TRUE(t->append());
    // Fields are addressed by position here, 0 for USR_NAME and 1 for KD_EDIT, as in the
    // definition above.
    t->putStr(0, "OLD");
    t->putLogical(1, true);
    t->unlock();
    UserRights u = readUserRights(*t);
    EXPECT_TRUE(u.kdEdit);
    EXPECT_FALSE(u.auPreis);
    EXPECT_EQ(u.fullName, "");
}

// Every name the handles ask for is a field of the catalogue's layout: an optional field is absent
// only where a table lacks it, never because its name is misspelt.
TEST_F(Config, EveryHandleNamesAFieldOfTheLayout) {
    auto sec = Table::open(makeTable("secfor"));
    auto cnf = Table::open(makeTable("xq_cnf"));
    auto all = [](const auto& handles) {
        static_assert(std::is_standard_layout_v<std::decay_t<decltype(handles)>>);
        // Reads the struct as a row of ints, which works only while its members are all int: the
        // 25 handles of ConfigFields give 25 elements. A member of another type would pass the
        // assertion above and still spoil the values.
        const int* h = reinterpret_cast<const int*>(&handles);
        std::vector<int> out(h, h + sizeof handles / sizeof(int));
        return out;
    };
    // An absent optional field is -1, so a misspelt name in the constructor fails here instead of
    // silently reading as no right.
    for (int f : all(UserFields(*sec))) EXPECT_GE(f, 0);
    for (int f : all(ConfigFields(*cnf))) EXPECT_GE(f, 0);
}

TEST_F(Config, AUsersTableWithoutTheUserCodeIsNamed) {
    struct Case {
        const char* what;
        // A plain function pointer suffices because the lambdas capture nothing.
        void (*run)(Table&);
    };
    const Case cases[] = {
        {"rights of the current record", [](Table& t) { readUserRights(t); }},
        {"a user looked up", [](Table& t) { findUserRights(t, "MKL"); }},
        {"handles", [](Table& t) { const UserFields f(t); (void)f; }},
    };
    auto sec = Table::open(testing::createTableWithout(dir_, "secfor", "USR_NAME"));
    // A record must exist, so that the lookup cannot end early on an empty table and the missing
    // field is what gets reported.
    ASSERT_TRUE(sec->append());
    sec->putStr(sec->field("FULLNAME"), "Maria Klein");
    sec->unlock();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Caught by hand because the exception's field and table are examined, which EXPECT_THROW
        // would not allow.
        try {
            c.run(*sec);
            ADD_FAILURE() << "a users table without user codes was read";
        } catch (const UnknownFieldError& e) {
            EXPECT_EQ(e.field, "USR_NAME");
            EXPECT_NE(e.table.find("(secfor.dbf)"), std::string::npos) << e.table;
        }
    }
}

}  // namespace
}  // namespace xq::common

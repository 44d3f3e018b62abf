/*
 * Runs the customer table operations on table files in a temporary folder, through the same calls
 * the screens use. The tests begin with one user's view of the table, then open the same folder in
 * a second session or in forked processes, so that record and table locks really compete. The
 * process races start their children together through a go file and read each outcome from an exit
 * code. The closing tests drop one field at a time and expect an error that names the table and
 * the field, and check that the export layout reports no branches.
 */
#include "console/customers/customer_ops.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "common/fields.h"
#include "common/orders.h"
#include "console/customers/customer_rules.h"
#include "console/customers/customers_testsupport.h"

namespace xq::customers {
namespace {

namespace fs = std::filesystem;
using testing::addRecord;
using testing::openContacts;
using testing::openCustomers;
using testing::setFields;
using testing::TempFolder;

// A lock interface that never waits for a person: questions are answered with "give up".
// Its clock runs on the pauses, so that a retry budget passes in a moment.
class GiveUpUi : public common::LockUi {
public:
    int ask(const common::LockQuestion&) override { return 0; }
    // Only requested pauses move this clock; real time spent in a test does not count towards a
    // retry budget.
    common::LockClock::time_point now() override { return start_ + passed_; }
    void pause(common::LockClock::duration d) override { wait(d); }
    void sleep(common::LockClock::duration d) override { wait(d); }

private:
    void wait(common::LockClock::duration d) {
        // Really sleeps 2 ms, whatever was asked, so that the lock holder can get on, while the
        // clock advances by the full amount: a pause of 500 ms costs 2 ms and moves now() by 500
        // ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        passed_ += d;
    }
    common::LockClock::time_point start_ = common::LockClock::now();
    common::LockClock::duration passed_{};
};

// Members are destroyed in reverse order, so the session goes before the folder that holds its
// files. Every test gets a folder and table of its own.
struct Fixture : ::testing::Test {
    TempFolder dir;
    xbase::Session s;
    xbase::Table* kd = nullptr;
    GiveUpUi ui;
    void SetUp() override {
        kd = &openCustomers(s, dir.path());
        addRecord(*kd, {{"KDNR", "100001"}, {"SUCHWORT", "KLANG"}, {"NAME1", "Musikhaus Klang"}, {"ORT", "Berlin"}});
        addRecord(*kd, {{"KDNR", "100002"}, {"SUCHWORT", "TON"}, {"NAME1", "Ton; und Technik"}, {"ORT", "Köln"}});
        // Both flags are needed to drop this customer out of orders 1-4; with only one of them set
        // it would stay visible and the tests for hidden customers would prove nothing.
        addRecord(*kd, {{"KDNR", "100003"}, {"SUCHWORT", "VERSTECKT"}, {"NAME1", "Versteckt GmbH"}, {"ORT", "Ulm"},
                        {"KDSPERRE", "J"}, {"AUSBLENDEN", "J"}});
        kd->setOrder(common::orders::KD_SEARCH);
        kd->goTop();
    }
    // A failed assertion here returns from go() only; the calling test runs on. It cannot reach
    // 100003, which order 2 leaves out.
    void go(const char* kdnr) { ASSERT_TRUE(gotoCustomer(*kd, kdnr)) << kdnr; }
};

using CustomerNumbers = Fixture;

TEST_F(CustomerNumbers, TakenNumbersIncludeBlockedAndHiddenCustomers) {
    std::string owner;
    EXPECT_FALSE(kdnrFree(*kd, "100001", &owner));
    EXPECT_EQ(owner, "Musikhaus Klang");
    // invisible in orders 1-4 of this user, and still not free
    EXPECT_FALSE(kdnrFree(*kd, "100003", &owner));
    EXPECT_EQ(owner, "Versteckt GmbH");
    EXPECT_TRUE(kdnrFree(*kd, "100004"));
}

// A refusal must come back unlocked, while a success must come back with the table still locked.
TEST_F(CustomerNumbers, AppendWritesTheNumberOrRefusesATakenOne) {
    Date today = Date::fromYmd(2026, 12, 16);
    auto taken = appendCustomer(*kd, "100002", today, ui);
    EXPECT_EQ(taken.status, NewCustomer::NumberTaken);
    EXPECT_EQ(taken.owner, "Ton; und Technik");
    EXPECT_FALSE(kd->fileLocked());
    // Counted after the refused call, so that the comparison below measures the second call alone.
    uint32_t before = kd->lastRec();
    auto ok = appendCustomer(*kd, "100004", today, ui);
    ASSERT_EQ(ok.status, NewCustomer::Appended);
    EXPECT_TRUE(kd->fileLocked());   // the caller writes the page, then unlocks
    putText(*kd, "NAME1", "Neu");
    kd->commit();
    kd->unlock();
    EXPECT_EQ(kd->lastRec(), before + 1);
    EXPECT_EQ(fieldTrim(*kd, "KDNR"), "100004");
    EXPECT_EQ(fieldDate(*kd, "ERFASSTAM"), today);
    EXPECT_FALSE(kdnrFree(*kd, "100004"));
}

// The second session opens the table through its own handle and plays the other process. The
// pauses use up the retry budget, the question is answered with 0, and the unchanged record count
// shows that nothing was appended.
TEST_F(CustomerNumbers, GivenUpWhenAnotherProcessHoldsTheTable) {
    xbase::Session other;
    auto& kd2 = openCustomers(other, dir.path());
    ASSERT_TRUE(kd2.lockFile());
    uint32_t before = kd->lastRec();
    auto r = appendCustomer(*kd, "100005", Date::today(), ui);
    EXPECT_EQ(r.status, NewCustomer::GivenUp);
    kd2.unlock();
    EXPECT_EQ(kd->lastRec(), before);
}

using CustomerMarks = Fixture;

TEST_F(CustomerMarks, SecondUserIsRefusedWithTheHoldersCode) {
    go("100001");
    EXPECT_EQ(takeOrderMark(*kd, "ABC", ui).status, MarkStatus::Taken);
    EXPECT_EQ(fieldTrim(*kd, "AUFAKTVON"), "ABC");
    // the same user may enter again (an interrupted run)
    EXPECT_EQ(takeOrderMark(*kd, "ABC", ui).status, MarkStatus::Taken);

    // A separate session has its own record buffer, so the refusal shows that the mark is read
    // from the file and not from what kd holds in memory.
    xbase::Session other;
    auto& kd2 = openCustomers(other, dir.path());
    ASSERT_TRUE(gotoCustomer(kd2, "100001"));
    auto busy = takeOrderMark(kd2, "XYZ", ui);
    EXPECT_EQ(busy.status, MarkStatus::Busy);
    EXPECT_EQ(busy.holder, "ABC");
    // another user's release leaves the mark alone
    EXPECT_TRUE(releaseOrderMark(kd2, kd2.recno(), "XYZ", ui));
    // The release by XYZ returned true although it emptied nothing: the result only tells that the
    // lock was not given up. The mark is now checked through the first session.
    kd->skip(0);
    EXPECT_EQ(fieldTrim(*kd, "AUFAKTVON"), "ABC");
    EXPECT_TRUE(releaseOrderMark(*kd, kd->recno(), "ABC", ui));
    EXPECT_EQ(fieldTrim(*kd, "AUFAKTVON"), "");
    EXPECT_EQ(takeOrderMark(kd2, "XYZ", ui).status, MarkStatus::Taken);
}

using CustomerLinks = Fixture;

TEST_F(CustomerLinks, LastBranchRemovedClearsTheHeadOffice) {
    // 100002 and 100003 become branches of 100001
    for (const char* branch : {"100002", "100003"}) {
        // The order without a condition is needed for 100003, which a seek in order 2 would miss.
        kd->setOrder(fullOrder(*kd, "kdnr", 2));
        ASSERT_TRUE(kd->seek(xq::Value(branch)));
        ASSERT_TRUE(writeParent(*kd, "100001", ui));
        // Writes to another record, 100001, and must come back to the branch. The second round
        // repeats it on a customer that is a head office already.
        ASSERT_TRUE(SETASBOSS(*kd, "100001", ui));
        EXPECT_EQ(fieldTrim(*kd, "KDNR"), branch);   // position restored
    }
    go("100001");
    EXPECT_EQ(fieldTrim(*kd, "PARENT_NO"), "100001");
    EXPECT_TRUE(LISBOSS(*kd, "100001"));
    // The head office carries its own number in PARENT_NO, so it is passed as the exception to
    // keep it out of its own list. The hidden 100003 is missing here although LISBOSS and REMBOSS
    // count it.
    EXPECT_EQ(branchLines(*kd, "100001", kd->recno()),
              (std::vector<std::string>{padChars("Ton; und Technik, Köln", 62)}));   // the user's own view

    // removing one of two branches leaves the head office; the hidden branch still counts
    go("100002");
    // The branch's own link goes first; otherwise this branch would itself still point to 100001
    // and keep the mark in place.
    ASSERT_TRUE(writeParent(*kd, "", ui));
    EXPECT_FALSE(REMBOSS(*kd, "100001", ui));
    go("100001");
    EXPECT_EQ(fieldTrim(*kd, "PARENT_NO"), "100001");
    // removing the last one clears it
    kd->setOrder(fullOrder(*kd, "kdnr", 2));
    ASSERT_TRUE(kd->seek(xq::Value("100003")));
    ASSERT_TRUE(writeParent(*kd, "", ui));
    EXPECT_TRUE(REMBOSS(*kd, "100001", ui));
    go("100001");
    EXPECT_EQ(fieldTrim(*kd, "PARENT_NO"), "");
    EXPECT_FALSE(LISBOSS(*kd, "100001"));
}

TEST_F(CustomerLinks, LookupsKeepOrderAndRecord) {
    go("100002");
    kd->setOrder(common::orders::KD_SEARCH);
    uint32_t rec = kd->recno();
    // The semicolon separates name and town in the result, so the one inside the name is dropped.
    EXPECT_EQ(CGETKDNAMORT(*kd, "100002"), "Ton und Technik;Köln");
    EXPECT_EQ(CGETKDNAMORT(*kd, "999999"), "Kunde zur Kunden-Nr. ;'999999';nicht vorhanden !!!");
    EXPECT_EQ(CGETKDDATEN(*kd, "100001", false, false), padChars("Musikhaus Klang", 40));
    // 20 characters of name, one blank and 19 of town give 40: the 15 letters of the name are
    // followed by 5 of padding and the blank, and Berlin by 13 blanks.
    EXPECT_EQ(CGETKDDATEN(*kd, "100001", true, false), "Musikhaus Klang      Berlin             ");
    EXPECT_EQ(CGETKDDATEN(*kd, "999999", true, false), "Kunde zur Kunden-Nr. 999999 nicht vorhanden !!!");
    EXPECT_EQ(kd->order(), 1);
    EXPECT_EQ(kd->recno(), rec);
    // The one call with `stay` set comes last because it leaves the table on 100001.
    CGETKDDATEN(*kd, "100001", false, true);
    EXPECT_EQ(fieldTrim(*kd, "KDNR"), "100001");
}

using CustomerDeletion = Fixture;

TEST_F(CustomerDeletion, ContactsTextDeletionOfContactsAndTheRecord) {
    auto& tel = openContacts(s, dir.path());
    DateFormat df;
    EXPECT_EQ(CTEXT_KDTEL(tel, "100001", df), "Contact no found !");
    addRecord(tel, {{"KDNR", "100001"}, {"AP_NAME", "Anna Ton"}, {"AP_FUER", "Einkauf"}, {"GEBDAT", "19800312"},
                    {"EMAIL", "anna@klang.de"}});
    addRecord(tel, {{"KDNR", "100001"}, {"AP_NAME", "Bernd"}});
    addRecord(tel, {{"KDNR", "100002"}, {"AP_NAME", "Carla"}});
    // Columns are joined by two blanks and empty ones keep their separators. Bernd has no birth
    // date, so his line carries the empty date with its two dots and then only the blanks around
    // two empty columns.
    EXPECT_EQ(CTEXT_KDTEL(tel, "100001", df),
              "Delete contact:\r\n100001  Anna Ton  12.03.80  Einkauf  anna@klang.de\r\n"
              "100001  Bernd    .  .      \r\n");
    // The contact of 100002 must survive, which the text for that customer checks below.
    EXPECT_EQ(DELKDTELRECS(tel, "100001", ui), 2);
    EXPECT_EQ(CTEXT_KDTEL(tel, "100001", df), "Contact no found !");
    EXPECT_NE(CTEXT_KDTEL(tel, "100002", df), "Contact no found !");

    go("100001");
    ASSERT_TRUE(deleteCurrentCustomer(*kd, ui));
    // The table has to stand on a live neighbour afterwards, and the deleted record must no longer
    // hold its number.
    EXPECT_FALSE(kd->eof());
    EXPECT_NE(fieldTrim(*kd, "KDNR"), "100001");
    EXPECT_TRUE(kdnrFree(*kd, "100001"));
}

// ---- two processes ------------------------------------------------------------------------------------

// Starts `n` child processes that wait for the go file, run `body` and exit with its result.
template <typename Body>
std::vector<int> race(const fs::path& dir, int n, Body body) {
    // The starting gate: children poll for this file and it is created only after the last fork,
    // so that the bodies begin almost together.
    fs::path go = dir / "go";
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i) {
        pid_t pid = ::fork();
        // A child never leaves this block. _exit ends it without running the destructors and exit
        // handlers it inherited, among them those of the parent's fixture.
        if (pid == 0) {
            while (!fs::exists(go)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Stays 99 when the body throws, which no body returns itself.
            int code = 99;
            try {
                code = body(i);
            } catch (...) {
            }
            ::_exit(code);
        }
        pids.push_back(pid);
    }
    std::ofstream(go) << "go";
    std::vector<int> codes;
    for (pid_t p : pids) {
        int status = 0;
        ::waitpid(p, &status, 0);
        // 98 stands for a child that a signal ended.
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 98);
    }
    // Without this the children of the next round would find the gate open and start one by one.
    fs::remove(go);
    return codes;
}

TEST_F(CustomerMarks, TwoProcessesRaceForTheOrderMark) {
    for (int round = 0; round < 3; ++round) {
        go("100002");
        // The winner of the round before never releases its mark, so it is emptied here; otherwise
        // every child would be refused.
        if (!fieldTrim(*kd, "AUFAKTVON").empty()) {
            setFields(*kd, {{"AUFAKTVON", ""}});
        }
        // Each child opens its own session after the fork, so that no file handle or lock is
        // shared with the parent or a sibling.
        auto codes = race(dir.path(), 4, [&](int i) {
            xbase::Session mine;
            auto& t = openCustomers(mine, dir.path());
            if (!gotoCustomer(t, "100002")) return 3;
            GiveUpUi childUi;
            // The codes U0X to U3X must differ, since a user is let in again on his own mark.
            // Their three letters are the size checked at the end.
            std::string user = "U" + std::to_string(i) + "X";
            auto r = takeOrderMark(t, user, childUi);
            return r.status == MarkStatus::Taken ? 0 : r.status == MarkStatus::Busy ? 1 : 2;
        });
        int taken = 0;
        for (int c : codes) {
            // Losers must see Busy (1). A lock given up (2) or a customer not found (3) fails the
            // round.
            EXPECT_TRUE(c == 0 || c == 1) << c;
            taken += c == 0;
        }
        EXPECT_EQ(taken, 1) << "round " << round;
        kd->skip(0);
        EXPECT_EQ(fieldTrim(*kd, "AUFAKTVON").size(), 3u);
    }
}

TEST_F(CustomerNumbers, TwoProcessesRaceForTheSameNewNumber) {
    auto codes = race(dir.path(), 4, [&](int) {
        xbase::Session mine;
        auto& t = openCustomers(mine, dir.path());
        // both checked the number before either appended
        if (!kdnrFree(t, "200000")) return 3;
        GiveUpUi childUi;
        auto r = appendCustomer(t, "200000", Date::today(), childUi);
        if (r.status == NewCustomer::Appended) {
            putText(t, "NAME1", "Neu");
            // Committed while the table is still locked, so that the next process to get the lock
            // finds the number in its second check.
            t.commit();
            t.unlock();
            return 0;
        }
        return r.status == NewCustomer::NumberTaken ? 1 : 2;
    });
    // A child that starts late may already find the number taken and leave with 3, so only the
    // successes are counted.
    int appended = 0;
    for (int c : codes) appended += c == 0;
    EXPECT_EQ(appended, 1);
    int withNumber = 0;
    // Walks the whole table, because a seek would stop at the first match and hide a second record
    // with the number.
    kd->setOrder(common::orders::NATURAL);
    for (kd->goTop(); !kd->eof(); kd->skip(1)) withNumber += fieldTrim(*kd, "KDNR") == "200000";
    EXPECT_EQ(withNumber, 1);
}

TEST(CustomerOpsFields, ATableWithoutARequiredFieldFailsNamingTableAndField) {
    struct Case {
        const char* layout;
        const char* dropped;
        void (*call)(xbase::Table&);
    };
    // Static, because the lambdas below must capture nothing to convert to plain function
    // pointers.
    static GiveUpUi ui;
    const Case cases[] = {
        {"kunden", "KDNR", +[](xbase::Table& t) { findCustomerRecord(t, "100001"); }},
        {"kunden@us", "NAME1", +[](xbase::Table& t) { CGETKDNAMORT(t, "100001"); }},
        {"kunden@branch", "ORT", +[](xbase::Table& t) { CGETKDDATEN(t, "100001", true, false, 20); }},
        {"kunden", "ERFASSTAM", +[](xbase::Table& t) { appendCustomer(t, "100009", Date::fromYmd(2024, 3, 1), ui); }},
        {"kunden", "AUFAKTVON", +[](xbase::Table& t) { takeOrderMark(t, "ABC", ui); }},
        {"kunden@us", "AUFAKTVON", +[](xbase::Table& t) { releaseOrderMark(t, 1, "ABC", ui); }},
        // A head-office link written to a table without the field would be lost.
        {"kunden", "PARENT_NO", +[](xbase::Table& t) { writeParent(t, "100001", ui); }},
        {"kd_telnr", "AP_NAME", +[](xbase::Table& t) { CTEXT_KDTEL(t, "100001", DateFormat{}); }},
        {"xkdtelnr", "KDNR", +[](xbase::Table& t) { DELKDTELRECS(t, "100001", ui); }},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        // Each case builds its table anew under the same name, which the message check relies on.
        fs::remove(dir.path() / "t.dbf");
        auto t = xbase::Table::open(common::testing::createTableWithout(dir.path(), "t", c.dropped, c.layout));
        try {
            c.call(*t);
            ADD_FAILURE() << c.layout << " without " << c.dropped << " was accepted";
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.field, c.dropped) << c.layout;
            EXPECT_NE(std::string(e.what()).find("t.dbf"), std::string::npos) << e.what();
        }
    }
}

TEST(CustomerOpsFields, TheExportTableHasNoBranches) {
    TempFolder dir;
    xbase::Session s;
    xbase::Table& xkd = openCustomers(s, dir.path(), true, LayoutVariant::Export);
    addRecord(xkd, {{"KDNR", "300001"}, {"NAME1", "Export One"}});
    addRecord(xkd, {{"KDNR", "300002"}, {"NAME1", "Export Two"}});
    // Record numbers start at 1, so 0 excludes no record. This layout has no head-office link, and
    // the lookup answers false where writeParent would throw.
    EXPECT_FALSE(LISBOSS(xkd, "300001", 0));
}

}  // namespace
}  // namespace xq::customers

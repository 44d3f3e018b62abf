// A booking carried out in one go: the order of flushes (before-values on the disk before any
// table write, every table on the disk before DONE), flushes that do not grow with the booking,
// nothing written when a lock is given up or a record is not as expected, two steps on one
// record chained, recovery after a kill at every flush, and two bookings over the same records in
// opposite order that never wait for each other in a circle.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "common/intentjournal.h"
#include "common/intentjournal_detail.h"
#include "common/intentjournal_testsupport.h"

namespace xq::common {
namespace {

namespace fs = std::filesystem;
using xbase::Table;
using namespace std::chrono_literals;

// Gives up every lock at the first question, on a clock of its own.
class GivingUpUi : public LockUi {
public:
    LockClock::time_point now() override { return t; }
    void pause(LockClock::duration d) override { t += d; }
    void sleep(LockClock::duration d) override { t += d; }
    int ask(const LockQuestion&) override { return 2; }   // "Abbruch"
    LockClock::time_point t{};
};

// Waits with one-millisecond pauses and always answers "warten".
class WaitingUi : public LockUi {
public:
    void pause(LockClock::duration) override { std::this_thread::sleep_for(1ms); }
    int ask(const LockQuestion&) override { return 1; }
};

class Batch : public testing::StockBookTest {
protected:
    Batch() : StockBookTest("batch") {}

    // The anchor, then per line: the stock of A1 taken by `q` (two lines of one article chain) with
    // a protocol record of the stock before and after; A2 marked (expected "frei"); A3 removed;
    // the anchor's own record released for print; a mail.
    JournalPlan plan(int lines = 2) {
        JournalPlan p;
        p.title = "Beleg 000042";
        JournalStep anchor;
        anchor.kind = StepKind::Append;
        anchor.table = "book";
        anchor.key = {{"KEY", "B42"}};
        anchor.image = {{"KEY", "B42"}, {"AMOUNT", "     30.00"}, {"OLD", "    0.00"}};
        anchor.label = "Beleg";
        p.steps.push_back(anchor);
        for (int i = 0; i < lines; ++i) {
            int takeStep = int(p.steps.size());
            p.steps.push_back(take(i % 2 ? -1.0 : -3.0));
            JournalStep line;
            line.kind = StepKind::Append;
            line.table = "book";
            line.key = {{"KEY", "L" + std::to_string(i)}};
            line.image = {{"KEY", "L" + std::to_string(i)}, {"AMOUNT", i % 2 ? "     -1.00" : "     -3.00"}};
            line.derived = {{"OLD", takeStep, "QTY", false}, {"NEW", takeStep, "QTY", true}};
            line.label = "Protokoll A1";
            p.steps.push_back(line);
        }
        p.steps.push_back(mark());
        p.steps.push_back(gone());
        JournalStep ready;
        ready.kind = StepKind::Update;
        ready.table = "book";
        ready.key = {{"KEY", "B42"}};
        ready.changes = {{"OLD", true, 1, ""}};
        ready.label = "Druckfreigabe";
        p.steps.push_back(ready);
        JournalStep mail;
        mail.kind = StepKind::Action;
        mail.action = "mail";
        mail.label = "Mail";
        p.steps.push_back(mail);
        return p;
    }

    ActionHandler countMails() {
        return [this](const JournalStep&, bool) {
            std::ofstream(dir / "mails", std::ios::app) << "x\n";
            return ActionResult::Done;
        };
    }

    void expectWhole() {
        EXPECT_EQ(rows("stock"), (std::vector<std::string>{"A1|6.00|frei|", "A2|5.00|gebucht|"}));
        EXPECT_EQ(rows("book"), (std::vector<std::string>{"B42|30.00|1.00||", "L0|-3.00|10.00|7.00|", "L1|-1.00|7.00|6.00|"}));
    }
    void expectNothing() { expectTablesUntouched(); }
    std::string journalText() {
        std::ifstream in(dir / "jrn" / "B.jrn");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(Batch, BeforeValuesReachTheDiskBeforeAnyWriteAndTablesBeforeDone) {
    std::vector<std::string> events;
    setJournalSyncSeam([&](const std::string& what) {
        events.push_back(what == "journal" || what == "folder" || what == "log" ? what : "table " + fs::path(what).stem().string());
    });
    setJournalWriteSeam([&](int step) { events.push_back("write " + std::to_string(step)); });
    setJournalSeam([&](int step) {
        if (step == kSeamArmed) events.push_back("armed");
        if (step == kSeamOnDisk) events.push_back("on disk");
    });
    {
        Tables t(dir.path());
        auto j = IntentJournal::create(dir / "jrn", "B", plan());
        JournalRunner r(j, t.resolver(), countMails());
        ASSERT_EQ(r.runAll(), StepResult::Done) << r.problem();
        EXPECT_TRUE(j.allDone());
        j.remove();
    }
    expectWhole();
    auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
    auto lastWrite = std::find_if(events.rbegin(), events.rend(), [](const std::string& e) { return e.rfind("write", 0) == 0; });
    ASSERT_NE(lastWrite, events.rend());
    const long lastWriteAt = long(events.rend() - lastWrite) - 1;
    // The plan and its name, then the before-values of every step in one flush, then the writes.
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 4),
              (std::vector<std::string>{"journal", "folder", "journal", "armed"}));
    EXPECT_EQ(events[4], "write 0");
    // Each table on the disk once, after its last write and before the one DONE flush.
    EXPECT_EQ(std::count(events.begin(), events.end(), "table stock"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "table book"), 1);
    EXPECT_GT(at("table stock"), lastWriteAt);
    EXPECT_GT(at("table book"), lastWriteAt);
    EXPECT_LT(at("table book"), at("on disk"));
    ASSERT_LT(size_t(at("on disk")) + 1, events.size());
    EXPECT_EQ(events[size_t(at("on disk")) + 1], "journal");   // DONE
    EXPECT_EQ(events.back(), "folder");                       // the journal removed
}

TEST_F(Batch, FlushesDoNotGrowWithTheBooking) {
    auto flushes = [&](int lines, const char* name) {
        Tables t(dir.path());
        long before = journalSyncCount();
        auto j = IntentJournal::create(dir / "jrn", name, plan(lines));
        JournalRunner r(j, t.resolver(), countMails());
        EXPECT_EQ(r.runAll(), StepResult::Done) << r.problem();
        j.remove();
        return journalSyncCount() - before;
    };
    long few = flushes(2, "few");
    TearDown();
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    SetUp();
    long many = flushes(60, "many");
    EXPECT_EQ(few, many);
    EXPECT_LE(few, 8);
}

TEST_F(Batch, ALockGivenUpOrARecordNotAsExpectedWritesNothing) {
    for (bool givenUp : {true, false}) {
        SCOPED_TRACE(givenUp ? "lock given up" : "record changed");
        TearDown();
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        SetUp();
        auto other = Table::open(dir / "stock");
        other->goTo(2);
        ASSERT_TRUE(other->lockRecord());
        if (!givenUp) {
            other->putStr(other->field("TXT"), "fremd");
            other->unlock();
        }
        GivingUpUi ui;
        Tables t(dir.path());
        auto j = IntentJournal::create(dir / "jrn", "B", plan());
        JournalRunner r(j, t.resolver(), countMails(), ui);
        EXPECT_EQ(r.runAll(), givenUp ? StepResult::GivenUp : StepResult::Open);
        EXPECT_TRUE(r.wroteNothing());
        EXPECT_EQ(r.failedStep(), int(plan().steps.size()) - 4);   // the mark of A2
        EXPECT_EQ(journalText().find("ARM"), std::string::npos);
        other->unlock();
        // The booking's locks are gone with it: another desk gets A1 at once.
        other->goTo(1);
        EXPECT_TRUE(other->lockRecord());
        other->unlock();
        j.remove();
        EXPECT_TRUE(rows("book").empty());
        EXPECT_EQ(rows("stock")[0], "A1|10.00|frei|");
    }
}

// Killed right after each flush to disk of a booking: the next start leaves nothing (before the
// before-values were on the disk) or the whole booking, chained steps included, and never a
// journal left open.
TEST_F(Batch, KilledAfterEveryFlushRecoversNothingOrTheWhole) {
    bool wholeSeen = false;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("killed after flush " + std::to_string(n));
        TearDown();
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        SetUp();
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int seen = 0;
            setJournalSyncSeam([&seen, n](const std::string&) {
                if (++seen == n) ::_exit(9);
            });
            Tables t(dir.path());
            auto j = IntentJournal::create(dir / "jrn", "B", plan());
            JournalRunner r(j, t.resolver(), countMails());
            if (r.runAll() != StepResult::Done) ::_exit(3);
            j.remove();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        ASSERT_NE(WEXITSTATUS(status), 3);
        {
            Tables t(dir.path());
            for (const auto& f : journalFiles(dir / "jrn")) {
                auto j = IntentJournal::claim(f);
                ASSERT_TRUE(j);
                JournalRunner r(*j, t.resolver(), countMails());
                EXPECT_NE(r.recover(dir / "jrn").outcome, RecoveryResult::LeftOpen);
            }
        }
        EXPECT_TRUE(journalFiles(dir / "jrn").empty());
        if (rows("book").empty()) {
            expectNothing();
            EXPECT_FALSE(wholeSeen);   // once whole, always whole
        } else {
            expectWhole();
            wholeSeen = true;
        }
        if (WEXITSTATUS(status) == 0) break;   // it finished before the nth flush
        ASSERT_LT(n, 40);
    }
    EXPECT_TRUE(wholeSeen);
}

// Two desks book over A1 and A2 at once, one planned A1 first, the other A2 first: each holds its
// records together, taken in one order, so neither waits for the other in a circle.
TEST_F(Batch, TwoBookingsOverTheSameRecordsInOppositeOrderBothFinish) {
    auto child = [&](bool a1First, const char* tag) {
        pid_t pid = ::fork();
        if (pid == 0) {
            WaitingUi ui;
            Tables t(dir.path());
            for (int round = 0; round < 15; ++round) {
                JournalPlan p;
                p.title = tag;
                for (const char* k : {"A1", "A2"}) {
                    JournalStep s;
                    s.kind = StepKind::Update;
                    s.table = "stock";
                    s.recno = std::string(k) == "A1" ? 1 : 2;
                    s.key = {{"KEY", k}};
                    s.changes = {{"QTY", true, 1, ""}};
                    s.label = k;
                    p.steps.push_back(s);
                }
                if (!a1First) std::swap(p.steps[0], p.steps[1]);
                auto j = IntentJournal::create(dir / "jrn", std::string(tag) + std::to_string(round), p);
                JournalRunner r(j, t.resolver(), {}, ui);
                if (r.runAll() != StepResult::Done) ::_exit(3);
                j.remove();
            }
            ::_exit(0);
        }
        return pid;
    };
    pid_t a = child(true, "a"), b = child(false, "b");
    auto deadline = std::chrono::steady_clock::now() + 60s;
    int done = 0;
    bool ok = true;
    while (done < 2 && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        pid_t p = ::waitpid(-1, &status, WNOHANG);
        if (p == a || p == b) {
            ++done;
            ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
    if (done < 2) {
        ::kill(a, SIGKILL);
        ::kill(b, SIGKILL);
        ::waitpid(a, nullptr, 0);
        ::waitpid(b, nullptr, 0);
    }
    ASSERT_EQ(done, 2) << "the two bookings wait for each other";
    EXPECT_TRUE(ok);
    EXPECT_EQ(rows("stock")[0], "A1|40.00|frei|");
    EXPECT_EQ(rows("stock")[1], "A2|35.00|frei|");
}

// The threads that flush side by side: every job runs once, also in a batch larger than the
// threads; a failing job's error reaches the caller after every other job ended; and a forked child
// (the crash tests' bookings) flushes on threads of its own: its parent's are not in it, waiting for
// them would hang.
TEST(SideBySide, RunsEveryJobOnceReportsAFailureAndServesAForkedChild) {
    for (size_t n : {1u, 5u, 200u}) {
        std::vector<std::atomic<int>> ran(n);
        std::vector<std::function<void()>> jobs;
        for (size_t i = 0; i < n; ++i) jobs.push_back([&ran, i] { ++ran[i]; });
        journal_detail::sideBySide(jobs);
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(ran[i].load(), 1) << n << " " << i;
    }
    std::atomic<int> slowEnded{0};
    std::vector<std::function<void()>> failing = {
        [] { throw std::runtime_error("disk gone"); },
        [&] {
            std::this_thread::sleep_for(20ms);
            ++slowEnded;
        },
    };
    try {
        journal_detail::sideBySide(failing);
        ADD_FAILURE() << "the failure was not reported";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk gone");
    }
    EXPECT_EQ(slowEnded.load(), 1);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(20);   // a child waiting for its parent's threads ends here instead of hanging
        std::atomic<int> count{0};
        std::vector<std::function<void()>> jobs(40, [&] { ++count; });
        journal_detail::sideBySide(jobs);
        ::_exit(count.load() == 40 ? 0 : 3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace xq::common

// The lock and append retries on a fake clock with scripted answers. Locks of another holder come
// from a second open of the same table (the engine's locks belong to the open file, so a second
// open in this process contends like another process), and once from a real second process.
#include "common/netlock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>

#include "platform/values/temp_folder_testsupport.h"

namespace xq::common {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xbase::Table;

// A clock that moves only when the code pauses; answers and keys are scripted.
class ScriptedUi : public LockUi {
public:
    // Time stands still between calls, so an attempt costs nothing on this clock and the elapsed
    // time is exactly the sum of the pauses and sleeps.
    LockClock::time_point now() override { return t; }
    // The hook runs before the time moves, with the number of the pause counted from 1. A lock it
    // frees in pause 3 is therefore free for the attempt that follows pause 3, and not for the one
    // before it.
    void pause(LockClock::duration d) override {
        ++pauses;
        if (onPause) onPause(pauses);
        if (keys > 0) {
            // A key ends the pause early and is consumed.
            --keys;
            // A key costs 100 ms whatever length was asked for, so a test can tell shortened
            // pauses from full ones by the elapsed time.
            t += 100ms;
        } else {
            t += d;
        }
    }
    // Takes no key and runs no hook. The separate count lets a test prove which of the two ways of
    // waiting the code used.
    void sleep(LockClock::duration d) override {
        ++sleeps;
        t += d;
    }
    // The question is recorded and the hook run before the answer is given, so onAsk can free a
    // lock while the question is still open and the retry after the answer finds it free.
    int ask(const LockQuestion& q) override {
        asked.push_back(q);
        if (onAsk) onAsk(int(asked.size()));
        // A script that has run out answers 0, the same as Esc. The German questions give up on
        // that, but the English append goes on waiting, so its script has to end with a 2.
        if (answers.empty()) return 0;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    // The clock starts at the epoch of LockClock, so the distance from there is the whole time
    // waited, in seconds.
    double elapsed() const { return std::chrono::duration<double>(t - LockClock::time_point{}).count(); }

    LockClock::time_point t{};
    int pauses = 0, sleeps = 0, keys = 0;
    std::deque<int> answers;
    std::vector<LockQuestion> asked;
    std::function<void(int)> onPause, onAsk;
};

class NetLock : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_ / "t.dbf";
        // Field 0 is ten characters wide, so texts come back padded: "rec2" reads as "rec2      ".
        // The comparisons below spell the blanks out.
        Table::create(path_, "NAME,C,10,0;N,N,8,0");
        auto t = Table::open(path_);
        for (int i = 1; i <= 5; ++i) {
            EXPECT_TRUE(t->append());
            t->putStr(0, "rec" + std::to_string(i));
            t->putNum(1, i);
        }
        // The tests count on five records with no lock left over from filling the table.
        t->unlock();
    }

    std::unique_ptr<Table> open() { return Table::open(path_); }

    // Has to stay declared before dir_, which is initialised from it; members are built in the
    // order of their declaration.
    xq::testkit::TempFolder folder_{"netlock"};
    fs::path dir_ = folder_.path(), path_;
};

// ---- the retry series -----------------------------------------------------------------------------

TEST_F(NetLock, AddrecMakesFiveAttemptsInTwoSecondsWhileTheTableIsLocked) {
    auto mine = open(), other = open();
    ASSERT_TRUE(other->lockFile());
    ScriptedUi ui;
    EXPECT_FALSE(ADDREC(2, *mine, ui));
    // One attempt, one at once, three after a pause each, and a last pause: 2 s in all.
    EXPECT_EQ(ui.pauses, 4);
    // Four pauses of half a second. The sum is exact in binary, so the test can ask for equality.
    EXPECT_DOUBLE_EQ(ui.elapsed(), 2.0);
    // A failed append must not leave a blank record behind.
    EXPECT_EQ(mine->lastRec(), 5u);
}

TEST_F(NetLock, AddrecSucceedsOnTheFifthAttemptAndLeavesTheRecordLocked) {
    auto mine = open(), other = open();
    ASSERT_TRUE(other->lockFile());
    ScriptedUi ui;
    ui.onPause = [&](int n) {
        // Attempts 1 and 2 come before the first pause, attempt 3 after pause 1 and attempt 4
        // after pause 2. Freed in pause 3, the table is there for attempt 5, the last one.
        if (n == 3) other->unlock();
    };
    ASSERT_TRUE(ADDREC(2, *mine, ui));
    EXPECT_EQ(ui.pauses, 3);
    EXPECT_EQ(mine->recno(), 6u);
    EXPECT_TRUE(mine->isLocked(6));
    // Asks the engine through the other open as well, because isLocked on the own table would also
    // be true if just the bookkeeping said so.
    EXPECT_FALSE(other->lockRecord(6));
}

// The file lock pauses before each retry, the record lock after it: freed during the last pause,
// only the file lock still gets it.
struct OrderCase {
    const char* name;
    bool fileLock;
    // The number of the pause in which the holder lets go; 99 lies beyond the four pauses of a
    // series and so stands for not at all.
    int freedInPause;
    bool expected;
    int pauses;
};

class RetryOrder : public NetLock, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(RetryOrder, LastChance) {
    const OrderCase& c = GetParam();
    auto mine = open(), other = open();
    mine->goTo(3);
    // One record locked by another is enough to block the file lock, so record 1 serves there. The
    // record lock needs the very record that `mine` stands on, 3.
    ASSERT_TRUE(c.fileLock ? other->lockRecord(1) : other->lockRecord(3));
    ScriptedUi ui;
    ui.onPause = [&](int n) {
        if (n == c.freedInPause) other->unlock();
    };
    bool got = c.fileLock ? FILLOCK(2, *mine, ui) : RECLOCK(2, *mine, ui);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(ui.pauses, c.pauses);
    EXPECT_LE(ui.elapsed(), 2.0);
}

// The second and third cases are the pair that matters. With the holder gone in pause 4, the
// record lock has used its fifth attempt already and fails, while the file lock still has its
// attempt after that pause and succeeds. Both count four pauses.
INSTANTIATE_TEST_SUITE_P(Locks, RetryOrder,
                         ::testing::Values(OrderCase{"RecordFreedInThirdPause", false, 3, true, 3},
                                           OrderCase{"RecordFreedInLastPause", false, 4, false, 4},
                                           OrderCase{"FileFreedInLastPause", true, 4, true, 4},
                                           OrderCase{"FileNeverFreed", true, 99, false, 4},
                                           OrderCase{"RecordNeverFreed", false, 99, false, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetLock, KeysShortenThePausesButNotTheBudget) {
    auto mine = open(), other = open();
    mine->goTo(2);
    ASSERT_TRUE(other->lockRecord(2));
    ScriptedUi ui;
    // Six keys use up 0.6 s of the 2 s. The pauses after them have to fill the remaining 1.4 s
    // exactly, neither ending early nor running past the budget.
    ui.keys = 6;
    EXPECT_FALSE(RECLOCK(2, *mine, ui));
    EXPECT_EQ(ui.keys, 0);              // every key was taken by a pause
    EXPECT_GT(ui.pauses, 4);            // so more attempts fit into the budget
    EXPECT_DOUBLE_EQ(ui.elapsed(), 2.0);
}

TEST_F(NetLock, AFreeRecordIsLockedAtOnceAndReleasesTheOthers) {
    auto mine = open();
    ScriptedUi ui;
    mine->goTo(2);
    ASSERT_TRUE(RECLOCK(2, *mine, ui));
    mine->goTo(4);
    ASSERT_TRUE(NETRECLOCK(*mine, ui));
    // Locking record 4 has dropped the lock on record 2; a caller that needs two records at once
    // cannot get them by calling this twice.
    EXPECT_EQ(mine->lockedRecords(), std::vector<uint32_t>{4});
    EXPECT_EQ(ui.pauses, 0);
    EXPECT_TRUE(ui.asked.empty());
}

TEST_F(NetLock, NothingToLockAtTheEndOfTheTable) {
    auto mine = open();
    mine->goBottom();
    // One step past the last record puts the table at its end, where there is no current record to
    // lock.
    mine->skip(1);
    ScriptedUi ui;
    // Answers that would keep the waiting going. They must stay unused: the call has to fail at
    // once, without a question.
    ui.answers = {1, 1, 1};
    EXPECT_FALSE(NETRECLOCK(*mine, ui));
    EXPECT_TRUE(ui.asked.empty());
}

// ---- the questions --------------------------------------------------------------------------------

TEST_F(NetLock, NetaddrecAsksAfterTwoSecondsAndWaitsOnRequest) {
    auto mine = open(), other = open();
    ASSERT_TRUE(other->lockFile());
    ScriptedUi ui;
    ui.answers = {1, 2};   // "warten", then "Abbruch"
    EXPECT_FALSE(NETADDREC(*mine, ui));
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[0].lines, appendQuestion().lines);
    EXPECT_EQ(ui.asked[0].lines[3], "oder mit 'Abbruch' auf die Neuanlage verzichten");
    EXPECT_EQ(ui.asked[0].buttons, (std::vector<std::string>{"warten", "Abbruch"}));
    // Each series has four pauses of half a second, so two series make 8 pauses and 4.0 s. The
    // time a question stays open is not counted by this clock.
    EXPECT_EQ(ui.pauses, 8);   // two series of five attempts
    EXPECT_DOUBLE_EQ(ui.elapsed(), 4.0);
    EXPECT_EQ(mine->lastRec(), 5u);
}

TEST_F(NetLock, WaitingAfterTheQuestionGetsTheLockOnceItIsFree) {
    auto mine = open(), other = open();
    mine->goTo(5);
    ASSERT_TRUE(other->lockRecord(5));
    ScriptedUi ui;
    ui.answers = {1};
    // The holder lets go while the question is open, so the series started by the answer 1
    // succeeds and no second question follows.
    ui.onAsk = [&](int) { other->unlock(); };
    ASSERT_TRUE(NETRECLOCK(*mine, ui));
    EXPECT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0].lines, recordLockQuestion().lines);
    EXPECT_TRUE(mine->isLocked(5));
}

TEST_F(NetLock, EscGivesUpTheFileLock) {
    auto mine = open(), other = open();
    ASSERT_TRUE(other->lockRecord(1));
    ScriptedUi ui;
    // Esc and the button "Abbruch" (2) have the same effect here, unlike in the English append
    // further down.
    ui.answers = {0};
    EXPECT_FALSE(NETFILELOCK(*mine, ui));
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0].lines[3], "oder mit 'Abbruch' auf die Bearbeitung verzichten");
    EXPECT_EQ(ui.asked[0].lines[2], "Sie können warten, bis die Datei frei wird");
    EXPECT_FALSE(mine->fileLocked());
}

TEST_F(NetLock, TheWaitingLockPausesAndAsksInsteadOfSpinning) {
    auto mine = open(), other = open();
    mine->goTo(1);
    ASSERT_TRUE(other->lockRecord(1));
    ScriptedUi ui;
    ui.answers = {1, 2};
    EXPECT_FALSE(waitRecordLock(*mine, ui));
    EXPECT_EQ(ui.asked.size(), 2u);
    // 5 s divided by 0.5 s gives 10 pauses a series, and the answer 1 buys one more series: 20
    // pauses, 10 s. A loop without pauses would not move this clock at all.
    EXPECT_EQ(ui.pauses, 20);   // two series of 5 s in half-second pauses
    EXPECT_DOUBLE_EQ(ui.elapsed(), 10.0);
}

// ---- the export build's append ----------------------------------------------------------------------

TEST_F(NetLock, TheEnglishAppendReportsThatNothingWasAppended) {
    auto mine = open(), other = open();
    ASSERT_TRUE(other->lockFile());
    ScriptedUi ui;
    // Only 2 ends the waiting, so there are three series of 2 s, one before each question, which
    // gives the 6.0 s below.
    ui.answers = {1, 0, 2};   // "yes", Esc (also waits), " no "
    EXPECT_FALSE(LNETADDREC(*mine, ui));
    ASSERT_EQ(ui.asked.size(), 3u);
    EXPECT_TRUE(ui.asked[0].alert);
    EXPECT_EQ(ui.asked[0].buttons, (std::vector<std::string>{"yes", " no "}));
    // Joined with semicolons the lines give the whole text of the alert. The third line is a
    // single blank and has to be kept.
    EXPECT_EQ(ui.asked[0].lines[0] + ";" + ui.asked[0].lines[1] + ";" + ui.asked[0].lines[2] + ";" + ui.asked[0].lines[3],
              "The file you want to append is just locked; by an other application.; ; Do you want to wait until the file is free ?");
    EXPECT_EQ(ui.pauses, 0);   // no key is taken from the user
    EXPECT_GT(ui.sleeps, 0);
    EXPECT_DOUBLE_EQ(ui.elapsed(), 6.0);
    EXPECT_EQ(mine->lastRec(), 5u);
}

TEST_F(NetLock, TheEnglishAppendAppendsWhenTheFileIsFree) {
    auto mine = open();
    ScriptedUi ui;
    ASSERT_TRUE(LNETADDREC(*mine, ui));
    EXPECT_EQ(mine->recno(), 6u);
    EXPECT_TRUE(mine->isLocked(6));
}

TEST_F(NetLock, TheEnglishRecordLockWaitsOnYesAndGivesUpOnNo) {
    auto mine = open(), other = open();
    mine->goTo(2);
    ASSERT_TRUE(other->lockRecord(2));
    ScriptedUi ui;
    // One series of 2 s runs before each question, so the two questions come to 4.0 s.
    ui.answers = {1, 2};   // "yes", then "no"
    EXPECT_FALSE(LNETRECLOCK(*mine, ui));
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[0].lines, englishRecordLockQuestion().lines);
    EXPECT_EQ(ui.asked[0].buttons, (std::vector<std::string>{"yes", "no"}));
    EXPECT_DOUBLE_EQ(ui.elapsed(), 4.0);
    EXPECT_FALSE(mine->isLocked(2));
    other->unlock();
    // The script is used up by now, so this passes because the record is free at the first series
    // and not because of an answer.
    ASSERT_TRUE(LNETRECLOCK(*mine, ui));
    EXPECT_TRUE(mine->isLocked(2));
}

// ---- guards ----------------------------------------------------------------------------------------------

TEST_F(NetLock, AGuardWritesAndReleasesAtScopeEnd) {
    auto mine = open(), other = open();
    ScriptedUi ui;
    mine->goTo(3);
    {
        // The guard tests as true while it holds the lock. The inner block sets its lifetime, and
        // no unlock call is needed.
        TableLock lock = heldRecordLock(*mine, ui);
        ASSERT_TRUE(lock);
        mine->putStr(0, "changed");
        EXPECT_FALSE(other->lockRecord(3));
    }
    other->goTo(3);
    EXPECT_EQ(other->str(0), "changed   ");
    EXPECT_TRUE(other->lockRecord(3));
    // The expectation just above left record 3 locked by `other`. The 2 declines to wait, and the
    // guard comes back empty, holding nothing.
    ui.answers = {2};
    EXPECT_FALSE(heldRecordLock(*mine, ui));
    EXPECT_FALSE(mine->isLocked(3));
}

TEST_F(NetLock, AGuardHoldsAnAppendedRecord) {
    auto mine = open(), other = open();
    ScriptedUi ui;
    {
        TableLock added = heldAppend(*mine, ui);
        ASSERT_TRUE(added);
        mine->putStr(0, "new");
    }
    // A file lock fails as long as anyone else holds a record, so this success proves that the
    // guard released the appended record at the end of its block.
    EXPECT_TRUE(other->lockFile());
    other->goTo(6);
    EXPECT_EQ(other->str(0), "new       ");
}

// ---- the browse skip --------------------------------------------------------------------------------------

struct SkipCase {
    const char* name;
    uint32_t from;
    long n;
    // The steps really made, with their sign. It is smaller than n where an end of the table stops
    // the move.
    long moved;
    uint32_t to;
};

class Skipper : public NetLock, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(Skipper, MovesWithinTheTable) {
    const SkipCase& c = GetParam();
    auto t = open();
    t->goTo(c.from);
    EXPECT_EQ(SKIPPER(*t, c.n), c.moved);
    EXPECT_EQ(t->recno(), c.to);
    // Running into the end must leave the table on the last record, not behind it, or a browse
    // would show an empty row.
    EXPECT_FALSE(t->eof());
}

// From record 4 a move of 5 finds just record 5, so it reports 1. From record 2 a move of -5
// reports -1 and stops on record 1.
INSTANTIATE_TEST_SUITE_P(Browse, Skipper,
                         ::testing::Values(SkipCase{"PastTheEndFromTheLastButOne", 4, 5, 1, 5},
                                           SkipCase{"BeforeTheStartFromTheSecond", 2, -5, -1, 1},
                                           SkipCase{"ForwardWithin", 1, 3, 3, 4},
                                           SkipCase{"BackwardWithin", 5, -2, -2, 3},
                                           SkipCase{"ForwardOnTheLast", 5, 1, 0, 5},
                                           SkipCase{"BackwardOnTheFirst", 1, -1, 0, 1},
                                           SkipCase{"Zero", 3, 0, 0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetLock, SkipperZeroShowsChangesOfOtherUsers) {
    auto mine = open(), other = open();
    mine->goTo(2);
    other->goTo(2);
    ASSERT_TRUE(other->lockRecord());
    other->putStr(0, "other");
    other->unlock();
    // `mine` still shows the record as it was read by goTo. A skip of zero is what makes it read
    // the record again, without moving.
    EXPECT_EQ(mine->str(0), "rec2      ");
    EXPECT_EQ(SKIPPER(*mine, 0), 0);
    EXPECT_EQ(mine->str(0), "other     ");
}

TEST_F(NetLock, SkipperOnAnEmptyTableMovesNothing) {
    fs::path p = dir_ / "empty.dbf";
    Table::create(p, "NAME,C,10,0");
    auto t = Table::open(p);
    // With no record to stand on, both directions report 0 rather than failing or looping.
    EXPECT_EQ(SKIPPER(*t, 3), 0);
    EXPECT_EQ(SKIPPER(*t, -3), 0);
}

// ---- another process ----------------------------------------------------------------------------------------

TEST_F(NetLock, AnotherProcessHoldingTheFileLockMakesTheUserChoose) {
    // One pipe for each direction. Single bytes on them put the steps of the two processes in
    // order, so that the test needs no real waiting time.
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        // Stays 1 unless the whole exchange is completed. A lock not obtained or an exception in
        // the child thus reaches the parent as its exit status.
        int rc = 1;
        try {
            // The child opens the table itself after the fork, so its lock belongs to an open of
            // its own and not to one shared with the parent.
            auto t = Table::open(path_);
            if (t->lockFile()) {
                char c = 'L';
                (void)!::write(toParent[1], &c, 1);
                // Hold the lock until the parent says so, then release and confirm.
                (void)!::read(toChild[0], &c, 1);
                t->unlock();
                (void)!::write(toParent[1], &c, 1);
                (void)!::read(toChild[0], &c, 1);
                rc = 0;
            }
        } catch (...) {
        }
        ::_exit(rc);
    }
    char c = 0;
    // Blocks until the child reports that it holds the file lock; without this the append below
    // could come first and succeed.
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    auto mine = open();
    ScriptedUi ui;
    ui.answers = {1, 2};
    EXPECT_FALSE(NETADDREC(*mine, ui));   // five attempts, "warten", five more, "Abbruch"
    EXPECT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.pauses, 8);
    EXPECT_EQ(mine->lastRec(), 5u);

    // Now the other process gives way while the question is open.
    ScriptedUi ui2;
    ui2.answers = {1};
    // Sends the go-ahead and waits for the child's confirmation, so the lock is certainly gone
    // before the answer is returned and the next attempt made.
    ui2.onAsk = [&](int) {
        char go = 'U';
        (void)!::write(toChild[1], &go, 1);
        (void)!::read(toParent[0], &go, 1);
    };
    EXPECT_TRUE(NETADDREC(*mine, ui2));
    EXPECT_EQ(ui2.asked.size(), 1u);
    EXPECT_EQ(mine->lastRec(), 6u);
    mine->unlock();
    // Lets the child leave its last read and exit; it has to be sent before waitpid, which would
    // otherwise wait for a child that is itself waiting.
    char done = 'D';
    (void)!::write(toChild[1], &done, 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
}

}  // namespace
}  // namespace xq::common

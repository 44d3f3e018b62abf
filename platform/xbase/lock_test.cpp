// Two-process tests of the locks: a child process opens the same table and reports what it could
// do through its exit status.
#include "platform/xbase/lock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>

#include "platform/values/text.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::TempDir;

namespace {

using xq::testkit::inChild;

// Bits of a child's answers, so that one exit status carries several.
int bits(std::initializer_list<bool> answers) {
    int r = 0, i = 0;
    for (bool a : answers) r |= (a ? 1 : 0) << i++;
    return r;
}

fs::path makeTable(const TempDir& d, int records) {
    fs::path p = d / "t.dbf";
    Table::create(p, "NAME,C,10,0;N,N,8,0");
    TableOptions o;
    o.mode = OpenMode::Exclusive;
    auto t = Table::open(p, o);
    for (int i = 1; i <= records; ++i) {
        EXPECT_TRUE(t->append());
        t->putStr(0, "rec" + std::to_string(i));
        t->putNum(1, i);
    }
    return p;
}

bool tryRaw(const fs::path& p, uint64_t offset, uint64_t len, LockKind kind) {
    auto f = OsFile::open(p, OsFile::Mode::ReadWrite);
    return f.tryLock(offset, len, kind);
}

}  // namespace

TEST(Locks, RecordLockUsesTheSchemeTwoByte) {
    TempDir d("lock");
    auto p = makeTable(d, 5);
    auto t = Table::open(p, {});
    ASSERT_TRUE(t->lockRecord(5));
    int r = inChild([&] {
        auto c = Table::open(p, {});
        return bits({!c->lockRecord(5), c->lockRecord(4), !c->lockFile(),
                     !tryRaw(p, 1'000'000'005, 1, LockKind::Exclusive), tryRaw(p, 1'000'000'006, 1, LockKind::Exclusive),
                     tryRaw(p, 1'000'000'000, 1, LockKind::Exclusive)});
    });
    EXPECT_EQ(r, 0b111111);
    t->unlock();
    EXPECT_EQ(inChild([&] { return Table::open(p, {})->lockRecord(5) ? 1 : 0; }), 1);
}

TEST(Locks, FileLockCoversEveryRecordAndBlocksAppends) {
    TempDir d("lock");
    auto p = makeTable(d, 3);
    auto t = Table::open(p, {});
    ASSERT_TRUE(t->lockFile());
    int r = inChild([&] {
        auto c = Table::open(p, {});
        bool appended = c->append();
        return bits({!c->lockRecord(1), !c->lockRecord(3), !appended, c->lastRec() == 3,
                     !tryRaw(p, 1'000'000'001 + 999'999'999, 1, LockKind::Exclusive),
                     tryRaw(p, 2'000'000'002, 1, LockKind::Exclusive)});
    });
    EXPECT_EQ(r, 0b111111);
    EXPECT_EQ(t->lastRec(), 3u);
    t->unlock();
    EXPECT_EQ(inChild([&] { return Table::open(p, {})->lockFile() ? 1 : 0; }), 1);
}

TEST(Locks, RecordLockOfAnotherProcessRefusesTheFileLock) {
    TempDir d("lock");
    auto p = makeTable(d, 3);
    auto t = Table::open(p, {});
    ASSERT_TRUE(t->lockRecord(2));
    EXPECT_EQ(inChild([&] { return Table::open(p, {})->lockFile() ? 1 : 0; }), 0);
}

TEST(Locks, ExclusiveAndSharedOpensExcludeEachOther) {
    TempDir d("lock");
    auto p = makeTable(d, 1);
    TableOptions ex;
    ex.mode = OpenMode::Exclusive;
    auto openAs = [&](const TableOptions& o) {
        return inChild([&] {
            try {
                Table::open(p, o);
                return 1;
            } catch (const TableInUseError&) {
                return 2;
            }
        });
    };
    {
        auto t = Table::open(p, ex);
        EXPECT_EQ(openAs({}), 2);
        EXPECT_EQ(openAs(ex), 2);
    }
    {
        auto t = Table::open(p, {});
        EXPECT_EQ(openAs({}), 1);
        EXPECT_EQ(openAs(ex), 2);
        // The open-mode byte lies past the file-lock region and is held shared.
        EXPECT_FALSE(tryRaw(p, lockscheme::kOpenMode, 1, LockKind::Exclusive));
        EXPECT_TRUE(tryRaw(p, lockscheme::kOpenMode, 1, LockKind::Shared));
    }
    EXPECT_EQ(openAs(ex), 1);
}

TEST(Locks, ALockedRecordIsReadAgainFromTheFile) {
    TempDir d("lock");
    auto p = makeTable(d, 2);
    auto t = Table::open(p, {});
    t->goTo(1);
    EXPECT_EQ(t->num(1), 1);
    pid_t pid = ::fork();
    if (pid == 0) {
        try {
            auto c = Table::open(p, {});
            c->goTo(1);
            if (c->lockRecord()) {
                c->putNum(1, 42);
                c->unlock();
            }
            c->goBottom();
            if (c->append()) {  // another process appends
                c->putStr(0, "child");
                c->unlock();
            }
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(t->num(1), 1);  // the buffer is a copy ...
    ASSERT_TRUE(t->lockRecord());
    EXPECT_EQ(t->num(1), 42);  // ... refreshed when the record is locked
    t->putNum(1, 43);
    t->unlock();
    t->goTo(2);
    EXPECT_EQ(t->skip(), 1);  // skipping past the known end finds the appended record
    EXPECT_EQ(t->recno(), 3u);
    EXPECT_EQ(t->str(0), "child     ");
    t->goTo(1);
    EXPECT_EQ(t->num(1), 43);
}

TEST(Locks, ConcurrentAppendsGetDistinctRecords) {
    TempDir d("lock");
    auto p = makeTable(d, 0);
    const int kChildren = 3, kEach = 150;
    std::vector<pid_t> kids;
    for (int c = 0; c < kChildren; ++c) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int rc = 0;
            try {
                auto t = Table::open(p, {});
                for (int i = 0; i < kEach; ++i) {
                    if (!t->append()) {
                        --i;
                        continue;
                    }
                    t->putStr(0, "c" + std::to_string(c));
                    t->putNum(1, i);
                    t->unlock();
                }
            } catch (...) {
                rc = 1;
            }
            ::_exit(rc);
        }
        kids.push_back(pid);
    }
    xq::xbase::testing::expectChildrenSucceed(kids);
    auto t = Table::open(p, {});
    EXPECT_EQ(t->lastRec(), uint32_t(kChildren * kEach));
    std::set<std::string> seen;
    for (t->goTop(); !t->eof(); t->skip()) seen.insert(std::string(t->raw(0)) + std::string(t->raw(1)));
    EXPECT_EQ(seen.size(), size_t(kChildren * kEach));
    EXPECT_EQ(fs::file_size(p), t->dbf().headerLength() + uint64_t(kChildren * kEach) * t->dbf().recordLength() + 1);
}

TEST(Locks, TableLocksBookkeeping) {
    TempDir d("lock");
    auto p = makeTable(d, 0);
    auto f = OsFile::open(p, OsFile::Mode::ReadWrite);
    TableLocks l(&f);
    EXPECT_TRUE(l.lockRecord(1));
    EXPECT_TRUE(l.lockRecord(2));
    EXPECT_FALSE(l.isRecordLocked(1));
    EXPECT_TRUE(l.mayWrite(2));
    EXPECT_FALSE(l.mayWrite(1));
    EXPECT_TRUE(l.lockFile());
    EXPECT_TRUE(l.mayWrite(1));
    // Locking a record under the file lock must not punch a hole into it.
    EXPECT_TRUE(l.lockRecord(7));
    l.unlockRecord(7);
    EXPECT_FALSE(tryRaw(p, lockscheme::record(7), 1, LockKind::Exclusive));
    l.unlockAll();
    EXPECT_TRUE(tryRaw(p, lockscheme::record(7), 1, LockKind::Exclusive));
}

TEST(Locks, WriteRefusedWhileAnotherProcessHoldsTheRecord) {
    TempDir d("lock");
    auto p = makeTable(d, 2);
    int locked[2], release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        try {
            auto c = Table::open(p, {});
            c->goTo(1);
            if (c->lockRecord()) {
                (void)!::write(locked[1], "l", 1);
                char x;
                (void)!::read(release[0], &x, 1);
                c->putStr(0, "child");
                c->unlock();
            }
        } catch (...) {
        }
        ::_exit(0);
    }
    char x;
    ASSERT_EQ(::read(locked[0], &x, 1), 1);
    auto t = Table::open(p, {});
    t->goTo(1);
    EXPECT_FALSE(t->lockRecord());
    EXPECT_THROW(t->putStr(0, "parent"), XbaseError);
    EXPECT_FALSE(t->lockFile());
    (void)!::write(release[1], "r", 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(t->lockRecord());
    EXPECT_EQ(t->str(0), "child     ");
    t->putStr(0, "parent");
    t->unlock();
    for (int fd : {locked[0], locked[1], release[0], release[1]}) ::close(fd);
}

// ---------------------------------------------------------------- index read leases
//
// The read leases of the index region (IndexRegionLock): a read lets the region's shared lock go
// only a moment later, and the next read of the process finds it held. What must hold all the
// same, across processes: a reader that goes idle under a lease never keeps a writer out for good,
// a writer's change is seen by the next read, a record changed after a seek is read as it is now,
// and a writer of the same process never waits for its own lease.

namespace {

struct LeaseKind {
    const char* name;
    MemoKind memo;
    const char* index;
};

const LeaseKind kLeaseKinds[] = {{"Ntx", MemoKind::Dbt, "t_name.ntx"}, {"Cdx", MemoKind::Fpt, "t.cdx"}};

struct LeaseFiles {
    fs::path table, index;
};

std::string nameOf(int i) { return "name" + std::to_string(1000 + i); }

// A table of 50 records, NAME indexed, NOTE free to change.
LeaseFiles makeIndexedTable(const TempDir& d, const LeaseKind& k) {
    LeaseFiles f{d / "t.dbf", d / k.index};
    Table::create(f.table, "NAME,C,10,0;NOTE,C,20,0", k.memo);
    auto t = Table::open(f.table, {});
    t->createIndex({f.index, "name", "name", "", false, false});
    for (int i = 1; i <= 50; ++i) {
        EXPECT_TRUE(t->append());
        t->putStr(0, nameOf(i));
        t->putStr(1, "note " + std::to_string(i));
        t->unlock();
    }
    return f;
}

std::unique_ptr<Table> openIndexed(const LeaseFiles& f) {
    auto t = Table::open(f.table, {});
    t->attachIndex(f.index);
    return t;
}

// A writer of the classic engine: waits for the whole index region exclusively, as it does before
// it changes pages. A watchdog turns a wait that never ends into a failure instead of a hang.
int classicWriterWaits(const fs::path& index) {
    ::alarm(120);
    OsFile f = OsFile::open(index, OsFile::Mode::ReadWrite);
    f.lock(lockscheme::kIndexRegion, lockscheme::kIndexRegionLength, LockKind::Exclusive);
    f.unlock(lockscheme::kIndexRegion, lockscheme::kIndexRegionLength);
    return 0;
}

// A reader of the classic engine: waits for a shared lock on one byte of its range, as it does
// before it reads pages.
int classicReaderWaits(const fs::path& index, uint64_t byte) {
    ::alarm(120);
    OsFile f = OsFile::open(index, OsFile::Mode::ReadOnly);
    f.lock(byte, 1, LockKind::Shared);
    f.unlock(byte, 1);
    return 0;
}

class Leases : public ::testing::TestWithParam<LeaseKind> {};

}  // namespace

// The reader seeks, then does nothing more with its table while the other process waits as a
// writer: the engine's own thread ends the lease, the writer gets in.
TEST_P(Leases, AReaderGoneIdleAfterASeekLetsAWriterOfAnotherProcessIn) {
    TempDir d("lease");
    LeaseFiles f = makeIndexedTable(d, GetParam());
    auto t = openIndexed(f);
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(t->seek(xq::Value(nameOf(1 + round))));
        EXPECT_EQ(inChild([&] { return classicWriterWaits(f.index); }), 0) << round;
    }
}

// The writer appends, then does nothing more with its table: readers of the classic engine and of
// ours in another process get in (the engine's own thread ends the write lease) and ours finds
// the new key; a writer of the classic engine gets in as well.
TEST_P(Leases, AWriterGoneIdleAfterAnAppendLetsReadersAndWritersOfAnotherProcessIn) {
    TempDir d("lease");
    LeaseFiles f = makeIndexedTable(d, GetParam());
    auto t = openIndexed(f);
    for (int i = 51; i <= 62; ++i) {
        ASSERT_TRUE(t->append());
        const uint32_t rec = t->recno();
        t->putStr(0, nameOf(i));
        t->unlock();
        const uint64_t byte = lockscheme::kClassicReaderFirst + uint64_t(i) * 4099 % 0x10000;
        EXPECT_EQ(inChild([&] { return classicReaderWaits(f.index, byte); }), 0) << i;
        EXPECT_EQ(inChild([&] {
                      ::alarm(120);
                      auto c = openIndexed(f);
                      return c->seek(xq::Value(nameOf(i))) && c->recno() == rec ? 0 : 1;
                  }),
                  0)
            << i;
        ASSERT_TRUE(t->append());
        t->putStr(0, "x" + nameOf(i));
        t->unlock();
        EXPECT_EQ(inChild([&] { return classicWriterWaits(f.index); }), 0) << i;
    }
}

// Our own engine as the writer in the other process: it appends (an index change) while this
// process holds a lease; this process's next seek finds the new key.
TEST_P(Leases, AWritersChangeIsSeenByTheNextSeek) {
    TempDir d("lease");
    LeaseFiles f = makeIndexedTable(d, GetParam());
    auto t = openIndexed(f);
    for (int i = 51; i <= 60; ++i) {
        ASSERT_FALSE(t->seek(xq::Value(nameOf(i))));
        ASSERT_TRUE(t->seek(xq::Value(nameOf(i - 1))));
        int rc = inChild([&] {
            ::alarm(120);
            auto c = openIndexed(f);
            if (!c->append()) return 1;
            c->putStr(0, nameOf(i));
            c->unlock();
            return 0;
        });
        ASSERT_EQ(rc, 0);
        ASSERT_TRUE(t->seek(xq::Value(nameOf(i)))) << i;
        EXPECT_EQ(t->recno(), uint32_t(i));
    }
}

// A record found by a seek and then changed by another process is read as it is now by every
// later read of this process: skip(0), another seek, a record lock.
TEST_P(Leases, ARecordChangedByAnotherProcessAfterASeekIsReadFresh) {
    TempDir d("lease");
    LeaseFiles f = makeIndexedTable(d, GetParam());
    auto t = openIndexed(f);
    ASSERT_TRUE(t->seek(xq::Value(nameOf(7))));
    ASSERT_EQ(t->recno(), 7u);
    EXPECT_EQ(t->str(1), "note 7              ");
    auto changeNote = [&](const std::string& note) {
        return inChild([&] {
            ::alarm(120);
            auto c = openIndexed(f);
            if (!c->goTo(7) || !c->lockRecord()) return 1;
            c->putStr(1, note);
            c->unlock();
            return 0;
        });
    };
    ASSERT_EQ(changeNote("changed once"), 0);
    EXPECT_EQ(t->skip(0), 0);
    EXPECT_EQ(t->str(1), "changed once        ");
    ASSERT_EQ(changeNote("changed twice"), 0);
    ASSERT_TRUE(t->seek(xq::Value(nameOf(7))));
    EXPECT_EQ(t->str(1), "changed twice       ");
    ASSERT_EQ(changeNote("changed thrice"), 0);
    ASSERT_TRUE(t->lockRecord());
    EXPECT_EQ(t->str(1), "changed thrice      ");
    t->unlock();
    // Deleted by the other process: the seek passes over it.
    ASSERT_EQ(inChild([&] {
                  auto c = openIndexed(f);
                  if (!c->goTo(7) || !c->lockRecord()) return 1;
                  c->deleteRecord();
                  c->unlock();
                  return 0;
              }),
              0);
    EXPECT_FALSE(t->seek(xq::Value(nameOf(7))));
}

// Two tables of one process on the same files exclude each other like two processes: a change
// through one while the other holds a lease goes through at once (the lease is ended first).
TEST_P(Leases, AWriterOfTheSameProcessDoesNotWaitForItsOwnLease) {
    TempDir d("lease");
    LeaseFiles f = makeIndexedTable(d, GetParam());
    auto reader = openIndexed(f);
    auto writer = openIndexed(f);
    for (int i = 51; i <= 80; ++i) {
        ASSERT_TRUE(reader->seek(xq::Value(nameOf(i - 1))));
        ASSERT_TRUE(writer->append());
        writer->putStr(0, nameOf(i));
        writer->unlock();
        ASSERT_TRUE(reader->seek(xq::Value(nameOf(i))));
        EXPECT_EQ(reader->recno(), uint32_t(i));
    }
}

// A record lock waited for: the holder in the other process is a writer that waits for the index
// while it holds the record; the waiting reader lets its lease go first, and both go on.
TEST_P(Leases, AReaderWaitingForARecordLockDoesNotHoldTheIndexAgainstItsHolder) {
    TempDir d("lease");
    LeaseFiles f = makeIndexedTable(d, GetParam());
    auto t = openIndexed(f);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(120);
        int rc = 1;
        try {
            auto c = openIndexed(f);
            if (c->goTo(3) && c->lockRecord()) {
                (void)!::write(go[1], "y", 1);
                c->putStr(0, "renamed");  // an index change under the record lock
                c->unlock();
                rc = 0;
            }
        } catch (...) {
        }
        ::_exit(rc);
    }
    char c = 'n';
    ASSERT_EQ(::read(go[0], &c, 1), 1);
    ASSERT_TRUE(t->seek(xq::Value(nameOf(4))));
    ASSERT_TRUE(t->lockRecord(3, true));
    t->unlock();
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(t->seek(xq::Value(std::string("renamed"))));
    ::close(go[0]);
    ::close(go[1]);
}

// A read run holds the order's read lock from its start to its end: the moves inside it read in
// order, a writer of another process stays out meanwhile and gets in after it.
TEST_P(Leases, AReadRunHoldsTheOrderForItsMovesAndLetsGoAtItsEnd) {
    TempDir d("lease");
    LeaseFiles f = makeIndexedTable(d, GetParam());
    auto t = openIndexed(f);
    t->setOrder(1);
    auto writerGetsIn = [&] {
        return inChild([&] {
            OsFile o = OsFile::open(f.index, OsFile::Mode::ReadWrite);
            return o.tryLock(lockscheme::kIndexRegion, lockscheme::kIndexRegionLength, LockKind::Exclusive) ? 1 : 0;
        });
    };
    {
        Table::ReadRun run(*t);
        t->goTop();
        for (int i = 1; i <= 20; ++i, t->skip()) ASSERT_EQ(t->str(0), xq::padr(nameOf(i), 10));
        ::usleep(10'000);   // past any lease: only the run holds the lock now
        EXPECT_EQ(writerGetsIn(), 0);
    }
    IndexRegionLock::endIdleLeases();
    EXPECT_EQ(writerGetsIn(), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, Leases, ::testing::ValuesIn(kLeaseKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// The lock itself: a shared lock let go is kept as a lease (outside the last tenth of each
// millisecond, when none is taken), ended by endIdleLeases(), and never let go by a forked child.
TEST(IndexRegionLease, IsKeptAfterAReadAndEndedOnRequest) {
    TempDir d("lease");
    const fs::path p = d / "x.ntx";
    OsFile::create(p).writeAt(0, "x", 1);
    OsFile file = OsFile::open(p, OsFile::Mode::ReadWrite);
    IndexRegionLock lock(file, false);
    bool leased = false;
    for (int i = 0; i < 1000 && !leased; ++i) {
        lock.set(IndexRegionLock::State::Shared);
        lock.set(IndexRegionLock::State::None);
        leased = lock.leased();
        if (!leased) ::usleep(150);
    }
    ASSERT_TRUE(leased);
    EXPECT_EQ(lock.state(), IndexRegionLock::State::None);
    IndexRegionLock::endIdleLeases();
    EXPECT_FALSE(lock.leased());
    EXPECT_EQ(inChild([&] {
                  OsFile other = OsFile::open(p, OsFile::Mode::ReadWrite);
                  return other.tryLock(lockscheme::kIndexRegion, lockscheme::kIndexRegionLength, LockKind::Exclusive) ? 0 : 1;
              }),
              0);

    // Held by a call in the parent: a child that drops its copy of the lock does not let go of
    // the parent's (the two share the open file description).
    auto held = std::make_unique<IndexRegionLock>(file, false);
    held->set(IndexRegionLock::State::Shared);
    EXPECT_EQ(inChild([&] {
                  held.reset();
                  OsFile other = OsFile::open(p, OsFile::Mode::ReadWrite);
                  return other.tryLock(lockscheme::kIndexRegion, lockscheme::kIndexRegionLength, LockKind::Exclusive) ? 1 : 0;
              }),
              0);
    held->set(IndexRegionLock::State::None);
    held.reset();
}

// A write lock taken afresh and let go is kept as a lease too; a read of this process under it
// turns it shared in place, so that classic readers get in while writers still wait. A write lock
// taken up from a read is no lease: it goes with the read.
TEST(IndexRegionLease, AWriteLockIsKeptUntilAReadTurnsItShared) {
    TempDir d("lease");
    const fs::path p = d / "x.ntx";
    OsFile::create(p).writeAt(0, "x", 1);
    OsFile file = OsFile::open(p, OsFile::Mode::ReadWrite);
    IndexRegionLock lock(file, false);
    using State = IndexRegionLock::State;
    bool leased = false;
    for (int i = 0; i < 1000 && !leased; ++i) {
        lock.set(State::Exclusive);
        lock.set(State::None);
        leased = lock.leased();
        if (!leased) ::usleep(150);
    }
    ASSERT_TRUE(leased);
    EXPECT_EQ(lock.state(), State::None);
    auto other = [&](uint64_t at, LockKind kind) {
        return inChild([&] {
            OsFile o = OsFile::open(p, OsFile::Mode::ReadWrite);
            return o.tryLock(at, 1, kind) ? 1 : 0;
        });
    };
    lock.set(State::Shared);
    EXPECT_EQ(other(lockscheme::kClassicReaderLast, LockKind::Shared), 1);
    EXPECT_EQ(other(lockscheme::kIndexRegion, LockKind::Exclusive), 0);
    lock.set(State::None);
    IndexRegionLock::endIdleLeases();
    EXPECT_FALSE(lock.leased());
    EXPECT_EQ(other(lockscheme::kIndexRegion, LockKind::Exclusive), 1);

    lock.set(State::Shared);
    lock.set(State::Exclusive);
    lock.set(State::None);
    EXPECT_FALSE(lock.leased());
    EXPECT_EQ(other(lockscheme::kIndexRegion, LockKind::Exclusive), 1);
}

// An exclusive table takes no region locks at all, leases included.
TEST(IndexRegionLease, NoneWithoutOsLocks) {
    TempDir d("lease");
    const fs::path p = d / "x.ntx";
    OsFile::create(p).writeAt(0, "x", 1);
    OsFile file = OsFile::open(p, OsFile::Mode::ReadWrite);
    IndexRegionLock lock(file, true);
    lock.set(IndexRegionLock::State::Shared);
    lock.set(IndexRegionLock::State::None);
    EXPECT_FALSE(lock.leased());
}

// A writer that takes the index region the classic engine's way (a try that does not wait, a short
// sleep when it is refused) keeps at least half the appends it makes alone while one of ours
// appends without pause beside it: the leases leave it room.
namespace {

// Tries the region for `ms` milliseconds like that writer: refused, it sleeps 1 ms; let in, it
// holds the region for its change and then works 1 ms before its next append. Returns its appends.
int classicWayAppends(const fs::path& index, int ms) {
    OsFile f = OsFile::open(index, OsFile::Mode::ReadWrite);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int appends = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (!f.tryLock(lockscheme::kIndexRegion, lockscheme::kIndexRegionLength, LockKind::Exclusive)) {
            ::usleep(1000);
            continue;
        }
        ::usleep(20);
        f.unlock(lockscheme::kIndexRegion, lockscheme::kIndexRegionLength);
        ++appends;
        ::usleep(1000);
    }
    return appends;
}

// The count of a function run in a child process (through a pipe: it may pass 255).
int countInChild(const std::function<int()>& f) {
    int p[2];
    if (::pipe(p) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        int n = f();
        (void)!::write(p[1], &n, sizeof n);
        ::_exit(0);
    }
    ::close(p[1]);
    int n = -1;
    if (::read(p[0], &n, sizeof n) != sizeof n) n = -1;
    ::close(p[0]);
    ::waitpid(pid, nullptr, 0);
    return n;
}

}  // namespace

// One measurement: the writer alone before and after (the mean of the two, so that a change in
// the machine's load while it runs weighs on both sides alike) and beside one of ours.
struct Appends {
    int alone = 0, beside = 0;
};

Appends measureBesideOurs(const LeaseFiles& f) {
    Appends a;
    const int aloneBefore = countInChild([&] { return classicWayAppends(f.index, 600); });
    int stop[2];
    if (::pipe(stop) != 0) return a;
    pid_t ours = ::fork();
    if (ours == 0) {
        ::close(stop[1]);
        ::alarm(60);
        int rc = 0;
        try {
            auto t = openIndexed(f);
            ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
            char c;
            for (int i = 0; ::read(stop[0], &c, 1) != 0; ++i) {
                if (!t->append()) continue;
                t->putStr(0, nameOf(i % 5000));
                t->unlock();
            }
        } catch (...) {
            rc = 1;
        }
        ::_exit(rc);
    }
    ::close(stop[0]);
    ::usleep(50'000);  // ours is under way
    a.beside = countInChild([&] { return classicWayAppends(f.index, 600); });
    ::close(stop[1]);
    xq::testkit::expectChildrenSucceed({ours});
    a.alone = (aloneBefore + countInChild([&] { return classicWayAppends(f.index, 600); })) / 2;
    return a;
}

TEST(IndexRegionLease, AWriterThatTriesAndSleepsKeepsHalfItsAppendsBesideOurs) {
    TempDir d("lease");
    LeaseFiles f = makeIndexedTable(d, kLeaseKinds[0]);
    // A starved writer keeps about a quarter; a machine busy with other work can spoil one
    // measurement, so the best of three counts.
    Appends best;
    for (int round = 0; round < 3 && best.beside * 2 < best.alone + (round == 0 ? 1 : 0); ++round) {
        const Appends a = measureBesideOurs(f);
        ASSERT_GT(a.alone, 50);
        if (round == 0 || a.beside * best.alone > best.beside * a.alone) best = a;
    }
    EXPECT_GE(best.beside * 2, best.alone) << "alone " << best.alone << ", beside ours " << best.beside;
}

// Two-process tests of the locks: a child process opens the same table and reports what it could
// do through its exit status.
#include "platform/xbase/lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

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

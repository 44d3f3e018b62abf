// Two-process tests of the locks our engine shares with the classic engine's programs: the flock()
// it takes on every table, memo and index file it opens, and the index region its readers and
// writers lock. The other process plays the classic engine with plain system calls, so what is
// tested is what that engine sees, not what our own code believes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/xbase/lock.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::TempDir;

namespace {

struct Kind {
    const char* name;
    MemoKind memo;
    const char* index;  // file attached to the table
};

const Kind kKinds[] = {{"Ntx", MemoKind::Dbt, "t_name.ntx"}, {"Cdx", MemoKind::Fpt, "t.cdx"}};

// A table with a memo and one index; returns the paths of its three files.
struct Files {
    fs::path table, memo, index;
};

Files makeTable(const TempDir& d, const Kind& k) {
    Files f{d / "t.dbf", d / (k.memo == MemoKind::Fpt ? "t.fpt" : "t.dbt"), d / k.index};
    Table::create(f.table, "NAME,C,10,0;NOTE,M", k.memo);
    auto t = Table::open(f.table, {});
    t->createIndex({f.index, "name", "name", "", false, false});
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(t->append());
        t->putStr(0, "rec" + std::to_string(i));
        t->putMemo(1, "note " + std::to_string(i));
        t->unlock();
    }
    return f;
}

// A process of the classic engine holding flock(op) on a file until told to end. ok() tells
// whether it got the lock.
class ClassicHolder {
public:
    ClassicHolder(const fs::path& file, int op) {
        int up[2], down[2];
        EXPECT_EQ(::pipe(up), 0);
        EXPECT_EQ(::pipe(down), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);  // so that the parent's close ends the wait below
            int fd = ::open(file.c_str(), O_RDWR);
            char got = fd >= 0 && ::flock(fd, op | LOCK_NB) == 0 ? 'y' : 'n';
            (void)!::write(up[1], &got, 1);
            char c;
            (void)!::read(down[0], &c, 1);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        char got = 'n';
        EXPECT_EQ(::read(up[0], &got, 1), 1);
        ::close(up[0]);
        ok_ = got == 'y';
        release_ = down[1];
    }
    ~ClassicHolder() {
        ::close(release_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    bool ok() const { return ok_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool ok_ = false;
};

// Whether a classic open of `file` (another process) would get flock(op).
bool classicGets(const fs::path& file, int op) { return ClassicHolder(file, op).ok(); }

std::unique_ptr<Table> openWithIndex(const Files& f, OpenMode mode) {
    TableOptions o;
    o.mode = mode;
    auto t = Table::open(f.table, o);
    t->attachIndex(f.index);
    return t;
}

class Coexist : public ::testing::TestWithParam<Kind> {};

}  // namespace

TEST_P(Coexist, OurSharedOpenLetsClassicReadersInAndKeepsExclusiveOpensOut) {
    TempDir d("coexist");
    Files f = makeTable(d, GetParam());
    auto t = openWithIndex(f, OpenMode::Shared);
    for (const fs::path& p : {f.table, f.memo, f.index}) {
        EXPECT_TRUE(classicGets(p, LOCK_SH)) << p;
        EXPECT_FALSE(classicGets(p, LOCK_EX)) << p;
    }
    t.reset();
    for (const fs::path& p : {f.table, f.memo, f.index}) EXPECT_TRUE(classicGets(p, LOCK_EX)) << p;
}

TEST_P(Coexist, OurExclusiveOpenKeepsEveryClassicOpenOut) {
    TempDir d("coexist");
    Files f = makeTable(d, GetParam());
    auto t = openWithIndex(f, OpenMode::Exclusive);
    for (const fs::path& p : {f.table, f.memo, f.index}) {
        EXPECT_FALSE(classicGets(p, LOCK_SH)) << p;
        EXPECT_FALSE(classicGets(p, LOCK_EX)) << p;
    }
    // Rebuilding writes the index anew: the new file is held as the old one was.
    t->reindex();
    EXPECT_FALSE(classicGets(f.index, LOCK_SH));
    t->pack();
    for (const fs::path& p : {f.table, f.memo, f.index}) EXPECT_FALSE(classicGets(p, LOCK_SH)) << p;
}

TEST_P(Coexist, AClassicExclusiveOpenOfAnyFileRefusesOurOpen) {
    TempDir d("coexist");
    Files f = makeTable(d, GetParam());
    for (const fs::path& p : {f.table, f.memo, f.index}) {
        ClassicHolder classic(p, LOCK_EX);
        ASSERT_TRUE(classic.ok());
        EXPECT_THROW(openWithIndex(f, OpenMode::Shared), TableInUseError) << p;
        EXPECT_THROW(openWithIndex(f, OpenMode::Exclusive), TableInUseError) << p;
    }
    EXPECT_NO_THROW(openWithIndex(f, OpenMode::Exclusive));
}

TEST_P(Coexist, AClassicSharedOpenAdmitsOnlyOurSharedOpen) {
    TempDir d("coexist");
    Files f = makeTable(d, GetParam());
    ClassicHolder classic(f.table, LOCK_SH);
    ASSERT_TRUE(classic.ok());
    EXPECT_THROW(openWithIndex(f, OpenMode::Exclusive), TableInUseError);
    auto t = openWithIndex(f, OpenMode::Shared);
    EXPECT_TRUE(t->append());
    t->putStr(0, "ours");
    t->unlock();
    EXPECT_EQ(t->lastRec(), 4u);
}

// The index region: our writer covers every byte a classic reader may lock, and waits for one.
TEST_P(Coexist, OurIndexWriterMeetsEveryClassicReaderByte) {
    TempDir d("coexist");
    Files f = makeTable(d, GetParam());
    auto t = openWithIndex(f, OpenMode::Shared);
    IndexOrder& o = t->orderAt(1);
    auto classicReaderGets = [&](uint64_t at, LockKind kind) {
        pid_t pid = ::fork();
        if (pid == 0) {
            try {
                OsFile other = OsFile::open(f.index, OsFile::Mode::ReadWrite);
                ::_exit(other.tryLock(at, 1, kind) ? 1 : 0);
            } catch (...) {
                ::_exit(2);
            }
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 1;
    };
    o.lockWrite();
    for (uint64_t at : {lockscheme::kClassicReaderFirst, uint64_t(0xFFFF8000), lockscheme::kClassicReaderLast})
        EXPECT_FALSE(classicReaderGets(at, LockKind::Shared)) << std::hex << at;
    EXPECT_FALSE(classicReaderGets(lockscheme::kIndexRegion, LockKind::Exclusive));
    EXPECT_TRUE(classicReaderGets(lockscheme::kClassicReaderLast + 1, LockKind::Exclusive));
    o.unlock();
    o.lockRead();  // our reader shares with theirs
    EXPECT_TRUE(classicReaderGets(lockscheme::kClassicReaderLast, LockKind::Shared));
    o.unlock();

    // A classic reader on the region's last byte: our writer waits until it lets go. The reader
    // leaves a mark just before it ends, which the writer must find once it has the lock.
    const fs::path mark = d / "reader_done";
    int up[2];
    ASSERT_EQ(::pipe(up), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        try {
            OsFile other = OsFile::open(f.index, OsFile::Mode::ReadOnly);
            bool got = other.tryLock(lockscheme::kClassicReaderLast, 1, LockKind::Shared);
            (void)!::write(up[1], got ? "y" : "n", 1);
            ::usleep(300'000);
            OsFile::create(mark);
        } catch (...) {
            (void)!::write(up[1], "n", 1);
        }
        ::_exit(0);
    }
    char got = 'n';
    ASSERT_EQ(::read(up[0], &got, 1), 1);
    ASSERT_EQ(got, 'y');
    o.lockWrite();
    EXPECT_TRUE(fs::exists(mark));
    o.unlock();
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(up[0]);
    ::close(up[1]);
}

INSTANTIATE_TEST_SUITE_P(Formats, Coexist, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

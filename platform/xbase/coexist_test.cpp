// Two-process tests of the locks our engine shares with the classic engine's programs: the flock()
// it takes on every table, memo and index file it opens, and the index region its readers and
// writers lock. The other process plays the classic engine with plain system calls, so what is
// tested is what that engine sees, not what our own code believes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/xbase/cdx.h"
#include "platform/xbase/lock.h"
#include "platform/xbase/ntx.h"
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

namespace {

ino_t inodeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Another process of ours writes the table's index anew and puts it in place of the file under its
// name: an NTX file through a build in a shared open of the table, a CDX file as a reindex writes
// it (the whole file afresh, its tags in another order, so that their headers move).
void rebuildInAnotherProcess(const Files& f, const Kind& k) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int rc = 0;
        try {
            if (k.memo == MemoKind::Dbt) {
                auto t = Table::open(f.table, {});
                t->createIndex({f.index, "name", "name", "", false, false});
            } else {
                std::vector<IndexInfo> tags;
                std::vector<std::vector<KeyEntry>> keys;
                {
                    auto old = cdx::open(f.index, {});
                    for (auto it = old.rbegin(); it != old.rend(); ++it) {
                        IndexOrder& o = **it;
                        tags.push_back(o.info());
                        keys.emplace_back();
                        o.lockRead();
                        for (bool ok = o.gotoTop(); ok; ok = o.next()) keys.back().push_back({std::string(o.key()), o.recno()});
                        o.unlock();
                    }
                }
                cdx::writeFile(f.index, tags, [&](size_t i) {
                    return KeyBatch::of(tags[i].keyLength, ' ', keys[i]);
                });
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            rc = 1;
        }
        ::_exit(rc);
    }
    xq::xbase::testing::expectChildrenSucceed({pid});
}

// Whether another process gets flock(LOCK_EX) on the open file description of `fd` (inherited).
bool descriptionLockable(int fd) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

}  // namespace

// A process of ours that has the table open shared while another one puts a new index file in
// place of the old one moves over to the new file at its next change: its keys go where everyone
// reads them, and its flock goes along, so that the classic engine cannot open the new file
// exclusively under it, and the old file is let go.
TEST_P(Coexist, AWriterFollowsAnIndexPutAnewInItsPlaceAndTakesItsFlockAlong) {
    TempDir d("coexist");
    Files f = makeTable(d, GetParam());
    // A second tag, so that the rewritten CDX file holds its tags at other places.
    if (GetParam().memo == MemoKind::Fpt) Table::open(f.table, {})->createIndex({f.index, "upname", "upper(name)", "", false, false});
    auto t = openWithIndex(f, OpenMode::Shared);
    const ino_t before = inodeOf(f.index);
    const int oldFile = ::open(f.index.c_str(), O_RDONLY);
    ASSERT_GE(oldFile, 0);
    ASSERT_FALSE(descriptionLockable(oldFile));  // our table holds it

    rebuildInAnotherProcess(f, GetParam());
    ASSERT_NE(inodeOf(f.index), before);
    ASSERT_TRUE(t->append());  // the first index access after the rebuild is a write
    t->putStr(0, "after");
    t->unlock();

    EXPECT_FALSE(classicGets(f.index, LOCK_EX));
    EXPECT_TRUE(classicGets(f.index, LOCK_SH));
    EXPECT_TRUE(descriptionLockable(oldFile));
    ::close(oldFile);
    t.reset();
    EXPECT_TRUE(classicGets(f.index, LOCK_EX));

    // The file as it stands (a table would mend a missing last entry when it attaches the file).
    std::vector<std::unique_ptr<IndexOrder>> orders;
    if (GetParam().memo == MemoKind::Dbt)
        orders.push_back(ntx::open(f.index, {}));
    else
        orders = cdx::open(f.index, {});
    for (auto& o : orders) {
        o->lockRead();
        EXPECT_EQ(o->keyCount(), 4u) << o->info().name;
        EXPECT_TRUE(o->seek(o->encodeSeekKey(xq::Value(std::string("after")))) ||
                    o->seek(o->encodeSeekKey(xq::Value(std::string("AFTER")))))
            << o->info().name;
        EXPECT_EQ(o->recno(), 4u) << o->info().name;
        o->unlock();
    }
}

// A build in a shared open never puts a new file in place of one the classic engine holds open (it
// would go on with the old one): an NTX build is refused as "in use" and leaves the file as it was,
// even beside holders of ours; a CDX file gets its tag in place, which every holder sees.
TEST_P(Coexist, ABuildInASharedOpenKeepsTheFileAClassicProgramHolds) {
    TempDir d("coexist");
    Files f = makeTable(d, GetParam());
    const bool ntx = GetParam().memo == MemoKind::Dbt;
    auto ours = openWithIndex(f, OpenMode::Shared);  // a holder that follows
    const ino_t before = inodeOf(f.index);
    const IndexSpec upper{f.index, "upname", "upper(name)", "", false, false};
    {
        ClassicHolder classic(f.index, LOCK_SH);
        ASSERT_TRUE(classic.ok());
        auto t = Table::open(f.table, {});
        if (ntx) {
            try {
                t->createIndex(upper);
                ADD_FAILURE() << "a new file was put in place of one the classic engine holds";
            } catch (const TableInUseError& e) {
                EXPECT_NE(std::string(e.what()).find(f.index.string()), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
            }
            EXPECT_EQ(t->attachIndex(f.index), 1);
            EXPECT_EQ(t->orderAt(1).info().keyExpr, "name");
        } else {
            t->createIndex(upper);
        }
        EXPECT_EQ(inodeOf(f.index), before);
        EXPECT_FALSE(classicGets(f.index, LOCK_EX));
    }
    // Once only followers hold it, the file is built anew.
    auto t = Table::open(f.table, {});
    t->createIndex(upper);
    if (ntx) {
        EXPECT_NE(inodeOf(f.index), before);
        EXPECT_TRUE(ntx::check(f.index).ok());
    } else {
        EXPECT_TRUE(cdx::check(f.index).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Coexist, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

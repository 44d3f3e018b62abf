#include "platform/xbase/osfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::TempDir;

namespace {

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

}  // namespace

TEST(OsFile, WritesAndReadsAtOffsets) {
    TempDir d;
    auto f = OsFile::create(d.path() / "a.bin");
    f.writeAt(10, "hello", 5);
    EXPECT_EQ(f.size(), 15u);
    char buf[5];
    f.readExact(10, buf, 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_EQ(f.readAt(13, buf, 5), 2u);
    EXPECT_THROW(f.readExact(13, buf, 5), XbaseError);
}

TEST(OsFile, ErrorsNameTheFile) {
    TempDir d;
    try {
        OsFile::open(d.path() / "missing.dbf", OsFile::Mode::ReadOnly);
        FAIL();
    } catch (const XbaseError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.dbf"), std::string::npos);
    }
    auto ro = OsFile::create(d.path() / "ro.dbf");
    ro.close();
    auto r = OsFile::open(d.path() / "ro.dbf", OsFile::Mode::ReadOnly);
    EXPECT_THROW(r.writeAt(0, "x", 1), XbaseError);
}

TEST(OsFile, ExclusiveCreateRefusesAnExistingFile) {
    TempDir d;
    OsFile::create(d.path() / "job.fax", true);
    EXPECT_THROW(OsFile::create(d.path() / "job.fax", true), XbaseError);
}

// Locks belong to the open file description: two descriptors of one process exclude each other,
// and closing one descriptor does not drop the locks of the other.
TEST(OsFile, LocksAreHeldPerOpenFile) {
    TempDir d;
    auto a = OsFile::create(d.path() / "t.dbf");
    auto b = OsFile::open(d.path() / "t.dbf", OsFile::Mode::ReadWrite);
    const uint64_t rec = 1000000000ull + 7;
    ASSERT_TRUE(a.tryLock(rec, 1, LockKind::Exclusive));
    EXPECT_FALSE(b.tryLock(rec, 1, LockKind::Exclusive));
    EXPECT_FALSE(b.tryLock(rec, 1, LockKind::Shared));
    EXPECT_TRUE(b.tryLock(rec + 1, 1, LockKind::Exclusive));
    {
        auto c = OsFile::open(d.path() / "t.dbf", OsFile::Mode::ReadOnly);
        c.close();
    }
    EXPECT_FALSE(b.tryLock(rec, 1, LockKind::Exclusive)) << "closing another descriptor dropped a lock";
    a.unlock(rec, 1);
    EXPECT_TRUE(b.tryLock(rec, 1, LockKind::Exclusive));
}

TEST(OsFile, SharedLocksCoexistAndExcludeWriters) {
    TempDir d;
    auto a = OsFile::create(d.path() / "i.ntx");
    auto b = OsFile::open(d.path() / "i.ntx", OsFile::Mode::ReadWrite);
    ASSERT_TRUE(a.tryLock(0xFFFEFFFFull, 1, LockKind::Shared));
    EXPECT_TRUE(b.tryLock(0xFFFEFFFFull, 1, LockKind::Shared));
    b.unlock(0xFFFEFFFFull, 1);
    EXPECT_FALSE(b.tryLock(0xFFFEFFFFull, 1, LockKind::Exclusive));
}

TEST(OsFile, LocksAreSeenByAnotherProcess) {
    TempDir d;
    auto a = OsFile::create(d.path() / "t.dbf");
    ASSERT_TRUE(a.tryLock(1000000001ull, 1000000000ull, LockKind::Exclusive));  // file lock
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto c = OsFile::open(d.path() / "t.dbf", OsFile::Mode::ReadWrite);
        bool got = c.tryLock(1000000000ull + 42, 1, LockKind::Exclusive);
        ::_exit(got ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a record lock was granted under another process's file lock";
}

TEST(FindFileNoCase, MatchesEachPartWithoutCase) {
    TempDir d;
    fs::create_directories(d.path() / "Brelton" / "XQ93");
    touch(d.path() / "Brelton" / "XQ93" / "VKFAKTOR.DBF");
    touch(d.path() / "Country.dbf");
    EXPECT_EQ(findFileNoCase(d.path(), "country.DBF"), d.path() / "Country.dbf");
    EXPECT_EQ(findFileNoCase(d.path(), "brelton\\xq93\\vkfaktor.dbf"), d.path() / "Brelton" / "XQ93" / "VKFAKTOR.DBF");
    EXPECT_EQ(findFileNoCase(d.path(), "new.dbf"), d.path() / "new.dbf");
    EXPECT_EQ(findFileNoCase(d.path(), "BRELTON/new.dbf"), d.path() / "BRELTON/new.dbf");
}

// A view shows what a read would show, another process's writes included, but only as far as
// this descriptor has seen the file: bytes past that are read, never touched through the mapping.
TEST(OsFile, ViewShowsOtherWritersWithinWhatWasSeen) {
    TempDir d;
    auto f = OsFile::create(d.path() / "v.ntx");
    f.writeAt(0, "abcdefgh", 8);
    const uint8_t* v = f.view(2, 4);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v), 4), "cdef");
    EXPECT_EQ(f.view(6, 4), nullptr);  // past the end it knows
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto c = OsFile::open(d.path() / "v.ntx", OsFile::Mode::ReadWrite);
        c.writeAt(2, "XY", 2);
        c.writeAt(8, "grown", 5);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.view(0, 8)), 8), "abXYefgh");
    EXPECT_EQ(f.view(8, 5), nullptr);
    EXPECT_EQ(f.size(), 13u);
    ASSERT_NE(f.view(8, 5), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.view(8, 5)), 5), "grown");
    auto r = OsFile::open(d.path() / "v.ntx", OsFile::Mode::ReadOnly);
    char b[4];
    r.readExact(9, b, 4);  // a read shows the bytes up to its end
    EXPECT_NE(r.view(9, 4), nullptr);
    EXPECT_EQ(r.view(9, 5), nullptr);
    OsFile moved = std::move(r);
    EXPECT_NE(moved.view(9, 4), nullptr);
    moved.close();
    EXPECT_EQ(moved.view(0, 1), nullptr);
}

// The locks of a file are the descriptor's alone: its mapping does not hold them. A process that
// ends lets go of its mappings' files only after it is reaped, so a mapping that held the locked
// file would keep a killed program's flock() and open-mode lock for a moment after its end, and a
// program started at once (a restart, a recovery) would find the table in use. Here the process
// lets go of the descriptor and keeps the mapping: the locks are gone all the same.
TEST(OsFile, TheMappingHoldsNoLockOfTheFile) {
    TempDir d;
    const fs::path path = d.path() / "t.dbf";
    {
        auto f = OsFile::create(path);
        const std::string bytes(8192, 'x');
        f.writeAt(0, bytes.data(), bytes.size());
    }
    for (OsFile::Mode mode : {OsFile::Mode::ReadOnly, OsFile::Mode::ReadWrite}) {
        int toParent[2], toChild[2];
        ASSERT_EQ(::pipe(toParent), 0);
        ASSERT_EQ(::pipe(toChild), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto c = OsFile::open(path, mode);
            const bool held = c.tryLockWhole(LockKind::Shared) && c.tryLock(2000000001ull, 1, LockKind::Shared);
            c.size();
            const uint8_t* v = c.view(0, 16);
            char go = held && v ? 'y' : 'n';
            ::close(c.fd());   // the descriptor goes, the mapping stays
            if (::write(toParent[1], &go, 1) != 1 || ::read(toChild[0], &go, 1) != 1) ::_exit(3);
            ::_exit(v && v[0] == 'x' ? 0 : 4);
        }
        char go = 0;
        ASSERT_EQ(::read(toParent[0], &go, 1), 1);
        EXPECT_EQ(go, 'y');
        {
            auto p = OsFile::open(path, OsFile::Mode::ReadWrite);
            EXPECT_TRUE(p.tryLockWhole(LockKind::Exclusive)) << "the mapping keeps the flock";
            EXPECT_TRUE(p.tryLock(2000000001ull, 1, LockKind::Exclusive)) << "the mapping keeps the open-mode lock";
        }
        ASSERT_EQ(::write(toChild[1], &go, 1), 1);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
    }
}

// Index files are mapped only on file systems whose mappings every process shares; a share of a
// network file system is read page by page, so that another machine's change is never missed.
TEST(OsFile, MapsOnlyOnLocalFileSystems) {
    struct Case {
        unsigned long type;
        bool mapped;
    };
    for (const Case& c : {Case{0xEF53, true}, Case{0x58465342, true}, Case{0x01021994, true},
                          Case{0x794C7630, true}, Case{0xFF534D42, false} /* cifs */,
                          Case{0xFE534D42, false} /* smb2 */, Case{0x6969, false} /* nfs */,
                          Case{0x65735546, false} /* fuse */})
        EXPECT_EQ(mapsCoherently(c.type), c.mapped) << std::hex << c.type;
}

// An overwrite inside the file is what a write would have been for every reader, another process
// included; past what the descriptor has seen, and over a hole (which would need a new block), it
// is a write.
TEST(OsFile, OverwriteIsAWriteForEveryReader) {
    TempDir d;
    const fs::path p = d.path() / "o.ntx";
    auto f = OsFile::create(p);
    std::string page(4096, 'a');
    f.writeAt(0, page.data(), page.size());
    f.truncate(3 * 4096);  // a hole from 4096 on
    f.writeAt(2 * 4096, page.data(), page.size());
    f.overwrite(10, "XY", 2);
    f.overwrite(4096 + 5, "hole", 4);
    f.overwrite(3 * 4096 - 2, "grown", 5);  // crosses the end
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto c = OsFile::open(p, OsFile::Mode::ReadWrite);
        char b[5] = {};
        bool ok = c.readAt(10, b, 2) == 2 && std::string(b, 2) == "XY";
        ok = ok && c.readAt(4096 + 5, b, 4) == 4 && std::string(b, 4) == "hole";
        ok = ok && c.readAt(3 * 4096 - 2, b, 5) == 5 && std::string(b, 5) == "grown";
        c.size();
        c.overwrite(11, "Z", 1);  // the other way round
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    char b[2];
    f.readExact(10, b, 2);
    EXPECT_EQ(std::string(b, 2), "XZ");
    EXPECT_EQ(f.size(), 3u * 4096 + 3);
    auto r = OsFile::open(p, OsFile::Mode::ReadOnly);
    EXPECT_THROW(r.overwrite(0, "x", 1), XbaseError);
}

// Stores into a mapping stand for writes only where the file system overwrites in place: where a
// change goes to new blocks, a full disk would end the process instead of failing the write.
TEST(OsFile, OverwritesThroughTheMappingOnlyInPlace) {
    struct Case {
        unsigned long type;
        bool inPlace;
    };
    for (const Case& c : {Case{0xEF53, true}, Case{0x01021994, true}, Case{0x9123683E, false} /* btrfs */,
                          Case{0x58465342, false} /* xfs: shared extents */, Case{0x2FC12FC1, false} /* zfs */,
                          Case{0xF2F52010, false} /* f2fs */, Case{0x794C7630, false} /* overlay */,
                          Case{0x6969, false} /* nfs */})
        EXPECT_EQ(overwritesInPlace(c.type), c.inPlace) << std::hex << c.type;
}

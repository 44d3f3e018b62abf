// Two-process tests of the lock helper: a child process opens the same file and reports through
// its exit status what it could lock.
#include "platform/filelock/filelock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <system_error>

#include "platform/values/children_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"

using namespace xq::filelock;

namespace {

using xq::testkit::inChild;

struct Fd {
    int fd;
    explicit Fd(const std::string& path) : fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// In another process: could a lock of this kind be taken on the range?
int childRange(const std::string& path, uint64_t offset, uint64_t length, Mode mode) {
    return inChild([&] { return tryLockRange(Fd(path).fd, offset, length, mode) ? 1 : 0; });
}

int childWhole(const std::string& path, Mode mode) {
    return inChild([&] { return tryLockWhole(Fd(path).fd, mode) ? 1 : 0; });
}

}  // namespace

TEST(FileLockRange, SharedAndExclusiveMeetAcrossProcesses) {
    xq::testkit::TempFolder dir("filelock");
    const std::string path = (dir / "t.dat").string();
    Fd f(path);
    // Ranges far past the end of the file, where the table and index locks live.
    ASSERT_TRUE(tryLockRange(f.fd, 0xFFFEFFFF, 0x10001, Mode::Shared));
    EXPECT_EQ(childRange(path, 0xFFFFFFFF, 1, Mode::Shared), 1);
    EXPECT_EQ(childRange(path, 0xFFFFFFFF, 1, Mode::Exclusive), 0);
    EXPECT_EQ(childRange(path, 0x100000000, 1, Mode::Exclusive), 1);  // just past the range
    ASSERT_TRUE(tryLockRange(f.fd, 0xFFFEFFFF, 0x10001, Mode::Exclusive));  // converts in place
    EXPECT_EQ(childRange(path, 0xFFFEFFFF, 1, Mode::Shared), 0);
    unlockRange(f.fd, 0xFFFEFFFF, 0x10001);
    EXPECT_EQ(childRange(path, 0xFFFEFFFF, 0x10001, Mode::Exclusive), 1);
}

TEST(FileLockRange, BelongsToTheOpenFileNotToTheProcess) {
    xq::testkit::TempFolder dir("filelock");
    const std::string path = (dir / "t.dat").string();
    Fd holder(path);
    ASSERT_TRUE(tryLockRange(holder.fd, 1'000'000'005, 1, Mode::Exclusive));
    {
        // A second description in the same process is refused like another process ...
        Fd other(path);
        EXPECT_FALSE(tryLockRange(other.fd, 1'000'000'005, 1, Mode::Exclusive));
    }  // ... and closing it does not drop the holder's lock (a process-wide POSIX lock would go).
    EXPECT_EQ(childRange(path, 1'000'000'005, 1, Mode::Exclusive), 0);
    ::close(holder.fd);
    holder.fd = -1;
    EXPECT_EQ(childRange(path, 1'000'000'005, 1, Mode::Exclusive), 1);
}

TEST(FileLockRange, WaitingLockIsGrantedWhenTheHolderLetsGo) {
    xq::testkit::TempFolder dir("filelock");
    const std::string path = (dir / "t.dat").string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        Fd f(path);
        bool ok = tryLockRange(f.fd, 10, 1, Mode::Exclusive);
        (void)!::write(ready[1], "r", 1);
        ::usleep(200'000);
        ::_exit(ok ? 0 : 1);  // the lock ends with the process
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    Fd f(path);
    EXPECT_FALSE(tryLockRange(f.fd, 10, 1, Mode::Exclusive));
    lockRange(f.fd, 10, 1, Mode::Exclusive);  // returns once the child has ended
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(FileLockWhole, SharedOpensShareExclusiveOpensExclude) {
    xq::testkit::TempFolder dir("filelock");
    const std::string path = (dir / "t.dat").string();
    Fd f(path);
    ASSERT_TRUE(tryLockWhole(f.fd, Mode::Shared));
    EXPECT_EQ(childWhole(path, Mode::Shared), 1);
    EXPECT_EQ(childWhole(path, Mode::Exclusive), 0);
    // Byte-range locks and flock() do not see each other.
    EXPECT_EQ(childRange(path, 0, 100, Mode::Exclusive), 1);
    ASSERT_TRUE(tryLockWhole(f.fd, Mode::Exclusive));
    EXPECT_EQ(childWhole(path, Mode::Shared), 0);
    unlockWhole(f.fd);
    EXPECT_EQ(childWhole(path, Mode::Exclusive), 1);
}

TEST(FileLockErrors, ABadDescriptorThrows) {
    EXPECT_THROW(tryLockRange(-1, 0, 1, Mode::Shared), std::system_error);
    EXPECT_THROW(tryLockWhole(-1, Mode::Shared), std::system_error);
}

#include "platform/xbase/xqdb_locks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/values/temp_folder_testsupport.h"

namespace xq::xbase {
namespace {

namespace fs = std::filesystem;

int run(const std::vector<std::string>& args, std::string* out, std::string* err = nullptr) {
    std::ostringstream o, e;
    int rc = xqdbCheckLocks(args, o, e);
    *out = o.str();
    if (err) *err = e.str();
    return rc;
}

bool emptyFolder(const fs::path& p) { return fs::is_empty(p); }

TEST(CheckLocks, AloneEveryLockRefusesASecondProcessAndTheFolderStaysAsItWas) {
    testkit::TempFolder dir("locks");
    std::string out, err;
    ASSERT_EQ(run({dir.path().string()}, &out, &err), 0) << out << err;
    for (const char* what : {"record lock", "file lock", "append lock", "open-mode byte", "flock()", "index region"})
        EXPECT_NE(out.find(what), std::string::npos) << what << "\n" << out;
    EXPECT_EQ(out.find("NO"), std::string::npos) << out;
    EXPECT_NE(out.find("This tested this machine only."), std::string::npos) << out;
    EXPECT_TRUE(emptyFolder(dir.path()));
}

// The two roles, as an administrator runs them on two machines, here as two processes.
TEST(CheckLocks, AHoldersLocksRefuseTheCheckerAndBothLeaveNothingBehind) {
    testkit::TempFolder dir("locks");
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::dup2(input[0], 0);
        ::close(input[1]);
        std::ostringstream o, e;
        ::_exit(xqdbCheckLocks({dir.path().string(), "--hold", "--seconds", "20"}, o, e));
    }
    ::close(input[0]);
    const fs::path held = dir.path() / "xqdb_check_locks.tmp";
    for (int i = 0; i < 500; ++i) {   // until the holder has written who it is
        std::ifstream in(held);
        std::string all((std::istreambuf_iterator<char>(in)), {});
        if (!all.empty() && all.back() == '\n') break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string out;
    EXPECT_EQ(run({dir.path().string()}, &out), 0) << out;
    EXPECT_NE(out.find("Every lock reaches across"), std::string::npos) << out;
    ::close(input[1]);   // Enter at the holder
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(emptyFolder(dir.path()));
}

// What a share with local-only locks looks like from the checking machine: the holder's file is
// there and it says it holds, but its locks are not seen here.
TEST(CheckLocks, AHolderWhoseLocksDoNotReachHereIsReported) {
    testkit::TempFolder dir("locks");
    const fs::path held = dir.path() / "xqdb_check_locks.tmp";
    std::ofstream(held) << "xqdb-check-locks otherhost 4242 " << (std::time(nullptr) + 100) << "\n";
    std::string out;
    EXPECT_EQ(run({dir.path().string()}, &out), 1) << out;
    EXPECT_NE(out.find("NOT REFUSED"), std::string::npos) << out;
    EXPECT_NE(out.find("do not reach across"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(held));   // the holder's file is the holder's
}

TEST(CheckLocks, BadArgumentsAndMissingFolder) {
    std::string out, err;
    EXPECT_EQ(run({}, &out, &err), 2);
    EXPECT_EQ(run({"/tmp", "--seconds", "x", "--hold"}, &out, &err), 2);
    EXPECT_EQ(run({"/nonexistent/folder"}, &out, &err), 1);
    EXPECT_NE(err.find("is no folder"), std::string::npos) << err;
}

}  // namespace
}  // namespace xq::xbase

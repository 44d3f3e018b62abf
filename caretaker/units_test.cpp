// The nightly timer's units as they lie in caretaker/systemd/, checked by systemd's own verifier with
// ExecStart pointed at the program this build made (the verifier wants the program to exist).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <sstream>

#include "platform/values/temp_folder_testsupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path findInPath(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"})
        if (::access((fs::path(dir) / name).c_str(), X_OK) == 0) return fs::path(dir) / name;
    return {};
}

// Runs the program with its arguments, standard output and error into `log`; the exit status.
int runTo(const fs::path& program, const std::vector<std::string>& args, const fs::path& log) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(NightlyUnits, VerifyCleanWithTheBuiltProgram) {
    const fs::path verifier = findInPath("systemd-analyze");
    if (verifier.empty()) GTEST_SKIP() << "systemd-analyze is not installed here: the nightly units are not verified";
    const fs::path program = fs::path(XQ_BINARY_DIR) / "bin" / "caretaker";
    ASSERT_TRUE(fs::exists(program)) << program;

    xq::testkit::TempFolder dir("units");
    std::vector<std::string> args{"verify", "--man=no"};
    for (const char* kind : {"service", "timer"}) {
        std::string text = readAll(fs::path(XQ_SOURCE_DIR) / "caretaker" / "systemd" / (std::string("caretaker@.") + kind));
        ASSERT_FALSE(text.empty()) << kind;
        const std::string installed = "/opt/xq/bin/caretaker";
        for (size_t at = text.find(installed); at != std::string::npos; at = text.find(installed, at))
            text.replace(at, installed.size(), program.string());
        const fs::path unit = dir.path() / (std::string("caretaker@XQ.") + kind);
        std::ofstream(unit, std::ios::binary) << text;
        args.push_back(unit.string());
    }
    const fs::path log = dir.path() / "verify.log";
    EXPECT_EQ(runTo(verifier, args, log), 0) << readAll(log);
    // The verifier only warns about a setting it cannot parse ("..., ignoring"): that is a fault too.
    EXPECT_EQ(readAll(log), "");
}

}  // namespace

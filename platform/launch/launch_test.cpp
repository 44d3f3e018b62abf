#include "platform/launch/launch.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/settings/settings.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::launch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Launch : public ::testing::Test {
protected:
    fs::path script(const std::string& name, const std::string& body, bool executable = true) {
        fs::path p = dir_ / name;
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        ::chmod(p.c_str(), executable ? 0755 : 0644);
        return p;
    }

    xq::testkit::TempFolder folder_{"launch"};
    fs::path dir_ = folder_.path();
};

TEST_F(Launch, RunsAndReportsExitCodes) {
    Result ok = run(Command("/bin/true"));
    EXPECT_EQ(ok.status, Status::Exited);
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_TRUE(ok.ok());
    Result no = run(Command("/bin/false"));
    EXPECT_EQ(no.status, Status::Exited);
    EXPECT_EQ(no.exitCode, 1);
    EXPECT_FALSE(no.ok());
    EXPECT_TRUE(no.started());
}

TEST_F(Launch, ArgumentsFromDataStayOneArgumentEach) {
    fs::path p = script("args.sh", "for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done");
    Command c(p, {"a b", "; rm -rf /", "$(id)", "'q\"", "", "*"});
    c.captureOutput = true;
    Result r = run(c);
    ASSERT_EQ(r.status, Status::Exited) << r.detail;
    EXPECT_EQ(r.output, "<a b>\n<; rm -rf />\n<$(id)>\n<'q\">\n<>\n<*>\n");
}

TEST_F(Launch, EnvironmentAdditionsAndWorkingFolder) {
    ::setenv("XQ_LAUNCH_KEEP", "kept", 1);
    ::setenv("XQ_LAUNCH_OVER", "old", 1);
    fs::path p = script("env.sh", "echo \"$XQ_LAUNCH_KEEP $XQ_LAUNCH_OVER $XQ_LAUNCH_NEW\"; pwd");
    Command c(p);
    c.env = {{"XQ_LAUNCH_OVER", "new"}, {"XQ_LAUNCH_NEW", "added"}};
    c.workDir = dir_;
    c.captureOutput = true;
    Result r = run(c);
    ASSERT_EQ(r.status, Status::Exited) << r.detail;
    EXPECT_EQ(r.output, "kept new added\n" + fs::canonical(dir_).string() + "\n");
    c.workDir = dir_ / "missing";
    Result bad = run(c);
    EXPECT_EQ(bad.status, Status::StartFailed);
    EXPECT_FALSE(bad.started());
}

TEST_F(Launch, MissingAndNonExecutablePrograms) {
    struct Case { fs::path program; Status expected; };
    fs::path plain = script("plain.sh", "exit 0", false);
    fs::path badInterpreter = dir_ / "badint.sh";
    std::ofstream(badInterpreter) << "#!/no/such/interpreter\n";
    ::chmod(badInterpreter.c_str(), 0755);
    for (const Case& c : {Case{"", Status::NotConfigured}, Case{dir_ / "nope", Status::NotFound},
                          Case{plain, Status::NotExecutable}, Case{dir_, Status::NotExecutable},
                          Case{badInterpreter, Status::NotExecutable}}) {
        Result r = run(Command(c.program));
        EXPECT_EQ(r.status, c.expected) << c.program << " " << r.detail;
        EXPECT_FALSE(r.ok());
        Result s = start(Command(c.program));
        EXPECT_EQ(s.status, c.expected) << c.program;
    }
}

TEST_F(Launch, TimeoutKillsTheProgramAndItsChildren) {
    fs::path p = script("slow.sh", "echo started; sleep 30 & sleep 30; echo never");
    Command c(p);
    c.timeout = 200ms;
    c.captureOutput = true;
    Result r = run(c);
    EXPECT_EQ(r.status, Status::TimedOut);
    EXPECT_EQ(r.output.find("never"), std::string::npos);
    Command t("/bin/true");
    t.timeout = 10s;
    Result fast = run(t);
    EXPECT_EQ(fast.status, Status::Exited);
}

TEST_F(Launch, SignalIsReported) {
    fs::path p = script("kill.sh", "kill -TERM $$");
    Result r = run(Command(p));
    EXPECT_EQ(r.status, Status::Signalled);
    EXPECT_EQ(r.signal, SIGTERM);
}

TEST_F(Launch, DetachedProgramRunsOnItsOwn) {
    fs::path marker = dir_ / "marker";
    fs::path p = script("touch.sh", "echo \"$1\" > \"$2\"");
    Result r = start(Command(p, {"0171 555", marker.string()}));
    ASSERT_EQ(r.status, Status::Detached) << r.detail;
    for (int i = 0; i < 500 && !fs::exists(marker); ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(20ms);
    std::ifstream in(marker);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "0171 555");
}

// What a started program prints goes to the output log, never onto a terminal a text screen owns.
TEST_F(Launch, OutputGoesToTheOutputLog) {
    auto text = [](const fs::path& f) {
        std::ifstream in(f);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    fs::path p = script("talk.sh", "echo out; echo err >&2");
    Command c(p);
    c.outputLog = dir_ / "own.log";
    ASSERT_TRUE(run(c).ok());
    EXPECT_EQ(text(c.outputLog), "out\nerr\n");

    c.captureOutput = true;   // captured output stays the caller's; only stderr goes to the log
    Result r = run(c);
    EXPECT_EQ(r.output, "out\n");
    EXPECT_EQ(text(c.outputLog), "out\nerr\nerr\n");

    // The process's log serves every command without one, also a program left running.
    fs::path log = dir_ / "programs.log";
    setOutputLog(log);
    ASSERT_EQ(start(Command(p)).status, Status::Detached);
    for (int i = 0; i < 500 && text(log).size() < 8; ++i) std::this_thread::sleep_for(10ms);
    setOutputLog({});
    EXPECT_EQ(text(log), "out\nerr\n");

    // A log that cannot be written sends the output nowhere rather than onto our terminal.
    c.captureOutput = false;
    c.outputLog = dir_ / "no" / "such" / "folder.log";
    EXPECT_TRUE(run(c).ok());
}

TEST_F(Launch, ProgramsComeFromTheConfiguredPathOnly) {
    EXPECT_EQ(resolveProgram("/usr/bin/viewer"), fs::path("/usr/bin/viewer"));
    EXPECT_EQ(resolveProgram("  "), fs::path());
    EXPECT_EQ(resolveProgram("..\\printhub"), (settings::programDir() / "../printhub").lexically_normal());

    const settings::Setting viewer{"programs", "launch_test_viewer", "", "viewer started by the test"};
    settings::Settings s(settings::IniFile::parse("[programs]\nlaunch_test_viewer=/bin/echo\n"));
    Command c = configured(s, viewer, {"x y"});
    c.captureOutput = true;
    Result r = run(c);
    EXPECT_EQ(r.output, "x y\n");
    EXPECT_EQ(run(configured(settings::Settings(), viewer)).status, Status::NotConfigured);
}

}  // namespace
}  // namespace xq::launch

// The demo program in a real terminal: tmux gives it a 43 x 80 pane, sends keys as a user would
// and captures what the pane shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/textui/e2e/tmux_session.h"

namespace {

using xq::e2e::haveTmux;
using xq::e2e::run;
using Tmux = xq::e2e::TmuxSession;

// A script around the demo: it reports the exit status and whether the terminal echoes again
// (curses switches echo off), then keeps the pane open so that the last words can be read.
class DemoScript {
 public:
  explicit DemoScript(const std::string& term = "xterm-256color") {
    dir_ = std::filesystem::temp_directory_path() / ("xq_tuidemo_" + std::to_string(getpid()) + "_" +
                                                     std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    FILE* f = std::fopen((dir_ / "run.sh").c_str(), "w");
    std::fprintf(f,
                 "#!/bin/sh\n"
                 "TERM=%s LANG=C.UTF-8 '%s/bin/tuidemo'\n"
                 "echo EXIT=$?\n"
                 "if stty -a | tr ' ;' '\\n\\n' | grep -qx echo; then echo ECHO=on; else echo ECHO=off; fi\n"
                 "sleep 600\n",
                 term.c_str(), XQ_BINARY_DIR);
    std::fclose(f);
    std::filesystem::permissions(dir_ / "run.sh", std::filesystem::perms::owner_all);
  }
  ~DemoScript() { std::filesystem::remove_all(dir_); }
  std::string command() const { return (dir_ / "run.sh").string(); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
};

TEST(TuiTmux, MenuKeysAlertAndQuit) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_TRUE(std::filesystem::exists(std::string(XQ_BINARY_DIR) + "/bin/tuidemo"));
  DemoScript script;
  Tmux t("xqtui");
  ASSERT_TRUE(t.start(80, 43, script.command())) << script.command();
  // The menu's message line is drawn last.
  std::string s = t.waitForAll({"Quit", "Show the code of each key"});
  ASSERT_NE(s.find("tuidemo - text screen demo"), std::string::npos) << s;
  EXPECT_NE(s.find("╔"), std::string::npos) << s;
  EXPECT_NE(s.find("Show the code of each key"), std::string::npos) << s;
  {
    // The window is "W+/B": bright white on blue, which the terminal numbers 97 on 44 (its red is 41).
    std::string coloured = t.captureWithColours();
    size_t at = coloured.find("Choose with the arrows");
    ASSERT_NE(at, std::string::npos);
    std::string line = coloured.substr(coloured.rfind('\n', at) + 1, at - coloured.rfind('\n', at));
    EXPECT_NE(line.find("\x1b[44m"), std::string::npos) << line;
    EXPECT_NE(line.find("\x1b[97m"), std::string::npos) << line;
    EXPECT_EQ(line.find("\x1b[41m"), std::string::npos) << line;
  }

  t.keys("Enter");  // "Keys"
  t.waitFor("Esc returns");
  t.keys("Down");
  s = t.waitFor("Key 24 Down");
  EXPECT_NE(s.find("Key 24 Down"), std::string::npos) << s;
  t.keys("M-a");
  s = t.waitFor("Key 286 Alt+A");
  EXPECT_NE(s.find("Key 286 Alt+A"), std::string::npos) << s;
  t.keys("F4");
  s = t.waitFor("Key -3 F4");
  EXPECT_NE(s.find("Key -3 F4"), std::string::npos) << s;
  t.keys("C-c");
  s = t.waitFor("Key 3 PgDn");
  EXPECT_NE(s.find("Key 3 PgDn"), std::string::npos) << s;
  t.keys("Escape");
  s = t.waitForAll({"Show the code of each key"}, {"Esc returns"});  // back in the menu
  EXPECT_EQ(s.find("Esc returns"), std::string::npos) << s;
  t.keys("a");
  s = t.waitFor("Do you like it?");
  ASSERT_NE(s.find("Do you like it?"), std::string::npos) << s;
  t.keys("Right");
  t.keys("Enter");
  s = t.waitForAll({"Answer: 2"}, {"Do you like it?"});
  EXPECT_NE(s.find("Answer: 2"), std::string::npos) << s;
  EXPECT_EQ(s.find("Do you like it?"), std::string::npos) << "the alert box should be gone:\n" << s;

  t.keys("q");
  s = t.waitFor("EXIT=");
  EXPECT_NE(s.find("tuidemo ended"), std::string::npos) << s;
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
  s = t.waitFor("ECHO=");
  EXPECT_NE(s.find("ECHO=on"), std::string::npos) << s;
}

TEST(TuiTmux, SigtermPutsTheTerminalBack) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  DemoScript script;
  Tmux t("xqtui");
  ASSERT_TRUE(t.start(80, 43, script.command())) << script.command();
  t.waitFor("Quit");
  std::string shell = t.paneValue("#{pane_pid}");
  std::string demo = run("pgrep -P " + shell + " tuidemo");
  int pid = std::atoi(demo.c_str());
  ASSERT_GT(pid, 0) << "no demo process under shell " << shell;
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  std::string s = t.waitFor("ECHO=");
  EXPECT_NE(s.find("EXIT=143"), std::string::npos) << s;
  EXPECT_NE(s.find("ECHO=on"), std::string::npos) << s;
}

TEST(TuiTmux, RunsOnAnEightColourTerminal) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  DemoScript script("screen");
  Tmux t("xqtui");
  ASSERT_TRUE(t.start(80, 43, script.command())) << script.command();
  std::string s = t.waitForAll({"Quit", "Show the code of each key"});
  ASSERT_NE(s.find("Show the code of each key"), std::string::npos) << s;
  t.keys("q");
  s = t.waitFor("ECHO=");
  EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
}

TEST(TuiTmux, RefusesATooSmallTerminal) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux t("xqtui");
  DemoScript script;
  ASSERT_TRUE(t.start(60, 20, script.command())) << script.command();
  std::string s = t.waitFor("EXIT=");
  EXPECT_NE(s.find("needs at least 80 columns and 43 rows"), std::string::npos) << s;
  EXPECT_NE(s.find("EXIT=2"), std::string::npos) << s;
}

}  // namespace

// The home build in a real terminal: tmux gives it a 43 x 80 pane on a generated data root; the
// test waits for the main menu and ends the program with Esc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/textui/e2e/tmux_session.h"
#include "tools/xqdemo/demo_root_testsupport.h"

namespace fs = std::filesystem;

namespace {

using xq::e2e::haveTmux;

TEST(DeskStartupTmux, ReachesTheMainMenuAndEndsWithEsc) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  std::string bin = std::string(XQ_BINARY_DIR) + "/bin/deskhome";
  ASSERT_TRUE(fs::exists(bin)) << bin;
  // The process id keeps runs of this test program that overlap in time out of each other's
  // folder; the second test has a prefix of its own for the same reason.
  fs::path root = fs::temp_directory_path() / ("xq_desk_tmux_" + std::to_string(getpid()));
  xq::demo::DemoOptions o;
  o.customers = 20;
  o.articles = 40;
  o.birthdaysSoon = false;
  xq::demo::testing::copyDemoRoot(root, o);
  fs::path script = root / "run.sh";
  {
    // The stream lives in its own block so that the script is written out and closed before the
    // pane runs it.
    std::ofstream f(script);
    // The program's exit status can only be read off the pane, so the script prints it: a clean
    // end shows EXIT=0. The sleep keeps the pane open long enough for that line to be read. A
    // failed cd leaves with 9 and prints no EXIT= line.
    f << "#!/bin/sh\n"
      << "cd '" << root.string() << "' || exit 9\n"
      << "XQ_NAME=DEM XQ_INI='" << (root / "xq.ini").string() << "' TERM=xterm-256color LANG=C.UTF-8 '" << bin << "'\n"
      << "echo EXIT=$?\n"
      << "sleep 30\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  {
    // The session has its own block so that it is gone before its data root is deleted.
    xq::e2e::TmuxSession t("xqdesk");
    ASSERT_TRUE(t.start(80, 43, script.string()));
    std::string s = t.waitFor("Your XQ_NAME is DEM", std::chrono::seconds(30));
    EXPECT_NE(s.find("Kunden"), std::string::npos) << s;
    EXPECT_NE(s.find("Your XQ_NAME is DEM"), std::string::npos) << s;
    EXPECT_NE(s.find("XQ-GER-32"), std::string::npos) << s;
    t.keys("Escape");
    s = t.waitFor("EXIT=", std::chrono::seconds(30));
    EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
    // The menu text must have left the pane: the program wipes its screen before it returns to the
    // shell.
    EXPECT_EQ(s.find("Kunden"), std::string::npos) << s;
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST(DeskListsTmux, TheCustomerBackorderListFillsTheListPrinter) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  std::string bin = std::string(XQ_BINARY_DIR) + "/bin/deskhome";
  ASSERT_TRUE(fs::exists(bin)) << bin;
  fs::path root = fs::temp_directory_path() / ("xq_desk_lists_tmux_" + std::to_string(getpid()));
  xq::demo::DemoOptions o;
  o.customers = 20;
  o.articles = 40;
  o.birthdaysSoon = false;
  xq::demo::testing::copyDemoRoot(root, o);
  fs::path script = root / "run.sh";
  {
    std::ofstream f(script);
    f << "#!/bin/sh\n"
      << "cd '" << root.string() << "' || exit 9\n"
      << "XQ_NAME=DEM XQ_INI='" << (root / "xq.ini").string() << "' TERM=xterm-256color LANG=C.UTF-8 '" << bin << "'\n"
      << "echo EXIT=$?\n"
      << "sleep 30\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  {
    xq::e2e::TmuxSession t("xqlists");
    ASSERT_TRUE(t.start(80, 43, script.string()));
    // Keys are sent blind, so each group waits for a text of the screen it is meant for; sent
    // earlier they could land in the screen before it.
    t.waitFor("Your XQ_NAME is DEM", std::chrono::seconds(30));
    t.keys("Enter");
    t.waitFor("Kd-Nr.", std::chrono::seconds(10));
    t.keys("L Enter");   // "Listen"
    t.waitFor("Bitte markieren", std::chrono::seconds(10));
    t.keys("Enter Enter Enter Enter Enter Enter");   // the kinds as they stand
    t.waitFor("3 R", std::chrono::seconds(10));
    // The bar starts on the first entry, so two steps down reach entry 3; below, one step reaches
    // entry 2.
    t.keys("Down Down Enter");   // "3 Rückstandslisten"
    t.waitFor("2 gesamt", std::chrono::seconds(10));
    t.keys("Down Enter");        // "2 gesamt"
    std::string s = t.waitFor("Kd-Nr.", std::chrono::seconds(20));
    t.keys("Escape Escape Escape");
    t.waitFor("EXIT=", std::chrono::seconds(30));
  }
  // EXIT= has been waited for by now, so the program has ended and its print file is complete.
  std::ifstream in(root / "print" / "lpt1.prn", std::ios::binary);
  std::string printed((std::istreambuf_iterator<char>(in)), {});
  // The search text starts behind the umlaut of "Rückstands", so it matches whatever character set
  // the printer file uses.
  EXPECT_NE(printed.find("ckstands-Liste gesamt vom"), std::string::npos) << printed.substr(0, 400);
  EXPECT_NE(printed.find("total"), std::string::npos);
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace

// A copied data root stays a copy: an administrator copies the demo root with its installation file
// to try something out, works in the copy with a real desk, and the original is byte for byte as it
// was (its installation file names its folders relative to itself).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/textui/e2e/tmux_session.h"
#include "tools/xqdemo/demo_root_testsupport.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[fs::relative(e.path(), root).string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST(CopiedRootTmux, WorkInTheCopyLeavesTheOriginalAsItWas) {
  if (!xq::e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const std::string bin = std::string(XQ_BINARY_DIR) + "/bin/deskhome";
  ASSERT_TRUE(fs::exists(bin)) << bin;
  const fs::path base = fs::temp_directory_path() / ("xq_copied_root_" + std::to_string(getpid()));
  const fs::path original = base / "site", copy = base / "copy";
  xq::demo::DemoOptions o;
  o.customers = 20;
  o.articles = 40;
  o.birthdaysSoon = false;
  xq::demo::testing::copyDemoRoot(original, o);
  fs::copy(original, copy, fs::copy_options::recursive);   // as `cp -a`, the installation file with it
  const auto before = snapshot(original);

  const fs::path script = base / "run.sh";
  {
    std::ofstream f(script);
    f << "#!/bin/sh\n"
      << "cd '" << copy.string() << "' || exit 9\n"
      << "XQ_NAME=DEM XQ_INI='" << (copy / "xq.ini").string() << "' TERM=xterm-256color LANG=C.UTF-8 '" << bin << "'\n"
      << "echo EXIT=$?\n"
      << "sleep 30\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  {
    xq::e2e::TmuxSession t("xqcopy");
    ASSERT_TRUE(t.start(80, 43, script.string()));
    t.waitFor("Your XQ_NAME is DEM", std::chrono::seconds(30));
    // The customers' backorder list goes to the list printer, a file the installation file names.
    t.keys("Enter");
    t.waitFor("Kd-Nr.", std::chrono::seconds(10));
    t.keys("L Enter");
    t.waitFor("Bitte markieren", std::chrono::seconds(10));
    t.keys("Enter Enter Enter Enter Enter Enter");
    t.waitFor("3 R", std::chrono::seconds(10));
    t.keys("Down Down Enter");
    t.waitFor("2 gesamt", std::chrono::seconds(10));
    t.keys("Down Enter");
    t.waitFor("Kd-Nr.", std::chrono::seconds(20));
    t.keys("Escape Escape Escape");
    std::string s = t.waitFor("EXIT=", std::chrono::seconds(30));
    EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
  }
  std::ifstream in(copy / "print" / "lpt1.prn", std::ios::binary);
  const std::string printed((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(printed.find("ckstands-Liste gesamt vom"), std::string::npos) << "the copy's printer file: " << printed.substr(0, 200);

  const auto after = snapshot(original);
  for (const auto& [name, bytes] : after) {
    auto it = before.find(name);
    if (it == before.end()) ADD_FAILURE() << "the work in the copy wrote " << name << " into the original";
    else EXPECT_TRUE(it->second == bytes) << "the work in the copy changed " << name << " in the original";
  }
  EXPECT_EQ(after.size(), before.size());
  std::error_code ec;
  fs::remove_all(base, ec);
}

}  // namespace

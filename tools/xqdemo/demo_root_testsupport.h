#pragma once
// The demo data root for tests: a copy of a template generated once per build of a test program
// and set of options. ctest starts a process per test, and the generator syncs every file it
// writes, which is slow on a busy disk; a copy is not synced. The demo is the same for the same
// options wherever it lies except for the installation settings, which name the root: the copy
// gets its own, so it equals what createDemoRoot would make in its place.
//
// The template lies under the system's temporary folder; it is made under a temporary name and
// renamed into place, so that a process sees a whole template or none. Templates of earlier
// builds of the same test program are removed when a new one is made.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "tools/xqdemo/demodata.h"

namespace xq::demo::testing {

namespace detail {

// Names the test program and its build folder (worktrees never share templates).
inline std::string templatePrefix() {
    std::error_code ec;
    std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
    if (program.empty()) program = "test";
    std::string buildDir = "";
#ifdef XQ_BINARY_DIR
    buildDir = XQ_BINARY_DIR;
#endif
    return "xq_demo_template_" + std::to_string(std::hash<std::string>{}(buildDir)) + "_" + program + "_";
}

// Changes whenever the test program is linked again.
inline std::string buildStamp() {
    std::error_code ec;
    auto t = std::filesystem::last_write_time("/proc/self/exe", ec);
    return std::to_string(ec ? 0 : t.time_since_epoch().count());
}

inline std::string optionsKey(const DemoOptions& o) {
    return std::to_string(o.customers) + "c_" + std::to_string(o.articles) + "a_" + dtos(o.today) +
           (o.birthdaysSoon ? "_b_" : "_") + std::to_string(o.seed) +
           (o.lines ? "_l" + std::to_string(o.lines) : std::string());
}

}  // namespace detail

// The template for the options, generated when this build of the test program has none yet.
// Treat it as read-only: tests work on copies (copyDemoRoot).
inline std::filesystem::path demoTemplate(const DemoOptions& options) {
    namespace fs = std::filesystem;
    const std::string prefix = detail::templatePrefix();
    const std::string current = prefix + detail::buildStamp() + "_";
    fs::path p = fs::temp_directory_path() / (current + detail::optionsKey(options));
    if (fs::exists(p / ".xqdemo")) return p;
    fs::path work = p;
    work += "." + std::to_string(::getpid());
    createDemoRoot(work, options);
    std::error_code ec;
    fs::rename(work, p, ec);
    if (ec) fs::remove_all(work, ec);   // another process was first
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.rfind(current, 0) != 0) fs::remove_all(e.path(), ec);
    }
    return p;
}

// Makes in `root` (created when missing; whatever it holds of the demo is replaced) the demo root
// createDemoRoot(root, options) makes.
inline void copyDemoRoot(const std::filesystem::path& root, const DemoOptions& options) {
    namespace fs = std::filesystem;
    fs::path from = demoTemplate(options);
    fs::create_directories(root);
    fs::copy(from, root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ofstream f(root / "xq.ini", std::ios::binary | std::ios::trunc);
    f << demoSettings(root);
    if (!f) throw std::runtime_error("cannot write " + (root / "xq.ini").string());
}

// The small demo root the windowed programs' scenarios walk on: 40 customers, 200 articles, the
// day it plays on, no birthday notices to answer at start.
inline DemoOptions scenarioOptions(const xq::Date& today) {
    DemoOptions o;
    o.customers = 40;
    o.articles = 200;
    o.today = today;
    o.birthdaysSoon = false;
    return o;
}

inline void copyScenarioRoot(const std::filesystem::path& root, const xq::Date& today) {
    copyDemoRoot(root, scenarioOptions(today));
}

}  // namespace xq::demo::testing

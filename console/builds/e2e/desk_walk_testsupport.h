// A clerk's walk through an order desk build in a real terminal: a generated data root, the build
// started in a 43 x 80 tmux pane, keys sent as typed and the screen awaited after each step. Every
// screen a step waited for is kept; when the test fails they are printed, so the failure shows
// what the clerk would have seen. The tables are read afterwards with the table engine.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/textui/e2e/tmux_session.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"
#include "tools/xqdemo/demo_root_testsupport.h"

namespace xq::e2e {

// The demo options every walk uses: one template for all of them.
inline demo::DemoOptions walkDemoOptions() {
    demo::DemoOptions o;
    o.customers = 20;
    o.articles = 40;
    o.birthdaysSoon = false;
    return o;
}

// One data root and its desks. Several desks may run on the same root at once.
class DeskRoot {
public:
    explicit DeskRoot(const std::string& name)
        : root_(std::filesystem::temp_directory_path() / ("xq_walk_" + name + "_" + std::to_string(getpid()))) {
        demo::testing::copyDemoRoot(root_, walkDemoOptions());
    }
    ~DeskRoot() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& path() const { return root_; }

    // A start script of `build` for the user: the desk runs, then "EXIT=<code>" is shown.
    std::string script(const std::string& build, const std::string& user = "DEM", const std::string& tag = "") {
        std::string bin = std::string(XQ_BINARY_DIR) + "/bin/" + build;
        std::filesystem::path file = root_ / ("run_" + build + "_" + user + tag + ".sh");
        std::ofstream f(file);
        f << "#!/bin/sh\n"
          << "cd '" << root_.string() << "' || exit 9\n"
          << "XQ_NAME=" << user << " XQ_INI='" << (root_ / "xq.ini").string()
          << "' TERM=xterm-256color LANG=C.UTF-8 '" << bin << "'\n"
          << "echo EXIT=$?\n"
          << "sleep 60\n";
        f.close();
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file.string();
    }

    // The records of a table of the root (or of a data set below it), field by field, trimmed and
    // joined by "|", in natural order; deleted records left out.
    std::vector<std::string> rows(const std::string& table, const std::vector<std::string>& fields) const {
        std::vector<std::string> out;
        auto t = xbase::Table::open(find(table));
        t->setDeletedHidden(true);
        for (t->goTop(); !t->eof(); t->skip()) {
            std::string line;
            for (size_t i = 0; i < fields.size(); ++i) {
                int f = t->field(fields[i]);
                std::string v = t->fieldDef(f).type == 'N' ? xq::alltrim(xq::str(t->num(f), 12, 2)) : xq::trim(t->str(f));
                line += (i ? "|" : "") + v;
            }
            out.push_back(line);
        }
        return out;
    }
    // The file of a table (".dbf" added), found without regard to case.
    std::filesystem::path find(const std::string& table) const {
        std::filesystem::path want = root_ / (table + ".dbf");
        std::string lowerName = xq::lower(want.filename().string());
        for (const auto& e : std::filesystem::directory_iterator(want.parent_path()))
            if (xq::lower(e.path().filename().string()) == lowerName) return e.path();
        return want;
    }

private:
    std::filesystem::path root_;
};

// One desk in a pane, and the screens its walk saw.
class DeskWalk {
public:
    DeskWalk(DeskRoot& root, const std::string& build, const std::string& user = "DEM", const std::string& tag = "")
        : tmux_("xqwalk") {
        started_ = tmux_.start(80, 43, root.script(build, user, tag));
    }
    ~DeskWalk() {
        if (::testing::Test::HasFailure() && !printed_) print();
    }
    bool started() const { return started_; }

    // Sends keys (tmux names: "Enter", "Escape", "F2", "Down", literal text in quotes) and waits
    // until the pane shows every text of `shown`; the screen is kept under `step`. False (with a
    // test failure naming the step) when the texts did not come.
    bool step(const std::string& name, const std::string& keys, const std::vector<std::string>& shown,
              const std::vector<std::string>& gone = {}) {
        if (!keys.empty()) tmux_.keys(keys);
        std::string screen = tmux_.waitForAll(shown, gone);
        screens_.push_back({name, screen});
        for (const auto& t : shown)
            if (screen.find(t) == std::string::npos) {
                ADD_FAILURE() << "step '" << name << "': \"" << t << "\" not shown";
                return false;
            }
        for (const auto& t : gone)
            if (screen.find(t) != std::string::npos) {
                ADD_FAILURE() << "step '" << name << "': \"" << t << "\" still shown";
                return false;
            }
        return true;
    }
    // Answers the boxes of `answers` (shown text -> keys) as they come, each once, until the pane
    // shows `target`; false (with a failure naming the step) when it did not come.
    bool answerUntil(const std::string& name, const std::string& target,
                     const std::vector<std::pair<std::string, std::string>>& answers) {
        std::vector<bool> done(answers.size(), false);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string screen;
        while (std::chrono::steady_clock::now() < deadline) {
            screen = tmux_.capture();
            if (screen.find(target) != std::string::npos) {
                screens_.push_back({name, screen});
                return true;
            }
            for (size_t i = 0; i < answers.size(); ++i)
                if (!done[i] && screen.find(answers[i].first) != std::string::npos) {
                    done[i] = true;
                    screens_.push_back({name + ": " + answers[i].first, screen});
                    tmux_.keys(answers[i].second);
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        screens_.push_back({name, screen});
        ADD_FAILURE() << "step '" << name << "': \"" << target << "\" not shown";
        return false;
    }
    // Presses `key` until the pane shows `shown` (at most `times` presses, each awaited briefly).
    bool pressUntil(const std::string& name, const std::string& key, const std::string& shown, int times) {
        for (int i = 0; i < times; ++i) {
            tmux_.keys(key);
            // A press moves one field on: the text comes at once or not for this press.
            std::string screen;
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
            do {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                screen = tmux_.capture();
            } while (screen.find(shown) == std::string::npos && std::chrono::steady_clock::now() < until);
            if (screen.find(shown) != std::string::npos) {
                screens_.push_back({name, screen});
                return true;
            }
        }
        screens_.push_back({name, tmux_.capture()});
        ADD_FAILURE() << "step '" << name << "': \"" << shown << "\" not shown";
        return false;
    }
    // The cursor as "row,col" of the pane.
    std::string cursor() { return tmux_.paneValue("#{cursor_y},#{cursor_x}"); }
    // Presses Enter, each time waiting until the cursor has moved, until the cursor stands at
    // `rowCol` ("20,61"): the way through a mask whose fields open by what was entered.
    bool enterUntilCursor(const std::string& name, const std::string& rowCol, int times) {
        for (int i = 0; i <= times; ++i) {
            std::string at = cursor();
            if (at == rowCol) {
                screens_.push_back({name, tmux_.capture()});
                return true;
            }
            if (i == times) break;
            tmux_.keys("Enter");
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (cursor() == at && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        screens_.push_back({name, tmux_.capture()});
        ADD_FAILURE() << "step '" << name << "': the cursor did not reach " << rowCol << " (at " << cursor() << ")";
        return false;
    }
    // Presses `key` `times` times, each time waiting until the cursor has moved.
    bool pressMoving(const std::string& name, const std::string& key, int times) {
        for (int i = 0; i < times; ++i) {
            std::string at = cursor();
            tmux_.keys(key);
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (cursor() == at && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (cursor() == at) {
                screens_.push_back({name, tmux_.capture()});
                ADD_FAILURE() << "step '" << name << "': the cursor stayed at " << at;
                return false;
            }
        }
        screens_.push_back({name, tmux_.capture()});
        return true;
    }
    // Sends keys without waiting (the next step's texts tell when the desk is through).
    void keys(const std::string& keys) { tmux_.keys(keys); }
    std::string screen() { return tmux_.capture(); }
    const std::string& last() const { return screens_.back().second; }
    // The process id of the desk (the shell's child in the pane).
    std::string panePid() { return tmux_.paneValue("#{pane_pid}"); }

    void print() {
        printed_ = true;
        std::string all;
        for (const auto& [name, screen] : screens_) all += "---- after " + name + " ----\n" + screen;
        all += "---- now ----\n" + tmux_.capture();
        std::fprintf(stderr, "%s\n", all.c_str());
    }

private:
    TmuxSession tmux_;
    bool started_ = false;
    bool printed_ = false;
    std::vector<std::pair<std::string, std::string>> screens_;
};

}  // namespace xq::e2e

// A clerk's walk through an order desk build in a real terminal: a generated data root, the build
// started in a 43 x 80 tmux pane, keys sent as typed and the screen awaited after each step. Every
// screen a step waited for is kept; when the test fails they are printed, so the failure shows
// what the clerk would have seen. The tables are read afterwards with the table engine.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Asks `ready` every 100 ms until it holds, for at most `seconds`: a booking is written after the
// last answer of its window, while the screen already shows the next one.
inline bool eventually(const std::function<bool()>& ready, int seconds = 60) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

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
    // The first record whose `keyField` holds `key` (trimmed), as rows() gives it; empty when none.
    std::string row(const std::string& table, const std::string& keyField, const std::string& key,
                    const std::vector<std::string>& fields) const {
        std::vector<std::string> all = fields;
        all.insert(all.begin(), keyField);
        for (const auto& r : rows(table, all))
            if (r.substr(0, r.find('|')) == key) return r.substr(r.find('|') + 1);
        return {};
    }
    // A number of that record (0 when there is none).
    double number(const std::string& table, const std::string& keyField, const std::string& key,
                  const std::string& field) const {
        std::string v = row(table, keyField, key, {field});
        return v.empty() ? 0 : std::stod(v);
    }
    // The records of rows() that `before` did not hold.
    std::vector<std::string> added(const std::string& table, const std::vector<std::string>& fields,
                                   const std::vector<std::string>& before) const {
        std::vector<std::string> out;
        for (const auto& r : rows(table, fields))
            if (std::find(before.begin(), before.end(), r) == before.end()) out.push_back(r);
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
        return answerUntil(name, "\"" + target + "\" shown",
                           [&](const std::string& screen) { return screen.find(target) != std::string::npos; }, answers);
    }
    // The same until `done` holds for the pane (`what` names it in the failure).
    bool answerUntil(const std::string& name, const std::string& what, const std::function<bool(const std::string&)>& done,
                     const std::vector<std::pair<std::string, std::string>>& answers) {
        std::vector<bool> answered(answers.size(), false);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string screen;
        while (std::chrono::steady_clock::now() < deadline) {
            screen = tmux_.capture();
            if (done(screen)) {
                screens_.push_back({name, screen});
                return true;
            }
            for (size_t i = 0; i < answers.size(); ++i)
                if (!answered[i] && screen.find(answers[i].first) != std::string::npos) {
                    answered[i] = true;
                    screens_.push_back({name + ": " + answers[i].first, screen});
                    tmux_.keys(answers[i].second);
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        screens_.push_back({name, screen});
        ADD_FAILURE() << "step '" << name << "': " << what << " did not come";
        return false;
    }
    // Marks the current line of an invoicing run with Space, answering the question a line without
    // stock asks with its default (mark it all the same); true when the pane shows `count` marks.
    bool markLine(const std::string& name, int count, const std::string& noStockQuestion) {
        keys("Space");
        return answerUntil(name, std::to_string(count) + " marks",
                           [&](const std::string& screen) { return occurrences(screen, "│* ") == count; },
                           {{noStockQuestion, "Enter"}});
    }
    static int occurrences(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
        return n;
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
    // Moves the browse with `key` until the pane shows `shown` (at once when it already does).
    bool moveTo(const std::string& name, const std::string& key, const std::string& shown, int times) {
        if (screen().find(shown) != std::string::npos) {
            screens_.push_back({name, screen()});
            return true;
        }
        return pressUntil(name, key, shown, times);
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
    // Presses Enter, each time waiting until the cursor has moved or `shown` has come, until the
    // pane shows `shown`: the way through a mask to its closing question.
    bool enterUntilShown(const std::string& name, const std::string& shown, int times) {
        for (int i = 0; i <= times; ++i) {
            std::string screen = tmux_.capture();
            if (screen.find(shown) != std::string::npos) {
                screens_.push_back({name, screen});
                return true;
            }
            if (i == times) break;
            std::string at = cursor();
            tmux_.keys("Enter");
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (cursor() == at && tmux_.capture().find(shown) == std::string::npos &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        screens_.push_back({name, tmux_.capture()});
        ADD_FAILURE() << "step '" << name << "': \"" << shown << "\" not shown";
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
    // Ends the desk as a power cut or a kill -9 would, in the middle of whatever it does; true when
    // the pane's shell then reports its end.
    bool killDesk() {
        std::string pid = run("pgrep -P " + panePid());
        while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
        if (pid.empty() || pid.find('\n') != std::string::npos) {
            ADD_FAILURE() << "no single desk process in the pane: '" << pid << "'";
            return false;
        }
        ::kill(std::stoi(pid), SIGKILL);
        return step("killed", "", {"EXIT=137"});
    }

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

// ---- the home desk's roads ------------------------------------------------------------------------------

// From the start screen to the customer, found by number on the customer screen.
inline bool homeCustomer(DeskWalk& w, const std::string& customer, const std::string& user = "DEM") {
    return w.step("start", "", {"Your XQ_NAME is " + user}) && w.step("customers", "Enter", {"Kd-Nr.", "Händler"}) &&
           w.step("search window", "Enter", {"Bitte Suchbegriff eingeben"}) &&
           w.step("customer number field", "Down", {"Bitte Suchbegriff eingeben"}) &&
           w.pressMoving("customer number", "'" + customer + "'", 1) && w.pressMoving("to the postcode", "Enter", 1) &&
           w.step("customer found", "Enter", {customer, "Daten von"}, {"Bitte Suchbegriff eingeben"});
}

// ... and on to its order screen.
inline bool homeOrders(DeskWalk& w, const std::string& customer, const std::string& user = "DEM") {
    return homeCustomer(w, customer, user) &&
           w.step("orders item", "A", {"Anzeigen / Bearbeiten  der offenen Aufträge dieses Kunden"}) &&
           w.step("order screen", "Enter", {"fakturieren"});
}

// On the order screen: the invoicing run, the lines of `numbers` marked (each found by the
// order number its header shows), then End: the document-kind box is shown.
inline bool homeMarkForInvoice(DeskWalk& w, const std::vector<std::string>& numbers) {
    if (!w.step("invoicing item", "f", {"fakturieren"})) return false;
    if (!w.step("invoicing run", "Enter", {"zu fakturierender Warenwert :"})) return false;
    int marked = 0;
    for (const auto& nr : numbers) {
        if (!w.step("to the top", "C-PPage", {"zu fakturierender Warenwert :"})) return false;
        if (!w.moveTo("to line " + nr, "Down", "Nr. " + nr, 40)) return false;
        if (!w.markLine("mark " + nr, ++marked, "trotzdem markieren ?")) return false;
    }
    return w.step("invoice", "End", {"Bitte Belegart angeben"});
}

// Answers the document's questions (`answers` as they come) up to the totals window, takes the
// totals as computed and confirms them; true when the totals window has gone.
inline bool homeBook(DeskWalk& w, const std::vector<std::pair<std::string, std::string>>& answers) {
    return w.answerUntil("document questions", "Brutto-Endbetrag", answers) &&
           w.step("totals as computed", "PgDn", {"Eingaben OK ?"}) &&
           w.step("booked", "Enter", {}, {"Eingaben OK ?"});
}

}  // namespace xq::e2e

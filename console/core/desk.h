#pragma once
// The process-wide state of one order desk: set during start-up, read by every console module for
// the rest of the run. One Desk per process; tests make several, one after the other.
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/core/kit.h"
#include "platform/settings/pathmap.h"
#include "platform/settings/settings.h"
#include "platform/values/date.h"
#include "platform/xbase/session.h"

namespace xq::desk {

struct BuildProfile;

// Thrown by the orderly end (and by the immediate end after a refused reorganisation) once the
// screen and the tables are put back: the program's main catches it and returns `code`, tests
// catch it to look at what the run left behind.
struct DeskEnded : std::exception {
    int code = 0;
    bool orderly = true;
    DeskEnded(int c, bool o) : code(c), orderly(o) {}
    const char* what() const noexcept override { return "order desk ended"; }
};

struct Seller {
    std::string number;    // two characters; the first digit names the market
    std::string userCode;
    std::string name;
    bool operator==(const Seller&) const = default;
};

struct GroupMapEntry {
    std::string artgrp, masterGrp, descr, sfeld;
};

struct StatRates {
    double sfr = 0, czk = 0, pln = 0, gbp = 0, skk = 0;
};

// An exclusive lock on a small file, held for the life of the process (released on close).
class UserLock {
public:
    UserLock() = default;
    ~UserLock();
    UserLock(const UserLock&) = delete;
    UserLock& operator=(const UserLock&) = delete;
    // false when another process holds it.
    bool acquire(const std::string& path);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

struct Desk {
    // The kit starts with the build's texts of its boxes.
    Desk(const BuildProfile& p, tui::Screen& s);
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    const BuildProfile& profile;
    Kit kit;
    tui::Screen& screen() { return kit.screen; }
    xbase::Session session;
    settings::Settings settings;
    settings::PathMap paths;
    std::filesystem::path dataDir;          // the build's data folder (absolute)

    // Outside world, replaceable by tests.
    std::function<std::optional<std::string>(const char*)> env;   // getenv
    std::string login;                      // operating-system login of the process
    Date today = Date::today();

    // Set during start-up.
    std::string xqName;                     // whole value of XQ_NAME
    std::string userCode;
    std::string branchName;
    std::string branchCode = "xxx";
    std::string streetType;
    std::vector<Seller> sellers;
    StatRates rates;
    std::vector<GroupMapEntry> groupMap;
    std::string usGroups;                   // US group list, numbers separated by one blank
    int salesArea = 0;

    // Lines written on the console while tables are opened (build messages, unknown user), and
    // the trace lines of the main menu; kept for the trace log and for tests.
    std::vector<std::string> consoleLines;
    std::vector<std::string> trace;
    bool tracing = false;

    UserLock workTableLock;
    std::filesystem::path workTable;

    // Main-menu targets (1 customers, 2 articles, 3 invoice register, 4 goods issue); a missing
    // target shows the build's "not available" box. Subsystems install theirs at start.
    std::map<int, std::function<void(Desk&)>> targets;
    // Checks of the plugged-in subsystems, run right after the tables are open (a subsystem that
    // finds its table unusable ends the program there, before the start screen).
    std::vector<std::function<void(Desk&)>> openChecks;
};

}  // namespace xq::desk

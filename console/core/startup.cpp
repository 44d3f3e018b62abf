/*
 * Takes the desk from process start to exit. runDesk() loads the settings, sets up the screen and
 * the Desk, changes into the data folder and calls MAIN(), which runs the numbered start steps:
 * user code, tables, start screen, rates, the build's own filter, then the menu loop. The steps
 * share the Desk and depend on their order: the user code must stand before the seller and
 * birthday checks compare it, and the tables must be open before the filters look them up. ENDE()
 * cleans up and throws DeskEnded, which runDesk() turns into the exit code.
 */
#include "console/core/startup.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <system_error>

#include "common/config.h"
#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "common/username.h"
#include "console/core/buildprofile.h"
#include "console/core/dbopen.h"
#include "console/core/desk_locks_ui.h"
#include "console/core/kit_box.h"
#include "console/core/kit_menu.h"
#include "console/core/notices.h"
#include "platform/filelock/filelock.h"
#include "platform/launch/launch.h"
#include "platform/textui/curses_backend.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace fs = std::filesystem;

namespace xq::desk {

const settings::Setting kDiagnosticUser{"desk", "diagnostic_user", "",
                                        "user code for whom the seller table is shown at start"};
const settings::Setting kBirthdayExempt{"desk", "birthday_exempt", "",
                                        "user codes (comma-separated) without the daily birthday check"};
const settings::Setting kHiddenCustomerUsers{"desk", "hidden_customer_users", "",
                                             "user codes who see blocked and hidden customers first"};
const settings::Setting kBindLogins{"desk", "bind_logins", "no",
                                    "user codes must be bound to operating-system logins in section [logins]"};
const settings::Setting kTrace{"desk", "trace", "no", "write the main menu's trace lines to xqtrace.log"};
const settings::Setting kMakerNotice{"desk", "maker_notice", "  Brelton Warenwirtschaft",
                                     "text after the program name on the start screen"};

// ---- the user lock of the work table ---------------------------------------------------------------

UserLock::~UserLock() { release(); }

// Any lock held before is given up first, so a failed call leaves the object without one. False
// covers both a file that cannot be opened and a lock that is not granted.
bool UserLock::acquire(const std::string& path) {
    release();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
    if (fd < 0) return false;
    // An open-file-description lock: it belongs to this descriptor, not to the process, so closing
    // another descriptor of the file elsewhere in the process cannot drop it.
    bool locked = false;
    // An error thrown by the lock call counts as "not locked", so the descriptor is still closed
    // below instead of leaking.
    try {
        locked = filelock::tryLockRange(fd, 0, 1, filelock::Mode::Exclusive);
    } catch (const std::system_error&) {
    }
    if (!locked) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

// Closing the descriptor is what drops the lock. With fd_ back at -1 a second call does nothing,
// which matters because ENDE() releases the lock and the destructor does so again.
void UserLock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

namespace {

// Registers the lock dialogue for the life of the guard. The destructor also runs when ENDE()
// throws through MAIN(), so no pointer to MAIN()'s local dialogue object stays registered.
struct LockUiGuard {
    explicit LockUiGuard(common::LockUi* ui) { common::setLockUi(ui); }
    ~LockUiGuard() { common::setLockUi(nullptr); }
};

bool inList(const std::vector<std::string>& list, const std::string& code) {
    for (const auto& s : list)
        if (xq::upper(s) == code) return true;
    return false;
}

// The text is converted to UTF-32 before centring, so an umlaut counts as one character and not as
// its two UTF-8 bytes.
void say80(tui::Screen& s, int row, const std::string& text, std::string_view colour) {
    std::u32string line = tui::padCentre(tui::toU32(text), 80);
    s.say(row, 0, line, tui::attr(colour));
}

// The user's record in the users table (none when the table is not open or the user missing): its
// fields through the users table's handles.
bool secFlag(xbase::Table* sec, int common::UserFields::*field) {
    // The pointer to member picks which handle to read, so one helper serves all fields of its
    // type. The value comes from the record the table stands on; without a table the result is
    // false, and likewise empty or 0 in the two helpers below.
    return sec && common::flagAt(*sec, common::UserFields(*sec).*field);
}

std::string secStr(xbase::Table* sec, int common::UserFields::*field) {
    return sec ? common::textAt(*sec, common::UserFields(*sec).*field) : std::string();
}

double secNum(xbase::Table* sec, int common::UserFields::*field) {
    return sec ? common::numberAt(*sec, common::UserFields(*sec).*field) : 0;
}

// Step 6: the user code from XQ_NAME, checked before it names any file.
void readUserCode(Desk& d) {
    common::UserName user = common::readUserName(d.env);
    d.xqName = user.whole;
    std::string code = user.code;
    // ENDE() throws, so none of the checks here needs a return after it, and d.userCode is set at
    // the end for a code that passed them all.
    if (code.empty()) {
        NMYALERT(d.kit, d.profile.msgNoName, {"OK ┘"});
        ENDE(d);
    }
    // "MMU" passes; "M1", "M-U" or a code with an umlaut ends the start.
    bool letters = std::all_of(code.begin(), code.end(), [](unsigned char c) { return c >= 'A' && c <= 'Z'; });
    if (!letters) {
        NMYALERT(d.kit, d.profile.msgBadName, {"OK ┘"});
        ENDE(d);
    }
    if (d.settings.flag(kBindLogins)) {
        // The key in [logins] is the user code and its value the system login. A code without an
        // entry is refused too, so switching the binding on means listing all users.
        std::string bound = xq::alltrim(d.settings.str("logins", code, ""));
        if (bound.empty() || bound != d.login) {
            NMYALERT(d.kit, d.profile.msgLoginRefused, {"OK ┘"});
            ENDE(d);
        }
    }
    d.userCode = code;
}

// Copies the CNF rates to d.rates and ends the start when one of them is practically zero. A
// missing table or record yields a default ConfigRecord, whose values then go through the same
// check.
void checkRates(Desk& d) {
    xbase::Table* cnf = d.session.find("CNF");
    std::optional<common::ConfigRecord> rec;
    if (cnf) rec = common::readConfigRecord(*cnf);
    common::ConfigRecord r = rec.value_or(common::ConfigRecord{});
    d.rates = StatRates{r.constSfr, r.constCzk, r.constPln, r.constGbp, r.constSkk};
    // d.rates is already filled here, so builds that skip the check still have their rates.
    if (!d.profile.checksRates) return;
    const double rates[] = {r.constSfr, r.constCzk, r.constPln, r.constGbp, r.constSkk};
    bool low = false;
    // Rounding to four places comes first: 0.00994 becomes 0.0099 and counts as low, while 0.00996
    // becomes 0.01 and passes. Negative rates count as low as well.
    for (double x : rates) low = low || xq::round(x, 4) < 0.01;
    if (!low) return;
    std::string text = "PROGRAMM - ABBRUCH !; ; ;NULL in aktuellen  Kurs-Werten:; ;";
    // Must keep the order of rates[], since both are read with the same index.
    const char* names[] = {"SFR / EUR    ", "CZK / EUR    ", "PLN / EUR    ", "GBP / EUR    ", "SKK / EUR    "};
    for (int i = 0; i < 5; ++i) text += std::string(names[i]) + xq::str(rates[i], 8, 4) + std::string(12, ' ') + ";";
    NMYALERT(d.kit, text, {"Programm-Abbruch !"});
    ENDE(d);
}

// Limits the customers to the user's sales area. An area of 0, which is also the result without a
// SEC table, sets no filter; d.salesArea is stored even when KD is not open.
void exportCustomerFilter(Desk& d) {
    xbase::Table* kd = d.session.find("KD");
    d.salesArea = int(secNum(d.session.find("SEC"), &common::UserFields::SALES_AREA));
    if (!kd) return;
    if (d.salesArea > 0) {
        const int f = common::CustomerFields(*kd).VERTR;
        double area = d.salesArea;
        // Handle and area are captured by value because the filter is called long after this
        // function has returned.
        kd->setFilter([f, area](const xbase::Table& t) { return t.num(f) == area; });
    }
    kd->goTop();
}

// The fields the branch builds' article filter reads, resolved when the filter is set.
struct DistribFields {
    int artGroup;    // ARTGRP of the articles
    int groupKey;    // ARTGRP of the article groups
    int groupLock;   // the build's sales lock of the group (NO_PL_SALE ...); -1: the build has none
};

// lDistribArea(): an article is visible when its group exists and is not locked for the build.
bool LDISTRIBAREA(Desk& d, const DistribFields& f, const xbase::Table& art) {
    // Moves the AG table: it may change its order and seeks in it, so code that runs while
    // articles are being filtered cannot rely on AG keeping its position.
    xbase::Table* ag = d.session.find("AG");
    if (!ag || f.groupKey < 0) return false;
    std::string group(art.raw(f.artGroup));
    if (ag->order() != common::orders::AG_GROUP) ag->setOrder(common::orders::AG_GROUP);
    // MAIN() switches soft seek on, and an index seek may match on part of a key; comparing the
    // raw bytes makes sure that the record found is the article's own group.
    if (!ag->seekRaw(group) || std::string(ag->raw(f.groupKey)) != group) return false;
    // With no lock field for the build, the existence of the group is enough.
    return f.groupLock < 0 || !ag->logical(f.groupLock);
}

// Sets the article filter of a branch build and registers the same test as a function for
// expressions, so that both give the same answer.
void branchArticleFilter(Desk& d) {
    xbase::Table* art = d.session.find("ART");
    xbase::Table* ag = d.session.find("AG");
    if (!art) return;
    // Without the group table no article is visible (every group counts as missing).
    DistribFields f{common::FieldResolver(*art)("ARTGRP"), -1, -1};
    if (ag) {
        const common::FieldResolver g(*ag);
        f.groupKey = g("ARTGRP");
        if (!d.profile.distribFlag.empty()) f.groupLock = g(d.profile.distribFlag);
    }
    Desk* dp = &d;
    // The lambda keeps a pointer to the Desk, which must therefore stay at its address while the
    // session can call it. It tests the current ART record, whereas the filter below tests the
    // record it is handed.
    d.session.registerFunction("lDistribArea", [dp, f](const xbase::EvalContext&, std::span<const Value>) {
        xbase::Table* a = dp->session.find("ART");
        return Value(a ? LDISTRIBAREA(*dp, f, *a) : false);
    });
    art->setFilter([dp, f](const xbase::Table& t) { return LDISTRIBAREA(*dp, f, t); });
    art->goTop();
}

// Collects the article groups marked for the USA into d.usGroups, separated by blanks: groups "10"
// and "20" give "10 20". Other code may be using AG, so its order and record are put back
// afterwards.
void usArticleGroups(Desk& d) {
    d.usGroups.clear();
    if (xbase::Table* ag = d.session.find("AG")) {
        uint32_t rec = ag->recno();
        int order = ag->order();
        // Natural order walks the records themselves, so the result does not depend on which index
        // is active.
        ag->setOrder(common::orders::NATURAL);
        const common::FieldResolver r(*ag);
        const int f = r("IS4USA"), g = r("ARTGRP");
        for (ag->goTop(); !ag->eof(); ag->skip())
            if (ag->logical(f)) d.usGroups += (d.usGroups.empty() ? "" : " ") + xq::trim(ag->str(g));
        ag->setOrder(order);
        if (rec) ag->goTo(rec);
    }
    // Reached both when no group is marked and when AG is not open; either way the desk ends.
    if (d.usGroups.empty()) {
        NMYALERT(d.kit, "No article groups for USA found !;Programm aborted !", {"OK ┘"});
        ENDE(d);
    }
    if (xbase::Table* art = d.session.find("ART")) art->goTop();
}

// Targets are keyed by menu position counted from 1. A missing entry and an empty function both
// lead to the "not available" message.
void runTarget(Desk& d, int item) {
    auto it = d.targets.find(item);
    if (it != d.targets.end() && it->second) {
        it->second(d);
        return;
    }
    NMYALERT(d.kit, d.profile.notAvailable, {"OK ┘"});
}

// Needs both the build's switch and the user's setting. With windows 0 and 1 open, the head "2Kd "
// gives "2Kd 0 1 ".
void traceLine(Desk& d, const std::string& head) {
    if (!d.profile.traceLines || !d.tracing) return;
    std::string line = head;
    for (int w : d.screen().windows()) line += std::to_string(w) + " ";
    d.trace.push_back(line);
    // The temporary stream is closed at the end of the statement, so the line is written out
    // before the menu function starts.
    std::ofstream(d.dataDir / "xqtrace.log", std::ios::app) << line << "\n";
}

}  // namespace

// The setting "folder_" plus the program name overrides the build's folder. With root /srv/xq,
// "../data" gives /srv/data; an absolute folder replaces the root altogether.
fs::path dataFolderOf(const BuildProfile& p, const settings::Settings& s, const fs::path& root) {
    std::string folder = s.str("desk", "folder_" + p.program, p.dataFolder);
    if (folder.empty()) return root;
    return (root / folder).lexically_normal();
}

// The settings must be moved in first, because the lines below read d.settings. The root is made
// absolute because runDesk() later changes the working folder, after which a relative path would
// point elsewhere.
void prepareDesk(Desk& d, settings::Settings s, const fs::path& root) {
    d.settings = std::move(s);
    d.paths = settings::PathMap::fromSettings(d.settings);
    d.dataDir = dataFolderOf(d.profile, d.settings, fs::absolute(root));
    d.tracing = d.settings.flag(kTrace);
}

Date entryDate(const Desk& d, std::string_view text) { return ctodEntry(text, d.profile.dateFormat, d.today); }

// Draws the start screen from scratch, closing all windows first, so MAIN() can call it again to
// restore the picture after the birthday check.
void BSINIT(Desk& d, std::string_view code) {
    tui::Screen& s = d.screen();
    d.branchCode = std::string(code);
    s.closeAll();
    s.select(0);
    s.setCursor(tui::CursorShape::Off);
    int last = s.rows() - 1;
    s.say(0, 0, std::string(80, ' '), tui::attr("N/W"));
    s.fill(1, 0, last - 1, 79, U' ', tui::attr("w+/n*"));
    xbase::Table* sec = d.session.find("SEC");
    // Centres the text block between the two bars: with 43 rows last is 42 and row is 16, so the
    // lines fall on rows 16 to 24.
    int row = (last - 10) / 2;
    std::string c(code);
    say80(s, row, "XQ-" + c + "-32" + d.settings.str(kMakerNotice), "w+/n*");
    say80(s, row + 1, "[ " + c + "-Version (32) ]", "w+/n*");
    say80(s, row + 3, "Welcome " + std::string(secFlag(sec, &common::UserFields::FEMALE) ? "Ms. " : "Mr. ") + secStr(sec, &common::UserFields::FULLNAME),
          "gr+/n*");
    say80(s, row + 4, "Your XQ_NAME is " + d.userCode, "gr+/n*");
    std::string vknr = secStr(sec, &common::UserFields::VKNR);
    if (!vknr.empty()) say80(s, row + 6, "Your Staff No. is " + vknr, "gr+/n*");
    if (secFlag(sec, &common::UserFields::TELEFON))
        say80(s, row + 8,
              c == "GER" ? "Telefonfunktion über Zwischenablage und [Win]+[A]." : "Phone Functions Via ClipBoard and [Win]+[A].",
              "gr+/n*");
    s.say(last, 0, std::string(80, ' '), tui::attr("N/W"));
    s.refresh();
}

// Runs until Esc or the last menu item, which serves as the exit and has no target run. sel counts
// from 1, while the menu vector counts from 0.
void mainMenu(Desk& d) {
    const auto& menu = d.profile.menu;
    std::string hotkeys;
    std::vector<MenItem> items;
    std::vector<std::string> helps;
    for (const auto& m : menu) {
        hotkeys += m.hotkey;
        items.push_back(MenItem{0, m.col, m.text});
        helps.push_back(m.help);
    }
    int n = int(menu.size());
    int sel = 1;
    for (;;) {
        SHOWMEN(d.kit, hotkeys, items, helps, sel);
        int k = d.screen().inkey(0);
        if (k == tui::key::kEsc) return;
        if (stepMenuSelection(k, sel, n)) continue;
        if (k == tui::key::kEnter) {
            if (sel == n) return;
            if (sel == 1) traceLine(d, "2Kd ");
            if (sel == 2) traceLine(d, "2At ");
            // The right is checked before the target runs. Without a user table the flag reads
            // false, so the item is refused.
            if (sel == 4 && !secFlag(d.session.find("SEC"), &common::UserFields::AU_RAUS)) {
                refusedForRight(d, "AU_RAUS");
                continue;
            }
            // DeskEnded is not caught here, so a function that calls ENDE() still ends the whole
            // desk.
            try {
                runTarget(d, sel);
            } catch (const common::UnknownFieldError& e) {
                // A table of this data set lacks a field the function needs: the function stopped
                // before it wrote anything, the user is told which, and the desk goes on.
                NMYALERT(d.kit, std::string(e.what()) + ";The function stopped before it saved anything.",
                         {"OK ┘"});
            }
        } else if (k > 32 && k < 256) {
            // The range test keeps special key codes away from toupper(), which is defined just
            // for unsigned char values and EOF. A hotkey moves the selection but does not start
            // the item; Enter does that. If two items share a hotkey, the first one wins.
            char up = char(std::toupper(k));
            for (int i = 0; i < n; ++i)
                if (menu[size_t(i)].hotkey == up) {
                    sel = i + 1;
                    break;
                }
        }
    }
}

// Does not return: after the cleanup it throws, and callers rely on that to stop where they are.
void ENDE(Desk& d, int code) {
    for (const auto& alias : d.session.aliases()) {
        // An error while unlocking one table is swallowed so that the remaining tables are still
        // unlocked and the screen is still restored.
        try {
            d.session.area(alias).unlock();
        } catch (const std::exception&) {
        }
    }
    tui::Screen& s = d.screen();
    s.closeAll();
    s.select(0);
    s.setColour("W/N");
    s.clear();
    try {
        d.session.closeAll();
    } catch (const std::exception&) {
    }
    // Comes after closing the tables, so that the user lock is not free for another desk while
    // this one still has its tables open.
    d.workTableLock.release();
    s.setCursor(tui::CursorShape::Normal);
    s.refresh();
    // Throwing instead of calling exit() lets the destructors on the way run, among them those of
    // the lock dialogue guard and the screen.
    throw DeskEnded(code, true);
}

// Leaves by an exception even in the normal case, since the last step is ENDE().
void MAIN(Desk& d) {
    // Declared before the guard, so it is destroyed after the guard has unregistered it.
    KitLockUi lockUi(d.kit);
    LockUiGuard guard(&lockUi);
    const BuildProfile& p = d.profile;
    // 1-5: build name, engine and screen settings.
    d.branchName = p.branchName;
    d.sellers.clear();
    d.userCode.clear();
    d.session.setDeletedHidden(true);
    d.session.setSoftSeek(true);
    d.session.setDateFormat(p.dateFormat);
    // The masks, browses and lists show and read dates through the kit's field entry: it takes
    // the build's format too (a branch desk would otherwise show German dates in its masks).
    d.kit.entry.dateFormat = p.dateFormat;
    // 6: the user code.
    readUserCode(d);
    // 8: the street-price agreement type.
    if (p.readsStreetPrice) {
        // An empty type or "-" ends the desk before any table is opened.
        d.streetType = CGETINI_STREET(d);
        if (d.streetType.empty() || d.streetType == "-") ENDE(d);
    }
    // 9: the tables.
    DBOPEN(d);
    // These checks need the open tables and come before the start screen; one that calls ENDE()
    // stops the start here.
    for (const auto& check : d.openChecks) check(d);
    // 10: the start screen.
    BSINIT(d, p.branchCode);
    // 11, 12: the seller table.
    if (p.buildsSellers) {
        if (!LGET_VKBNRDATA(d)) {
            NMYALERT(d.kit, "Keine Verkäufer für Verkaufsbereiche DE/CZ/GB/PL/BN festgelegt !", {"OK ┘"});
            ENDE(d, 1);
        }
        std::string diag = xq::upper(xq::alltrim(d.settings.str(kDiagnosticUser)));
        if (!diag.empty() && diag == d.userCode) {
            std::string text = "deskhome & Co.;;;";
            for (const auto& s : d.sellers) text += s.number + " " + s.userCode + " " + s.name + ";";
            NMYALERT(d.kit, text, {"OK ┘"});
        }
    }
    // 13: the statistics rates.
    checkRates(d);
    // One build has at most one of these follow-ups; they look up the tables opened in step 9.
    switch (p.afterRates) {
        case AfterRates::ExportCustomerFilter: exportCustomerFilter(d); break;
        case AfterRates::BranchArticleFilter: branchArticleFilter(d); break;
        case AfterRates::UsArticleGroups: usArticleGroups(d); break;
        case AfterRates::None: break;
    }
    // 14: birthdays.
    if (p.birthdayCheck && !inList(d.settings.list(kBirthdayExempt), d.userCode)) {
        CHK4GEBDAT(d);
        BSINIT(d, p.branchCode);
    }
    // 15: the main menu.
    mainMenu(d);
    ENDE(d);
}

// Returns 2 for an unknown build, 3 for an installation problem, 1 for a failure, and otherwise
// the code carried by DeskEnded.
int runDesk(std::string_view program, const std::function<void(Desk&)>& install) {
    const BuildProfile* p = buildProfile(program);
    if (!p) {
        std::cerr << program << ": unknown build\n";
        return 2;
    }
    // Declared outside the try block so that the message is printed after the screen objects are
    // destroyed and the terminal is usable again.
    std::string failure;
    int code = 1;
    try {
        settings::Settings s = settings::Settings::load(settings::Settings::locate());
        // Without its installation file the desk would book with the built-in defaults (folders,
        // printers, mail addresses nobody chose): it says so and does not start.
        if (std::string problem = settings::installationProblem(s); !problem.empty()) {
            // The curses backend does not exist yet, so stderr is still readable.
            std::cerr << program << ": " << problem << "\n";
            return 3;
        }
        // Must precede the move into prepareDesk(), which leaves s without its contents.
        settings::setCurrent(s);   // the same settings for the shared modules that ask the process
        tui::CursesBackend backend(43, 80);
        tui::Screen screen(backend);
        Desk d(*p, screen);
        prepareDesk(d, std::move(s), fs::current_path());
        // The caller's hook fills in the Desk, such as its menu targets and open checks, before
        // MAIN() uses them. d.env is assigned afterwards, so a value set by the hook would be
        // replaced.
        if (install) install(d);
        d.env = [](const char* name) -> std::optional<std::string> {
            const char* v = std::getenv(name);
            return v ? std::optional<std::string>(v) : std::nullopt;
        };
        if (const passwd* pw = ::getpwuid(::geteuid())) d.login = pw->pw_name;
        std::error_code ec;
        // The error_code form does not throw: the failure is noted, MAIN() is skipped and the
        // message appears at the end.
        fs::current_path(d.dataDir, ec);
        if (ec) failure = "cannot change into the data folder " + d.dataDir.string() + ": " + ec.message();
        // The text screen owns the terminal: what the programs we start print goes beside our error log.
        launch::setOutputLog(d.dataDir / "xqprograms.log");
        if (failure.empty()) {
            try {
                MAIN(d);
            } catch (const DeskEnded& e) {
                code = e.code;
            }
        }
    } catch (const tui::TerminalError& e) {
        failure = e.what();
    } catch (const std::exception& e) {
        // An unexpected error ends the program; the terminal is back when it is reported.
        failure = std::string("unexpected error: ") + e.what();
    }
    if (!failure.empty()) {
        std::cerr << program << ": " << failure << "\n";
        // The relative name puts the log in the data folder once the change of folder has worked,
        // and in the starting folder before that.
        std::ofstream("xqerror.log", std::ios::app) << program << ": " << failure << "\n";
        return 1;
    }
    return code;
}

}  // namespace xq::desk

// Start-ups of the order desk's builds on small generated data roots, driven on the in-memory
// screen. A run ends either through the program's own end (DeskEnded) or when the key script is
// used up while the program waits for a key: the screen then shows what the user would see.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/orders.h"
#include "console/core/buildprofile.h"
#include "console/core/desk.h"
#include "console/core/startup.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/screen.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"
#include "tools/xqdemo/demo_root_testsupport.h"
#include "tools/xqdemo/demodata.h"

namespace fs = std::filesystem;
using namespace xq;
using namespace xq::desk;

namespace {

constexpr int kEsc = tui::key::kEsc, kEnter = tui::key::kEnter, kLeft = tui::key::kLeft, kRight = tui::key::kRight;

// The demo data, the desk's clock and the expected texts all reckon from this one day, so results
// do not depend on the day the tests run. A reorganisation date of kToday - 1 is 15.12.2026, for
// example.
const Date kToday = Date::fromYmd(2026, 12, 16);

// A small demo root in its own temporary folder: a copy of one generated per test program.
class DemoRoot {
public:
    explicit DemoRoot(bool birthdays = false) {
        // The process id separates test programs running side by side, the counter separates the
        // roots within one program: the first two roots of process 4711 end in _4711_0 and
        // _4711_1.
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("xq_startup_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        demo::DemoOptions o;
        o.customers = 24;
        o.articles = 60;
        o.today = kToday;
        o.birthdaysSoon = birthdays;
        demo::testing::copyDemoRoot(dir_, o);
    }
    ~DemoRoot() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do. Runs on this root have to be gone first, so tests declare the root before
        // them.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

    // Changes one field of the first record of a table (opened exclusive).
    template <typename F>
    void edit(const fs::path& table, F&& change) {
        // Exclusive mode needs the table to itself, so no run may still hold it: tests edit before
        // the first run or after the block of the last one has closed. The callback positions the
        // table itself and may also walk through all records, as the seller test does.
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        auto t = xbase::Table::open(dir_ / table, o);
        change(*t);
        // Closed here so that the run started next can open the table.
        t->close();
    }

private:
    fs::path dir_;
};

// One run of a build.
struct DeskRun {
    // The order of these members matters: the screen is built on the backend and the desk on the
    // screen, and destruction goes the other way round, so the desk leaves while its screen still
    // exists.
    tui::MemoryBackend backend{43, 80};
    tui::Screen screen{backend};
    std::unique_ptr<Desk> desk;
    // After the constructor either this is set or `waiting` is true. Any other exception leaves
    // the constructor, so no run object exists then.
    std::optional<DeskEnded> ended;
    bool waiting = false;          // the key script ran out while the program waited for a key
    std::string atTarget;          // screen when a main-menu target ran
    std::vector<int> targetsRun;

    // The constructor does the whole run; tests only look at what it left. For xqName, nullopt
    // stands for a variable that is not set and "" for one that is set but empty.
    DeskRun(const std::string& program, const DemoRoot& root, std::optional<std::string> xqName, std::vector<int> keys,
        const std::string& extraIni = {}) {
        const BuildProfile* p = buildProfile(program);
        EXPECT_NE(p, nullptr) << program;
        desk = std::make_unique<Desk>(*p, screen);
        std::string ini;
        {
            std::ifstream f(root.dir() / "xq.ini");
            ini.assign(std::istreambuf_iterator<char>(f), {});
        }
        // The extra settings are appended to the text in memory and the root's own file stays
        // unchanged. They come last, so they can open a section of their own, such as [logins].
        settings::Settings s(settings::IniFile::parse(ini + "\n" + extraIni, settings::Charset::Utf8, root.dir() / "xq.ini"));
        prepareDesk(*desk, std::move(s), root.dir());
        // Date, login and environment are set after prepareDesk and before MAIN, so the start
        // works with the test's values and not with those of the machine.
        desk->today = kToday;
        desk->login = "tester";
        // Every name except XQ_NAME is answered as not set, which keeps the tester's real
        // environment out of the run.
        desk->env = [xqName](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "XQ_NAME") return xqName;
            return std::nullopt;
        };
        // The four menu functions are replaced by recorders: the item numbers are collected in
        // order, and the screen is kept from the first call only. The lambdas hold `this`, so a
        // run must stay at the address where it was built.
        for (int item = 1; item <= 4; ++item)
            desk->targets[item] = [this, item](Desk& d) {
                targetsRun.push_back(item);
                if (atTarget.empty()) atTarget = d.screen().dump();
            };
        // All keys are queued before the program starts. A box that comes up during the start
        // therefore takes the first of them, and the menu gets what is left.
        for (int k : keys) backend.feed(k);
        // Only the two expected ends are caught. An UnknownFieldError passes through to the test,
        // and the test of lacking fields relies on that.
        try {
            MAIN(*desk);
        } catch (const DeskEnded& e) {
            ended = e;
        } catch (const tui::ScriptExhausted&) {
            waiting = true;
        }
    }
    std::string dump() const { return screen.dump(); }
    bool shows(const std::string& text) const { return screen.dump().find(text) != std::string::npos; }
};

// ---- every build ------------------------------------------------------------------------------------------

struct BuildCase {
    // The code is looked for in "XQ-GER-32" and in the version box, and it must equal the desk's
    // branchCode. The help text belongs to the last menu item.
    const char* program;
    const char* code;
    const char* firstItem;
    const char* lastItem;
    const char* help;
};

// The builds share one root, made once for the suite, because these runs change nothing that a
// later one depends on. Each run must be over before the same user starts again on it.
class DeskStartupBuilds : public ::testing::TestWithParam<BuildCase> {
protected:
    static void SetUpTestSuite() { root_ = new DemoRoot(); }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    static DemoRoot* root_;
};
DemoRoot* DeskStartupBuilds::root_ = nullptr;

TEST_P(DeskStartupBuilds, ShowsStartScreenAndMenuThenEndsWithEsc) {
    const BuildCase& c = GetParam();
    {
    // The code is given in small letters and must show as DEM. The block ends this run before the
    // next one, because a second DEM would be refused while the first holds its work table.
    DeskRun waiting(c.program, *root_, "dem", {});
    ASSERT_TRUE(waiting.waiting) << waiting.dump();
    std::string code = c.code;
    EXPECT_TRUE(waiting.shows("XQ-" + code + "-32")) << waiting.dump();
    EXPECT_TRUE(waiting.shows("[ " + code + "-Version (32) ]")) << waiting.dump();
    EXPECT_TRUE(waiting.shows("Welcome Mr. Daniel Demo")) << waiting.dump();
    EXPECT_TRUE(waiting.shows("Your XQ_NAME is DEM")) << waiting.dump();
    EXPECT_TRUE(waiting.shows("Your Staff No. is 11")) << waiting.dump();
    // This text goes by the branch code and not by the menu language: the export build has German
    // menu items but the English phone line.
    std::string phone = code == "GER" ? "Telefonfunktion über Zwischenablage und [Win]+[A]."
                                      : "Phone Functions Via ClipBoard and [Win]+[A].";
    EXPECT_TRUE(waiting.shows(phone)) << waiting.dump();
    EXPECT_NE(waiting.screen.rowText(0).find(c.firstItem), std::string::npos) << waiting.screen.rowText(0);
    EXPECT_NE(waiting.screen.rowText(0).find(c.lastItem), std::string::npos) << waiting.screen.rowText(0);
    EXPECT_EQ(waiting.desk->branchCode, code);
    // find gives null for an alias that is not open, so these lines prove that customers, articles
    // and users were opened by the start.
    EXPECT_NE(waiting.desk->session.find("KD"), nullptr);
    EXPECT_NE(waiting.desk->session.find("ART"), nullptr);
    EXPECT_NE(waiting.desk->session.find("SEC"), nullptr);
    }
    {
    // Left from the first item selects the last, whose help line shows; Esc ends in order.
    DeskRun left(c.program, *root_, "DEM", {kLeft});
    EXPECT_TRUE(left.shows(c.help)) << left.dump();
    }

    // An orderly end leaves nothing behind: code 0, no open alias, no window, and the menu row
    // blank over its full 80 columns.
    DeskRun esc(c.program, *root_, "DEM", {kEsc});
    ASSERT_TRUE(esc.ended.has_value()) << esc.dump();
    EXPECT_TRUE(esc.ended->orderly);
    EXPECT_EQ(esc.ended->code, 0);
    EXPECT_TRUE(esc.desk->session.aliases().empty());
    EXPECT_EQ(esc.screen.rowText(0), std::string(80, ' '));
    EXPECT_TRUE(esc.screen.windows().empty());
}

// The last argument names each case after its program, so a failure reads .../deskpoland instead
// of .../2. Such names may hold only letters, digits and underscores, which these do.
INSTANTIATE_TEST_SUITE_P(Builds, DeskStartupBuilds,
                         ::testing::Values(BuildCase{"deskhome", "GER", "Kunden", "Ende", "Beenden des Programms"},
                                           BuildCase{"deskexport", "EXP", "Kunden", "Ende", "Beenden des Programms"},
                                           BuildCase{"deskpoland", "PL", "Customers", "End", "Close Program"},
                                           BuildCase{"deskbenelux", "BN", "Customers", "End", "Close Program"},
                                           BuildCase{"deskbritain", "UK", "Customers", "End", "Close Program"},
                                           BuildCase{"deskczech", "CZ", "Customers", "End", "Close Program"},
                                           BuildCase{"deskusa", "US", "Customers", "End", "Close Program"}),
                         [](const auto& info) { return std::string(info.param.program); });

// ---- the main menu -------------------------------------------------------------------------------------

class DeskStartupMenu : public ::testing::Test {
protected:
    // This suite has a root of its own; the static pointer of the builds' fixture is a different
    // one.
    static void SetUpTestSuite() { root_ = new DemoRoot(); }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    static DemoRoot* root_;
};
DemoRoot* DeskStartupMenu::root_ = nullptr;

TEST_F(DeskStartupMenu, HotKeysSelectEnterRunsAndTheLastItemEnds) {
    struct Case {
        const char* user;
        std::vector<int> keys;
        std::vector<int> run;
    };
    // `run` lists the item numbers in the order they ran. In the fourth case Enter runs item 1,
    // where the bar starts, 'a' moves to 2 and 'F' to 3, each run by its own Enter; small and
    // capital letters both work. For GST the first Enter opens the refusal box, the second closes
    // it, and Esc then ends the program.
    const Case cases[] = {
        {"DEM", {'w', kEsc}, {}},                           // a hot key selects without running
        {"DEM", {'w', kEnter, kEsc}, {4}},                  // goods issue for a user with the right
        {"GST", {'w', kEnter, kEnter, kEsc}, {}},           // ... and a box for one without it
        {"DEM", {kEnter, 'a', kEnter, 'F', kEnter, kEsc}, {1, 2, 3}},
        {"DEM", {kLeft, kRight, kEnter, kEsc}, {1}},        // Right on the last item wraps to the first
        {"DEM", {kLeft, kEnter}, {}},                       // Enter on "Ende" ends
        {"DEM", {'x', '?', kEnter, kEsc}, {1}},             // other keys are ignored
    };
    for (const auto& c : cases) {
        DeskRun r("deskhome", *root_, c.user, c.keys);
        // Each script must lead to the program's end. One that ran out of keys would leave `ended`
        // empty, and the lines below read it.
        ASSERT_TRUE(r.ended.has_value()) << c.user << "\n" << r.dump();
        EXPECT_TRUE(r.ended->orderly);
        EXPECT_EQ(r.targetsRun, c.run) << c.user;
    }
}

TEST_F(DeskStartupMenu, TargetsNotBuiltYetShowTheBuildsBox) {
    {
        // The screen taken inside the function still shows the title, so the start screen stays up
        // while a menu function runs.
        DeskRun r("deskhome", *root_, "DEM", {kEnter});
        ASSERT_TRUE(r.atTarget.find("XQ-GER-32") != std::string::npos) << r.atTarget;
    }
    // The first run stops at the menu for want of keys but leaves the desk built and its tables
    // open. That lets the test change the targets and enter mainMenu again on the same desk.
    DeskRun plain("deskhome", *root_, "DEM", {}, "");
    plain.desk->targets.clear();
    plain.backend.feed({kEnter});
    // Running out of keys is the expected outcome here: the box is up and waits for an answer.
    try {
        mainMenu(*plain.desk);
    } catch (const tui::ScriptExhausted&) {
    }
    EXPECT_TRUE(plain.shows("noch nicht verfügbar !")) << plain.dump();
}

// A function that meets a table without a field it needs stops before it writes: the desk names
// table and field in its own box and goes on with the menu (it used to end on the terminal).
TEST_F(DeskStartupMenu, AFieldMissingInAFunctionIsShownInABoxAndTheMenuGoesOn) {
    DeskRun r("deskhome", *root_, "DEM", {});
    // The recorder of item 1 is replaced by a function that fails the way a real one does when a
    // table lacks a field.
    r.desk->targets[1] = [](Desk&) { throw common::UnknownFieldError("KD (kunden.dbf)", "EMAIL"); };
    r.backend.feed({kEnter});
    try {
        mainMenu(*r.desk);
    } catch (const tui::ScriptExhausted&) {
    }
    EXPECT_TRUE(r.shows("table KD (kunden.dbf) has no field EMAIL")) << r.dump();
    EXPECT_TRUE(r.shows("The function stopped before it saved anything.")) << r.dump();
    r.backend.feed({kEnter, kEnter, kEsc});   // the function again, its box closed, the menu left
    // Left with Esc, mainMenu returns normally. The DeskEnded that whole runs finish with is
    // thrown further up, not by the menu.
    EXPECT_NO_THROW(mainMenu(*r.desk)) << r.dump();
}

// ---- failure paths ------------------------------------------------------------------------------------

TEST(DeskStartupFailure, UserCodeFromXqName) {
    DemoRoot root;
    struct Case {
        std::optional<std::string> xqName;
        const char* program;
        const char* message;   // empty: the start succeeds with `code`
        const char* code;
    };
    // A code must begin with a letter. It also becomes part of a file name, as in
    // temp/DEM_FAKT.dbf, so a text like "../x" has to be refused before any file is touched.
    // "demox" is cut to three letters and raised to DEM.
    const Case cases[] = {
        {std::nullopt, "deskhome", "Umgebungsvariable 'XQ_NAME'", ""},
        {"", "deskhome", "ist nicht gesetzt !!", ""},
        {std::nullopt, "deskpoland", "Environment variable 'XQ_NAME'", ""},
        {"1AB", "deskhome", "enthält keinen gültigen Benutzer-Code", ""},
        {"../x", "deskhome", "enthält keinen gültigen Benutzer-Code", ""},
        {"demox", "deskhome", "", "DEM"},
    };
    for (const auto& c : cases) {
        // Held by pointer so that it can be destroyed before the second run starts on the same
        // root.
        auto r = std::make_unique<DeskRun>(c.program, root, c.xqName, std::vector<int>{});
        ASSERT_TRUE(r->waiting) << r->dump();
        if (*c.message) {
            EXPECT_TRUE(r->shows(c.message)) << r->dump();
            EXPECT_EQ(r->desk->session.find("SEC"), nullptr);   // no table opened
            r.reset();
            // The same start with one Enter: the key closes the message, and the program ends in
            // order without reaching the menu.
            DeskRun ok(c.program, root, c.xqName, {kEnter});
            ASSERT_TRUE(ok.ended.has_value());
            EXPECT_TRUE(ok.ended->orderly);
        } else {
            EXPECT_EQ(r->desk->userCode, c.code);
        }
    }
}

TEST(DeskStartupFailure, LoginBindingRefusesUnboundCodes) {
    DemoRoot root;
    std::string ini;
    {
        std::ifstream f(root.dir() / "xq.ini");
        ini.assign(std::istreambuf_iterator<char>(f), {});
    }
    // The text replaced is 16 characters long. If the demo's file no longer held it, find would
    // give npos and replace would throw, so the test cannot pass with the binding left off.
    ini.replace(ini.find("bind_logins = no"), 16, "bind_logins = yes");
    std::ofstream(root.dir() / "xq.ini") << ini;
    // DeskRun sets the login to "tester", so DEM bound to another login is refused and DEM bound
    // to "tester" gets in. The refused run still exists when the second starts, which shows that
    // it never took DEM's work table.
    DeskRun wrong("deskhome", root, "DEM", {}, "[logins]\nDEM = someoneelse\n");
    EXPECT_TRUE(wrong.shows("nicht zugeordnet !!")) << wrong.dump();
    DeskRun right("deskhome", root, "DEM", {}, "[logins]\nDEM = tester\n");
    EXPECT_TRUE(right.shows("Your XQ_NAME is DEM")) << right.dump();
}

TEST(DeskStartupFailure, RatesBelowOneCentStopTheStart) {
    DemoRoot root;
    root.edit("xq_cnf.dbf", [](xbase::Table& t) {
        t.goTo(1);
        // The limit itself is allowed: 0.01 starts, and 0.0099 further down stops the start.
        t.putNum(t.field("CONST_PLN"), 0.01);
    });
    {
        // The block closes the run's tables; the edit that follows needs this one exclusively.
        DeskRun exact("deskhome", root, "DEM", {});
        EXPECT_TRUE(exact.shows("Your XQ_NAME is DEM")) << exact.dump();
        EXPECT_FALSE(exact.shows("PROGRAMM - ABBRUCH")) << exact.dump();
    }

    root.edit("xq_cnf.dbf", [](xbase::Table& t) {
        t.goTo(1);
        t.putNum(t.field("CONST_PLN"), 0.0099);
    });
    {
        DeskRun low("deskhome", root, "DEM", {});
        EXPECT_TRUE(low.shows("PROGRAMM - ABBRUCH !")) << low.dump();
        // The box shows rates with four decimals, and not only the one that is too low: 1.0512 is
        // well above the limit and is listed too.
        EXPECT_TRUE(low.shows("PLN / EUR      0.0099")) << low.dump();
        EXPECT_TRUE(low.shows("SFR / EUR      1.0512")) << low.dump();
        EXPECT_TRUE(low.shows("Programm-Abbruch !")) << low.dump();
    }
    DeskRun ended("deskhome", root, "DEM", {kEnter});
    ASSERT_TRUE(ended.ended.has_value());
    EXPECT_TRUE(ended.ended->orderly);
    // The US build does not check the rates.
    DeskRun usa("deskusa", root, "DEM", {});
    EXPECT_FALSE(usa.shows("PROGRAMM - ABBRUCH")) << usa.dump();
}

TEST(DeskStartupFailure, ReorganisationQuestion) {
    DemoRoot root;
    root.edit("xq_idx.dbf", [](xbase::Table& t) {
        t.goTo(1);
        // One day before the desk's date is already enough to bring up the question.
        t.putDate(t.field("IDX_DATE"), kToday - 1);
    });
    DeskRun asked("deskhome", root, "DEM", {});
    EXPECT_TRUE(asked.shows("Es ist kein REORG gefahren worden !!!")) << asked.dump();
    EXPECT_TRUE(asked.shows("Trotzdem starten ?")) << asked.dump();

    // There are two ways to refuse: Esc, or Right to the second answer and Enter. Enter alone
    // takes the first answer, which starts the program.
    for (std::vector<int> refuse : {std::vector<int>{kEsc}, std::vector<int>{kRight, kEnter}}) {
        DeskRun no("deskhome", root, "DEM", refuse);
        ASSERT_TRUE(no.ended.has_value()) << no.dump();
        // A refusal is the one end in these tests that is not orderly; the failure boxes end with
        // orderly set. No table is open afterwards and no index was announced.
        EXPECT_FALSE(no.ended->orderly);
        EXPECT_TRUE(no.desk->session.aliases().empty());
        EXPECT_TRUE(no.desk->consoleLines.empty());
    }
    DeskRun yes("deskhome", root, "DEM", {kEnter});
    EXPECT_TRUE(yes.waiting);
    EXPECT_TRUE(yes.shows("Your XQ_NAME is DEM")) << yes.dump();
    // The branch builds do not ask.
    DeskRun branch("deskczech", root, "DEM", {});
    EXPECT_TRUE(branch.shows("Your XQ_NAME is DEM")) << branch.dump();
}

TEST(DeskStartupFailure, MissingTablesEndTheStartWithTheirMessage) {
    struct Case {
        const char* file;
        const char* program;
        const char* message;
    };
    // A name with a folder is a branch's own table. The article table of the British build lies in
    // the root itself, so removing it there is enough to stop that build.
    const Case cases[] = {
        {"kd_memo.dbf", "deskhome", "Kd-Memo nicht zugänglich !"},
        {"VKFAKTOR.DBF", "deskhome", "Tabelle 'VKFAKTOR.DBF'  nicht gefunden !"},
        {"pr_conf.dbf", "deskhome", "PR_CONF - Datei nicht zugänglich !"},        // once unchecked
        {"xq_pl/kunden.dbf", "deskpoland", "Kundendatei nicht zugänglich !"},
        {"artikel.dbf", "deskbritain", "Artikeldatei nicht zugänglich !"},         // from the parent folder
    };
    for (const auto& c : cases) {
        // Every case takes a new root, since the file removed would also stop the cases after it.
        DemoRoot root;
        fs::remove(root.dir() / c.file);
        {
            DeskRun r(c.program, root, "DEM", {});
            EXPECT_TRUE(r.shows(c.message)) << c.file << "\n" << r.dump();
            // The box must stand and wait for its key, so the user can read the message before the
            // program ends.
            EXPECT_TRUE(r.shows("OK ┘")) << r.dump();
        }
        DeskRun end(c.program, root, "DEM", {kEnter});
        ASSERT_TRUE(end.ended.has_value()) << c.file;
        EXPECT_TRUE(end.ended->orderly);
        EXPECT_TRUE(end.desk->session.aliases().empty());
    }
}

TEST(DeskStartupFailure, MissingIndexesAreBuiltWithTheirMessages) {
    DemoRoot root;
    // Only index files are removed. They can be built again from their tables, so unlike a missing
    // table they do not stop the start.
    for (const char* f : {"kdplz.ntx", "kdsuchX.ntx", "artnr.ntx", "vt_rshop.ntx", "Country.cdx"}) fs::remove(root.dir() / f);
    DeskRun r("deskhome", root, "DEM", {});
    ASSERT_TRUE(r.waiting) << r.dump();
    EXPECT_TRUE(r.shows("Your XQ_NAME is DEM")) << r.dump();
    // The messages stand in the order of the start, not in that of the removal above. The whole
    // list is compared, so an additional or repeated build fails as well.
    std::vector<std::string> expected = {"index kd->suchwort (X) wird aufgebaut ...", "index kd->plz wird aufgebaut ...",
                                         "index art->artcode wird aufgebaut ...", "index vt_rshop wird aufgebaut ...",
                                         "index  country.cdx  wird aufgebaut ..."};
    EXPECT_EQ(r.desk->consoleLines, expected);
    for (const char* f : {"kdplz.ntx", "kdsuchX.ntx", "artnr.ntx", "vt_rshop.ntx", "Country.cdx"})
        EXPECT_TRUE(fs::exists(root.dir() / f)) << f;
    // The customer orders keep their numbers: the restricted family first for an ordinary user.
    xbase::Table& kd = r.desk->session.area("KD");
    // Code that picks an order by its number depends on these positions. The two families lie four
    // apart: KDPLZX is order 3 and KDPLZ order 7.
    ASSERT_EQ(kd.orderCount(), 8);
    EXPECT_EQ(kd.orderAt(1).info().name, "KDSUCHX");
    EXPECT_EQ(kd.orderAt(3).info().name, "KDPLZX");
    EXPECT_EQ(kd.orderAt(7).info().name, "KDPLZ");
    EXPECT_EQ(r.desk->session.area("ART").orderCount(), 9);
    EXPECT_EQ(r.desk->session.area("BS").currentOrder()->info().name, "BESTART");
    // A second start builds nothing.
    r.desk.reset();
    DeskRun again("deskhome", root, "DEM", {});
    EXPECT_TRUE(again.desk->consoleLines.empty());
}

TEST(DeskStartupFailure, NoSellersAndNoUsGroupsEndTheStart) {
    DemoRoot root;
    // The seller number is blanked in every user record and for all seven countries, so no sales
    // area finds a seller.
    root.edit("secfor.dbf", [](xbase::Table& t) {
        for (t.goTop(); !t.eof(); t.skip())
            for (const char* f : {"VKBNR_DE", "VKBNR_AT", "VKBNR_CH", "VKBNR_CZ", "VKBNR_GB", "VKBNR_PL", "VKBNR_BN"})
                t.putStr(t.field(f), "");
    });
    {
        DeskRun home("deskhome", root, "DEM", {});
        EXPECT_TRUE(home.shows("Keine Verkäufer für Verkaufsbereiche DE/CZ/GB/PL/BN festgelegt !")) << home.dump();
    }
    {
        // With Enter given in advance the run goes through the message to its end. This build
        // stops on missing sellers as the home build does.
        DeskRun branch("deskbenelux", root, "DEM", {kEnter});
        ASSERT_TRUE(branch.ended.has_value()) << branch.dump();
        EXPECT_TRUE(branch.ended->orderly);
    }
    {
        DeskRun exp("deskexport", root, "DEM", {});   // the export build keeps no seller table
        EXPECT_TRUE(exp.shows("Your XQ_NAME is DEM")) << exp.dump();
    }
    // The US build fails on something else: it needs at least one article group marked for the
    // USA, and here the mark is taken from all of them.
    root.edit("xq_us/atgrpneu.dbf", [](xbase::Table& t) {
        for (t.goTop(); !t.eof(); t.skip()) t.putLogical(t.field("IS4USA"), false);
    });
    DeskRun usa("deskusa", root, "DEM", {});
    EXPECT_TRUE(usa.shows("No article groups for USA found !")) << usa.dump();
}

// Rewrites a table of a program's catalogue without one field; its records stay in their order, so
// that index files on other fields stay valid.
void dropField(const DemoRoot& root, const std::string& program, const std::string& alias, const std::string& field) {
    const common::Catalogue& cat = common::catalogueOf(program);
    const common::TableDef* def = cat.findAlias(alias);
    ASSERT_NE(def, nullptr) << program << " " << alias;
    // The path is put together from root, catalogue folder and table folder. lexically_normal
    // folds steps such as ".." in it before the file is looked up.
    fs::path file = xbase::Table::resolve((root.dir() / cat.folder / def->folder / def->table).lexically_normal());
    std::vector<xbase::FieldDef> kept;
    std::vector<std::vector<std::string>> records;
    xbase::MemoKind memo;
    {
        // The table is read in a block of its own so that this handle is closed before create
        // writes the same file anew.
        auto t = xbase::Table::open(file);
        memo = t->memoKind();
        std::vector<int> from;
        for (int f = 0; f < t->fieldCount(); ++f)
            if (xq::upper(t->fieldDef(f).name) != xq::upper(field)) {
                kept.push_back(t->fieldDef(f));
                // The old offset belongs to the old record layout; with one field gone, the fields
                // behind it move.
                kept.back().offset = 0;
                from.push_back(f);
            }
        // Exactly one field must have gone. A misspelt name would otherwise leave the table as it
        // was and the test would check nothing.
        ASSERT_EQ(kept.size() + 1, size_t(t->fieldCount())) << field;
        // goTo gives false behind the last record, which ends the loop. Reading by record number,
        // not through an index, is what keeps the order. The raw bytes are copied, so no value is
        // converted on the way.
        for (uint32_t r = 1; t->goTo(r); ++r) {
            records.emplace_back();
            for (int f : from) records.back().emplace_back(t->raw(f));
        }
    }
    xbase::Table::create(file, kept, memo);
    auto t = xbase::Table::open(file);
    for (const auto& rec : records) {
        // The records go back in the order read, so each keeps its number, and index entries point
        // to record numbers. `kept` and each saved record were filled in the same field order, so
        // position i fits both.
        ASSERT_TRUE(t->append());
        for (size_t i = 0; i < rec.size(); ++i) t->putRaw(int(i), rec[i]);
        t->commit();
        t->unlock();
    }
}

// The start resolves the fields it filters and reads by when it takes the table: a data set whose
// table lacks one stops the start with the table and the field named.
TEST(DeskStartupFailure, ATableLackingAFieldTheStartReadsIsNamed) {
    struct Case {
        const char* program;
        const char* alias;
        const char* field;
        const char* user;
    };
    // GST stands in the first case because this user sees only one customer class, so the start
    // has to read KD_CLASS. DEM is enough for the others.
    const Case cases[] = {
        {"deskhome", "KD", "KD_CLASS", "GST"},        // the customer-class filter
        {"deskhome", "MAP", "DESCR", "DEM"},          // the group map
        {"deskpoland", "AG", "NO_PL_SALE", "DEM"},    // the branch builds' article filter
        {"deskusa", "AG", "IS4USA", "DEM"},           // the US article groups
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.alias + " without " + c.field);
        DemoRoot root;
        dropField(root, c.program, c.alias, c.field);
        // The exception comes out of DeskRun's constructor. The failure line is reached only when
        // the start went through without noticing the gap.
        try {
            DeskRun r(c.program, root, c.user, {});
            ADD_FAILURE() << "the missing field went unnoticed\n" << r.dump();
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.field, c.field);
            // The table text begins with the alias and " (", as in "KD (kunden.dbf)": for KD the
            // first four characters are compared.
            EXPECT_EQ(e.table.substr(0, std::string(c.alias).size() + 2), std::string(c.alias) + " (") << e.table;
        }
    }
}

// Two desks starting at the same moment on a folder whose index files were deleted: each index
// is built once, under the table's lock, and both desks reach the main menu.
TEST(DeskStartupFailure, TwoDesksBuildingMissingIndexesTogether) {
    DemoRoot root;
    const char* files[] = {"kdplz.ntx", "kdnumX.ntx", "artnr.ntx", "art_id.ntx", "faktnr.ntx", "Country.cdx"};
    for (const char* f : files) fs::remove(root.dir() / f);
    std::vector<pid_t> children;
    // Two different users, because a second start of the same one would be refused for a reason
    // that has nothing to do with indexes.
    for (const char* user : {"DEM", "VKA"}) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child must leave through _exit. A return would run the rest of the test a second
        // time and the destructor of `root`, which deletes the folder under the other desk. Its
        // result travels as exit code: 0 for the main menu, 1 for another screen, 2 for an
        // exception.
        if (pid == 0) {
            int rc = 3;
            try {
                DeskRun r("deskhome", root, user, {});
                rc = r.waiting && r.shows("Your XQ_NAME is " + std::string(user)) ? 0 : 1;
            } catch (...) {
                rc = 2;
            }
            ::_exit(rc);
        }
        children.push_back(pid);
    }
    // Both children are waited for before the files are looked at. WIFEXITED tells a normal exit
    // from a death by signal, for which the exit code means nothing.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    for (const char* f : files) EXPECT_TRUE(fs::exists(root.dir() / f)) << f;
    // The rebuilt orders hold every record once.
    DeskRun r("deskhome", root, "ADM", {});
    ASSERT_TRUE(r.waiting) << r.dump();
    EXPECT_TRUE(r.desk->consoleLines.empty());
    xbase::Table& kd = r.desk->session.area("KD");
    // The order is looked up by name, because its number depends on which family comes first for
    // the user.
    for (int o = 1; o <= kd.orderCount(); ++o)
        if (kd.orderAt(o).info().name == "KDPLZ") {
            // As many keys as records: an index filled by both desks would hold more, one left
            // half built would hold fewer.
            EXPECT_EQ(kd.orderAt(o).keyCount(), kd.lastRec());
        }
    xbase::Table& art = r.desk->session.area("ART");
    EXPECT_EQ(art.orderAt(1).keyCount(), art.lastRec());
}

TEST(DeskStartupFailure, DamagedIndexIsReported) {
    DemoRoot root;
    // The file exists, so the start does not take it for a missing index and build it; it has to
    // notice that the content is none.
    std::ofstream(root.dir() / "kdnum.ntx", std::ios::trunc) << "not an index";
    DeskRun r("deskhome", root, "DEM", {});
    EXPECT_TRUE(r.shows("ist beschädigt !")) << r.dump();
}

TEST(DeskStartupFailure, UnknownUserIsRegisteredWithoutRights) {
    // "de" is no user although "DEM" begins with it: the code is sought as the whole key.
    for (auto [typed, code] : {std::pair{"zzz", "ZZZ"}, std::pair{"de", "DE"}}) {
        DemoRoot root;
        // 'w' selects goods issue, the first Enter brings the box for the missing right, the
        // second closes it and Esc ends. So the new user gets as far as the menu but no further.
        DeskRun r("deskhome", root, typed, {' ', 'w', kEnter, kEnter, kEsc});
        ASSERT_TRUE(r.ended.has_value()) << r.dump();
        ASSERT_FALSE(r.desk->consoleLines.empty());
        EXPECT_EQ(r.desk->consoleLines.back(), "user " + std::string(code) + " nicht gefunden !!!");
        ASSERT_FALSE(r.backend.tones().empty());
        EXPECT_EQ(r.backend.tones().front(), (tui::ToneEvent{400, 1}));
        EXPECT_TRUE(r.targetsRun.empty()) << code;   // goods issue needs a right the new user lacks

        auto sec = xbase::Table::open(root.dir() / "secfor.dbf");
        int found = 0;
        // All user records are read to count the code: one hit shows that it was added, and added
        // once. The field is padded with blanks to its width, hence the trim.
        for (sec->goTop(); !sec->eof(); sec->skip()) {
            if (xq::trim(sec->str(sec->field("USR_NAME"))) != code) continue;
            ++found;
            EXPECT_FALSE(sec->logical(sec->field("AU_RAUS")));
            EXPECT_FALSE(sec->logical(sec->field("KD_EDIT")));
            EXPECT_EQ(sec->num(sec->field("KD_CLASS")), 0);
        }
        EXPECT_EQ(found, 1) << code;
        sec->close();
        // Known from now on.
        DeskRun again("deskhome", root, code, {});
        EXPECT_TRUE(again.desk->consoleLines.empty()) << code;
    }
}

TEST(DeskStartupFailure, SecondStartOfTheSameUserIsRefused) {
    DemoRoot root;
    // This run stays alive to the end of the test. Its open work table is what keeps the second
    // start out, so the file is checked first.
    DeskRun first("deskhome", root, "DEM", {});
    ASSERT_TRUE(first.waiting);
    ASSERT_TRUE(fs::exists(root.dir() / "temp" / "DEM_FAKT.dbf"));
    DeskRun second("deskhome", root, "DEM", {});
    EXPECT_TRUE(second.shows("Usr-Tempdatei nicht zugänglich !")) << second.dump();
    // The first session's work table is still there and open.
    EXPECT_NE(first.desk->session.find("TMP"), nullptr);
    EXPECT_TRUE(fs::exists(root.dir() / "temp" / "DEM_FAKT.dbf"));
    // Another user starts beside it.
    DeskRun other("deskhome", root, "VKA", {});
    // The work table carries the user's code in its name, so desks of different users do not meet.
    EXPECT_TRUE(other.shows("Your XQ_NAME is VKA")) << other.dump();
}

// ---- visibility ---------------------------------------------------------------------------------------

int visibleCount(xbase::Table& t) {
    // goTop and skip pass over records the desk's filter hides, so the count is what this user
    // sees. The table stands behind its last record afterwards.
    int n = 0;
    for (t.goTop(); !t.eof(); t.skip()) ++n;
    return n;
}

TEST(DeskStartupVisibility, CustomerClassesExportAreasAndBranchGroups) {
    DemoRoot root;
    {
        DeskRun gst("deskhome", root, "GST", {});   // KD_ONLY 3
        xbase::Table& kd = gst.desk->session.area("KD");
        for (kd.goTop(); !kd.eof(); kd.skip()) EXPECT_EQ(kd.num(kd.field("KD_CLASS")), 3);
    }
    {
        DeskRun vka("deskexport", root, "VKA", {});   // SALES_AREA 2
        xbase::Table& kd = vka.desk->session.area("KD");
        for (kd.goTop(); !kd.eof(); kd.skip()) EXPECT_EQ(kd.num(kd.field("VERTR")), 2);
        // DEM has no sales area to be held to and must see more customers than VKA on the same
        // root, which shows that the filter took something away.
        DeskRun dem("deskexport", root, "DEM", {});
        EXPECT_GT(visibleCount(dem.desk->session.area("KD")), visibleCount(kd));
    }
    auto countGroup = [](DeskRun& r, const std::string& group) {
        // The comparison gives 0 or 1 and is added up. Blanks that pad the group field are trimmed
        // first.
        xbase::Table& art = r.desk->session.area("ART");
        int n = 0;
        for (art.goTop(); !art.eof(); art.skip()) n += xq::trim(art.str(art.field("ARTGRP"))) == group;
        return n;
    };
    DeskRun pl("deskpoland", root, "DEM", {});
    DeskRun cz("deskczech", root, "DEM", {});
    EXPECT_EQ(countGroup(pl, "021"), 0);   // group 021 is not sold in Poland
    // The zero above means something only if the Polish desk sees articles at all; group 001 shows
    // that it does.
    EXPECT_GT(countGroup(pl, "001"), 0);
    EXPECT_EQ(countGroup(cz, "021"), countGroup(cz, "021"));
    DeskRun home("deskhome", root, "DEM", {});
    // The Czech build hides nothing of this group, so its count equals that of the home build. The
    // Polish zero is therefore a matter of that branch, not of the data.
    EXPECT_EQ(countGroup(cz, "021"), countGroup(home, "021"));
    DeskRun usa("deskusa", root, "DEM", {});
    EXPECT_FALSE(usa.desk->usGroups.empty());
}

TEST(DeskStartupNotices, BirthdaysAreGreetedOnceAndListed) {
    // Only this root is made with birthdays close to the desk's date; the default leaves them out,
    // so no greeting disturbs the other tests.
    DemoRoot root(true);
    DeskRun r("deskhome", root, "VKA", {});
    ASSERT_TRUE(r.waiting);
    EXPECT_TRUE(r.shows("Geburtstage der nächsten 5 Tage")) << r.dump();
    EXPECT_TRUE(r.shows("Jahre")) << r.dump();
    EXPECT_TRUE(r.shows("erledigt am 16.12.2026")) << r.dump();
    int jobs = 0;
    // Each greeting is one job file in the fax folder, so counting the files counts the greetings;
    // files with another ending do not count.
    for (const auto& e : fs::directory_iterator(root.dir() / "fax")) jobs += e.path().extension() == ".fax";
    EXPECT_EQ(jobs, 3);
    // The first desk must let go of VKA's work table before the same user can start again.
    r.desk.reset();
    // Marked: the next start neither greets nor lists them again.
    DeskRun again("deskhome", root, "VKA", {});
    EXPECT_FALSE(again.shows("Geburtstage der nächsten 5 Tage")) << again.dump();
    // Users of the exemption list have no check at all.
    DeskRun exempt("deskhome", root, "DEM", {});
    EXPECT_FALSE(exempt.shows("Geburtstage")) << exempt.dump();
}

TEST(DeskStartupDates, TypedYearsFallAroundToday) {
    struct Case {
        const char* program;
        const char* typed;
        Date expected;
    };
    // Two-digit years are placed around 2026: 25 and 30 fall into this century, 50 and 89 into the
    // last. A year typed with four digits is taken as it stands. The day comes first in every
    // build, the US one included, so 31/12/89 is a valid date there.
    const Case cases[] = {
        {"deskhome", "01.02.25", Date::fromYmd(2025, 2, 1)},    // the epoch 1924 would give 1925
        {"deskhome", "24.12.30", Date::fromYmd(2030, 12, 24)},
        {"deskhome", "03.04.50", Date::fromYmd(1950, 4, 3)},
        {"deskhome", "03.04.1925", Date::fromYmd(1925, 4, 3)},
        {"deskpoland", "01/02/25", Date::fromYmd(2025, 2, 1)},
        {"deskusa", "31/12/89", Date::fromYmd(1989, 12, 31)},
    };
    tui::MemoryBackend b;
    tui::Screen s(b);
    for (const auto& c : cases) {
        // No start is needed: the build profile and today's date are all that these entries depend
        // on, so no data root is made.
        Desk d(*buildProfile(c.program), s);
        d.today = kToday;
        EXPECT_EQ(entryDate(d, c.typed), c.expected) << c.program << " " << c.typed;
    }
}

// Every mask, browse and list of a desk shows and reads dates through the field entry of its kit:
// after the start it holds the build's format, so the branch and US desks show 16/12/26 on every
// screen, not only where the table engine formats the date.
TEST(DeskStartupDates, TheMasksTakeTheBuildsDateFormat) {
    DemoRoot root;
    const std::pair<const char*, const char*> cases[] = {
        {"deskhome", "16.12.26"}, {"deskexport", "16.12.26"}, {"deskczech", "16/12/26"}, {"deskusa", "16/12/26"}};
    for (const auto& [program, shown] : cases) {
        DeskRun run(program, root, "DEM", {});
        ASSERT_TRUE(run.waiting) << program << "\n" << run.dump();
        // The format is checked twice, first as the setting in the kit and then as a field really
        // draws it.
        EXPECT_EQ(dtoc(kToday, run.desk->kit.entry.dateFormat), shown) << program;
        // One date field is drawn at the top left, over the menu row. display needs no key, so the
        // empty script does no harm, and the first eight characters of the row are the date.
        tui::Read read(run.screen, run.desk->kit.entry);
        read.add(0, 0, Value(kToday));
        read.display();
        EXPECT_EQ(run.screen.rowText(0).substr(0, 8), shown) << program;
    }
}

// Order entry offers the salesperson "00"; the demo's users table must know it, as it knows the
// demo user's own number, or no order can be entered with what is offered.
TEST(DeskStartupDemo, TheUsersTableKnowsTheSalespersonsOrderEntryOffers) {
    DemoRoot root;
    DeskRun dem("deskhome", root, "DEM", {});
    xbase::Table* sec = dem.desk->session.find("SEC");
    ASSERT_NE(sec, nullptr) << dem.dump();
    for (const char* vknr : {"00", "11"}) {
        // The numbers are sought as text through the seller order, so "00" keeps its leading zero.
        sec->setOrder(common::orders::SEC_SELLER);
        EXPECT_TRUE(sec->seek(Value(std::string(vknr)), false)) << vknr;
    }
}

TEST(DeskStartupNotices, SellerTableAndDiagnosticBox) {
    DemoRoot root;
    DeskRun adm("deskhome", root, "ADM", {});
    EXPECT_TRUE(adm.shows("deskhome & Co.")) << adm.dump();
    EXPECT_TRUE(adm.shows("11 LAG Lang")) << adm.dump();
    const auto& sellers = adm.desk->sellers;
    ASSERT_FALSE(sellers.empty());
    // Numbers are compared as text; that equals the numeric order as long as all have the same
    // length.
    EXPECT_TRUE(std::is_sorted(sellers.begin(), sellers.end(),
                               [](const Seller& a, const Seller& b) { return a.number < b.number; }));
    // "11" being first also shows that "00" is not in this list, though the users table knows it:
    // it would sort before "11".
    EXPECT_EQ(sellers.front(), (Seller{"11", "LAG", "Lang"}));
}

}  // namespace

/*
 * Calls the list functions on a test desk and compares what the started program was handed: its
 * argument lines, the files in its temp folder, the user and the working folder. A test first
 * fills the desk's tables, since several lists depend on the current customer record, and feeds
 * any keys before the call that will ask for them. The recorded runs are read after the call has
 * returned and lie in the order of the calls. Several tests close with leftBehind, which shows
 * that hand-over files and work tables are gone again. The last test checks the reservation of
 * work table names without a desk.
 */
#include "console/lists/printhub_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <thread>

#include "common/handover.h"
#include "console/lists/lists_testsupport.h"
#include "platform/settings/inifile.h"
#include "platform/textui/keys.h"
#include "platform/values/text.h"
#include "platform/values/temp_folder_testsupport.h"

namespace fs = std::filesystem;

namespace xq::lists {
namespace {

namespace key = tui::key;
namespace ho = common::handover;
using testing::addRecord;
using testing::ListsDesk;
using testing::readFile;
using Args = std::vector<std::string>;

// goTop makes the new record the current one, from which the customer lists take their number.
// AB_AN decides the course of PRAUFTRAG: left empty it prints at once, filled it first asks
// between mail and printer.
void addCustomer(ListsDesk& t, const char* email = "") {
    addRecord(t.kd(), {{"KDNR", "012345"}, {"SUCHWORT", "ALPHA"}, {"NAME1", "Musikhaus \"Alpha\""}, {"AB_AN", email}});
    t.kd().goTop();
}

// Files left in the user's hand-over folder and the working folder's work tables.
std::vector<std::string> leftBehind(ListsDesk& t) {
    std::vector<std::string> out;
    std::error_code ec;
    // With ec a folder that does not exist gives an empty range instead of an exception, so it
    // counts as nothing left behind.
    for (const auto& e : fs::recursive_directory_iterator(t.temp, ec))
        if (e.is_regular_file()) out.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(t.dir.path(), ec)) {
        std::string n = e.path().filename().string();
        // A work table name is six digits and a three-letter ending, such as "010000.dbf", ten
        // characters in all. The fixed "det_pr.dbf" is ten long as well and is kept out by its
        // first letter. The cast is needed because isdigit is undefined for negative char values.
        if (n.size() == 10 && std::isdigit(static_cast<unsigned char>(n[0]))) out.push_back(n);
    }
    return out;
}

TEST(PrintHubLists, OrderDocumentsHandTheNumbersOverInTheUsersFolder) {
    ListsDesk t("deskhome", "DEM");
    addCustomer(t);
    PRAUFTRAG(t.d(), {"00A01", "00A02", "00A03"}, 1, false);
    auto runs = t.standInRuns();
    ASSERT_EQ(runs.size(), 1u);
    // The fourth argument is the length of the number file, not the count of orders: three numbers
    // of five characters and two commas make 17. Kind 1, depot as 0 and the VAT id follow.
    EXPECT_EQ(ListsDesk::lines(runs[0] / "args"), (Args{"11", "GER", "012345", "17", "1", "0", "DE 123 456 789"}));
    EXPECT_EQ(readFile(runs[0] / "temp" / "AufNum_012345.TXT"), "00A01,00A02,00A03");
    EXPECT_EQ(readFile(runs[0] / "user"), "DEM");
    // canonical resolves links, so the comparison also holds where the system's temp folder is
    // itself a link.
    EXPECT_EQ(ListsDesk::lines(runs[0] / "cwd"), Args{fs::canonical(t.dir.path()).string()});
    EXPECT_TRUE(leftBehind(t).empty());
}

TEST(PrintHubLists, ACustomerNumberThatIsNoFileNameIsRefused) {
    ListsDesk t;
    // The customer number becomes part of the name of the order-number file, so one with a path
    // separator would lead out of the user's folder. The call must stop at a message before a file
    // is written or printhub starts.
    addRecord(t.kd(), {{"KDNR", "../x"}, {"NAME1", "Kaputt"}});
    t.kd().goTop();
    bool waited = t.runUntilWaiting([&] { PRAUFTRAG(t.d(), {"00A01"}, 2, false); });
    EXPECT_TRUE(waited);
    EXPECT_NE(t.text().find("ungültige Kundennummer"), std::string::npos);
    EXPECT_TRUE(t.standInRuns().empty());
    EXPECT_TRUE(leftBehind(t).empty());
}

TEST(PrintHubLists, OrderDocumentsByMailAskFirst) {
    ListsDesk t;
    addCustomer(t, "einkauf@alpha.example");
    std::vector<std::string> mailed;
    printListHooks().MAILAUF2KD = [&](desk::Desk&, const std::vector<std::string>& n, bool) { mailed = n; };
    t.backend.feed({key::kEnter});   // "Email"
    PRAUFTRAG(t.d(), {"00A01"}, 1, false);
    t.backend.feed({key::kRight, key::kEnter});   // "Drucker"
    PRAUFTRAG(t.d(), {"00A02"}, 1, false);
    t.backend.feed({key::kEsc});
    PRAUFTRAG(t.d(), {"00A03"}, 1, false);
    // The hook is shared by the whole process and refers to the local `mailed`, so it has to be
    // cleared before this test ends; a later call would write to a dead variable.
    printListHooks() = {};
    EXPECT_EQ(mailed, Args{"00A01"});
    // Three calls leave one run: the first order went to the mail hook, and Esc dropped the third.
    ASSERT_EQ(t.standInRuns().size(), 1u);
    EXPECT_EQ(readFile(t.standInRuns()[0] / "temp" / "AufNum_012345.TXT"), "00A02");
}

TEST(PrintHubLists, PreparedConfirmationTablesWithoutIndent) {
    ListsDesk t;
    addCustomer(t);
    // The head comes as one text that is divided at CR LF, the body as ready lines. Only some of
    // the lines are indented, so both cases are covered.
    PRAUBEST(t.d(), "    Kopfzeile 1\r\n    Kopfzeile 2", {"    Pos 1", "Pos 2"});
    auto runs = t.standInRuns();
    ASSERT_EQ(runs.size(), 1u);
    // The body table stands before the head table in the arguments. Their c:\temp paths are not
    // where the test reads them; it opens the same names in the run's temp folder.
    EXPECT_EQ(ListsDesk::lines(runs[0] / "args"), (Args{"15", "GER", "c:\\temp\\ABC_AUFB.DBF", "c:\\temp\\ABC_HEAD.DBF"}));
    auto rows = [](const fs::path& f) {
        Args out;
        auto tb = xbase::Table::open(f);
        // xq::trim cuts only the right end, so an indent still present in the table would show in
        // the comparison.
        for (tb->goTop(); !tb->eof(); tb->skip(1)) out.push_back(xq::trim(tb->str(tb->field("ZEILE"))));
        return out;
    };
    EXPECT_EQ(rows(runs[0] / "temp" / "ABC_HEAD.DBF"), (Args{"Kopfzeile 1", "Kopfzeile 2"}));
    EXPECT_EQ(rows(runs[0] / "temp" / "ABC_AUFB.DBF"), (Args{"Pos 1", "Pos 2"}));
    EXPECT_TRUE(leftBehind(t).empty());
}

TEST(PrintHubLists, ArticleTurnoverLineTablePerBuild) {
    struct Case {
        const char* program;
        Args args;
        const char* second;
    };
    // The second head line differs by build: all three name the currency, but only the home build
    // adds the year.
    for (const Case& c : {Case{"deskhome", {"10", "GER", "c:\\temp\\ABC_UMDE.DBF", "4"}, "Verkäufe ( in EUR ) für 2026"},
                          Case{"deskexport", {"10", "EXP", "c:\\temp\\ABC_UMXP.DBF", "4"}, "Verkäufe für EUR"},
                          Case{"deskbritain", {"10", "ENG", "c:\\temp\\ABC_UMEN.DBF", "4"}, "Sales via  EUR"}}) {
        ListsDesk t(c.program);
        addCustomer(t);
        PRARTUMS(t.d(), "Gitarren", {"EG-0100-SB              2   198,00"}, "EUR", "2026");
        auto runs = t.standInRuns();
        ASSERT_EQ(runs.size(), 1u) << c.program;
        EXPECT_EQ(ListsDesk::lines(runs[0] / "args"), c.args);
        // Drops the eight characters of "c:\temp\" and keeps the bare table name, "ABC_UMDE.DBF"
        // for the first case.
        fs::path table = runs[0] / "temp" / fs::path(c.args[2].substr(8));
        auto tb = xbase::Table::open(table);
        tb->goTo(2);
        EXPECT_EQ(xq::trim(tb->str(0)), c.second) << c.program;
        tb->goTo(4);
        EXPECT_EQ(tb->raw(0).substr(0, 3), "\xc4\xc4\xc4");   // box drawing in code page 850
        // Four head lines and the one turnover line passed in make five records.
        EXPECT_EQ(tb->lastRec(), 5u);
        EXPECT_TRUE(leftBehind(t).empty()) << c.program;
    }
}

TEST(PrintHubLists, BackorderTableByArticleBeforeGroup) {
    ListsDesk t;
    addCustomer(t);
    xbase::Table& auf = t.t("AUF");
    // Only this line belongs in the list. The next is another article of the same group, and the
    // third is the same article but already has an invoice number. One record with ANZ 2 therefore
    // proves that the article outranks the group and that invoiced lines are left out.
    addRecord(auf, {{"KDNR", "012345"}, {"ARTNR", "EG-0100-SB"}, {"ARTGRP", "001"}, {"ANZ", "2"}, {"GESAMT", "198"},
                    {"LFTERMIN", "20270115"}});
    addRecord(auf, {{"KDNR", "012345"}, {"ARTNR", "EG-0200"}, {"ARTGRP", "001"}, {"ANZ", "1"}, {"GESAMT", "50"}});
    addRecord(auf, {{"KDNR", "012345"}, {"ARTNR", "EG-0100-SB"}, {"ARTGRP", "001"}, {"ANZ", "9"}, {"FAKT_NR", "R1"}});
    printBackorders(t.d(), "001", "Gitarren", "EG-0100-SB");
    auto runs = t.standInRuns();
    ASSERT_EQ(runs.size(), 1u);
    Args args = ListsDesk::lines(runs[0] / "args");
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[4], "Rückstände für Artikel EG-0100-SB");
    // Arguments 2 and 3 name the table and its index relative to the run's folder. The desk's own
    // pair is gone by now, as the last check confirms.
    auto tb = xbase::Table::open(runs[0] / args[2]);
    EXPECT_EQ(tb->lastRec(), 1u);
    tb->goTop();
    EXPECT_EQ(tb->num(tb->field("ANZ")), 2);
    int ix = tb->attachIndex(runs[0] / args[3]);
    EXPECT_EQ(tb->orderAt(ix).info().keyExpr, "field->artnr");
    EXPECT_TRUE(leftBehind(t).empty());
}

TEST(PrintHubLists, BackorderQuestionsEscapedMeanEverything) {
    ListsDesk t;
    addCustomer(t);
    addRecord(t.t("AG"), {{"ARTGRP", "001"}, {"NAME", "Gitarren"}});
    t.backend.feed({key::kEsc, key::kEsc});
    PRARTBO(t.d());
    // A chosen group with the article question escaped narrows the list to that group, and the
    // title shows its name instead of its number.
    t.backend.feed({key::kEnter});   // the first group, no article
    t.backend.feed({key::kEsc});
    PRARTBO(t.d());
    auto runs = t.standInRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(ListsDesk::lines(runs[0] / "args").back(), "Rückstände aller Artikel");
    EXPECT_EQ(ListsDesk::lines(runs[1] / "args").back(), "Rückstände für Artikel-Gruppe Gitarren");
    EXPECT_TRUE(t.screen.windows().empty());
}

TEST(PrintHubLists, BranchBuildsKeepTheFixedBackorderTable) {
    ListsDesk t("deskczech");
    addCustomer(t);
    addRecord(t.t("AUF"), {{"KDNR", "012345"}, {"AUF_NR", "00C01"}, {"ARTNR", "EG-0100-SB"}, {"ARTGRP", "001"},
                           {"ANZ", "2"}, {"VKNR", "21"}});
    printBackorders(t.d(), "001", "Guitars", "");
    auto runs = t.standInRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(ListsDesk::lines(runs[0] / "args"),
              (Args{"8", "CZ", "det_pr.dbf", "det_pr.ntx", "Backorders of Product Group Guitars"}));
    // This table is opened in the desk's own folder, not in the run's, because the branch builds
    // leave it there after the call.
    auto tb = xbase::Table::open(t.dir.path() / "det_pr.dbf");   // every field of the order lines
    tb->goTop();
    EXPECT_EQ(xq::trim(tb->str(tb->field("VKNR"))), "21");
    EXPECT_EQ(tb->attachIndex(t.dir.path() / "det_pr.ntx"), 1);
    EXPECT_EQ(tb->orderAt(1).info().keyExpr, "artnr");
}

TEST(PrintHubLists, MissingPrintHubIsToldAndTheTablesStillGo) {
    ListsDesk t;
    addCustomer(t);
    // The program path leads nowhere, so the start itself fails and the desk has to report it.
    t.d().settings = settings::Settings(settings::IniFile::parse("[printhub]\nprogram = /nonexistent/printhub\n"));
    bool waited = t.runUntilWaiting([&] { printBackorders(t.d(), "", "Alle Warengruppen", ""); });
    EXPECT_TRUE(waited);
    EXPECT_NE(t.text().find("Das Programm 'printhub.exe' konnte nicht gefunden/gestartet werden."), std::string::npos);
    ListsDesk u;
    addCustomer(u);
    u.d().settings = t.d().settings;
    // The Enter for the message is queued in advance, so this call runs to its end and the removal
    // of its tables can be checked.
    u.backend.feed({key::kEnter});
    printBackorders(u.d(), "", "Alle Warengruppen", "");
    EXPECT_TRUE(leftBehind(u).empty());
}

TEST(PrintHubLists, SimpleCallsPerBuild) {
    ListsDesk us("deskusa");
    addCustomer(us);
    PRLAGERLIST(us.d(), "", "");
    // One limit is enough to turn code 1 into code 2, which then carries both limits, the missing
    // one as an empty argument.
    PRLAGERLIST(us.d(), "A", "");
    // The value goes out with two decimals, 4 as "4.00", and an empty group as "000".
    PRLAGERWERTE(us.d(), 4, "", "All Groups");
    PRAUSCHECK(us.d());
    PRWARAUSLIST(us.d());
    auto runs = us.standInRuns();
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(ListsDesk::lines(runs[0] / "args"), (Args{"1", "US", "1"}));
    EXPECT_EQ(ListsDesk::lines(runs[1] / "args"), (Args{"2", "US", "1", "A", ""}));
    EXPECT_EQ(ListsDesk::lines(runs[2] / "args"), (Args{"4", "US", "1", "4.00", "000", "All Groups", "0"}));
    EXPECT_EQ(ListsDesk::lines(runs[3] / "args"), (Args{"12", "US"}));
    EXPECT_EQ(ListsDesk::lines(runs[4] / "args"), (Args{"13", "US"}));

    ListsDesk exp("deskexport");
    addCustomer(exp);
    PRKDKOND(exp.d());
    ATBOSUMMLIST(exp.d());
    // Code 14 takes the order numbers themselves, joined by commas in one argument, where code 11
    // passes them in a file.
    PRAUFLIST(exp.d(), {"00A01", "00A02"}, true);
    runs = exp.standInRuns();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(ListsDesk::lines(runs[0] / "args"), (Args{"16", "EXP", "012345"}));
    EXPECT_EQ(ListsDesk::lines(runs[1] / "args"), (Args{"9", "EXP"}));
    EXPECT_EQ(ListsDesk::lines(runs[2] / "args"), (Args{"14", "EXP", "012345", "00A01,00A02", "1"}));
}

TEST(PrintHubLists, TwoUsersPrintOrdersOfOneCustomerAtOnce) {
    // Both desks share this folder and print for the same customer, so both files are called
    // AufNum_012345.TXT. Without a folder of its own for each user, one desk would overwrite or
    // remove the other's numbers.
    testkit::TempFolder shared{"shared-temp"};
    ListsDesk a("deskhome", "ABC", shared.path(), 0.5), b("deskhome", "XYZ", shared.path(), 0.5);
    addCustomer(a);
    addCustomer(b);
    std::thread ta([&] { PRAUFTRAG(a.d(), {"00A01", "00A02"}, 1, false); });
    std::thread tb([&] { PRAUFTRAG(b.d(), {"00Z09"}, 2, false); });
    ta.join();
    tb.join();
    ASSERT_EQ(a.standInRuns().size(), 1u);
    ASSERT_EQ(b.standInRuns().size(), 1u);
    EXPECT_EQ(readFile(a.standInRuns()[0] / "temp" / "AufNum_012345.TXT"), "00A01,00A02");
    EXPECT_EQ(readFile(b.standInRuns()[0] / "temp" / "AufNum_012345.TXT"), "00Z09");
    // "00A01,00A02" has 11 characters and "00Z09" has 5, so each run was told the length of its
    // own file.
    EXPECT_EQ(ListsDesk::lines(a.standInRuns()[0] / "args")[3], "11");
    EXPECT_EQ(ListsDesk::lines(b.standInRuns()[0] / "args")[3], "5");
}

TEST(WorkTables, DesksStartingInTheSameSecondGetTwoTables) {
    testkit::TempFolder dir{"worktables"};
    std::vector<std::string> names[2];
    // Each thread appends only to its own vector, so the names need no lock; the folder is what
    // the two compete for. 3600 seconds after midnight is 01:00:00, which gives the first name,
    // "010000".
    auto take = [&](int i) {
        for (int n = 0; n < 20; ++n) names[i].push_back(ho::reserveWorkTable(dir.path(), 3600).tableName());
    };
    std::thread t1(take, 0), t2(take, 1);
    t1.join();
    t2.join();
    std::vector<std::string> all = names[0];
    all.insert(all.end(), names[1].begin(), names[1].end());
    std::sort(all.begin(), all.end());
    // Equal names would lie side by side after sorting, so finding no such pair proves all 40
    // distinct.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.front(), "010000.dbf");
    EXPECT_EQ(all.size(), 40u);
    // A name whose index alone exists is taken as well.
    std::ofstream(dir.path() / "235959.NTX") << "x";
    // 86399 seconds is 23:59:59, the last second of the day. Its index file is noticed despite the
    // upper-case ending, and the next name wraps round to "000000" instead of becoming "240000".
    EXPECT_EQ(ho::reserveWorkTable(dir.path(), 86399).tableName(), "000000.dbf");
}

}  // namespace
}  // namespace xq::lists

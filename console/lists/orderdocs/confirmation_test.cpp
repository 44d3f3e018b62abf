/*
 * Runs the confirmation routes on a test desk with scripted keys and checks the jobs, the archive
 * records and the number counter they leave behind. Whole documents are compared with golden
 * files, while single rules are checked directly. DocDesk supplies the tables, settings and
 * folders, and each test builds its own, so the counter starts at 41 and the first number drawn is
 * 42. Keys must be fed before the call that uses them. Where a box has to be read while it is
 * still open, runUntilWaiting takes the place of a plain call.
 */
#include "console/lists/orderdocs/confirmation_route.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "common/fields_testsupport.h"
#include "console/lists/document_hooks.h"
#include "console/lists/orderdocs/docs_testsupport.h"
#include "platform/settings/inifile.h"

namespace xq::lists {
namespace {

using orders::testing::addRecord;
using testing::DocDesk;
using testing::expectGolden;
namespace fs = std::filesystem;

constexpr int kEnter = 13;
constexpr int kDown = 24;

bool contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// Read in binary, so line ends and control characters reach the comparison unchanged. A file that
// cannot be opened gives an empty string.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Unlike joinLines, this ends the last line with a break too, so an empty last line still shows in
// a golden file.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// The jobs of the pick-up folder, one after the other with their extension.
std::string allJobs(const DocDesk& od) {
    std::string out;
    for (const auto& j : od.jobs()) out += "=== job " + j.extension().string() + "\n" + readAll(j) + "\n";
    return out;
}

// Puts number and origin in front and the text last, for example "00000042 DE |Zeile eins". The
// bar makes leading blanks of the stored text visible.
std::string archiveText(DocDesk& od) {
    std::string out;
    for (const auto& r : od.archive()) out += r[0] + " " + r[2] + " |" + r[1] + "\n";
    return out;
}

// The first line of a text that holds `needle`.
std::string lineWith(const std::string& text, const std::string& needle) {
    size_t at = text.find(needle);
    if (at == std::string::npos) return {};
    // In "ab\ncd\n" the needle "c" is at 3, with breaks at 2 and 5, so substr(3, 2) gives "cd". On
    // the first line b is npos and the unsigned sum e - b - 1 wraps round to e: for "a" that is
    // substr(0, 2), "ab".
    size_t b = text.rfind('\n', at), e = text.find('\n', at);
    return text.substr(b == std::string::npos ? 0 : b + 1, e == std::string::npos ? std::string::npos : e - b - 1);
}

// Clears both mail fields of the customer, so that a ByCustomer call finds no address and takes
// the fax.
void withoutMail(DocDesk& od) { od.setCustomer({{"AB_AN", ""}, {"EMAIL", ""}}); }

// Reads the last number drawn from the first CNF record. A value still at 41 proves that a failed
// or unarchived run used up no number.
double counter(DocDesk& od) {
    xbase::Table& cnf = od.area("CNF");
    cnf.goTop();
    return cnf.num(cnf.field("PR_CONF_NO"));
}

TEST(Confirmation, HomePrinterRouteHandsHeadAndLinesAndArchives) {
    DocDesk od;
    od.standardWorld();
    std::vector<std::string> head, lines;
    documentHooks().PRAUBEST = [&](Desk&, const std::vector<std::string>& h, const std::vector<std::string>& l) {
        head = h;
        lines = l;
        return true;
    };
    od.backend.feed({kEnter, kEnter});   // "Drucker", then the archiver's missing-program message
    PRAUFBEST(od.d(), {"A0001", "A0002"}, false, false);
    // The hooks outlive the test, and the lambda refers to its local variables. Left in place, it
    // would point at dead objects when a later test prints.
    documentHooks().PRAUBEST = nullptr;
    expectGolden("conf_home_print.txt", joined(head) + "--- lines\n" + joined(lines));
    expectGolden("conf_home_print_archive.txt", archiveText(od));
    auto a = od.archive();
    // The extra record is the line of printer codes in front of head and text.
    ASSERT_EQ(a.size(), 1 + head.size() + lines.size());
    EXPECT_EQ(a[0][0], "00000042");
    EXPECT_EQ(a[0][1], "\x1B&l1H\x1B(s13H");
    EXPECT_EQ(a[0][2], "DE");
    EXPECT_EQ(a[1][1], "Datum 15.01.24 KdNr. 100200  Auftragsbest\xE4tigung");   // Windows page, margin removed
    EXPECT_EQ(counter(od), 42);
}

// One run of GoldenJobs. `name` is both the golden file and the label of a failure, `program`
// picks the build, and `keys` answer the contact boxes, so they stay empty for builds that ask
// nothing.
struct JobCase {
    const char* name;
    const char* program;
    std::function<void(DocDesk&)> setup;
    std::vector<std::string> lines;
    bool cancel = false;
    bool depot = false;
    MailOrFax route = MailOrFax::ByCustomer;
    std::vector<int> keys;
};

// Ten more order lines with a text each make the document long. The customer also loses the mail
// address, so a ByCustomer run goes to the fax.
void manyLines(DocDesk& od) {
    withoutMail(od);
    const char* numbers[] = {"B0001", "B0002", "B0003", "B0004", "B0005", "B0006", "B0007", "B0008", "B0009", "B0010"};
    for (const char* nr : numbers) {
        od.addLine({{"KDNR", "100200"}, {"AUF_NR", nr}, {"AUF_VOM", "20240110"}, {"BEARB", "LAG"}, {"ARTNR", "GIT-100"},
                    {"ARTGRP", "028"}, {"ANZ", "1"}, {"GESAMT", "199"}, {"CURR", "EUR"}, {"LFTERMIN", "20240301"}});
        od.addText("100200", nr, "Farbe: sunburst");
    }
}

// The first contact has mail and fax, the second only a mail address. That lets the mail case
// choose a different person for the copy, while the fax case can take the first entry.
void contacts(DocDesk& od) {
    addRecord(od.area("TEL"), {{"KDNR", "100200"}, {"AP_NAME", "Herr Kaufmann"}, {"EMAIL", "kaufmann@musikhaus.example"},
                               {"VORWAHL", "030"}, {"TELEFAX", "7654321"}});
    addRecord(od.area("TEL"), {{"KDNR", "100200"}, {"AP_NAME", "Frau Chefin"}, {"EMAIL", "chefin@musikhaus.example"}});
}

// GSART is above 0, which is what makes collectConfirmation treat the document as a credit; the
// negative amount alone would not do it.
void credit(DocDesk& od) {
    od.addLine({{"KDNR", "100200"}, {"AUF_NR", "G0001"}, {"AUF_VOM", "20240113"}, {"BEARB", "VKA"}, {"ARTNR", "AMP-20"},
                {"ARTGRP", "124"}, {"ANZ", "1"}, {"GESAMT", "-149.5"}, {"CURR", "EUR"}, {"GSART", "1"},
                {"EKNAME", "Herr Kaufmann"}});
}

TEST(Confirmation, GoldenJobs) {
    const std::vector<std::string> two = {"A0001", "A0002"};
    // In the export mail case Enter takes the first contact as recipient, then Down and Enter take
    // the second for the copy. The export fax case needs one Enter.
    const JobCase cases[] = {
        {"conf_home_mail", "deskhome", {}, two, false, false, MailOrFax::ByCustomer, {}},
        {"conf_home_fax", "deskhome", manyLines, {"A0001", "B0001", "B0002", "B0003", "B0004", "B0005", "B0006", "B0007", "B0008", "B0009", "B0010"}, false, false, MailOrFax::ByCustomer, {}},
        {"conf_home_cancel", "deskhome", {}, two, true, false, MailOrFax::ByCustomer, {}},
        {"conf_home_credit", "deskhome", credit, {"G0001"}, false, false, MailOrFax::ByCustomer, {}},
        {"conf_home_depot", "deskhome", {}, two, false, true, MailOrFax::ByCustomer, {}},
        {"conf_export_mail", "deskexport", contacts, two, false, false, MailOrFax::Mail, {kEnter, kDown, kEnter}},
        {"conf_export_fax", "deskexport", contacts, two, false, false, MailOrFax::Fax, {kEnter}},
        {"conf_britain_mail", "deskbritain", {}, two, false, false, MailOrFax::Mail, {}},
        {"conf_czech_mail", "deskczech", {}, two, false, false, MailOrFax::Mail, {}},
        {"conf_usa_fax", "deskusa", {}, two, true, false, MailOrFax::Fax, {}},
    };
    for (const auto& c : cases) {
        DocDesk od(c.program);
        od.standardWorld();
        // An empty std::function throws when it is called, so the cases written with {} must be
        // skipped here.
        if (c.setup) c.setup(od);
        // The keys of the case go in first, because the contact boxes come before the closing
        // messages.
        for (int k : c.keys) od.backend.feed(k);
        od.backend.feed({kEnter, kEnter, kEnter});   // the closing messages
        EXPECT_TRUE(FAXAUFBEST(od.d(), c.lines, c.cancel, c.depot, c.route)) << c.name;
        expectGolden(std::string(c.name) + ".txt", allJobs(od) + "=== archive\n" + archiveText(od));
    }
}

TEST(Confirmation, BranchPrinterRouteArchivesTheDocument) {
    for (const char* program : {"deskbritain", "deskusa"}) {
        DocDesk od(program);
        od.standardWorld();
        manyLines(od);   // more than one archive page
        std::vector<std::string> printed;
        documentHooks().printOrderDocument = [&](Desk&, const std::vector<std::string>& n, bool, bool) {
            printed = n;
            return true;
        };
        od.backend.feed({kEnter, kEnter});
        const std::vector<std::string> lines = {"A0001", "B0001", "B0002", "B0003", "B0004", "B0005",
                                                "B0006", "B0007", "B0008", "B0009", "B0010"};
        PRAUFBEST(od.d(), lines, false, false);
        documentHooks().printOrderDocument = nullptr;
        // The print hook must get the order numbers in the order they were marked, not a finished
        // text.
        EXPECT_EQ(printed, lines) << program;
        if (std::string(program) == "deskusa") {
            EXPECT_TRUE(od.archive().empty());   // the US build archives nothing
            EXPECT_EQ(counter(od), 41);
        } else {
            expectGolden("conf_britain_print_archive.txt", archiveText(od));
        }
    }
}

TEST(Confirmation, ExportMailToAGivenAddressIsNotArchived) {
    DocDesk od("deskexport");
    od.standardWorld();
    contacts(od);
    // The route says Fax, but the given address must win. No key is fed, since neither a contact
    // box nor a closing message may appear on this path.
    EXPECT_TRUE(FAXAUFBEST(od.d(), {"A0001"}, false, false, MailOrFax::Fax, "dealer@shop.example"));
    std::string job = od.onlyJob();   // one job, no copy, no contact asked
    EXPECT_EQ(job.substr(0, job.find("\r\n")), "\x1Bp0@@EMAIL");
    EXPECT_TRUE(contains(job, "@@AN dealer@shop.example\r\n"));
    EXPECT_TRUE(od.archive().empty());
    EXPECT_EQ(counter(od), 41);
}

TEST(Confirmation, SeveralCurrenciesGetOneTotalEach) {
    DocDesk od;
    od.standardWorld();
    od.addLine({{"KDNR", "100200"}, {"AUF_NR", "A0003"}, {"AUF_VOM", "20240112"}, {"BEARB", "LAG"}, {"ARTNR", "AMP-20"},
                {"ANZ", "2"}, {"GESAMT", "300"}, {"CURR", "USD"}});
    // One line in EUR and one in USD must not be added into one sum. The home text adds the
    // surcharge, 398 + 11 = 409, while the English form shows 398.00.
    auto doc = collectConfirmation(od.d(), {"A0001", "A0003"}, false, false);
    ASSERT_TRUE(doc);
    for (ConfRoute route : {ConfRoute::Printer, ConfRoute::Mail}) {
        std::string text = joined(homeConfirmation(*doc, route).lines);
        // lineWith narrows the check to the line of the label, so an equal amount elsewhere in the
        // text cannot satisfy it.
        EXPECT_TRUE(contains(lineWith(text, "netto EUR"), " 409,00")) << text;   // 398 + 2 x 5.50 surcharge
        EXPECT_TRUE(contains(lineWith(text, "netto USD"), " 300,00")) << text;
    }
    std::string en = joined(englishConfirmation(*doc, EnglishForm::Branch).lines);
    EXPECT_TRUE(contains(en, "total EUR     398.00")) << en;
    EXPECT_TRUE(contains(en, "total USD     300.00")) << en;
}

TEST(Confirmation, ArchiveNumbersAndOrigins) {
    DocDesk od;
    EXPECT_EQ(archiveNat(od.d(), "100200"), "DE");
    EXPECT_EQ(archiveNat(od.d(), "900001"), "WS");
    EXPECT_EQ(archiveNat(od.d(), "900004"), "WS");
    // 900003 lies between two workshop numbers and still gets "DE", so the internal customers are
    // not simply a range from the lowest to the highest.
    EXPECT_EQ(archiveNat(od.d(), "900003"), "DE");
    auto no = archiveConfirmation(od.d(), {"    Zeile eins   ", "zwei", "    Grüße"}, "DE");
    ASSERT_TRUE(no);
    EXPECT_EQ(*no, "00000042");
    auto a = od.archive();
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0][1], "Zeile eins");
    EXPECT_EQ(a[1][1], "zwei");
    // The literal is split because "e" is a hex digit: written in one piece, the escape would read
    // on as \xDFe.
    EXPECT_EQ(a[2][1], "Gr\xFC\xDF" "e");
    EXPECT_EQ(*archiveConfirmation(od.d(), {"x"}, "DE"), "00000043");
}

TEST(Confirmation, MissingFirstLineWritesNothing) {
    DocDesk od;
    od.standardWorld();
    // A0001 exists, but the missing first line alone must stop the document. The run halts at the
    // open message box, whose text is then read from the screen.
    od.runUntilWaiting([&] { FAXAUFBEST(od.d(), {"NOPE", "A0001"}, false, false); });
    EXPECT_TRUE(contains(od.text(), "Auftrag Nr. NOPE nicht gefunden !!!"));
    EXPECT_TRUE(od.jobs().empty());
    EXPECT_TRUE(od.archive().empty());
    EXPECT_EQ(counter(od), 41);
}

TEST(Confirmation, AJobThatCannotBeWrittenDrawsNoNumber) {
    // The pick-up folder missing, or its name taken by a file.
    for (bool file : {false, true}) {
        DocDesk od;
        od.standardWorld();
        // Both variants make the writing of the job fail: first there is no folder, then a plain
        // file holds its name, so the folder cannot be created either.
        fs::remove_all(od.faxFolder());
        if (file) std::ofstream(od.faxFolder()) << "not a folder";
        od.runUntilWaiting([&] { FAXAUFBEST(od.d(), {"A0001"}, false, false); });
        EXPECT_TRUE(contains(od.text(), "konnte nicht abgelegt werden")) << od.text();
        EXPECT_TRUE(contains(od.text(), od.faxFolder().string().substr(0, 20)));   // the folder is named
        EXPECT_FALSE(contains(od.text(), "gemailt"));
        EXPECT_TRUE(od.archive().empty());
        EXPECT_EQ(counter(od), 41);
    }
}

TEST(Confirmation, FaxWithoutNumberIsNoJob) {
    DocDesk od;
    od.standardWorld();
    // The empty mail fields force the fax, and the empty area code and number then leave it
    // without a recipient.
    od.setCustomer({{"AB_AN", ""}, {"EMAIL", ""}, {"TELEFAX", ""}, {"VORWAHL", ""}});
    od.runUntilWaiting([&] { FAXAUFBEST(od.d(), {"A0001"}, false, false); });
    EXPECT_TRUE(contains(od.text(), "keine Fax-Nummer"));
    EXPECT_TRUE(od.jobs().empty());
    EXPECT_TRUE(od.archive().empty());
}

// Without an archiver the box says why: none configured (as in the demo), or the configured
// program is not there; the confirmation is archived all the same.
TEST(Confirmation, MissingArchiverLeavesTheArchiveAndSaysWhy) {
    const struct {
        std::string setting, why;
    } cases[] = {{"", "Kein Programm eingetragen ([documents] confirmation_archiver)."},
                 {"/nowhere/confarchiver", "Nicht gefunden oder nicht startbar: /nowhere/confarchiver"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        DocDesk od;
        od.standardWorld();
        // An empty setting keeps the standard settings of the desk. Otherwise the whole settings
        // object is replaced, so the standard text must go in again along with the new section.
        if (!c.setting.empty())
            od.d().settings = settings::Settings(settings::IniFile::parse(
                std::string(testing::kDocSettings) + "[documents]\nconfirmation_archiver = " + c.setting + "\n"));
        // One key closes the mail message. None is left for the archiver's box, so the run stops
        // there and the box can be read.
        od.backend.feed(kEnter);   // the mail message
        od.runUntilWaiting([&] { FAXAUFBEST(od.d(), {"A0001"}, false, false); });
        EXPECT_TRUE(contains(od.text(), "Das Programm 'confarchiver.exe' konnte nicht gefunden/gestartet werden."));
        EXPECT_TRUE(contains(od.text(), c.why)) << od.text();
        EXPECT_FALSE(od.archive().empty());
    }
}

TEST(Confirmation, ArchiverGetsItsArguments) {
    DocDesk od;
    od.standardWorld();
    od.setCustomer({{"NAME1", "Musik \"Ton\" O'Neill"}, {"PLZ", "10115"}});
    fs::path script = od.dir.path() / "archiver.sh";
    // The script writes its arguments one per line into its working directory. Finding the file
    // under od.data() below therefore also proves that the archiver was started in the data
    // directory.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$PWD/archiver_args.txt\"\n";
    fs::permissions(script, fs::perms::owner_all);
    od.d().settings = settings::Settings(settings::IniFile::parse(std::string(testing::kDocSettings) +
                                                                  "[documents]\nconfirmation_archiver = " + script.string() + "\n"));
    od.backend.feed(kEnter);
    EXPECT_TRUE(FAXAUFBEST(od.d(), {"A0001"}, true, false));
    // The file is read straight after the call, which works only because startArchiver waits for
    // the program to end. The final J comes from the cancel flag.
    EXPECT_EQ(readAll(od.data() / "archiver_args.txt"), "00000042\nMusik Ton ONeill\n100200\n10115\n15.01.24\nJ\n");
}

TEST(Confirmation, TwoProcessesGetTwoCompleteNumbers) {
    DocDesk od;
    const std::vector<std::string> mine(40, "Elternzeile"), theirs(40, "Kindzeile");
    pid_t child = ::fork();
    if (child == 0) {
        // The child inherits the parent's open files, and with them shared file positions. It
        // opens the tables anew, so that it behaves like a separate station. It leaves through
        // _exit, so the destructors of the copied desk do not run a second time.
        od.reopenAll();
        bool ok = static_cast<bool>(archiveConfirmation(od.d(), theirs, "DE"));
        ::_exit(ok ? 0 : 1);
    }
    ASSERT_TRUE(archiveConfirmation(od.d(), mine, "DE"));
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    od.reopenAll();
    // Records of the two processes may lie mixed in the table, so they are sorted by number first.
    // Either process may have drawn 42; what counts is that each number holds 40 lines of one
    // text.
    std::map<std::string, std::vector<std::string>> byNumber;
    for (const auto& r : od.archive()) byNumber[r[0]].push_back(r[1]);
    ASSERT_EQ(byNumber.size(), 2u);
    EXPECT_TRUE(byNumber.count("00000042") && byNumber.count("00000043"));
    for (const auto& [no, lines] : byNumber) {
        ASSERT_EQ(lines.size(), 40u) << no;
        for (const auto& l : lines) EXPECT_EQ(l, lines.front()) << no;   // one document per number
    }
    EXPECT_EQ(counter(od), 43);
}

// An archive without a field of the archived lines stops the archiving with table and field named,
// before a number is drawn or a line written.
TEST(Confirmation, AnArchiveWithoutAFieldIsNamed) {
    for (const char* field : {"CONF_NO", "TEXT", "NAT"}) {
        SCOPED_TRACE(field);
        DocDesk od;
        // Puts a PRC table without the one field into the session. archiveConfirmation finds it
        // there and so does not open the regular archive.
        common::testing::TableWithout lacking(od.d().session, "PRC", field);
        common::testing::expectUnknownField([&] { archiveConfirmation(od.d(), {"Zeile eins"}, "DE"); }, "PRC",
                                            field);
        EXPECT_EQ(lacking.table().lastRec(), 0u);
        EXPECT_EQ(counter(od), 41);
    }
}

}  // namespace
}  // namespace xq::lists

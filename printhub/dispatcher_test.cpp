/*
 * Tests the print program at two levels. Most tests run a command line inside the test process
 * through Root and search the returned log for boxes, previews and documents. Two start the built
 * program with a scripted log of its own and read that file afterwards. Tests that replace an
 * entry of listCalls or the message hook put the old one back, because both are shared by the
 * whole process.
 */
#include "printhub/dispatcher.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/launch/launch.h"
#include "platform/winui/msgbox.h"
#include "printhub/printhub_testsupport.h"

using namespace xq::printhub;
using namespace xq::printhub::testing;
namespace fs = std::filesystem;

namespace {

// Creates the folders first, since an ofstream does not. Binary mode keeps the byte count exact,
// which the length check of code 11 depends on.
void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

bool contains(const std::string& log, const std::string& part) { return log.find(part) != std::string::npos; }

TEST(Dispatcher, CommandLineChecks) {
    Root root;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> lines;   // in the log, in this order
    };
    // The cases follow the order of the checks in dispatch: no code, unknown code, argument count,
    // range. The USA case with four arguments has a count that would do for GER but is one short
    // here. The last one passes choice "4.00", so the code must read a number with decimals and
    // shift it to mode 5.
    const std::vector<Case> cases = {
        {"no arguments", {}, {"box \"Abbruch Druck-Ausgabe\"", "  Fehler:", "  KEINE Parameter übergeben !"}},
        {"unknown code", {"19", "GER"}, {"  Übergebener Parameter fehlerhaft (19) !"}},
        {"code 2, three arguments", {"2", "GER", "A-001"}, {"  3 Parameter übergeben", "  3 Parameter sind erforderlich"}},
        {"US range B > A", {"2", "US", "1", "B", "A"}, {"  Von ArtNr:  B    ist grösser als", "  Bis ArtNr:  A"}},
        {"US range, four arguments", {"2", "US", "B", "A"}, {"  4 Parameter übergeben"}},
        {"supplier choice 4.00 is the list without prices",
         {"5", "GER", "4.00", "03", "Tokyo Keys", "1", "0"}, {"preview \"Buero\"", "document \"LagerList_LFNR\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log = root.run(c.args);
        size_t at = 0;
        for (const std::string& line : c.lines) {
            size_t found = log.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << log;
            // The next search starts behind this hit, so the lines must appear in the listed
            // order, not just somewhere in the log.
            at = found + line.size();
        }
    }
}

TEST(Dispatcher, RangeWithAnOpenEndIsNotCompared) {
    Root root;
    // The empty last argument still counts, so the call has the four that code 2 wants. The second
    // check shows that the list itself ran with the open end.
    std::string log = root.run({"2", "GER", "U-1", ""});
    EXPECT_FALSE(contains(log, "grösser")) << log;
    EXPECT_TRUE(contains(log, "'U-1'  -  ''")) << log;
}

TEST(Dispatcher, PdfPrinterAndPrinterOverride) {
    Root root;
    // A user with a fixed printer prints there.
    root.settingsText = "[printhub]\nuser_printers = ABC = Lager, mkl = Etage2\n";
    // The setting holds several pairs in one value. The user is MKL and the entry says "mkl", so
    // the match must ignore case.
    EXPECT_TRUE(contains(root.run({"3", "GER"}), "preview \"Etage2\""));
    root.settingsText = "[printhub]\nuser_printers = ABC = Lager\n";
    // With no entry for this user the default printer stays.
    EXPECT_TRUE(contains(root.run({"3", "GER"}), "preview \"Buero\""));
}

TEST(Dispatcher, PdfAnswerYes) {
    Root root;
    fs::path pdf = root.path() / "pdf";
    // Every box answered with its first button: "Ja" to the PDF question.
    std::vector<std::string> boxes;
    // The hook notes the title and text of each box, then answers in place of a user.
    auto previous = xq::winui::setMessageHook([&](const xq::winui::MessageRequest& r) {
        boxes.push_back(r.title.toStdString() + "|" + r.text.toStdString());
        return 0;
    });
    root.settingsText = "[print]\npdf_folder = " + pdf.string() + "\n";
    std::string log = root.run({"3", "GER"}, {}, false);
    EXPECT_TRUE(contains(log, "pdf \"" + pdf.string())) << log;
    EXPECT_FALSE(contains(log, "preview"));
    ASSERT_TRUE(fs::exists(pdf));
    // One run must leave exactly one file in the folder, which did not exist before.
    EXPECT_EQ(std::distance(fs::directory_iterator(pdf), fs::directory_iterator()), 1);

    // Second half: with the folder setting empty, the PDF answer cannot be carried out. The user
    // gets the question, then the error, and the list goes to the normal preview.
    boxes.clear();
    root.settingsText = "[print]\npdf_folder =\n";
    log = root.run({"1", "US", "1"}, {}, false);
    EXPECT_TRUE(contains(log, "preview \"Buero\"")) << log;
    // An ASSERT, because the two lines below index into the vector.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "printhub|Output list as a PDF file");
    EXPECT_EQ(boxes[1], " Error PDF-Printer !!!| 'FreePDF XP'  not found !");
    // The hook refers to the local vector, so it must not outlive this test.
    xq::winui::setMessageHook(previous);
}

TEST(Dispatcher, OrderNumberFile) {
    Root root;
    fs::path mine = root.path() / "temp" / "MKL";
    struct Case {
        const char* what;
        std::string kdnr;
        std::string file;   // the file the test writes
        std::string length;
        std::string content;
        std::string line;
        // Whether the file must still exist after the run. For the missing file this is false
        // simply because it was never written.
        bool fileStays;
    };
    // "00A1B,00A1C,00A1D" is 17 bytes against 18 announced, so the file stays. In the third case
    // the length fits, but the dots and slashes in the customer number rule it out. In the last,
    // 11 bytes match, so the file is deleted and the order document starts; it then fails on the
    // customer table, which shows that deletion comes before printing.
    const std::vector<Case> cases = {
        {"length differs", "100001", "100001", "18", "00A1B,00A1C,00A1D", "  TempFile:  C:\\TEMP\\AufNum_100001.TXT  fehlerhaft !\n        17  /        18", true},
        {"missing", "100002", "100002", "5", "", "  TempFile:  C:\\TEMP\\AufNum_100002.TXT  nicht gefunden !", false},
        {"a name that is no customer number", "../MKL/AufNum_100003", "100003", "5", "00A1B",
         "  TempFile:  C:\\TEMP\\AufNum_../MKL/AufNum_100003.TXT  nicht gefunden !", true},
        {"read and deleted, then the order document", "100004", "100004", "11", "00A1B,00A1C",
         "  Fehler:\n  \n   KUNDEN.DBF  nicht gefunden !", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path file = mine / ("AufNum_" + c.file + ".TXT");
        // Empty content means no file at all, not an empty one.
        if (!c.content.empty()) writeFile(file, c.content);
        std::string log = root.run({"11", "GER", c.kdnr, c.length, "1", "0", "DE 1"});
        EXPECT_TRUE(contains(log, c.line)) << log;
        EXPECT_EQ(fs::exists(file), c.fileStays);
        // Clears what a case left behind; removing a file that is already gone is no error.
        fs::remove(file);
    }

    // The order numbers reach the order document split and trimmed; a branch without an order
    // document reads and deletes the file and prints nothing.
    std::vector<std::string> handed;
    // Copied before the entry is replaced, so that the real function can be put back at the end.
    const ListCall orderDocuments = listCalls()[11];
    listCalls()[11] = [&](PrintHub&, const xq::common::handover::Call&, const std::vector<std::string>& numbers) {
        handed = numbers;
        return Result::done();
    };
    // Both sides of the file: the desk writes it, the print program reads and deletes it.
    size_t length = xq::common::handover::writeOrderNumberFile(root.hub().paths, "mkl", "100005", {"00A1B", " 00A1C"});
    // Five characters, a comma and five more. The blank in " 00A1C" would make it 12, so the
    // writer must trim before it counts.
    ASSERT_EQ(length, 11u);
    auto call = xq::common::handover::orderDocumentsHome("GER", "100005", length, 1, false, "DE 1");
    // An empty log means no box and no output, since the replaced function prints nothing. The
    // file was written for "mkl" and is read for MKL, so both spellings must lead to the same
    // folder.
    EXPECT_EQ(root.run(xq::common::handover::argv(call)), "");
    EXPECT_EQ(handed, (std::vector<std::string>{"00A1B", "00A1C"}));
    EXPECT_FALSE(fs::exists(mine / "AufNum_100005.TXT"));
    handed.clear();
    writeFile(mine / "AufNum_100006.TXT", "00A1B");
    // Branch XYZ has no order document. The handed list was cleared above and must stay empty,
    // which proves that the function was not called, while the file is still used up.
    EXPECT_EQ(root.run({"11", "XYZ", "100006", "5"}), "");
    EXPECT_TRUE(handed.empty());
    EXPECT_FALSE(fs::exists(mine / "AufNum_100006.TXT"));
    listCalls()[11] = orderDocuments;
}

// The built program, started as the desk starts it, offscreen and scripted.
TEST(Dispatcher, TheProgramRunsScriptedAndEndsWithStatusZero) {
    Root root;
    fs::path log = root.path() / "process.log";
    fs::path ini = root.path() / "xq.ini";
    writeFile(ini, "[paths]\nc:\\temp\\ = " + (root.path() / "temp").string() + "\n");
    struct Case {
        std::vector<std::string> args;
        const char* part;
    };
    for (const Case& c : {Case{{}, "KEINE Parameter übergeben !"}, Case{{"1", "GER"}, "document \"LagerList\" A4 pages 2"},
                          Case{{"19", "GER"}, "(19)"}}) {
        // Without this, text left by the case before could satisfy the check.
        fs::remove(log);
        xq::launch::Command cmd(fs::path(XQ_BINARY_DIR) / "bin" / "printhub", c.args);
        cmd.workDir = root.path();
        cmd.env = {{"XQ_SCRIPT_LOG", log.string()}, {"QT_QPA_PLATFORM", "offscreen"}, {"XQ_INI", ini.string()},
                   {"XQ_NAME", "MKL"}};
        // A window waiting for input would otherwise block the test run for good.
        cmd.timeout = std::chrono::seconds(60);
        xq::launch::Result r = xq::launch::run(cmd);
        // The exit code below means something only if the process ended by itself, so a timeout or
        // failed start stops here with its detail.
        ASSERT_EQ(r.status, xq::launch::Status::Exited) << r.detail;
        EXPECT_EQ(r.exitCode, 0);
        std::ifstream in(log, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_TRUE(contains(text, c.part)) << text;
    }
}

}  // namespace

namespace {

// The desk's side and the print program's side of codes 11 and 17, through the built program.
TEST(Dispatcher, OrderDocumentAndDeletionNoteThroughTheProgram) {
    Root root;
    writeOrderData(root.path(), "kunden");
    fs::path log = root.path() / "process.log";
    fs::path ini = root.path() / "xq.ini";
    writeFile(ini, "[paths]\nc:\\temp\\ = " + (root.path() / "temp").string() + "\n");
    namespace handover = xq::common::handover;
    // Uses the returned length in the call below, as the real caller must, so the check in
    // orderDocuments passes.
    size_t length = handover::writeOrderNumberFile(root.hub().paths, "MKL", "100001", {"00A01", "00A02"});
    // The byte FC is "ü" in the Windows code page, whereas the expected text holds it in UTF-8.
    // The case therefore also proves that the note is converted when it is read.
    writeFile(root.path() / "temp" / "MKL" / "XQPrint17.Log", "Einkauf: Herr M\xfcller\r\n");
    struct Case {
        handover::Call call;
        std::vector<std::string> parts;
    };
    // The calls are built by the same helpers that the calling side uses, so a change in the
    // argument order on one side alone would show up here.
    const Case cases[] = {
        {handover::orderDocumentsHome("GER", "100001", length, 1, false, "DE 123456789"),
         {"document \"AufBest\" A4 pages 2", "\"Ihre Auftrags-Nummer : wurde nicht erteilt\""}},
        {handover::deletionNote("GER", 3, "100001", "Musikhaus Klang", "60311", "Frankfurt"),
         {"document \"KdLoesch\" A4 pages 1", "\"Einkauf: Herr Müller\""}},
    };
    for (const Case& c : cases) {
        fs::remove(log);
        xq::launch::Command cmd(fs::path(XQ_BINARY_DIR) / "bin" / "printhub", handover::argv(c.call));
        cmd.workDir = root.path();
        cmd.env = {{"XQ_SCRIPT_LOG", log.string()}, {"QT_QPA_PLATFORM", "offscreen"}, {"XQ_INI", ini.string()},
                   {"XQ_NAME", "MKL"}};
        cmd.timeout = std::chrono::seconds(60);
        xq::launch::Result r = xq::launch::run(cmd);
        ASSERT_EQ(r.status, xq::launch::Status::Exited) << r.detail;
        std::ifstream in(log, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        for (const std::string& part : c.parts) EXPECT_TRUE(contains(text, part)) << text;
    }
    // Only the first case uses this file, and it must have deleted it.
    EXPECT_FALSE(fs::exists(root.path() / "temp" / "MKL" / "AufNum_100001.TXT"));
}

}  // namespace

namespace {

TEST(Dispatcher, AListWithoutItsModuleSaysSo) {
    Root root;
    const ListCall representatives = listCalls()[6];
    // Erasing the entry takes otherList down its "not available" path. The table outlives the
    // test, hence the copy above and the restore right after the run, before the check.
    listCalls().erase(6);
    std::string log = root.run({"6", "GER"});
    listCalls()[6] = representatives;
    EXPECT_TRUE(contains(log, "  Die Liste (6) ist in dieser Version noch nicht verfügbar !")) << log;
}

}  // namespace

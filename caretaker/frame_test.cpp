/*
 * Drives whole command-line runs, the result mail, the log cleanup and the text helpers, and
 * judges them by return values and by the files they leave. A test that touches files builds its
 * own ProgramFolder, prepares tables, settings or logs in it, makes the call and reads the result
 * back through filesIn and readAll. Log and mail texts are compared with their exact spacing and
 * CRLF ends. The cleanup tests pass in the day and the golden mail passes in the clock, which
 * keeps names and cut-off days fixed.
 */
#include "caretaker/frame.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "caretaker/caretaker_testsupport.h"
#include "caretaker/services.h"
#include "platform/settings/inifile.h"
#include "platform/xbase/table.h"

namespace xq::caretaker {
namespace {

namespace fs = std::filesystem;
using testing::ProgramFolder;

// Sorted, because a directory iterator promises no order and the tests rely on positions. A folder
// that does not exist gives an empty list: with an error code the iterator starts at its end
// instead of throwing.
std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Binary mode keeps CRLF and UTF-8 bytes as written; a file that cannot be opened reads as empty.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Ui quiet() {
    Ui ui;
    ui.waits = false;
    return ui;
}

// The first two calls fail on the program folder, the last two on the code, which is matched with
// its case: XQ is known, xq is not. Such a refusal leaves neither log nor mail.
TEST(CaretakerCommandLine, StartIsRefusedWithoutProgramFolderOrWithAnUnknownCode) {
    ProgramFolder pf;
    settings::Settings none(settings::IniFile::parse("[caretaker]\n"));
    EXPECT_EQ(runCommandLine({"XQ"}, none, quiet()), kRefused);
    settings::Settings elsewhere(settings::IniFile::parse("[caretaker]\nprogram_folder = G:\\OTHER\\\n"));
    EXPECT_EQ(runCommandLine({"XQ"}, elsewhere, quiet()), kRefused);
    EXPECT_EQ(runCommandLine({"xq"}, pf.settings(), quiet()), kRefused);
    EXPECT_EQ(runCommandLine({"ZZ", "x"}, pf.settings(), quiet()), kRefused);
    EXPECT_TRUE(filesIn(pf.logs()).empty());
    EXPECT_TRUE(filesIn(pf.mail()).empty());
}

TEST(CaretakerCommandLine, RunWithoutBackupPacksLogsAndMailsTheResult) {
    ProgramFolder pf;
    pf.addMarketTables();
    ASSERT_EQ(runCommandLine({"XQ", "x"}, pf.settings(), quiet()), kDone);
    auto logs = filesIn(pf.logs());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].filename().string().substr(0, 3), "XQ_");
    std::string log = readAll(logs[0]);
    EXPECT_NE(log.find(" BackUp ausführen:    NEIN\r\n"), std::string::npos);
    EXPECT_NE(log.find(" KUNDEN       wird gepackt ...\r\n"), std::string::npos);
    EXPECT_NE(log.find(" *** Prgr-Ende - Reorg durchgeführt  -  "), std::string::npos);
    EXPECT_EQ(testing::recordCount(pf.data() / "KUNDEN.DBF"), 3u);
    auto jobs = filesIn(pf.mail());
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].extension(), ".fax");
    EXPECT_EQ(jobs[0].stem().string().size(), 7u);   // HHMMSS and the attachment count + 1
    // The log is the one attachment, so the last digit is 1 + 1 = 2.
    EXPECT_EQ(jobs[0].stem().string().back(), '2');
    std::string job = readAll(jobs[0]);
    // A search backwards from position 0 can match only at the start, so the order of the head
    // lines is fixed too.
    EXPECT_EQ(job.rfind("@@EMAIL@@\r\n@@NRL it@example.com@@\r\n@@NRL boss@example.com@@\r\n"
                        "@@VON reorg@example.com@@\r\n@@ATTACH " + logs[0].filename().string() +
                            "@@\r\n@@BETREFF Reorg  -  XQ  -  OK@@\r\n@@HTML@@\r\n", 0),
              0u)
        << job;
    // The job names its attachment without a folder, so the log must lie in the attachment folder
    // under the same name.
    EXPECT_TRUE(fs::exists(pf.attachments() / logs[0].filename()));
    // One encoding: the attached log is UTF-8 and the mail says so.
    EXPECT_NE(log.find("ausf\xC3\xBChren"), std::string::npos);
    EXPECT_NE(job.find("content='text/html; charset=utf-8'"), std::string::npos) << job;
}

TEST(CaretakerCommandLine, RunWithBackupLeavesTheZipTheLogAndTheMail) {
    ProgramFolder pf;
    pf.addMarketTables();
    // Enough tables for a backup list of at least ten files.
    for (const char* t : {"AUFTRAG", "AU_DEPOT", "AUVVJ", "POSVORJ", "BESTPOS"})
        testing::addRecord(pf.data() / "XQ_DBF.DBF", {{"FILENAME", t}, {"RDDNAME", "DBFNTX"}});
    ASSERT_EQ(runCommandLine({"XQ"}, pf.settings(), quiet()), kDone);
    auto zips = filesIn(pf.path() / "FRISCH");
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_EQ(zips[0].extension(), ".zip");
    EXPECT_EQ(zips[0].filename().string().substr(0, 3), "XQ_");
    auto logs = filesIn(pf.logs());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].stem(), zips[0].stem());   // one time stamp for the run's files
    EXPECT_NE(readAll(logs[0]).find(" " + zips[0].filename().string() + "  angelegt\r\n"), std::string::npos);
    EXPECT_EQ(filesIn(pf.mail()).size(), 1u);
}

TEST(CaretakerCommandLine, AbortedRunLogsAndMailsTheErrorWithoutABox) {
    ProgramFolder pf;
    pf.addMarketTables();
    // A key expression ending in an operator. The reorganisation checks each index with indexInfo
    // before it deletes a file, so the run stops there with table and index named.
    testing::setField(pf.data() / "XQ_IDX.DBF", 1, "IDX_BLOCK", "kdnr+");
    Ui ui = quiet();   // no box hook: a box would hang a night run
    ASSERT_EQ(runCommandLine({"XQ", "x"}, pf.settings(), ui), kAborted);
    auto logs = filesIn(pf.logs());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(readAll(logs[0]).find("\r\n.\r\nTabelle 'KUNDEN' / XQ  -  Index kdnr"), std::string::npos);
    auto jobs = filesIn(pf.mail());
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(readAll(jobs[0]).find("@@BETREFF Reorg  -  XQ  -  Fehler@@"), std::string::npos);
}

// A customer table whose header length claims more than its fields need is neither filled nor
// packed (the records would be rewritten from the wrong place): the run ends as for any failure,
// naming the table and the contradiction, and the file stays byte for byte as it was.
TEST(CaretakerCommandLine, TableWithALyingHeaderEndsTheRunAndStaysAsItWas) {
    ProgramFolder pf;
    pf.addMarketTables();
    const fs::path kunden = pf.data() / "KUNDEN.DBF";
    std::string bytes = readAll(kunden);
    // The header length stands in bytes 8 and 9, low byte first. The casts stop a byte above 0x7F
    // from being sign-extended. Adding one may carry: 0x00FF is written back as 00 01.
    const unsigned length = uint8_t(bytes[8]) | (uint8_t(bytes[9]) << 8);
    bytes[8] = char((length + 1) & 0xFF);
    bytes[9] = char((length + 1) >> 8);
    // The temporary stream closes at the end of the statement, so the run finds the changed bytes
    // on disk.
    std::ofstream(kunden, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_EQ(runCommandLine({"XQ", "x"}, pf.settings(), quiet()), kAborted);
    EXPECT_EQ(readAll(kunden), bytes);
    auto logs = filesIn(pf.logs());
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = readAll(logs[0]);
    const std::string lie = "header length " + std::to_string(length + 1) + " but ";
    EXPECT_NE(log.find("\r\n.\r\nTabelle 'KUNDEN.DBF' / GER/XP  -  " + lie), std::string::npos) << log;
    EXPECT_EQ(log.find("Prgr-Ende - Reorg durchgeführt"), std::string::npos);
    auto jobs = filesIn(pf.mail());
    ASSERT_EQ(jobs.size(), 1u);
    const std::string job = readAll(jobs[0]);
    EXPECT_NE(job.find("@@BETREFF Reorg  -  XQ  -  Fehler@@"), std::string::npos);
    EXPECT_NE(job.find(lie), std::string::npos) << job;
}

TEST(CaretakerCommandLine, PurchaseLinesWithoutHeadAreMailedAndTheRunEndsWithANotice) {
    ProgramFolder pf;
    pf.addMarketTables();
    testing::addRecord(pf.data() / "ARTIKEL.DBF", {{"ARTCODE", "A1"}});
    // Order H00042 has a line but no head, while its article A1 exists.
    testing::addRecord(pf.data() / "BESTPOS.DBF", {{"BESTNR", "H00042"}, {"ARTNR", "A1"}, {"BESTANZ", "3"}});
    ASSERT_EQ(runCommandLine({"XQ", "x"}, pf.settings(), quiet()), kNotice);
    std::string subjects;
    for (const fs::path& job : filesIn(pf.mail())) {
        std::string text = readAll(job);
        // Takes each subject up to its closing mark and ends it with a bar, so the checks below
        // match whole subjects whatever the order of the jobs. A job without a subject makes
        // substr throw and fails the test.
        size_t at = text.find("@@BETREFF ");
        subjects += text.substr(at, text.find("@@\r\n", at) - at) + "|";
    }
    EXPECT_NE(subjects.find("@@BETREFF Reorg  -  GER  -  Fehler in Lieferdaten ( BestSYS, BestPOS )|"), std::string::npos)
        << subjects;
    // The result mail still says OK; only the exit code and the extra mail carry the notice.
    EXPECT_NE(subjects.find("@@BETREFF Reorg  -  XQ  -  OK|"), std::string::npos) << subjects;
    // The quantity 3 of the line without a head still counts for the article.
    EXPECT_EQ(testing::fieldOf(pf.data() / "ARTIKEL.DBF", 1, "SUPPBO"), "3");
}

TEST(CaretakerCommandLine, MailThatCannotBeWrittenGivesItsOwnExitCode) {
    ProgramFolder pf;
    pf.addMarketTables();
    fs::remove_all(pf.mail());
    EXPECT_EQ(runCommandLine({"XQ", "x"}, pf.settings(), quiet()), kMailNotWritten);
}

TEST(CaretakerCommandLine, TestFolderMailsTheTestRecipient) {
    ProgramFolder pf;
    pf.addMarketTables();
    // The program folder on G: differs from the live one on H:, which turns the mail to the test
    // recipient. The paths entry maps G: to the temporary folder.
    settings::Settings other(settings::IniFile::parse(
        "[caretaker]\nprogram_folder = G:\\BRELTON\\\nlive_program_folder = H:\\BRELTON\\\n"
        "live_recipients = it@example.com\ntest_recipient = test@example.com\n[paths]\nG:\\BRELTON\\ = " +
        pf.path().string() + "\n"));
    ASSERT_EQ(runCommandLine({"XQ", "x"}, other, quiet()), kDone);
    auto jobs = filesIn(pf.mail());
    ASSERT_EQ(jobs.size(), 1u);
    std::string job = readAll(jobs[0]);
    EXPECT_NE(job.find("@@NRL test@example.com@@"), std::string::npos);
    EXPECT_EQ(job.find("it@example.com"), std::string::npos);
}

TEST(CaretakerResultMail, GoldenJob) {
    ProgramFolder pf;
    RunContext ctx;
    ctx.paths = settings::PathMap::fromSettings(pf.settings());
    ctx.mailFolder = "G:\\BRELTON\\mail\\";
    ctx.attachmentFolder = "G:\\BRELTON\\attach\\";
    ctx.sender = "reorg@example.com";
    std::ofstream(pf.path() / "XQ_1.log") << "log";
    // The clock gives seconds of the day: 7200 + 900 + 9 = 8109 is 02:15:09. The missing file is
    // left out without an error, so one attachment counts and the name is 021509 plus 2.
    auto r = ASENDE_MAIL_TOBIT(ctx, {" a@example.com "}, "Reorg  -  XQ  -  OK",
                               "\r\ncaretaker.Exe  -  Reorg XQ  -  0:05 Min. \r\n\r\nGrüße  zwei\r\n",
                               {pf.path() / "XQ_1.log", pf.path() / "missing.log"}, true,
                               [] { return 2 * 3600 + 15 * 60 + 9; });
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.path.filename().string(), "0215092.fax");
    std::string job = readAll(r.path);
    const std::string head =
        "@@EMAIL@@\r\n@@NRL a@example.com@@\r\n@@VON reorg@example.com@@\r\n@@ATTACH XQ_1.log@@\r\n"
        "@@BETREFF Reorg  -  XQ  -  OK@@\r\n@@HTML@@\r\n";
    // The blank lines around the text and the space after "Min." are gone, the inner blank line is
    // a bare break, the second of two spaces becomes a fixed one, and umlauts become entities.
    const std::string body =
        "<!DOCTYPE HTML PUBLIC '-//W3C//DTD HTML 4.0 Transitional//EN'>\r\n<html>\r\n<head>\r\n"
        "<meta http-equiv='Content-Type' content='text/html; charset=utf-8'>\r\n"
        "<meta name='GENERATOR' content='MSHTML 8.00.6001.19412'>\r\n</head>\r\n"
        "<body style='FONT: 10pt Courier New' leftmargin='5' topmargin='5'>\r\n"
        "caretaker.Exe &nbsp;- &nbsp;Reorg XQ &nbsp;- &nbsp;0:05 Min.<br />\r\n<br />\r\n"
        "Gr&uuml;&szlig;e &nbsp;zwei<br />\r\n</body>\r\n</html>\r\n";
    EXPECT_EQ(job, head + body);
    // A second mail of the same second gets a name of its own.
    auto again = ASENDE_MAIL_TOBIT(ctx, {"a@example.com"}, "x", "y", {pf.path() / "XQ_1.log"}, true,
                                   [] { return 2 * 3600 + 15 * 60 + 9; });
    ASSERT_TRUE(again);
    // The same second and one attachment would otherwise give 0215092 again.
    EXPECT_NE(again.path, r.path);
}

// Seven days before 8 March is 1 March: logs of that day and earlier go, 2 March stays. The prefix
// is matched with its case, so xq_ is left alone.
TEST(CaretakerCleanup, DeletesLogsUpToTheCutOffDay) {
    ProgramFolder pf;
    fs::create_directories(pf.logs());
    for (const char* n : {"XQ_260301_021500.log", "XQ_260302_021500.log", "XQ_260228_0.log",
                          "BN_260101_000000.log", "xq_260101_000000.log"})
        std::ofstream(pf.logs() / n) << "x";
    EXPECT_TRUE(LCLEANINGDIR_FILE(pf.logs(), "XQ_", 7, false, nullptr, Date::fromYmd(2026, 3, 8)));
    std::vector<std::string> left;
    for (const auto& p : filesIn(pf.logs())) left.push_back(p.filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"BN_260101_000000.log", "XQ_260302_021500.log",
                                              "xq_260101_000000.log"}));
}

// The day number, a full stop and a blank line follow this in a month file.
const std::string kDaySeparator = "\r\n\r\n" + std::string(70, '*') + " ";

TEST(CaretakerCleanup, FoldsOldLogsIntoMonthFilesBeforeDeletingThem) {
    ProgramFolder pf;
    fs::create_directories(pf.logs());
    // The later log of 1 March is listed first, so the expected text shows sorting by name and not
    // by creation.
    const std::pair<const char*, const char*> files[] = {
        {"XQ_260301_140000.log", "second of the 1st"}, {"XQ_260301_021500.log", "first of the 1st"},
        {"XQ_260302_021500.log", "stays"},             {"XQ_260228_0.log", "february"},
        {"XQ_260115_0.log", "january"},                {"XQ_260301", "no extension"},
        {"MonthXQ_2601.log", "old text"},              {"BN_260101_0.log", "other prefix"}};
    for (const auto& [name, text] : files) std::ofstream(pf.logs() / name, std::ios::binary) << text;
    std::string problems;
    EXPECT_TRUE(LCLEANINGDIR_FILE(pf.logs(), "XQ_", 7, true, &problems, Date::fromYmd(2026, 3, 8)));
    EXPECT_EQ(problems, "");
    std::vector<std::string> left;
    for (const auto& p : filesIn(pf.logs())) left.push_back(p.filename().string());
    // The extension carries over to the month file, so the log without one gets a MonthXQ_2603 of
    // its own.
    EXPECT_EQ(left, (std::vector<std::string>{"BN_260101_0.log", "MonthXQ_2601.log", "MonthXQ_2602.log",
                                              "MonthXQ_2603", "MonthXQ_2603.log", "XQ_260302_021500.log"}));
    // A new month file takes the first day's text as it is; every later one follows its day line,
    // in name order.
    EXPECT_EQ(readAll(pf.logs() / "MonthXQ_2601.log"), "old text" + kDaySeparator + "15.\r\n\r\njanuary");
    EXPECT_EQ(readAll(pf.logs() / "MonthXQ_2602.log"), "february");
    // Even a second log of the same day gets a day line.
    EXPECT_EQ(readAll(pf.logs() / "MonthXQ_2603.log"),
              "first of the 1st" + kDaySeparator + "01.\r\n\r\nsecond of the 1st");
    EXPECT_EQ(readAll(pf.logs() / "MonthXQ_2603"), "no extension");
}

// Holds the size of the files this process writes to `bytes` (a full disk, as the month file
// sees it) while it lives.
class FileSizeLimit {
public:
    // The signal is ignored before the limit falls, since by default it would end the process;
    // ignored, the write just fails. Only the soft limit changes, so the destructor may raise it
    // again without privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = old_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    // The limit goes back first, so no write can meet it with the default signal action restored.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
};

TEST(CaretakerCleanup, MonthFileThatCannotTakeADayGetsItsTextBackAndTheDayStays) {
    ProgramFolder pf;
    fs::create_directories(pf.logs());
    std::ofstream(pf.logs() / "MonthXQ_2603.log", std::ios::binary) << "old text";
    const std::string day(200, 'x');
    std::ofstream(pf.logs() / "XQ_260301_021500.log", std::ios::binary) << day;
    std::string problems = "before";
    bool ok;
    {
        // Room for the 8 old bytes and 10 more. The block ends the limit early because it holds
        // for every file the process writes.
        FileSizeLimit limit(8 + 10);
        ok = LCLEANINGDIR_FILE(pf.logs(), "XQ_", 7, true, &problems, Date::fromYmd(2026, 3, 8));
    }
    EXPECT_FALSE(ok);
    // The day needs a 75-byte separator, 7 bytes for "01." and the blank line, and 200 of text:
    // 282 in all. The message is appended to what problems already held.
    EXPECT_EQ(problems, "before\r\n\r\n Probleme mit Monatsfile " + (pf.logs() / "MonthXQ_2603.log").string() +
                            "\r\nübertragen      10 von    282 Byte\r\n");
    EXPECT_EQ(readAll(pf.logs() / "MonthXQ_2603.log"), "old text");
    EXPECT_EQ(readAll(pf.logs() / "XQ_260301_021500.log"), day);
}

// Empty lines count, and so does the empty rest after a final CRLF: two lines of the last text are
// "c" and nothing. Asking for more lines than there are returns the whole text.
TEST(CaretakerLog, LastLinesOfTheInfoText) {
    EXPECT_EQ(CTEXTENDE("a\r\nb\r\nc", 5), "a\r\nb\r\nc");
    EXPECT_EQ(CTEXTENDE("a\r\nb\r\n\r\nc", 2), "\r\nc");
    EXPECT_EQ(CTEXTENDE("a\r\nb\r\nc\r\n", 2), "c\r\n");
}

// Positions count from 1; 0 and 4 lie outside the three lines and remove nothing. Joining puts
// CRLF between entries and none at the end, so an empty entry shows as two in a row.
TEST(CaretakerLog, LinesWithoutOneAndJoined) {
    const std::vector<std::string> abc = {"a", "", "c"};
    EXPECT_EQ(ADELNX(abc, 1), (std::vector<std::string>{"", "c"}));
    EXPECT_EQ(ADELNX(abc, 3), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(ADELNX(abc, 0), abc);
    EXPECT_EQ(ADELNX(abc, 4), abc);
    EXPECT_EQ(ATOC(abc), "a\r\n\r\nc");
    EXPECT_EQ(ATOC(std::vector<std::string>{}), "");
    EXPECT_EQ(ATOC(std::vector<std::vector<std::string>>{{"x"}, {"y"}}), "x\r\ny");
}

}  // namespace
}  // namespace xq::caretaker

/*
 * Carries a maintenance run from its settings to its exit code. startContext turns the settings
 * into a run context, and runRows takes the chosen branches through backup, revenue, last call,
 * reorganisation and, for two of them, the article figures. Every way out of runRows goes through
 * PRGR_ENDE, which reports by mail or message box and picks the exit code. The steps share the
 * context's log, recipients and notice flags, so startContext has to succeed first.
 * REORG_ARTIKELDATEN runs the article figures alone and hands its result straight back.
 */
#include "caretaker/frame.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "caretaker/artstats.h"
#include "caretaker/backup.h"
#include "caretaker/custrevenue.h"
#include "caretaker/reorg.h"
#include "caretaker/services.h"
#include "common/config.h"
#include "common/timehelpers.h"
#include "platform/settings/pathmap.h"
#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::caretaker {

namespace {

const settings::Setting kProgramFolder{"caretaker", "program_folder", "",
    "legacy form of the maintenance program's folder (ending \\BRELTON\\); every data folder, the "
    "archive and log folders are built from it through the path map"};
// Compared in upper case with the finished program folder, closing backslash included, so the
// value has to end with one to match.
const settings::Setting kLiveFolder{"caretaker", "live_program_folder", "G:\\BRELTON\\",
    "the program folder of the live data; runs from it mail the live recipients"};
const settings::Setting kLiveRecipients{"caretaker", "live_recipients", "",
    "result mail recipients of runs from the live program folder (comma separated)"};
const settings::Setting kTestRecipient{"caretaker", "test_recipient", "",
    "result mail recipient of runs from any other program folder"};
const settings::Setting kSender{"caretaker", "sender", "", "sender address of the result mails"};
const settings::Setting kArchiver{"caretaker", "archiver", "",
    "program file of the backup archiver (absolute or beside the program); empty: a zip archive is written"};
const settings::Setting kArchiverArgs{"caretaker", "archiver_arguments", "a -ilog{log} -ep {archive} @{list}",
    "arguments of the archiver, split at blanks; {archive}, {list} and {log} are replaced, each word stays one argument"};

// Changes only the letters a to z, whatever the locale; umlauts and other bytes stay as they are.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Strips blanks only, not tabs or line ends; a text of nothing but blanks becomes empty.
std::string trim(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// A text already at the width or longer comes back unchanged. " ****** Reorg " has 14 characters,
// so a width of 72 adds 58 stars.
std::string padStars(std::string s, size_t width) {
    while (s.size() < width) s += '*';
    return s;
}

void pause(const Ui& ui, double seconds) {
    if (ui.waits) common::WAITINGSEC(seconds);
}

// The mail folders of the domestic configuration record, read once at the start of a run.
Result readMailFolders(RunContext& ctx) {
    // A failure is returned and not reported here, because the log file has no name yet at this
    // point; the callers log it once their header is written.
    std::filesystem::path file = ctx.local("XQ93\\") / "XQ_CNF.DBF";
    if (!xbase::Table::exists(file)) return {1, "Tabelle 'XQ_CNF.DBF' / GER  nicht gefunden !"};
    try {
        xbase::TableOptions o;
        o.readOnly = true;
        auto t = xbase::Table::open(file, o);
        // An older configuration record without the folders leaves them empty.
        const common::ConfigFields f(*t);
        t->goTop();
        // An empty configuration table is no error: both folders keep the values they had.
        if (!t->eof()) {
            if (f.FAX_PFAD >= 0) ctx.mailFolder = trim(t->str(f.FAX_PFAD));
            if (f.ATTACHMENT >= 0) ctx.attachmentFolder = trim(t->str(f.ATTACHMENT));
        }
    } catch (const std::exception& e) {
        return {1, " Tabelle  'XQ_CNF.DBF' / GER  -  " + openFailure(e, "NetError !")};
    }
    return {0, ""};
}

// Two digits for each part: 7 March 2026 gives "07.03.26".
std::string dateText(Date d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", d.day(), d.month(), d.year() % 100);
    return buf;
}

// Purchase-order lines without their order head: reported, and the run goes on.
void reportDeliveryNotice(RunContext& ctx, const std::string& market, const std::string& text, const Ui& ui) {
    // The row's result is not passed on to the end of the run, so this flag is what makes
    // PRGR_ENDE return the notice code.
    ctx.notice = true;
    if (!ctx.mail) {
        if (ui.box) ui.box("Reorg", market + "_Reorg; Fehler in Lieferdaten ( BestSYS, BestPOS )\r\n\r\n" + text);
        return;
    }
    common::JobWriteResult sent = ASENDE_MAIL_TOBIT(
        ctx, ctx.recipients, "Reorg  -  " + market + "  -  Fehler in Lieferdaten ( BestSYS, BestPOS )",
        "\r\ncaretaker.Exe  -  Reorg; Fehler in Lieferdaten ( BestSYS, BestPOS )\r\n\r\n" + text, {}, true);
    if (!sent) {
        ctx.log.log("\r\n Hinweis-Mail nicht geschrieben: " + sent.error + "\r\n");
        // Remembered so that the run still ends with the mail failure code when the result mail
        // itself goes out later.
        ctx.mailFailed = true;
    }
}

}  // namespace

// Returns false with a text in message, which may be null, when the program folder does not end in
// \BRELTON\. The stamp, start time and path map are already set by then, but the folder, sender
// and recipients are not, so a refused context must not be used for a run.
bool startContext(RunContext& ctx, const settings::Settings& s, std::string* message) {
    ctx.stamp = common::CTIMESTAMP_0();
    ctx.startTime = common::timeOfDay();
    const char* name = std::getenv("XQ_NAME");
    ctx.xqName = name ? name : "";
    ctx.paths = settings::PathMap::fromSettings(s);
    std::string folder = upper(trim(s.str(kProgramFolder)));
    // "g:\brelton" is therefore accepted and becomes "G:\BRELTON\"; an empty setting stays empty
    // and is refused below.
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    const std::string tail = "\\BRELTON\\";
    // The length is tested first because the subtraction is unsigned: a folder shorter than the
    // tail would wrap round and make compare throw.
    if (folder.size() < tail.size() || folder.compare(folder.size() - tail.size(), tail.size(), tail) != 0) {
        if (message) *message = "Verzeichnis nicht '...\\BRELTON\\'";
        return false;
    }
    ctx.programFolder = folder;
    ctx.sender = s.str(kSender);
    ctx.archiver = trim(s.str(kArchiver));
    ctx.archiverArgs = s.str(kArchiverArgs);
    // Decides who gets the mails. Outside the live folder an empty test recipient leaves the list
    // empty; the live recipients are never used as a fallback.
    ctx.live = upper(trim(s.str(kLiveFolder))) == folder;
    if (ctx.live)
        ctx.recipients = s.list(kLiveRecipients);
    else if (std::string t = trim(s.str(kTestRecipient)); !t.empty())
        ctx.recipients = {t};
    return true;
}

// Works through the rows in the given order and stops at the first failing step, so later rows are
// then not touched. A delivery notice (code 2) from the article figures does not stop it.
int runRows(RunContext& ctx, const std::vector<const Branch*>& rows, const Ui& ui) {
    std::string codes;
    for (const Branch* b : rows) codes += (codes.empty() ? "" : ", ") + b->code;
    ctx.log.setView(ui.infoView);

    // The result is held until the log has its file and header, so that a failure here ends up in
    // the log and in the mail like any other.
    Result start = readMailFolders(ctx);
    const std::filesystem::path logFolder = ctx.local("Frisch_LOG\\");
    std::string logName;
    // A run of one row names its log after the branch and clears out old logs, its own and the
    // collective "XX_" ones. A run of several rows writes an "XX_" log and cleans nothing.
    if (rows.size() == 1) {
        logName = rows[0]->code + "_" + ctx.stamp + ".log";
        if (!LCLEANINGDIR_FILE(logFolder, rows[0]->code + "_", 7))
            ctx.cleanupProblems += "\r\n\r\nLösch-Probleme - " + ctx.programFolder + "Frisch_LOG\\\r\n";
        // Adds its text only if the first cleaning had no problem, so the same folder is not
        // reported twice. Cleaning problems do not stop the run; they are appended to the final
        // report.
        if (!LCLEANINGDIR_FILE(logFolder, "XX_", 7) && ctx.cleanupProblems.empty())
            ctx.cleanupProblems += "\r\nLösch-Probleme - " + ctx.programFolder + "Frisch_LOG\\\r\n";
    } else {
        logName = "XX_" + ctx.stamp + ".log";
    }
    ctx.log.setFile(logFolder / logName);

    ctx.log.log(" Reorg durchführen" + std::string(12, ' ') + dateText(Date::today()) + " " +
                common::timeOfDay().substr(0, 5) + " " + ctx.xqName + "\r\n\r\n");
    ctx.log.log(" Prgr-Verzeichnis:    " + ctx.programFolder + "\r\n" +
                " Datum RAR/LOG-Files: " + ctx.stamp + "\r\n" +
                " Name_Logfile:        " + logName + "\r\n" +
                " gewählt:             " + codes + "\r\n" +
                " BackUp ausführen:    " + (ctx.backup ? "JA" : "NEIN") + "\r\n\r\n");
    if (start.code != 0) return PRGR_ENDE(ctx, start, codes, ui);
    pause(ui, 1);

    Result kept;
    for (const Branch* b : rows) {
        // Set anew for each row before the backup: the stamp is the same for the whole run, so the
        // branch code is what keeps the archives apart.
        ctx.archiveName = ctx.programFolder + "FRISCH\\" + b->code + "_" + ctx.stamp + ".RAR";
        const std::string title = padStars(" ****** Reorg ", 72);
        ctx.log.show("\r\n" + title + " START " + b->label + "  -  " + b->folder + "\r\n\r\n");
        if (ctx.backup) {
            // The backup reports the file it wrote here, and the log takes the name from it rather
            // than from ctx.archiveName, which always ends in .RAR.
            std::filesystem::path archive;
            Result r = ABACKUP_DATA(ctx, ctx.local(b->folder), b->code, &archive);
            if (r.code == 1) return PRGR_ENDE(ctx, r, codes, ui);
            ctx.log.log(" " + archive.filename().string() + "  angelegt\r\n\r\n");
        }
        // Called for every row without a check, since rows that lack this step or the next return
        // code 0 at once. Both come after the backup, so the archive holds the customer data as it
        // was before they change it.
        Result r = ACREATE_KDGRPUMS(ctx, b->row);
        if (r.code > 0) return PRGR_ENDE(ctx, r, codes, ui);
        r = ACREATE_LASTCALL(ctx, b->row);
        if (r.code > 0) return PRGR_ENDE(ctx, r, codes, ui);
        r = AREORG_DATA(ctx, ctx.local(b->folder), b->code);
        if (r.code == 1) return PRGR_ENDE(ctx, r, codes, ui);
        // Only rows 5 and 6 have article figures to rebuild. Code 1 ends the run, while code 2
        // means the figures step has something to report about deliveries and the run goes on.
        if (b->row == 5 || b->row == 6) {
            r = b->row == 5 ? AUPDARTDATA_GER(ctx) : AUPDARTDATA_US(ctx);
            if (r.code == 1) return PRGR_ENDE(ctx, r, codes, ui);
            if (r.code == 2) reportDeliveryNotice(ctx, b->row == 5 ? "GER" : "US", r.text, ui);
        }
        ctx.log.log("\r\n" + title + " FERTIG  " + b->label + "  -  " + b->folder + "\r\n\r\n");
    }
    pause(ui, 1);
    ctx.log.log("\r\n *** Prgr-Ende - Reorg durchgeführt  -  " + common::timeOfDay() + "\r\n\r\n");
    pause(ui, 3);
    return PRGR_ENDE(ctx, kept, codes, ui);
}

// Ends a run by result code: 10 is a mere message without log entry or mail, 1 an abort, 2 a
// notice, and the rest counts as done. The return value is the exit code of the program.
int PRGR_ENDE(RunContext& ctx, const Result& result, const std::string& codes, const Ui& ui) {
    // Without a message box the text goes to the error output, so it is not lost in a run without
    // a window.
    auto box = [&](const std::string& title, const std::string& text) {
        if (ui.box) ui.box(title, text);
        else std::cerr << title << ": " << text << "\n";
    };
    if (result.code == 10) {
        box("Info", result.text + "\r\n" + ctx.cleanupProblems);
        return kDone;
    }
    const std::string folderLine = "\r\nPrgr-Verzeichnis:        " + ctx.programFolder + "\r\n";
    std::vector<std::filesystem::path> logs;
    if (!ctx.log.file().empty()) logs.push_back(ctx.log.file());
    // An abort outranks a notice. The flag is asked as well as the code because a row's delivery
    // notice leaves the result at 0.
    int exit = result.code == 1 ? kAborted : (result.code == 2 || ctx.notice) ? kNotice : kDone;
    common::JobWriteResult sent;
    if (result.code == 1) {
        // Written before the mail is made, so that the attached log already contains the reason
        // for the abort.
        ctx.log.log("\r\n.\r\n" + result.text + "\r\n");
        if (!ctx.mail) {
            box("Prgr-Abbruch", result.text);
            box("Error - Cancel", "caretaker.Exe  -  Reorg / Error   " + codes + "\r\n\r\n" + result.text +
                                      "\r\n" + ctx.cleanupProblems);
            return exit;
        }
        if (!ui.box) std::cerr << "Prgr-Abbruch: " << result.text << "\n";
        sent = ASENDE_MAIL_TOBIT(ctx, ctx.recipients, "Reorg  -  " + codes + "  -  Fehler",
                                 "\r\ncaretaker.Exe  -  Reorg / Fehler  -  " + codes + "\r\n\r\n" + result.text +
                                     "\r\n" + ctx.cleanupProblems + folderLine,
                                 logs, true);
    } else {
        if (!ctx.mail) {
            box("Reorg", "caretaker.Exe  -  Reorg OK  -  " + codes + "\r\n\r\n" + result.text + "\r\n" +
                             ctx.cleanupProblems);
            return exit;
        }
        const std::string runTime = common::CTIME2MMSS(common::CTIME_DIFF(common::timeOfDay(), ctx.startTime));
        sent = ASENDE_MAIL_TOBIT(ctx, ctx.recipients, "Reorg  -  " + codes + "  -  OK",
                                 "\r\ncaretaker.Exe  -  Reorg " + codes + "  -  " + runTime + " Min. \r\n\r\n" +
                                     result.text + "\r\n" + ctx.cleanupProblems + folderLine,
                                 logs, true);
    }
    // A result mail that could not be written replaces the exit code, even that of an aborted run;
    // the abort itself is then found in the log.
    if (!sent) {
        ctx.log.log("\r\n Ergebnis-Mail nicht geschrieben: " + sent.error + "\r\n");
        std::cerr << "caretaker: result mail not written: " << sent.error << "\n";
        return kMailNotWritten;
    }
    return ctx.mailFailed ? kMailNotWritten : exit;
}

// Needs a context prepared by startContext. It sends no result mail and does not go through
// PRGR_ENDE: the caller gets the step's result and decides what to do with it.
Result REORG_ARTIKELDATEN(RunContext& ctx, const Ui& ui) {
    ctx.log.setView(ui.infoView);
    Result start = readMailFolders(ctx);
    const std::string logName = "XQ_Sicher_" + ctx.stamp + ".log";
    ctx.log.setFile(ctx.local("Frisch_LOG\\") / logName);
    ctx.log.log(" GER_Reorg ARTIKELdaten  durchführen " + std::string(12, ' ') + dateText(Date::today()) + " " +
                common::timeOfDay().substr(0, 5) + " " + ctx.xqName + "\r\n\r\n");
    ctx.log.log(" Prgr-Verzeichnis:    " + ctx.programFolder + "\r\n" + " Name_Logfile:        " + logName +
                "\r\n\r\n\r\n");
    pause(ui, 1);
    const std::string title = padStars(" ****** Reorg ARTIKELdaten ", 72);
    ctx.log.log("\r\n" + title + " START " + "GER/XP" + "  -  " + "XQ93\\" + "\r\n\r\n");
    // A failed read of the mail folders takes the place of the step's result, so the article
    // figures are not touched in that case.
    Result r = start.code != 0 ? start : AUPDARTDATA_GER(ctx);
    // Code 1 goes to the log and the box, a notice only to the box. The closing log line follows
    // in either case.
    if (r.code > 0) {
        if (r.code == 1) ctx.log.log(" Reorg-Fehler " + std::string(47, '*') + "\r\n\r\n" + r.text + "\r\n\r\n");
        if (ui.box) ui.box("Cancel - Error", r.text);
    }
    ctx.log.log("\r\n" + title + " Ende  " + "GER/XP" + "  -  " + "XQ93\\" + "\r\n\r\n");
    return r;
}

// The first argument is the branch code, and exactly one branch runs. Bad settings or an unknown
// code are refused before a log is opened or a mail is sent.
int runCommandLine(const std::vector<std::string>& args, const settings::Settings& s, const Ui& ui) {
    RunContext ctx;
    std::string message;
    if (!startContext(ctx, s, &message)) {
        std::cerr << message << "\n";
        return kRefused;
    }
    const Branch* b = args.empty() ? nullptr : branchOf(args[0]);
    if (!b) {
        std::cerr << " Übergabe '" << (args.empty() ? "" : args[0])
                  << "' keine Verz.-Kennung ( BN,CZ,UK,PL,XQ,US,PR,LY )\n";
        return kRefused;
    }
    // Any further argument, whatever its text, switches the backup off: "BN" alone backs up first,
    // "BN x" does not.
    ctx.backup = args.size() == 1;
    ctx.mail = true;
    ctx.log.setEcho(stdout);
    return runRows(ctx, {b}, ui);
}

}  // namespace xq::caretaker

#pragma once
// The run of the maintenance program: its result pairs, the one log every step writes to, the
// branch table and what a run keeps from its start to its end.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings/pathmap.h"

namespace xq::caretaker {

// What a step hands back: 0 done, 1 error (the run is aborted), 2 notice (reported, the run goes
// on), 10 cancelled by the user; the selection dialog also gives -1 after an article-only run.
struct Result {
    int code = 0;
    std::string text;
};

// The run log. Every text goes to the log file (appended, its folder made when missing), to the
// info text kept in memory, to standard output when asked, and to the view (the info window).
class LogSink {
public:
    using View = std::function<void(const std::string& infoText)>;

    void setFile(const std::filesystem::path& file) { file_ = file; }
    const std::filesystem::path& file() const { return file_; }
    void setView(View view) { view_ = std::move(view); }
    void setEcho(std::FILE* out) { echo_ = out; }

    void log(std::string_view text);
    // Shown in the window only, not written to the file.
    void show(std::string_view text);
    const std::string& info() const { return info_; }
    // False once a text could not be written to the file.
    bool fileOk() const { return fileOk_; }

private:
    std::filesystem::path file_;
    View view_;
    std::FILE* echo_ = nullptr;
    std::string info_;
    bool fileOk_ = true;
};

// The last n lines of a text (split at CR LF); a longer text loses its first lines and comes back
// joined by CR LF without a closing line break. A text of at most n lines comes back unchanged.
std::string CTEXTENDE(std::string_view text, size_t n);
// The lines without the n-th one (counted from 1); unchanged when there is no n-th line.
std::vector<std::string> ADELNX(std::vector<std::string> lines, size_t n);
// The lines joined by CR LF without a closing line break; "" for no lines. The rows form takes
// the first element of each row (the one-element rows a text split into rows gives).
std::string ATOC(const std::vector<std::string>& lines);
std::string ATOC(const std::vector<std::vector<std::string>>& rows);

// One row of the branch table.
struct Branch {
    int row;                  // 1 .. 8, the number the steps go by
    std::string code;         // command-line code
    std::string label;        // six characters
    std::string folder;       // data folder relative to the program folder, legacy form
};
const std::vector<Branch>& GADIRLIST();
// The row of a code, compared exactly; nullptr when there is none.
const Branch* branchOf(std::string_view code);

// The row's data set as the table catalogue names it: its folder below the data root "XQ93\"
// ("xq_bn\", "" the root itself, "..\prod\" beside it).
std::string dataSetOf(const Branch& b);

// What a step says when a table does not open: the contradiction where the engine refuses a table
// whose header contradicts its file (packing or filling it would destroy its records); "Datei
// beschädigt oder nicht lesbar: " and the engine's reason, which names the file, where the file
// itself is at fault; else `otherwise` (another program holds the table: the old "NetError").
std::string openFailure(const std::exception& e, std::string_view otherwise);

struct RunContext {
    std::string programFolder;              // legacy form, upper case, ending with a backslash
    settings::PathMap paths;                // legacy folders to local ones
    std::string stamp;                      // YYMMDD_HHMMSS of the start
    std::string startTime;                  // HH:MM:SS of the start
    std::string xqName;                     // XQ_NAME, for the log header
    bool backup = false;
    bool mail = false;
    std::string archiveName;                // legacy form
    std::string mailFolder;                 // trimmed FAX_PFAD of the domestic configuration
    std::string attachmentFolder;           // trimmed ATTACHMENT
    std::string cleanupProblems;
    bool pauses = false;                    // the short waits that let an operator follow the info window
    bool notice = false;                    // a step reported a notice (the run went on)
    bool mailFailed = false;                // a notice mail could not be written
    bool live = false;                      // the program folder is the live one
    std::vector<std::string> recipients;
    std::string sender;
    std::string archiver;                   // archiver program; empty: a zip archive is written
    std::string archiverArgs;               // its argument template ({archive}, {list}, {log})
    LogSink log;

    // The local folder of a path below the program folder ("XQ93\XQ_BN\", "Frisch_LOG\").
    std::filesystem::path local(std::string_view belowProgram) const;
};

}  // namespace xq::caretaker

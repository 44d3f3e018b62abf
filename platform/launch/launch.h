#pragma once
// Starting outside programs: viewers, the mail program, the telephony hand-off, the archiver, our
// own programs started by another.
//
// A program is started from an argument vector with fork/exec, never through a shell, so a value
// taken from data (a customer number, a file name, a telephone number) stays exactly one argument
// whatever characters it holds. The program file is the one the installation configured: an
// absolute path, or a path relative to the folder of the running program. It is never searched in
// PATH, the working folder or the shared data folder, where anyone with write access to the share
// could plant a program of the same name.
//
// Failures come back as a Result the caller turns into its own message: the program is not
// configured, does not exist, is not executable, could not be started, ran out of time, was ended
// by a signal, or exited with a code.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xq::settings {
class Setting;
class Settings;
}  // namespace xq::settings

namespace xq::launch {

enum class Status {
    Exited,          // the program ended by itself; see exitCode
    Signalled,       // ended by a signal; see signal
    TimedOut,        // did not end within the timeout and was killed
    Detached,        // started and left running (start())
    NotConfigured,   // no program named
    NotFound,        // no such file
    NotExecutable,   // a directory, no execute permission, or the system refused to run it
    StartFailed,     // fork/pipe failure or an invalid working folder
};

struct Command {
    Command() = default;
    explicit Command(std::filesystem::path program, std::vector<std::string> args = {})
        : program(std::move(program)), args(std::move(args)) {}

    std::filesystem::path program;                               // resolved program file
    std::vector<std::string> args;                               // argv[1..], each passed as is
    std::vector<std::pair<std::string, std::string>> env;        // added to (or replacing in) ours
    std::filesystem::path workDir;                               // empty: ours
    std::optional<std::chrono::milliseconds> timeout;            // run(): kill after this long
    bool captureOutput = false;                                  // run(): collect stdout
    std::filesystem::path outputLog;                             // empty: the process's (setOutputLog)
};

struct Result {
    Status status = Status::StartFailed;
    int exitCode = -1;
    int signal = 0;
    std::string output;   // stdout when captured
    std::string detail;   // what went wrong, naming the program (for logs)

    bool started() const;
    bool ok() const { return status == Status::Detached || (status == Status::Exited && exitCode == 0); }
};

// The program file for a configured name: empty text gives an empty path; an absolute path is
// taken as is; a relative one counts from the folder of the running program (never from the
// working folder). '\' separators of legacy values become '/'.
std::filesystem::path resolveProgram(std::string_view configured);

// A command for the program named by a setting (resolved as above) and the given arguments.
Command configured(const settings::Settings& s, const settings::Setting& program,
                   std::vector<std::string> args = {});

// Runs the program and waits for it (at most `timeout` when set; then the program and its
// children are killed and TimedOut returned).
Result run(const Command& c);

// Starts the program and leaves it running on its own (it is not our child: no zombie when it
// ends). Returns Detached, or the reason it could not be started.
Result start(const Command& c);

// Where the programs this process starts write what they print (stdout unless captured, and
// stderr): appended to this file. A program whose terminal belongs to its text screen sets it at
// start, so that a started program's warnings never land on that screen. Empty (the default): they
// write where this process does. A log that cannot be opened sends their output nowhere.
void setOutputLog(const std::filesystem::path& file);

// A short English text of a status, for logs.
std::string_view describe(Status s);

}  // namespace xq::launch

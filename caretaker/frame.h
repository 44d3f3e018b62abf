#pragma once
// The frame of a maintenance run: the start checks, the command line, the steps per chosen data
// set in the order of the branch table, and the end of the run with its result mail or box.
//
// Command lines:
//   caretaker            interactive: the selection dialog decides, results in message boxes
//   caretaker XQ         that data set alone, with backup, results mailed, no window
//   caretaker XQ x       the same without backup
// Exit codes of the command-line runs: 0 done, 1 aborted, 2 done with a notice, 3 refused at start
// (program folder, branch code), 4 the result mail could not be written.
#include <functional>
#include <string>
#include <vector>

#include "caretaker/context.h"
#include "platform/settings/settings.h"

namespace xq::caretaker {

enum Exit { kDone = 0, kAborted = 1, kNotice = 2, kRefused = 3, kMailNotWritten = 4 };

// How a run talks to its user. A command-line run has no box: what a box would show goes to the
// log and the error stream.
struct Ui {
    std::function<void(const std::string& title, const std::string& text)> box;
    std::function<void(const std::string& infoText)> infoView;
    bool waits = true;   // the pauses that let an operator read the info window
};

// The settings of the installation a run starts from; the run context is filled from them.
// `programFolder` empty or not ending in "\BRELTON\" refuses the start.
bool startContext(RunContext& ctx, const settings::Settings& s, std::string* message);

// Runs the chosen rows (their codes) as a started run; returns the exit code.
int runRows(RunContext& ctx, const std::vector<const Branch*>& rows, const Ui& ui);

// The command-line run (arguments without the program name); returns the exit code.
int runCommandLine(const std::vector<std::string>& args, const settings::Settings& s, const Ui& ui = {});

// The article-only run: the domestic article statistics without backup, packing or mail, logged to
// Frisch_LOG\XQ_Sicher_<stamp>.log. Returns the statistics' result.
Result REORG_ARTIKELDATEN(RunContext& ctx, const Ui& ui);

// The end of a run: result box or mail; returns the exit code.
int PRGR_ENDE(RunContext& ctx, const Result& result, const std::string& codes, const Ui& ui);

}  // namespace xq::caretaker

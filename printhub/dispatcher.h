#pragma once
// Start-up and the command line of the print program: one list per start, selected by the list
// code, with its arguments checked as the callers pass them. Errors reach the user in a box with
// the title "Abbruch Druck-Ausgabe"; the program always ends with exit status 0 (the callers do
// not read one).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/handover.h"
#include "printhub/printhub.h"

namespace xq::printhub {

inline constexpr const char* kAbortTitle = "Abbruch Druck-Ausgabe";

// The lists that other modules supply, by list code (6 to 18, 11 with its order numbers). A code
// without an entry says that the list is not available yet.
using ListCall = std::function<Result(PrintHub&, const common::handover::Call&, const std::vector<std::string>&)>;
std::map<int, ListCall>& listCalls();

// Runs one start: the checks of the list code, the list and the error box. `h` has its user,
// printer, settings and paths; the branch is taken from the call.
void dispatch(PrintHub& h, const common::handover::Call& call);

// The whole program after Qt is up: state from the environment and the settings, then dispatch.
int runPrintHub(const common::handover::Call& call);

}  // namespace xq::printhub

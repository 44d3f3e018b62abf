#pragma once
// The one way the order desk starts the print program: every list, document and note it hands to
// printhub goes through startPrintHub(), so that the program file, the working folder, the wait,
// the emptied keyboard buffer and the message for a missing program are the same for all.
#include "common/handover.h"
#include "console/core/desk.h"

namespace xq::desk {

// "Das Programm 'printhub.exe' konnte nicht gefunden/gestartet werden.;"
extern const char* const kPrintHubMissing;

// Runs printhub with the call in the desk's data folder and waits until it has ended; the keys
// typed meanwhile are dropped. When it cannot be started: the message above, false.
bool startPrintHub(Desk& d, const common::handover::Call& c);

}  // namespace xq::desk

#pragma once
// Scripted runs of a windowed program: every message box is written to a log file and answered
// with its default button instead of being shown, so that a program can be run start to end by a
// test or a demonstration without a person. Dialogs of a program's own ask scripted() and log
// themselves with scriptNote().
#include <filesystem>
#include <string_view>

namespace xq::winui {

// Starts the scripted mode with `log` (appended to); an empty path ends it.
void setScripted(const std::filesystem::path& log);
bool scripted();
// Appends one entry to the log (a line break is added).
void scriptNote(std::string_view text);

}  // namespace xq::winui

#pragma once
// Choosing the printer of a document: the printers installed on the system and the PDF printer
// (when its folder is configured). Qt is needed here, so console code must not include this header.
#include <string>
#include <vector>

class QWidget;

namespace xq::settings {
class Settings;
}

namespace xq::print {

// The names offered: the installed printers in the system's order, then the PDF printer when it
// is installed.
std::vector<std::string> printerChoices(const settings::Settings& s);

// Asks for one of printerChoices(), the system's default printer preselected. Empty when the user
// cancelled or there is no printer at all. Scripted runs (setScriptLog) do not ask: the default
// printer, else the first choice.
std::string choosePrinter(const settings::Settings& s, QWidget* parent = nullptr);

}  // namespace xq::print

#pragma once
// The list printer of the order desk: a raw sink that gets the lists as text in code page 850 with
// Epson control codes, placed by row and column as the desk's printer output always was.
//
// Positioned printing: at(row, col, text) moves the print head down with CR LF and right with
// blanks; a row above the current one starts a new sheet (form feed) first, and a column left of
// the current one on the same row returns the carriage first. Sequential printing: lineStart()
// (CR LF) and then out(). Texts are given in the OEM code page (oem() converts UTF-8); the column
// counts every byte sent, control codes included, as the printer driver of the old desk did.
//
// The installation names the printers as raw sinks ("device:/dev/usb/lp0", "queue:Lager",
// "file:/var/tmp/lpt1.prn"). The old port names "LPT1" to "LPT3" stand for the parallel devices
// /dev/lp0 to /dev/lp2.
#include <string>
#include <string_view>

#include "console/core/desk.h"
#include "platform/print/rawprinter.h"

namespace xq::lists {

extern const settings::Setting kListPrinter;    // "LPT1": the backorder, customer and turnover lists
extern const settings::Setting kAddressLabelPrinter;   // the address labels; empty: the list printer

// Epson control codes.
inline constexpr std::string_view kBoldOn = "\x1bG";      // double strike on
inline constexpr std::string_view kBoldOff = "\x1bH";     // double strike off
inline constexpr std::string_view kLabelSetup = "\x1bP\x1bO";   // 10 cpi, no skip over perforation

// UTF-8 text in the printer's code page 850.
std::string oem(std::string_view utf8);

// The sink a configured printer name stands for ("LPT1" .. "LPT3" as devices).
print::RawTarget listPrinterTarget(std::string_view configured);

class ListPrinter {
public:
    explicit ListPrinter(print::RawTarget target, std::string shownName = {});

    void at(int row, int col, std::string_view oemText);
    void lineStart();
    void out(std::string_view oemText);
    void formFeed();
    int row() const { return row_; }
    int col() const { return col_; }

    const print::RawTarget& target() const { return printer_.target(); }
    const std::string& pending() const { return printer_.data(); }
    const std::string& shownName() const { return shown_; }
    // Sends what was printed as one job (nothing to send: true).
    bool send(const settings::Settings& s, std::string* error);

private:
    void write(std::string_view bytes);
    print::RawPrinter printer_;
    std::string shown_;
    int row_ = 0;
    int col_ = 0;
};

// Output to the printer: the printer of the setting at print position (0, 0).
ListPrinter PREPPRINTER(desk::Desk& d, const settings::Setting& printer = kListPrinter);
// Output back to the screen: sends the job. When the printer cannot take it, a message naming it;
// false.
bool CLOSEPRINTER(desk::Desk& d, ListPrinter& p);

}  // namespace xq::lists

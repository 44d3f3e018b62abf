/*
 * Collects a list as bytes for a raw printer and hands them over as one job. PREPPRINTER reads the
 * printer setting and builds a ListPrinter; at(), lineStart(), out() and formFeed() then append to
 * the job and keep row_ and col_ in step with it; CLOSEPRINTER sends it and reports a failure on
 * the desk.
 */
#include "console/lists/listprinter.h"

#include "console/core/kit_box.h"
#include "platform/settings/settings.h"
#include "platform/values/codepage.h"
#include "platform/values/text.h"

namespace xq::lists {

const settings::Setting kListPrinter{"lists", "printer", "LPT1",
                                     "the list printer (device:, queue: or file:; LPT1 is /dev/lp0)"};
const settings::Setting kAddressLabelPrinter{"lists", "label_printer", "",
                                      "the printer of the address labels; empty: the list printer"};

std::string oem(std::string_view utf8) { return fromUtf8(utf8, CodePage::Cp850); }

print::RawTarget listPrinterTarget(std::string_view configured) {
    // Upper case serves the port name test only: " lpt2 " becomes "LPT2", and '2' - 1 gives
    // /dev/lp1. Other names reach the parser in their own case, which matters for file paths.
    std::string name = xq::upper(xq::alltrim(configured));
    if (name.size() == 4 && name.compare(0, 3, "LPT") == 0 && name[3] >= '1' && name[3] <= '3')
        return {print::RawTarget::Kind::Device, "/dev/lp" + std::string(1, char(name[3] - 1))};
    return print::parseRawTarget(xq::alltrim(configured));
}

ListPrinter::ListPrinter(print::RawTarget target, std::string shownName)
    : printer_(std::move(target), "xq list"), shown_(std::move(shownName)) {
    if (shown_.empty()) shown_ = printer_.target().name;
}

void ListPrinter::write(std::string_view bytes) { printer_.write(bytes); }

void ListPrinter::at(int row, int col, std::string_view text) {
    // The form feed resets the position, so the loop then steps from row 0: from row 10, at(2, 8)
    // sends a form feed, two line ends and eight blanks.
    if (row < row_) formFeed();
    while (row_ < row) {
        write("\r\n");
        ++row_;
        col_ = 0;
    }
    if (col < col_) {
        write("\r");
        col_ = 0;
    }
    if (col > col_) write(std::string(size_t(col - col_), ' '));
    col_ = col;
    out(text);
}

void ListPrinter::lineStart() {
    write("\r\n");
    ++row_;
    col_ = 0;
}

void ListPrinter::out(std::string_view text) {
    write(text);
    col_ += int(text.size());
}

void ListPrinter::formFeed() {
    write("\f");
    row_ = col_ = 0;
}

bool ListPrinter::send(const settings::Settings& s, std::string* error) {
    // Tested before the printer kind, so an empty job succeeds even when no printer is set.
    if (printer_.data().empty()) return true;
    if (printer_.target().kind == print::RawTarget::Kind::None) {
        if (error) *error = "kein Drucker eingestellt";
        return false;
    }
    return printer_.send(s, error);
}

ListPrinter PREPPRINTER(desk::Desk& d, const settings::Setting& printer) {
    std::string configured = d.settings.str(printer);
    // The setting is recognised by its address, so a copy of kAddressLabelPrinter would not fall
    // back.
    if (&printer == &kAddressLabelPrinter && xq::alltrim(configured).empty()) configured = d.settings.str(kListPrinter);
    return ListPrinter(listPrinterTarget(configured), xq::alltrim(configured));
}

bool CLOSEPRINTER(desk::Desk& d, ListPrinter& p) {
    std::string error;
    if (p.send(d.settings, &error)) return true;
    desk::NMYALERT(d.kit, "Der Drucker '" + p.shownName() + "' konnte nicht drucken:;" + error + ";", {"OK"});
    return false;
}

}  // namespace xq::lists

#pragma once
// Call points between the order documents and the print program's hand-over: the order desk's
// confirmation hands a finished document (code 15) or the order lines (code 11) to the print
// program through these. The module that starts the print program fills them; unset, the printer
// route shows the build's "not available" box and the other outputs stand.
#include <functional>
#include <string>
#include <vector>

#include "console/core/desk.h"

namespace xq::lists {

struct DocumentHooks {
    // Code 15: a confirmation composed by the desk, as its head lines and its body lines (each line
    // as printed, with its left margin). True when the print program printed it.
    std::function<bool(desk::Desk&, const std::vector<std::string>& head, const std::vector<std::string>& lines)>
        PRAUBEST;
    // Code 11 of the export, branch and US builds: the print program composes and prints the
    // confirmation of the order lines itself.
    std::function<bool(desk::Desk&, const std::vector<std::string>& orderNumbers, bool cancel, bool depot)>
        printOrderDocument;
};
DocumentHooks& documentHooks();

}  // namespace xq::lists

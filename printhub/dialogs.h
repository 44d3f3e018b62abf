#pragma once
// The wait window shown while a list collects its data, the display window of the stock totals,
// and the splitting of a text into lines.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/print/document.h"
#include "platform/winui/dialog.h"
#include "platform/winui/meter.h"
#include "printhub/printhub.h"

namespace xq::printhub {

// The wait window "INFO"; it closes when the returned object goes (also on an error path).
std::unique_ptr<winui::WaitWindow> WAITDLG(PrintHub& h);

// The display window "ANZEIGE" and its controls.
inline constexpr int kDisplayText = 10;
inline constexpr int kDisplayOk = 1001;
inline constexpr int kDisplayPrint = 1100;

struct DisplayData {
    std::string title;
    std::string subtitle;
    double quantity = 0;
    double value = 0;
    bool showValue = false;
};

// The text of the display window.
std::string displayText(const PrintHub& h, const DisplayData& d);
// The page the display window prints ("Pr_Anzeige").
print::Document displayDocument(const PrintHub& h, const DisplayData& d);
// The dialog, not yet shown (for SHOW_DATA and tests).
std::unique_ptr<winui::Dialog> makeDisplayDialog(const PrintHub& h, const DisplayData& d);

// Shows the display window; "Drucken" closes it and prints the page through the preview.
Result SHOW_DATA(PrintHub& h, const DisplayData& d);

// The lines of a text split at CR LF or LF, each trimmed; an empty text gives none.
std::vector<std::string> CTOA(std::string_view text);

}  // namespace xq::printhub

// Hand-overs to the parts of the program that are still to come.
#include "orderpad/callpoints.h"

#include "orderpad/chart_dialog.h"

#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"

namespace xq::orderpad {

namespace {
void notYet(OrderPad& p, const char* what) {
    winui::msgInfo(QString::fromUtf8(what) + QStringLiteral(" ist noch nicht verfügbar."), QStringLiteral(" INFO"),
                   p.window);
}
}  // namespace

bool PUTBS2XQ(OrderPad& p, const std::string& bestnr, bool announce) {
    if (announce) notYet(p, "Die Übergabe ans Main Office");
    else if (winui::scripted()) winui::scriptNote("PUTBS2XQ " + bestnr + ": hand-over not built yet");
    return false;
}

void MAIL2CHINA(OrderPad& p, const std::string&) { notYet(p, "Die China-Mappe"); }


void SALESCHART(OrderPad& p, const std::string&) { DIAGRAMM(p, p.window); }

}  // namespace xq::orderpad

// vendorboard: the supplier statistics; no arguments, works in the data root.
//
// XQ_SCRIPT_LOG names a log file for scripted runs: message boxes are logged and answered with
// their default button.
#include <QApplication>
#include <cstdlib>

#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"
#include "stats/vendorboard/vendorboard.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vendorboard"));
    if (const char* log = std::getenv("XQ_SCRIPT_LOG"); log && *log) xq::winui::setScripted(log);
    if (!xq::winui::installationReady()) return 3;
    return xq::vendorboard::MAIN();
}

// repboard: the customer statistics per market; no arguments, works in the data root.
//
// XQ_SCRIPT_LOG names a log file for scripted runs: message boxes are logged and answered with
// their default button.
#include <QApplication>
#include <cstdlib>

#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"
#include "stats/repboard/repboard.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("repboard"));
    if (const char* log = std::getenv("XQ_SCRIPT_LOG"); log && *log) xq::winui::setScripted(log);
    if (!xq::winui::installationReady()) return 3;
    return xq::repboard::MAIN();
}

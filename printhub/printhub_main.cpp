// printhub <list code> <branch code> [arguments 3 to 7]: prints one list for the order desk.
//
// XQ_SCRIPT_LOG names a log file for scripted runs: message boxes are logged and answered with
// their default button, documents are dumped to the log instead of being shown or printed.
#include <QApplication>
#include <cstdlib>

#include "common/handover.h"
#include "platform/print/render.h"
#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"
#include "printhub/dispatcher.h"

int main(int argc, char** argv) {
    // The list arguments as passed, before Qt takes any option it knows out of argv: a group or
    // customer name stays what the desk handed over.
    xq::common::handover::Call call = xq::common::handover::parse(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("printhub"));
    if (const char* log = std::getenv("XQ_SCRIPT_LOG"); log && *log) {
        xq::winui::setScripted(log);
        xq::print::setScriptLog(log);
    }
    if (!xq::winui::installationReady()) return 3;
    return xq::printhub::runPrintHub(call);
}

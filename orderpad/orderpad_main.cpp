// orderpad: the buyers' purchase-order program. No arguments; it works in its working folder.
//
// XQ_SCRIPT_LOG names a log file for scripted runs: message boxes and the program's own dialogs
// are logged and answered with their default, printouts are dumped to the log.
#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "common/username.h"
#include "common/winkit/lockui.h"
#include "orderpad/orderlist_window.h"
#include "orderpad/tables.h"
#include "platform/print/render.h"
#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orderpad"));
    if (const char* log = std::getenv("XQ_SCRIPT_LOG"); log && *log) {
        xq::winui::setScripted(log);
        xq::print::setScriptLog(log);
    }
    if (!xq::winui::installationReady()) return 3;
    xq::WindowLockUi lockUi;
    xq::common::setLockUi(&lockUi);
    xq::orderpad::OrderPad p;
    p.settings = xq::settings::current();
    p.paths = xq::settings::PathMap::fromSettings(p.settings);
    std::error_code ec;
    p.workDir = std::filesystem::current_path(ec);
    xq::orderpad::StartResult r = xq::orderpad::OPENDBF(p, xq::common::readUserName().whole);
    if (!r.ok) {
        if (!r.message.empty())
            xq::winui::msgStop(xq::winui::messageText(r.message), QString::fromStdString(r.title));
        return 1;
    }
    int rc = 0;
    {
        xq::orderpad::OrderListWindow w(p);
        p.window = &w;
        lockUi.setParent(&w);
        if (xq::winui::scripted()) {
            xq::winui::scriptNote("ORDERLIST shown");
        } else {
            w.exec();
        }
        p.window = nullptr;
    }
    p.session.closeAll();
    xq::common::setLockUi(nullptr);
    return rc;
}

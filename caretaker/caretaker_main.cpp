// caretaker [<code> [x]]: the nightly maintenance of the data sets. With a branch code it runs
// without any window (a timer starts it); without one the selection dialog opens.
#include <QApplication>
#include <QMessageBox>
#include <iostream>
#include <string>
#include <vector>

#include "caretaker/frame.h"
#include "caretaker/window.h"
#include "platform/settings/settings.h"
#include "platform/winui/msgbox.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto& settings = xq::settings::current();
    const std::string problem = xq::settings::installationProblem(settings);
    if (!args.empty()) {
        if (!problem.empty()) {   // refused at start: no run log without the installation's folders
            std::cerr << "caretaker: " << problem << "\n";
            return 3;
        }
        // No window to follow: the run goes through without the operator's pauses.
        xq::caretaker::Ui ui;
        ui.waits = false;
        return xq::caretaker::runCommandLine(args, settings, ui);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("caretaker"));
    if (!xq::winui::installationReady()) return 3;
    return xq::caretaker::runWindowed(settings);
}

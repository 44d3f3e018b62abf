// Lock questions as message boxes.
#include "common/winkit/lockui.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include "platform/winui/msgbox.h"

namespace xq {

void WindowLockUi::pause(common::LockClock::duration d) {
    QElapsedTimer t;
    t.start();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    while (t.elapsed() < ms) {
        // User input is held back, not lost, so no click can start another action in the middle of
        // the wait. The short sleep below keeps the loop from using a full processor core.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(10);
    }
}

int WindowLockUi::ask(const common::LockQuestion& q) {
    QString text;
    for (const auto& l : q.lines) {
        if (!text.isEmpty()) text += '\n';
        text += winui::messageText(l, q.alert ? winui::LineBreaks::Semicolons : winui::LineBreaks::CrLf);
    }
    QStringList buttons;
    for (const auto& b : q.buttons) buttons << QString::fromStdString(b);
    int chosen = winui::msgChoice(text, QStringLiteral(" ATTENTION"), buttons, 0, parent_);
    // The choice counts from 0, the answer from 1: the first button gives 1, and a negative choice
    // gives 0.
    return chosen < 0 ? 0 : chosen + 1;
}

}  // namespace xq

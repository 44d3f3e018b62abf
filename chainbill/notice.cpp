/*
 * Shows a notice through the first outlet that applies, the installed hook, the scripted-run log
 * or a real window, and keeps that window up by pumping events for the given time.
 */
#include "chainbill/notice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"

namespace xq::chainbill {

namespace {
NoticeHook& hook() {
    static NoticeHook h;
    return h;
}
}  // namespace

NoticeHook setNoticeHook(NoticeHook h) {
    // The old hook is handed back so that the caller can install it again afterwards.
    NoticeHook old = std::move(hook());
    hook() = std::move(h);
    return old;
}

bool LWAIT(double seconds) {
    // The deadline counts milliseconds: 1.5 seconds become 1500, and a wait of 0 pumps no events
    // at all.
    QDeadlineTimer until(qint64(seconds * 1000));
    while (!until.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return true;
}

void INFOWAIT(QWidget* parent, const std::string& text, double seconds) {
    if (hook()) {
        hook()(text, seconds);
        return;
    }
    if (winui::scripted()) {
        winui::scriptNote("INFO: " + text);
        return;
    }
    QDialog w(parent, Qt::Dialog | Qt::FramelessWindowHint);
    w.setObjectName(QStringLiteral("INFO"));
    w.setStyleSheet(QStringLiteral("QDialog#INFO{background:#ffff80;border:1px solid #808000}"));
    auto* layout = new QVBoxLayout(&w);
    auto* label = new QLabel(winui::messageText("\r\n" + text, winui::LineBreaks::CrLf), &w);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-weight:bold"));
    layout->addWidget(label);
    w.resize(300, 110);
    // show() does not block, so LWAIT keeps the window up; w is a local and goes away when the
    // function returns.
    w.show();
    LWAIT(seconds);
}

}  // namespace xq::chainbill

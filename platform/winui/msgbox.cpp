#include "platform/winui/msgbox.h"

#include <QApplication>

#include "platform/settings/settings.h"

#include <QMessageBox>
#include <QPushButton>

namespace xq::winui {

namespace {
MessageHook& hook() {
    static MessageHook h;
    return h;
}
}  // namespace

QString messageText(const QString& text, LineBreaks breaks) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    if (breaks == LineBreaks::Semicolons) t.replace(QChar(';'), QChar('\n'));
    return t;
}

QString messageText(std::string_view text, LineBreaks breaks) {
    return messageText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), breaks);
}

MessageHook setMessageHook(MessageHook h) {
    MessageHook old = std::move(hook());
    hook() = std::move(h);
    return old;
}

int showMessage(const MessageRequest& req, QWidget* parent) {
    if (hook()) return hook()(req);
    QMessageBox box(parent);
    box.setWindowTitle(req.title);
    box.setText(req.text);
    switch (req.kind) {
        case MsgKind::Info: box.setIcon(QMessageBox::Information); break;
        case MsgKind::Stop: box.setIcon(QMessageBox::Critical); break;
        case MsgKind::YesNo:
        case MsgKind::Choice: box.setIcon(QMessageBox::Question); break;
        case MsgKind::Ok: box.setIcon(QMessageBox::NoIcon); break;
    }
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < req.buttons.size(); ++i) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (req.kind == MsgKind::YesNo) role = i == 0 ? QMessageBox::YesRole : QMessageBox::NoRole;
        buttons.push_back(box.addButton(req.buttons[i], role));
    }
    if (req.defaultButton >= 0 && req.defaultButton < static_cast<int>(buttons.size()))
        box.setDefaultButton(buttons[static_cast<size_t>(req.defaultButton)]);
    // Escape: No for yes/no, the only button for a plain box, nothing for a choice.
    if (req.kind == MsgKind::YesNo && buttons.size() == 2) box.setEscapeButton(buttons[1]);
    if (buttons.size() == 1) box.setEscapeButton(buttons[0]);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    return -1;
}

namespace {
void simple(MsgKind kind, const QString& text, const QString& title, QWidget* parent) {
    showMessage({kind, title, messageText(text), {QStringLiteral("OK")}, 0}, parent);
}
}  // namespace

void msgOk(const QString& text, const QString& title, QWidget* parent) { simple(MsgKind::Ok, text, title, parent); }
void msgInfo(const QString& text, const QString& title, QWidget* parent) { simple(MsgKind::Info, text, title, parent); }
void msgStop(const QString& text, const QString& title, QWidget* parent) { simple(MsgKind::Stop, text, title, parent); }

bool msgYesNo(const QString& text, const QString& title, bool defaultYes, QWidget* parent) {
    MessageRequest req{MsgKind::YesNo, title, messageText(text), {QStringLiteral("&Ja"), QStringLiteral("&Nein")},
                       defaultYes ? 0 : 1};
    return showMessage(req, parent) == 0;
}

int msgChoice(const QString& text, const QString& title, const QStringList& buttons, int defaultButton, QWidget* parent) {
    return showMessage({MsgKind::Choice, title, messageText(text), buttons, defaultButton}, parent);
}

bool installationReady(QWidget* parent) {
    const std::string problem = settings::installationProblem(settings::current());
    if (problem.empty()) return true;
    msgStop(QString::fromStdString(problem), QApplication::applicationName(), parent);
    return false;
}

}  // namespace xq::winui

#pragma once
// Message boxes of the windowed programs.
//
// Texts come as the old programs wrote them: lines separated by "\r\n" (or "\n"), and in the
// boxes that follow the alert convention also by ";". Every box goes through one function, so a
// test (or a scripted run) can answer it with a hook instead of a person.
#include <QString>
#include <QStringList>
#include <functional>
#include <string_view>

class QWidget;

namespace xq::winui {

enum class MsgKind { Ok, Info, Stop, YesNo, Choice };

enum class LineBreaks { CrLf, Semicolons };

struct MessageRequest {
    MsgKind kind = MsgKind::Ok;
    QString title;
    QString text;            // lines separated by '\n'
    QStringList buttons;     // the buttons, left to right
    int defaultButton = 0;   // index into buttons
};

// "\r\n", "\r" and "\n" become '\n'; with Semicolons also ';'.
QString messageText(std::string_view text, LineBreaks breaks = LineBreaks::CrLf);
QString messageText(const QString& text, LineBreaks breaks = LineBreaks::CrLf);

// The index of the button chosen, or -1 when the box was closed with Escape.
using MessageHook = std::function<int(const MessageRequest&)>;
// Installs a hook that answers every box instead of showing it; returns the previous one.
MessageHook setMessageHook(MessageHook hook);

int showMessage(const MessageRequest& req, QWidget* parent = nullptr);

void msgOk(const QString& text, const QString& title = {}, QWidget* parent = nullptr);
void msgInfo(const QString& text, const QString& title = {}, QWidget* parent = nullptr);
void msgStop(const QString& text, const QString& title = {}, QWidget* parent = nullptr);
// Yes/No; Escape counts as No.
bool msgYesNo(const QString& text, const QString& title = {}, bool defaultYes = true, QWidget* parent = nullptr);
// Own buttons (for example "Drucker", "Email", "Fax", "gar nicht"); -1 for Escape.
int msgChoice(const QString& text, const QString& title, const QStringList& buttons, int defaultButton = 0,
              QWidget* parent = nullptr);

// At a program's start: false, after a stop box that says why, when the installation file could not
// be read (missing or unreadable); the program then ends instead of working with the defaults.
bool installationReady(QWidget* parent = nullptr);

}  // namespace xq::winui

#pragma once
// Driving a windowed program's real widgets in a test, offscreen, as a user would: the program's
// own entry opens its real windows, dialogs and message boxes, and the test acts on each through
// the widgets (QTest clicks and keys), not through a message hook or scripted answers.
//
// Windows that a program opens with exec() block the test's code until they close, so a test tells
// beforehand what to do with each modal window in turn (ModalDriver::then), in the order they come
// up. A watch on the application sees each modal window as it is shown; it is rendered to a picture
// and its step runs from the event loop. A step may click a button that opens the next window: the
// click returns when that window has closed, so the same step can then go on (for example close
// its own window). A modal window that comes up with no step left fails the test and is closed, so
// that a wrong turn never hangs the run. Progress windows (winui::Meter), which close by themselves
// when their work is done, take no step.
//
// Pictures land in <build folder>/scenarios/<program>/<step>.png, so that a person can look at
// what each scenario saw after a run.
#include <QString>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace xq::winui {
class Dialog;
}

namespace xq::winui::testing {

// <build folder>/scenarios/<program>, created on first use.
std::filesystem::path scenarioFolder(const std::string& program);
// Renders the widget (and its children) to <scenario folder>/<step>.png; returns the file.
std::filesystem::path shoot(QWidget& w, const std::string& program, const std::string& step);

// Renders page `page` of a PDF file to <scenario folder>/<step>.png (through pdftoppm, at a
// resolution a person can read); false when the tool is missing or the page cannot be drawn.
bool shootPdfPage(const std::filesystem::path& pdf, const std::string& program, const std::string& step, int page = 1);

// The button of `w` (or of one of its children) whose text is `text`, ignoring '&' marks and the
// blanks around it; null when there is none.
QAbstractButton* findButton(QWidget& w, const QString& text);
// Clicks that button with the mouse (fails the test when there is none or it is disabled).
bool clickButton(QWidget& w, const QString& text);
// Clicks the control `id` of a numbered dialog with the mouse.
bool clickControl(Dialog& d, int id);
// Replaces the text of an edit by typing: focus, select all, then the keys of `text`.
void typeInto(QLineEdit& edit, const QString& text);
// Types into the edit control `id` of a numbered dialog.
void typeInto(Dialog& d, int id, const QString& text);
// The text of a message box (empty for any other widget).
QString boxText(QWidget& w);
// The texts of the buttons of a message box, '&' marks removed.
QStringList boxButtons(QWidget& w);

// Waits (running the event loop) until `done` holds or `ms` passed; returns whether it held.
bool waitUntil(const std::function<bool()>& done, int ms = 5000);

// What a test saw of one modal window.
struct SeenModal {
    std::string step;
    QString title;
    QString className;
    QString text;            // the message of a box
};

class ModalDriver {
public:
    using Act = std::function<void(QWidget&)>;

    // `program` names the scenario folder the pictures go to.
    explicit ModalDriver(std::string program);
    // Fails the test when steps are left that no window came up for.
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // The next modal window shown is rendered as <step>.png and handed to `act`.
    ModalDriver& then(const std::string& step, Act act);
    // Shortcuts: click a button by its text; answer a message box by its button text after
    // checking that its text contains `expect` (empty: any text).
    ModalDriver& thenClick(const std::string& step, const QString& button);
    ModalDriver& thenAnswer(const std::string& step, const QString& button, const QString& expect = {});

    // Steps not yet used.
    size_t pending() const { return steps_.size(); }
    const std::vector<SeenModal>& seen() const { return seen_; }
    // Waits until every step ran (or `ms` passed).
    bool waitDone(int ms = 10000);
    const std::string& program() const { return program_; }

private:
    class Watch;
    void shown(QWidget* w);
    void handle(QWidget* w);
    struct Step {
        std::string name;
        Act act;
    };
    std::string program_;
    std::deque<Step> steps_;
    std::vector<SeenModal> seen_;
    Watch* watch_ = nullptr;
    int running_ = 0;           // actions started and not yet returned
};

}  // namespace xq::winui::testing

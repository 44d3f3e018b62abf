#pragma once
// Progress meters and wait windows for long work on the GUI thread.
//
// The programs do their long work (building statistics, writing workbooks) in the GUI thread, as
// the old ones did. To keep the windows painted and the cancel button alive, the meter processes
// pending events when it is advanced, at most every few milliseconds so that a fast loop is not
// slowed down by it.
#include <QColor>
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace xq::winui {

// Lets the window system run: paints, clicks on a cancel button.
void keepResponsive();
// For the loop of a long run: a call that lets the window system run (keepResponsive) when at least
// `everyMs` milliseconds have passed since the pump was made or last let it run, else does nothing.
std::function<void()> throttledPump(int everyMs = 50);

// Usage: show() it, then call setValue()/step() between the steps of the work and stop when they
// return false (the user pressed "Abbrechen", Escape or the close box).
class Meter : public QDialog {
    Q_OBJECT
public:
    Meter(const QString& caption, const QString& text, QWidget* parent = nullptr, bool cancellable = true);

    void setText(const QString& text);
    QString text() const;
    void setRange(int maximum);
    int maximum() const;
    int value() const;
    void setBarColor(const QColor& c);

    // Sets the position and lets events run; returns false once the user cancelled.
    bool setValue(int v);
    bool step(int by = 1) { return setValue(value() + by); }
    bool cancelled() const { return cancelled_; }
    void cancel() { cancelled_ = true; }

    QPushButton* cancelButton() const { return cancel_; }

protected:
    void reject() override;   // Escape and the close box cancel the work, they do not hide the meter

private:
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_ = nullptr;
    bool cancelled_ = false;
    QElapsedTimer sincePump_;
};

// A small non-modal window with a text, shown centred while a list collects its data, closed when
// the object goes out of scope (also on an error path).
class WaitWindow {
public:
    struct Look {
        QString fontFamily = QStringLiteral("Arial");
        int pointSize = 18;
        bool bold = true;
        QColor text = QColor(0, 54, 135);
        QColor background = QColor(211, 208, 200);
    };
    explicit WaitWindow(const QString& text, const QString& caption = {}, QWidget* parent = nullptr);
    WaitWindow(const QString& text, const QString& caption, const Look& look, QWidget* parent = nullptr);
    ~WaitWindow();
    WaitWindow(const WaitWindow&) = delete;
    WaitWindow& operator=(const WaitWindow&) = delete;

    void setText(const QString& text);
    QString text() const;
    bool isVisible() const;
    void close();
    QWidget* widget() const { return window_; }

private:
    QWidget* window_;
    QLabel* label_;
};

}  // namespace xq::winui

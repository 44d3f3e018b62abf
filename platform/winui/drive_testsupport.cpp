#include "platform/winui/drive_testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/winui/dialog.h"
#include "platform/winui/meter.h"

namespace fs = std::filesystem;

namespace xq::winui::testing {

namespace {

// A button's text as read: without its '&' marks and the blanks around it ("&OK  " is "OK").
QString plain(QString s) { return s.remove(QChar('&')).trimmed(); }

// File names from step names: letters, digits, '-' and '_' kept, anything else '_'.
std::string fileName(const std::string& step) {
    std::string out;
    for (char c : step) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += keep ? c : '_';
    }
    return out.empty() ? std::string("window") : out;
}

}  // namespace

fs::path scenarioFolder(const std::string& program) {
    fs::path dir = fs::path(XQ_BINARY_DIR) / "scenarios" / fileName(program);
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

fs::path shoot(QWidget& w, const std::string& program, const std::string& step) {
    fs::path file = scenarioFolder(program) / (fileName(step) + ".png");
    if (!w.grab().save(QString::fromStdString(file.string()))) ADD_FAILURE() << "picture not written: " << file;
    return file;
}

bool shootPdfPage(const fs::path& pdf, const std::string& program, const std::string& step, int page) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) return false;
    fs::path out = scenarioFolder(program) / fileName(step);
    auto quote = [](const std::string& s) {
        std::string q = "'";
        for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    std::string p = std::to_string(page);
    std::string cmd = "pdftoppm -png -r 80 -singlefile -f " + p + " -l " + p + " " + quote(pdf.string()) + " " +
                      quote(out.string()) + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 && fs::exists(out.string() + ".png");
}

QAbstractButton* findButton(QWidget& w, const QString& text) {
    const QString wanted = plain(text);
    if (auto* self = qobject_cast<QAbstractButton*>(&w); self && plain(self->text()) == wanted) return self;
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
        if (plain(b->text()) == wanted) return b;
    return nullptr;
}

bool clickButton(QWidget& w, const QString& text) {
    QAbstractButton* b = findButton(w, text);
    if (!b) {
        ADD_FAILURE() << "no button \"" << text.toStdString() << "\" in \"" << w.windowTitle().toStdString() << "\"";
        return false;
    }
    if (!b->isEnabled()) {
        ADD_FAILURE() << "button \"" << text.toStdString() << "\" is disabled";
        return false;
    }
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

bool clickControl(Dialog& d, int id) {
    auto* b = qobject_cast<QAbstractButton*>(d.control(id));
    if (!b || !b->isEnabled()) {
        ADD_FAILURE() << "control " << id << " of \"" << d.windowTitle().toStdString() << "\" is no enabled button";
        return false;
    }
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

void typeInto(QLineEdit& edit, const QString& text) {
    edit.setFocus(Qt::OtherFocusReason);
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    // An input mask keeps its literals: go back to the start so the keys fill it from the left.
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClicks(&edit, text);
}

void typeInto(Dialog& d, int id, const QString& text) {
    auto* e = qobject_cast<QLineEdit*>(d.control(id));
    if (!e) {
        ADD_FAILURE() << "control " << id << " of \"" << d.windowTitle().toStdString() << "\" is no edit";
        return;
    }
    typeInto(*e, text);
}

QString boxText(QWidget& w) {
    auto* box = qobject_cast<QMessageBox*>(&w);
    return box ? box->text() : QString();
}

QStringList boxButtons(QWidget& w) {
    QStringList out;
    if (auto* box = qobject_cast<QMessageBox*>(&w))
        for (QAbstractButton* b : box->buttons()) out << plain(b->text());
    return out;
}

bool waitUntil(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

// ---- ModalDriver ----------------------------------------------------------------------------

// Sees every window the application shows; a modal one is handed to the driver after the event
// loop has run once (so that it is laid out and its exec() is under way).
class ModalDriver::Watch : public QObject {
public:
    explicit Watch(ModalDriver& d) : driver_(d) { qApp->installEventFilter(this); }
    ~Watch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && w->isModal()) driver_.shown(w);
        }
        return false;
    }

private:
    ModalDriver& driver_;
};

ModalDriver::ModalDriver(std::string program) : program_(std::move(program)), watch_(new Watch(*this)) {}

ModalDriver::~ModalDriver() {
    delete watch_;
    if (!steps_.empty()) {
        std::string names;
        for (const Step& s : steps_) names += " " + s.name;
        ADD_FAILURE() << "no window came up for the steps:" << names;
    }
}

ModalDriver& ModalDriver::then(const std::string& step, Act act) {
    steps_.push_back({step, std::move(act)});
    return *this;
}

ModalDriver& ModalDriver::thenClick(const std::string& step, const QString& button) {
    return then(step, [button](QWidget& w) { clickButton(w, button); });
}

ModalDriver& ModalDriver::thenAnswer(const std::string& step, const QString& button, const QString& expect) {
    return then(step, [button, expect](QWidget& w) {
        if (!expect.isEmpty()) {
            EXPECT_TRUE(boxText(w).contains(expect))
                << "box \"" << boxText(w).toStdString() << "\" lacks \"" << expect.toStdString() << "\"";
        }
        clickButton(w, button);
    });
}

bool ModalDriver::waitDone(int ms) {
    return QTest::qWaitFor([this] { return steps_.empty() && running_ == 0; }, ms);
}

void ModalDriver::shown(QWidget* w) {
    QPointer<QWidget> p(w);
    QTimer::singleShot(0, watch_, [this, p] {
        if (p && p->isVisible()) handle(p);
    });
}

namespace {
void close(QWidget* w) {
    if (auto* d = qobject_cast<QDialog*>(w)) {
        d->reject();
        if (d->isVisible()) d->done(0);
    } else {
        w->close();
    }
}
}  // namespace

void ModalDriver::handle(QWidget* w) {
    // A progress window is shown modal while a long step runs and closes by itself: whether the
    // watch still sees it depends on how long the work takes, so it never takes a step.
    if (qobject_cast<Meter*>(w)) return;
    SeenModal seen{{}, w->windowTitle(), QString::fromLatin1(w->metaObject()->className()), boxText(*w)};
    if (steps_.empty()) {
        seen.step = "(none)";
        seen_.push_back(seen);
        ADD_FAILURE() << "unexpected window \"" << seen.title.toStdString() << "\" (" << seen.className.toStdString()
                      << ") " << seen.text.toStdString();
        shoot(*w, program_, "unexpected_" + std::to_string(seen_.size()));
        close(w);
        return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    seen.step = step.name;
    seen_.push_back(seen);
    shoot(*w, program_, step.name);
    ++running_;
    const bool failedBefore = ::testing::Test::HasFailure();
    QPointer<QWidget> alive(w);
    step.act(*w);
    --running_;
    // A step that failed and left its window open would leave the program waiting for a person.
    if (!failedBefore && ::testing::Test::HasFailure() && alive && alive->isVisible()) close(alive);
}

}  // namespace xq::winui::testing

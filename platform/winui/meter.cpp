#include "platform/winui/meter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <memory>

namespace xq::winui {

void keepResponsive() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }

std::function<void()> throttledPump(int everyMs) {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer, everyMs] {
        if (timer->elapsed() >= everyMs) {
            keepResponsive();
            timer->restart();
        }
    };
}

Meter::Meter(const QString& caption, const QString& text, QWidget* parent, bool cancellable) : QDialog(parent) {
    setWindowTitle(caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(text, this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    if (cancellable) {
        cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
        connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(cancel_);
        layout->addLayout(row);
    }
    resize(360, sizeHint().height());
    sincePump_.start();
}

void Meter::setText(const QString& text) {
    label_->setText(text);
    keepResponsive();
}

QString Meter::text() const { return label_->text(); }
void Meter::setRange(int maximum) { bar_->setRange(0, std::max(0, maximum)); }
int Meter::maximum() const { return bar_->maximum(); }
int Meter::value() const { return std::max(0, bar_->value()); }

void Meter::setBarColor(const QColor& c) {
    bar_->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(c.name()));
}

bool Meter::setValue(int v) {
    bar_->setValue(std::min(std::max(0, v), bar_->maximum()));
    if (sincePump_.elapsed() >= 30 || v >= bar_->maximum()) {
        keepResponsive();
        sincePump_.restart();
    }
    return !cancelled_;
}

void Meter::reject() { cancelled_ = true; }

WaitWindow::WaitWindow(const QString& text, const QString& caption, QWidget* parent)
    : WaitWindow(text, caption, Look{}, parent) {}

WaitWindow::WaitWindow(const QString& text, const QString& caption, const Look& look, QWidget* parent) {
    window_ = new QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->setWindowTitle(caption);
    window_->setWindowModality(Qt::NonModal);
    auto* layout = new QVBoxLayout(window_);
    label_ = new QLabel(text, window_);
    label_->setAlignment(Qt::AlignCenter);
    QFont f(look.fontFamily);
    f.setPointSize(look.pointSize);
    f.setBold(look.bold);
    label_->setFont(f);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, look.text);
    pal.setColor(QPalette::Window, look.background);
    window_->setAutoFillBackground(true);
    window_->setPalette(pal);
    label_->setPalette(pal);
    layout->addWidget(label_);
    window_->adjustSize();
    window_->resize(std::max(window_->width(), 420), std::max(window_->height(), 140));
    QRect area = parent ? parent->window()->geometry()
                        : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect());
    if (area.isValid()) window_->move(area.center() - window_->rect().center());
    window_->show();
    keepResponsive();
}

WaitWindow::~WaitWindow() { delete window_; }

void WaitWindow::setText(const QString& text) {
    label_->setText(text);
    keepResponsive();
}

QString WaitWindow::text() const { return label_->text(); }
bool WaitWindow::isVisible() const { return window_->isVisible(); }
void WaitWindow::close() { window_->hide(); }

}  // namespace xq::winui

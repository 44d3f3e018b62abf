#include "platform/print/preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/print/render.h"

namespace xq::print {

namespace {
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// ---- preview --------------------------------------------------------------------------------

PreviewDialog::PreviewDialog(const Document& doc, QPrinter& printer, QWidget* parent)
    : QDialog(parent), doc_(doc), printer_(printer) {
    setWindowTitle(doc.name().empty() ? QStringLiteral("Druckvorschau") : q(doc.name()));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    printButton_ = new QPushButton(QStringLiteral("&Drucken"), this);
    auto* close = new QPushButton(QStringLiteral("&Schließen"), this);
    auto* prev = new QPushButton(QStringLiteral("<"), this);
    auto* next = new QPushButton(QStringLiteral(">"), this);
    auto* zoomIn = new QPushButton(QStringLiteral("+"), this);
    auto* zoomOut = new QPushButton(QStringLiteral("-"), this);
    pageLabel_ = new QLabel(this);
    for (QWidget* w : {static_cast<QWidget*>(printButton_), static_cast<QWidget*>(close), static_cast<QWidget*>(prev),
                       static_cast<QWidget*>(next), static_cast<QWidget*>(pageLabel_), static_cast<QWidget*>(zoomOut),
                       static_cast<QWidget*>(zoomIn)})
        bar->addWidget(w);
    bar->addStretch();
    layout->addLayout(bar);
    view_ = new QPrintPreviewWidget(&printer_, this);
    layout->addWidget(view_, 1);
    connect(view_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) {
        QPainter painter(p);
        renderPages(doc_, painter, *p);
    });
    connect(view_, &QPrintPreviewWidget::previewChanged, this, [this] { updatePageLabel(); });
    connect(printButton_, &QPushButton::clicked, this, [this] { printNow(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(prev, &QPushButton::clicked, this, [this] { view_->setCurrentPage(view_->currentPage() - 1); updatePageLabel(); });
    connect(next, &QPushButton::clicked, this, [this] { view_->setCurrentPage(view_->currentPage() + 1); updatePageLabel(); });
    connect(zoomIn, &QPushButton::clicked, view_, [this] { view_->zoomIn(); });
    connect(zoomOut, &QPushButton::clicked, view_, [this] { view_->zoomOut(); });
    view_->fitToWidth();
    resize(900, 1000);
    updatePageLabel();
}

PreviewDialog::~PreviewDialog() = default;

int PreviewDialog::pageCount() const { return view_->pageCount(); }

void PreviewDialog::updatePageLabel() {
    pageLabel_->setText(QStringLiteral("Seite %1 von %2").arg(view_->currentPage()).arg(view_->pageCount()));
}

QString PreviewDialog::failureText(const QString& what) const {
    QString name = printer_.printerName();
    QString text = name.isEmpty() ? QStringLiteral("Kein Drucker: das System hat keinen Standarddrucker.")
                                  : QStringLiteral("%1: \"%2\"").arg(what, name);
    QString advice = advice_.isEmpty() ? QStringLiteral("Bitte einen Standarddrucker im System einrichten.") : advice_;
    return text + QStringLiteral("\n\n") + advice;
}

void PreviewDialog::printNow() {
    // Straight to the dialog's printer, without a printer dialog; a job that cannot be started or
    // finished is reported here and the preview stays open.
    QString failure;
    if (printer_.outputFormat() == QPrinter::NativeFormat && (printer_.printerName().isEmpty() || !printer_.isValid())) {
        failure = failureText(QStringLiteral("Drucker nicht verfügbar"));
    } else {
        QPainter painter;
        if (!painter.begin(&printer_)) {
            failure = failureText(QStringLiteral("Druck nicht möglich auf"));
        } else {
            renderPages(doc_, painter, printer_);
            if (!painter.end()) failure = failureText(QStringLiteral("Druck fehlgeschlagen auf"));
        }
    }
    if (!failure.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), failure);
        return;
    }
    printed_ = true;
    accept();
}

}  // namespace xq::print

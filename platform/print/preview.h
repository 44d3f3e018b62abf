#pragma once
// Our print preview dialog (Qt's stock preview asks for a printer before it prints on Linux; the
// lists print on the printer chosen by the program, without a question).
#include <QDialog>
#include <memory>

#include "platform/print/document.h"

class QPrinter;
class QPrintPreviewWidget;
class QPushButton;
class QLabel;

namespace xq::print {

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    // The dialog draws `doc` (kept by reference: it must outlive the dialog) for `printer`.
    PreviewDialog(const Document& doc, QPrinter& printer, QWidget* parent = nullptr);
    ~PreviewDialog() override;

    // Prints every page on the dialog's printer and closes the dialog with Accepted. A printer that
    // cannot be used is reported by name (or as the missing default printer) with `advice`: what
    // to set so that the next try prints.
    void printNow();
    void setPrinterAdvice(const QString& advice) { advice_ = advice; }
    // The message printNow shows for a printer that cannot be used.
    QString failureText(const QString& what) const;
    bool printed() const { return printed_; }
    int pageCount() const;

    QPushButton* printButton() const { return printButton_; }
    QPrintPreviewWidget* view() const { return view_; }

private:
    void updatePageLabel();

    const Document& doc_;
    QPrinter& printer_;
    QPrintPreviewWidget* view_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    bool printed_ = false;
    QString advice_;
};

}  // namespace xq::print

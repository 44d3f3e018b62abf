/*
 * Shows the stock totals in two forms built from the same DisplayData: a text for the window and a
 * page for the printer, both with labels picked by branch. SHOW_DATA joins them: it runs the
 * dialog, and if that ends with the print button's id it builds the page and sends it through the
 * preview. A scripted run notes the text and opens no window. The wait window and the line
 * splitter work independently of this path.
 */
#include "printhub/dialogs.h"

#include <QFont>
#include <QLabel>
#include <QPalette>

#include "common/handover.h"
#include "platform/values/number.h"
#include "platform/winui/scripted.h"
#include "printhub/output.h"

namespace xq::printhub {

namespace {

const QString kCaption = QString::fromUtf8(" printhub  -  Druck-Auswertung für deskhome & Co.  gestartet !");
const QString kDisplayCaption = QString::fromUtf8(" printhub  -  Druck-Auswertung für deskhome & Co.   -   Anzeige  ");
const QColor kTextColour(0, 54, 135);

// Pointers to string literals, which live as long as the program, so a Labels can be returned and
// copied freely.
struct Labels {
    const char* quantity;
    const char* value;
    const char* unit;
    const char* currency;
};

// The padding inside these strings is part of the layout: both quantity labels are 11 characters
// long and both value labels 17. A changed label must keep its length or the columns in
// displayText shift.
Labels labelsOf(const PrintHub& h) {
    if (h.usa()) return {" Quantity: ", " stock value:    ", "  pieces", "  USD "};
    return {" Menge:    ", " Bestandswert:   ", "  Stk. ", "  EUR "};
}

}  // namespace

std::unique_ptr<winui::WaitWindow> WAITDLG(PrintHub& h) {
    winui::WaitWindow::Look look;
    look.fontFamily = QStringLiteral("Arial");
    look.pointSize = 18;
    look.bold = true;
    look.text = kTextColour;
    look.background = QColor(211, 208, 200);
    return std::make_unique<winui::WaitWindow>(QStringLiteral("Bitte warten  . . .\nPlease wait   . . ."), kCaption,
                                               look, h.parent);
}

std::string displayText(const PrintHub& h, const DisplayData& d) {
    Labels l = labelsOf(h);
    std::string t = std::string(30, ' ') + h.stamp() + "\n\n" + d.title + "\n\n" + d.subtitle + "\n\n";
    // Both numbers end in column 32: 11 for the label, 11 blanks and 10 for the picture here; 17,
    // 2 and 13 in the value line. So 1234 and 98.8 line up on the right, provided the font is
    // monospaced.
    t += std::string(l.quantity) + std::string(11, ' ') + xq::transform(xq::Value(d.quantity), "@E 99,999,999") + l.unit;
    if (d.showValue)
        t += "\n" + std::string(l.value) + "  " + xq::transform(xq::Value(d.value), "@E 99,999,999.99") + l.currency;
    return t;
}

print::Document displayDocument(const PrintHub& h, const DisplayData& d) {
    Labels l = labelsOf(h);
    print::Document doc("Pr_Anzeige");
    print::Font normal{"Arial", 10, false};
    print::Font bold{"Arial", 10, true};
    doc.text(12, 14, "printhub  -  Print 'display info'  deskhome & Co.", print::HAlign::Left, normal);
    doc.text(12, 190, h.stamp(), print::HAlign::Right, normal);
    doc.text(24, 14, d.title, print::HAlign::Left, bold);
    doc.text(36, 14, d.subtitle, print::HAlign::Left, bold);
    doc.text(50, 24, l.quantity, print::HAlign::Left, normal);
    // Anchored on the right at 124, as is the value below, so the page needs none of the blank
    // padding that displayText uses.
    doc.text(50, 124, xq::transform(xq::Value(d.quantity), "99,999,999") + l.unit, print::HAlign::Right, bold);
    if (d.showValue) {
        doc.text(58, 24, l.value, print::HAlign::Left, normal);
        doc.text(58, 124, xq::transform(xq::Value(d.value), "99,999,999.99") + l.currency, print::HAlign::Right, bold);
    }
    return doc;
}

std::unique_ptr<winui::Dialog> makeDisplayDialog(const PrintHub& h, const DisplayData& d) {
    auto dlg = std::make_unique<winui::Dialog>(kDisplayCaption, h.parent);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    // Dialog units scale with the dialog's font, so it is set before the first dlu call.
    dlg->setFont(font);
    dlg->setClientSize(dlg->dlu(0, 0, 460, 182).width(), dlg->dlu(0, 0, 460, 182).height());
    QLabel* text = dlg->addLabel(kDisplayText, QString::fromStdString(displayText(h, d)), dlg->dlu(10, 10, 440, 140));
    QFont mono(QStringLiteral("Courier New"));
    mono.setPointSize(16);
    mono.setBold(true);
    // If Courier New is not installed, the hint makes Qt look for another typewriter face; a
    // proportional one would break the columns made of blanks.
    mono.setStyleHint(QFont::TypeWriter);
    text->setFont(mono);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A label does not paint its own background by default; without this the white set in the
    // palette would not show.
    text->setAutoFillBackground(true);
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, kTextColour);
    pal.setColor(QPalette::Window, Qt::white);
    text->setPalette(pal);
    dlg->addButton(kDisplayOk, QStringLiteral("OK"), dlg->dlu(390, 165, 60, 12), true);
    dlg->addButton(kDisplayPrint, QStringLiteral("Drucken"), dlg->dlu(10, 165, 60, 12));
    dlg->setEscapeCloses(false);
    // The handler captures the plain pointer because the unique_ptr is moved out to the caller;
    // the dialog itself stays at the same address.
    dlg->onClick(kDisplayOk, [d = dlg.get()] { d->end(kDisplayOk); });
    dlg->onClick(kDisplayPrint, [d = dlg.get()] { d->end(kDisplayPrint); });
    return dlg;
}

Result SHOW_DATA(PrintHub& h, const DisplayData& d) {
    // Stays at OK in a scripted run, which therefore returns before the print step.
    int answer = kDisplayOk;
    if (winui::scripted()) {
        winui::scriptNote("display \"ANZEIGE\"\n" + displayText(h, d) + "\n  -> OK");
    } else {
        // The dialog belongs to this block, so it is destroyed before the preview opens.
        auto dlg = makeDisplayDialog(h, d);
        answer = dlg->exec();
    }
    if (answer != kDisplayPrint) return Result::done();
    return printWithPreview(h, displayDocument(h, d));
}

std::vector<std::string> CTOA(std::string_view text) { return common::handover::splitLines(text); }

}  // namespace xq::printhub

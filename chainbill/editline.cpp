/*
 * Takes one position through its entry steps and brings the amounts that depend on them up to date
 * in the caller's Position. The values come from a callback, so the same steps run with the dialog
 * built here, in a scripted run or with a function of the caller. An accepted value is written at
 * once, so a later cancel does not undo an earlier step. The master boxes come last because the
 * quantity must be final by then.
 */
#include "chainbill/editline.h"

#include <QLabel>

#include "chainbill/chainbill.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/dialog.h"
#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"

namespace xq::chainbill {

namespace {

// Compares at four decimals, so that rounding noise in a double does not count as a change to the
// order.
bool same(double a, double b) { return xq::round(a, 4) == xq::round(b, 4); }

double parseAmount(QString s) {
    s = s.trimmed();
    // Both decimal marks are taken; a point before a comma is a thousands separator.
    if (s.contains(',')) {
        s.remove('.');
        s.replace(',', '.');
    }
    return s.toDouble();
}

}  // namespace

LineEntry lineEntryDialog(QWidget* parent, int lineNo) {
    // The parent is captured as a plain pointer, so it must outlive the returned function.
    return [parent, lineNo](LineStep step, double current) -> std::optional<double> {
        static const char* const names[] = {"Quantity", "Price", "Discount %"};
        const char* name = names[int(step)];
        if (winui::scripted()) {
            winui::scriptNote(std::string("line ") + std::to_string(lineNo) + " " + name + ": " +
                              xq::alltrim(xq::str(current, 12, step == LineStep::Quantity ? 0 : 2)));
            return current;
        }
        winui::Dialog d(QStringLiteral(" Pos. %1").arg(lineNo), parent);
        d.setClientSize(260, 110);
        d.addLabel(10, QString::fromLatin1(name), QRect(15, 15, 100, 24));
        winui::PictureEdit* e =
            d.addEdit(20, step == LineStep::Quantity ? QStringLiteral("999999") : QStringLiteral("999999.99"),
                      QRect(120, 15, 120, 24));
        e->setText(QString::fromStdString(xq::alltrim(xq::str(current, 12, step == LineStep::Quantity ? 0 : 2))));
        e->selectAll();
        d.addButton(winui::kIdOk, QStringLiteral("&OK"), QRect(40, 65, 80, 28), true);
        d.addButton(winui::kIdCancel, QStringLiteral("&Cancel"), QRect(140, 65, 80, 28));
        // Cancel is kept apart from an entered 0, which is a valid value.
        if (d.exec() != winui::kIdOk) return std::nullopt;
        return parseAmount(e->text());
    };
}

bool EDITLBXLINE(Position& p, int minQty, const LineEntry& entry, QWidget* parent) {
    bool modified = false;
    // 1. Quantity, until one is accepted.
    for (;;) {
        double qty = entry(LineStep::Quantity, p.qty).value_or(p.qty);
        // Pieces are whole and not negative: 12.7 becomes 12 and -3 becomes 0.
        qty = std::max(0.0, std::floor(qty));
        if (qty < minQty) {
            std::string text = "The Quantity is smaller than the\r\nMinimum-FOB-Qty. of " + std::to_string(minQty) +
                               " pcs.\r\n\r\nAccept quantity of " + xq::alltrim(xq::str(qty, 8)) + " pcs. ?";
            // A "no" asks again from the old quantity, since p.qty has not been written yet.
            if (!askYes(parent, text, " Pelease confirm")) continue;
        }
        if (!same(qty, p.qty)) modified = true;
        p.qty = qty;
        // The quantity leaves the net price alone, so the total follows from it without reprice().
        p.total = p.net * p.qty;
        break;
    }
    // 2. Gross price and 3. discount.
    if (auto gross = entry(LineStep::Price, p.gross); gross && !same(*gross, p.gross)) {
        p.gross = *gross;
        reprice(p);
        modified = true;
    }
    // A discount above 100 % (15 typed as 150) would make a negative price on an invoice: asked again.
    for (;;) {
        auto disc = entry(LineStep::Discount, p.discount);
        if (disc && *disc > 100) {
            winui::msgStop(QStringLiteral("The discount must not be above 100 %."), QStringLiteral(" ATTENTION"), parent);
            continue;
        }
        if (disc && !same(*disc, p.discount)) {
            p.discount = *disc;
            reprice(p);
            modified = true;
        }
        break;
    }
    // 4. Master boxes.
    double boxes = masterBoxes(p);
    if (!same(boxes, p.mboxQty)) modified = true;
    p.mboxQty = boxes;
    return modified;
}

}  // namespace xq::chainbill

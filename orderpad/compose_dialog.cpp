// The order mail dialog and the sending in its three modes.
#include "orderpad/compose_dialog.h"

#include <QPlainTextEdit>
#include <QLabel>
#include <QPushButton>

#include "common/fields.h"
#include "common/winkit/calendar.h"
#include "orderpad/callpoints.h"
#include "orderpad/dialogs.h"
#include "orderpad/gridcolumns.h"
#include "orderpad/formats.h"
#include "orderpad/orderprint.h"
#include "orderpad/tables.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/grid.h"
#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"

namespace xq::orderpad {

namespace {
// Lets the user check and change an order mail and then sends it. LCOMPOSEMAIL settles the mode
// and the order number, has composeValues fill a Compose and gives it to ComposeDialog, which
// keeps it in c_. While the dialog is open the requested date and the free text are carried in c_,
// whereas the addresses, subject, salutation and foot are read back from the controls by values().
// The result goes to sendOrder; the final print and the hand-over come only after a successful
// send.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& v) { return v.toStdString(); }
// Qt's plain text ends a line with a bare \n, and the Compose texts are given \r\n: "a\nb" becomes
// "a\r\nb". Text that has \r\n already would get a second \r, so pass only what toPlainText
// returns.
std::string crlf(const QString& v) {
    std::string out;
    for (char c : v.toStdString()) {
        if (c == '\n') out += "\r\n";
        else out += c;
    }
    return out;
}
}  // namespace

ComposeDialog::ComposeDialog(OrderPad& p, Compose c, QWidget* parent)
    : winui::Dialog(q("Bestellung an  Lieferant : " + c.supplier.name1 + ", " + c.supplier.name2), parent),
      p_(p),
      c_(std::move(c)) {
    setClientSize(760, 640);
    addLabel(0x7001, QStringLiteral("An"), QRect(8, 8, 80, 22));
    addEdit(kFirst, {}, QRect(90, 8, 420, 22))->setText(q(xq::trim(c_.first)));
    addLabel(0x7002, QStringLiteral("Kopie"), QRect(8, 34, 80, 22));
    addEdit(kSecond, {}, QRect(90, 34, 420, 22))->setText(q(xq::trim(c_.second)));
    addLabel(0x7003, QStringLiteral("Betreff"), QRect(8, 60, 80, 22));
    addEdit(kSubject, {}, QRect(90, 60, 420, 22))->setText(q(c_.subject));
    addLabel(0x7004, QStringLiteral("Liefertermin"), QRect(520, 8, 90, 22));
    addDateEdit(kRequested, QRect(610, 8, 100, 22), {"dd.mm.yyyy", 1990})->setDate(c_.requested);
    addButton(kCalendar, QStringLiteral("..."), QRect(712, 8, 24, 22));
    salutation_ = add(kSalutation, new QPlainTextEdit, QRect(8, 90, 500, 60));
    salutation_->setPlainText(winui::messageText(c_.salutation));
    // The lines to order.
    auto* model = new winui::GridModel(this);
    // A resend shows the lines stored under the order number; a new order and a re-order take the
    // work lines. The column functions hold their own copies of rows, so they outlive this
    // constructor and the list stays as it was at opening.
    std::vector<OrderRow> rows = c_.mode == SendMode::Resend ? rowsOfOrder(p_, c_.bestnr) : rowsOfWork(p_);
    model->setRowCount(int(rows.size()));
    model->addColumn(column(QString::fromUtf8("Artikel"), 200, Qt::AlignLeft | Qt::AlignVCenter, [rows](int r) { return q(rows[size_t(r)].artnr); }));
    model->addColumn(column(QString::fromUtf8("order qty."), 80, Qt::AlignRight | Qt::AlignVCenter,
                      [rows](int r) { return q(xq::transform(xq::Value(rows[size_t(r)].qty, 10, 0), "99999")); }));
    add(kLines, new winui::GridView(model), QRect(8, 158, 500, 200));
    foot_ = add(kFoot, new QPlainTextEdit, QRect(8, 366, 744, 230));
    foot_->setPlainText(winui::messageText(c_.foot));
    addButton(kAddText, QStringLiteral("Text hinzufügen"), QRect(520, 90, 232, 28))
        ->setToolTip(QStringLiteral("Weiteren Text am Ende der Bestellung einfügen."));
    addButton(kTestPrint, QStringLiteral("&Probeausdruck"), QRect(520, 124, 232, 28));
    addButton(kSend, QStringLiteral("Bestellung absenden"), QRect(520, 158, 232, 28))
        ->setToolTip(QStringLiteral("Bestellung abspeichern und an Lieferanten schicken."));
    addButton(winui::kIdCancel, QStringLiteral("A&bbrechen"), QRect(520, 192, 232, 28));

    onChange(kRequested, [this] {
        auto* e = controlAs<winui::DateEdit>(kRequested);
        Date d = e->date();
        // setRequested stores the date in c_ before it sets the field, so a change raised by that
        // setDate finds d equal to c_.requested and ends here.
        if (!d.empty() && d != c_.requested) setRequested(d);
    });
    onClick(kCalendar, [this] {
        Date d = DGETCAL(control(kRequested), c_.requested);
        if (!d.empty()) setRequested(d);
    });
    onClick(kAddText, [this] {
        std::string t = c_.freeText;
        if (LMEMOEDIT(p_, t)) {
            // The free text is kept apart from the foot so that setRequested can work it in again
            // when the date changes.
            c_.freeText = t;
            c_.foot = footTextWithFreeText(p_, c_.supplier, c_.requested, t);
            foot_->setPlainText(winui::messageText(c_.foot));
        }
    });
    onClick(kTestPrint, [this] {
        BSPRINT(p_, c_.mode == SendMode::New, c_.bestnr, c_.requested,
                false, c_.mode == SendMode::Resend);
    });
    onClick(kSend, [this] {
        if (checkFields()) end(kSend);
    });
}

// Keeps c_.requested, the date field and the foot in step. The foot is built anew from c_, which
// replaces anything typed straight into the foot field. Today itself is accepted; a refused date
// changes nothing.
bool ComposeDialog::setRequested(Date d) {
    if (d.empty() || d < p_.today()) return false;
    c_.requested = d;
    controlAs<winui::DateEdit>(kRequested)->setDate(d);
    c_.foot = footText(p_, c_.supplier, d, c_.freeText);
    foot_->setPlainText(winui::messageText(c_.foot));
    return true;
}

// Starts from a copy of c_ so that the parts without an edit field, such as mode, number and
// supplier, go along unchanged. The addresses were shown trimmed and are padded to 100 characters
// again.
Compose ComposeDialog::values() const {
    Compose c = c_;
    c.first = xq::padr(s(text(kFirst)), 100);
    c.second = xq::padr(s(text(kSecond)), 100);
    c.subject = s(text(kSubject));
    c.salutation = crlf(salutation_->toPlainText());
    c.foot = crlf(foot_->toPlainText());
    return c;
}

bool ComposeDialog::checkFields() {
    if (xq::trim(s(text(kFirst))).empty() || xq::trim(s(text(kSubject))).empty()) {
        winui::msgOk(QStringLiteral("Empfänger und Betreff dürfen nicht leer sein."), QStringLiteral(" ACHTUNG"), this);
        return false;
    }
    // The field is read here and not c_.requested: a date that setRequested refused can still
    // stand in the field while c_ holds the last accepted one.
    Date wanted = controlAs<winui::DateEdit>(kRequested)->date();
    if (wanted.empty() || wanted < p_.today()) {
        winui::msgOk(QStringLiteral("Das Lieferdatum darf nicht vor heute liegen."), QStringLiteral(" ACHTUNG"), this);
        return false;
    }
    std::string second = xq::trim(s(text(kSecond)));
    // The copy address is optional and is checked only when something is entered.
    if (!second.empty() && !LVALIDMAIL(p_, second, false)) return false;
    return true;
}

bool LMEMOEDIT(OrderPad& p, std::string& textInOut) {
    winui::Dialog d(QStringLiteral("MemoEdit"), p.window);
    d.setClientSize(420, 260);
    auto* edit = d.add(10, new QPlainTextEdit, QRect(8, 8, 404, 200));
    edit->setPlainText(winui::messageText(textInOut));
    d.addButton(winui::kIdOk, QStringLiteral("&Ok"), QRect(8, 220, 100, 28));
    d.addButton(winui::kIdCancel, QStringLiteral("&Cancel"), QRect(312, 220, 100, 28));
    // With nobody to type, a scripted run counts as a cancel, and textInOut stays as it was.
    if (winui::scripted()) {
        winui::scriptNote("MemoEdit: cancelled");
        return false;
    }
    if (d.exec() != winui::kIdOk) return false;
    textInOut = crlf(edit->toPlainText());
    return true;
}

bool LCOMPOSEMAIL(OrderPad& p, Date requested, bool again, bool resend, const std::string& bestnrIn,
                  const std::string& lfnr, std::string* number) {
    // resend matters only together with again: (false, any) is New, (true, false) Reorder, (true,
    // true) Resend.
    SendMode mode = !again ? SendMode::New : resend ? SendMode::Resend : SendMode::Reorder;
    std::string bestnr = bestnrIn;
    Date orderDate;
    if (mode == SendMode::New) {
        // The number is drawn before the dialog is built because composeValues needs it. Without a
        // number nothing is opened or sent.
        auto n = CGETNEUBESTNR(p);
        if (!n) return false;
        bestnr = *n;
    } else {
        xbase::Table& bs = p.area("BS");
        // BS is shared with the rest of the order pad, so its record is remembered and the order
        // set back to "liefnr" after the search by number. If the number is not found, orderDate
        // stays empty.
        uint32_t keep = bs.recno();
        bs.clearScope();
        bs.setOrder("bestnr");
        if (bs.seek(xq::Value(bestnr), false)) orderDate = common::dateAt(bs, p.fields.bs().BESTAM);
        bs.setOrder("liefnr");
        if (keep) bs.goTo(keep);
    }
    // Written before the dialog opens, so the caller has the number even when the user cancels.
    if (number) *number = bestnr;
    ComposeDialog d(p, composeValues(p, mode, bestnr, lfnr, requested, orderDate), p.window);
    if (winui::scripted()) {
        winui::scriptNote("COMPOSE " + bestnr + ": sent as composed");
    } else if (d.exec() != ComposeDialog::kSend) {
        return false;
    }
    Compose c = d.values();
    SendResult r = sendOrder(p, c);
    if (!r.message.empty()) winui::msgOk(winui::messageText(r.message), QStringLiteral(" ACHTUNG"), p.window);
    if (!r.sent) return false;
    // An empty job skips print and hand-over but still counts as sent. Only a new order is handed
    // over here; a re-order or resend is just printed.
    if (!r.job.empty()) {
        BSPRINT(p, false, bestnr, c.requested, false, mode == SendMode::Resend);
        if (mode == SendMode::New) PUTBS2XQ(p, bestnr);
    }
    return true;
}

}  // namespace xq::orderpad

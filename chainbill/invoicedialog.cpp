/*
 * Runs the modal dialog in which one stored chain order becomes an invoice or a credit note. The
 * constructor fetches the document's defaults into d_, builds the controls and fills them; from
 * then on the typed values live in the controls and are collected again by values(). Saving checks
 * date, currency and amounts in that order, hands the data to SAVEINV and then makes the saved
 * data the new d_. A successful save enables printing, and an edit in a watched control disables
 * it again. INVEDIT opens the dialog and is what the editor's call points lead to.
 */
#include "chainbill/invoicedialog.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "chainbill/lookups.h"
#include "chainbill/notice.h"
#include "chainbill/order.h"
#include "chainbill/tables.h"
#include "common/fields.h"
#include "common/winkit/calendar.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/grid.h"
#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"
#include "platform/xbase/table.h"

namespace xq::chainbill {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }
// For display only: the picture has room for six whole digits, and no calculation here reads such
// a text back.
QString money(double v) { return q(xq::transform(xq::Value(v, 12, 2), "@E 999,999.99")); }
// Without grouping, so that num() can read the text again: 12.5 with two decimals gives "12.50".
QString plain(double v, int dec) { return q(xq::alltrim(xq::str(v, 12, dec))); }
double num(const QString& t) { return xq::val(s(t)); }
QString mt(std::string_view t) { return winui::messageText(t, winui::LineBreaks::CrLf); }
// Runs on across dialogs and is not reset. It starts far above the control ids in inv, so a
// caption cannot take the id of a control.
int labelId = 3000;

}  // namespace

// The order of the steps matters: build() chooses captions and enabled fields by d_.creditNote,
// and fill() shows d_, numbered_ and flatFee_. If the head is not found, the order counts as not
// yet numbered and the flat fee stays 0.
InvoiceDialog::InvoiceDialog(ChainBill& cb, const std::string& poNo, QWidget* parent)
    : winui::Dialog(QString(), parent), cb_(cb), poNo_(poNo) {
    setObjectName(QStringLiteral("INVOICE"));
    d_ = invoiceDefaults(cb, poNo);
    if (seekHead(cb, poNo)) {
        OrderHead h = readHead(cb);
        numbered_ = h.invoiced();
        // A credit note carries no flat fee. As its bank fee is also taken as 0, its total equals
        // the value of goods.
        flatFee_ = h.creditNote ? 0 : h.fee.total;
    }
    setWindowTitle(d_.creditNote ? QStringLiteral(" 3Way CREDITNOTE") : QStringLiteral(" 3Way INVOICE"));
    setEscapeCloses(false);
    build();
    fill();
}

// Creates the controls and connects their handlers. The handlers are already active when fill()
// writes the first values, which is why they have to respect filling_.
void InvoiceDialog::build() {
    setClientSize(1000, 720);
    auto label = [&](const char* t, QRect r) { return addLabel(labelId++, QString::fromUtf8(t), r); };
    // Puts a 110 wide caption at x and the entry right behind it: x = 10 gives an entry at 120.
    // The entry is returned so that the caller can make it read-only.
    auto field = [&](int id, const char* caption, int x, int y, int w, const QString& pic = {}) {
        label(caption, QRect(x, y, 110, 24));
        return addEdit(id, pic, QRect(x + 110, y, w, 24));
    };
    const bool credit = d_.creditNote;
    // The order.
    label("Customer", QRect(10, 10, 110, 24));
    addLabel(inv::kCustomer, QString(), QRect(120, 10, 360, 24))->setStyleSheet(QStringLiteral("font-weight:bold"));
    field(inv::kPoNo, "PO No.", 10, 40, 90)->setReadOnly(true);
    field(inv::kPoNoCust, "Cust. PO No.", 10, 70, 200)->setReadOnly(true);
    field(inv::kPoDate, "PO Date", 10, 100, 100)->setReadOnly(true);
    field(inv::kShipTo, "Ship To", 10, 130, 360)->setReadOnly(true);
    // The document.
    addLabel(inv::kNoLabel, credit ? QStringLiteral("Creditnote No.") : QStringLiteral("Invoice No."), QRect(520, 10, 120, 24));
    addEdit(inv::kInvNo, {}, QRect(640, 10, 90, 24))->setReadOnly(true);
    addLabel(inv::kDateLabel, credit ? QStringLiteral("Creditnote Date") : QStringLiteral("Invoice Date"), QRect(520, 40, 120, 24));
    addDateEdit(inv::kInvDate, QRect(640, 40, 100, 24), dateFormat());
    addButton(inv::kCalendar, QStringLiteral("..."), QRect(744, 40, 30, 24));
    field(inv::kEmployee, "Employee", 520, 70, 120, QStringLiteral("@!"));
    field(inv::kCurrency, "Currency", 520, 100, 50, QStringLiteral("@!"));
    label("Payment days", QRect(520, 130, 110, 24));
    // The four payment days have consecutive ids from kZz1; fill(), values() and amountProblem()
    // rely on the same offset, which is also the index into zz.
    for (int i = 0; i < 4; ++i) addEdit(inv::kZz1 + i, QStringLiteral("999"), QRect(630 + i * 50, 130, 44, 24));

    // The positions.
    posModel_ = new winui::GridModel(this);
    auto order = loadOrder(cb_, poNo_);
    // The positions are a snapshot taken at opening. Every column's function shares ownership of
    // it, so the list outlives build() for as long as the model can ask for cells. An order that
    // cannot be loaded gives an empty grid.
    auto positions = std::make_shared<Positions>(order ? order->positions : Positions{});
    posModel_->setRowCount(int(positions->size()));
    auto column = [&](const char* title, int width, std::function<QString(const Position&)> f, bool right) {
        winui::GridColumn c;
        c.title = QString::fromUtf8(title);
        c.width = width;
        if (right) c.align = Qt::AlignRight | Qt::AlignVCenter;
        // The row is used as an index without a range check, so the row count of the model must
        // stay equal to the size of this list.
        c.value = [positions, f](int r) { return f((*positions)[size_t(r)]); };
        posModel_->addColumn(c);
    };
    column("Pos.", 80, [](const Position& p) { return q(xq::alltrim(p.recId)); }, false);
    column("Article", 170, [](const Position& p) { return q(xq::trim(p.artnr)); }, false);
    column("Quantity", 80, [](const Position& p) { return plain(p.qty, 0); }, true);
    column("Brutto", 90, [](const Position& p) { return money(p.gross); }, true);
    column("Discount", 70, [](const Position& p) { return money(p.discount); }, true);
    column("Single", 90, [](const Position& p) { return money(p.net); }, true);
    column("Total", 100, [](const Position& p) { return money(p.total); }, true);
    column("MBox Cont.", 80, [](const Position& p) { return plain(p.mbCont, 0); }, true);
    column("MBox Vol.", 80, [](const Position& p) { return plain(p.mbVolume, 3); }, true);
    column("Qty. MBox", 80, [](const Position& p) { return plain(p.mboxQty, 0); }, true);
    add(inv::kPositions, new winui::GridView(posModel_), QRect(10, 165, 980, 190));

    field(inv::kComment, "Comment", 10, 365, 600);
    // The amounts.
    field(inv::kValue, "Value of Goods", 10, 400, 110)->setReadOnly(true);
    field(inv::kBankFee, "Bank Fee", 10, 430, 110, QStringLiteral("99999.99"));
    addEdit(inv::kFeeText, {}, QRect(10, 460, 330, 24));
    addEdit(inv::kFeeCount, {}, QRect(345, 460, 50, 24))->setReadOnly(true);
    addEdit(inv::kFeeUnit, {}, QRect(400, 460, 70, 24))->setReadOnly(true);
    addEdit(inv::kFeeTotal, {}, QRect(475, 460, 90, 24))->setReadOnly(true);
    field(inv::kTotal, "Total", 10, 490, 110)->setReadOnly(true);
    // Shipping and customs.
    field(inv::kShipCond, "Ship. Cond.", 10, 525, 300);
    label("Ship. Date", QRect(10, 555, 110, 24));
    addDateEdit(inv::kShipDate, QRect(120, 555, 100, 24), dateFormat());
    field(inv::kAquisit, "C. of Acquis.", 10, 585, 250);
    field(inv::kProven, "C. of Proven.", 10, 615, 250);
    field(inv::kGross, "Gross Weight", 400, 585, 100, QStringLiteral("999999.999"));
    field(inv::kNet, "Net Weight", 400, 615, 100, QStringLiteral("999999.999"));
    label("Importer", QRect(620, 400, 110, 24));
    for (int i = 0; i < 6; ++i) addEdit(inv::kImporter1 + i, {}, QRect(620, 425 + i * 28, 370, 24));
    field(inv::kTerms, "Paym. Terms", 10, 645, 450);

    addButton(inv::kPrint, credit ? QStringLiteral("Print Creditnote") : QStringLiteral("Print Invoice"), QRect(560, 680, 140, 30));
    addButton(inv::kSave, credit ? QStringLiteral("Save Creditnote") : QStringLiteral("Save Invoice"), QRect(710, 680, 140, 30), true);
    addButton(inv::kBack, QStringLiteral("Back"), QRect(860, 680, 120, 30));
    // Only an invoice has bank fee, flat fee, shipping, customs, importer lines and terms.
    for (int id : {inv::kFeeText, inv::kBankFee, inv::kShipCond, inv::kShipDate, inv::kAquisit, inv::kProven, inv::kGross,
                   inv::kNet, inv::kTerms})
        setEnabled(id, !credit);
    for (int i = 0; i < 6; ++i) setEnabled(inv::kImporter1 + i, !credit);

    onClick(inv::kSave, [this] { save(); });
    onClick(inv::kBack, [this] { back(); });
    onClick(inv::kPrint, [this] { print(); });
    onClick(inv::kCalendar, [this] {
        auto* f = controlAs<winui::DateEdit>(inv::kInvDate);
        xq::Date picked = DGETCAL(f, f->date());
        // An empty date coming back from the calendar leaves the date in the entry as it was.
        if (!picked.empty()) f->setDate(picked);
    });
    // The bank fee and the first payment days are not in this list because their own handlers
    // below call changed() themselves.
    for (int id : {inv::kInvDate, inv::kEmployee, inv::kCurrency, inv::kComment, inv::kFeeText, inv::kShipCond,
                   inv::kShipDate, inv::kAquisit, inv::kProven, inv::kGross, inv::kNet, inv::kTerms, inv::kZz1 + 1,
                   inv::kZz1 + 2, inv::kZz1 + 3})
        onChange(id, [this] { changed(); });
    for (int i = 0; i < 6; ++i) onChange(inv::kImporter1 + i, [this] { changed(); });
    onChange(inv::kBankFee, [this] {
        changed();
        // During fill() the total is set from d_.total, so it is not recalculated from half-filled
        // controls.
        if (!filling_) recalc();
    });
    onChange(inv::kZz1, [this] {
        changed();
        // The first payment days determine the text of the payment terms, replacing whatever
        // stands there. While filling, the stored terms must survive, and a credit note has no
        // terms to derive.
        if (filling_ || d_.creditNote) return;
        QString t = text(inv::kZz1).trimmed();
        // Clearing the days keeps the present terms; only a typed number leads to a new text.
        if (!t.isEmpty()) setText(inv::kTerms, q(termsForFirstDays(int(num(t)))));
    });
}

// Writes d_ and the order head into the controls. filling_ is raised first and dropped last, so
// that none of these assignments counts as a user's change or replaces the payment terms.
void InvoiceDialog::fill() {
    filling_ = true;
    OrderHead h;
    if (seekHead(cb_, poNo_)) h = readHead(cb_);
    setText(inv::kCustomer, q(CGETKDNAME(cb_, h.custId)));
    setText(inv::kPoNo, q(poNo_));
    setText(inv::kPoNoCust, q(xq::trim(d_.poNoCust)));
    setText(inv::kPoDate, d_.poDate.empty() ? QString() : q(xq::dtoc(d_.poDate, dateFormat())));
    setText(inv::kShipTo, q(CGETSHIPADR(cb_, h.custId, h.delivAdr)));
    setText(inv::kInvNo, q(xq::trim(h.invNo)));
    controlAs<winui::DateEdit>(inv::kInvDate)->setDate(d_.invDate);
    setText(inv::kEmployee, q(d_.employee));
    setText(inv::kCurrency, q(xq::trim(d_.currency)));
    // The currency is fixed with the number.
    controlAs<QLineEdit>(inv::kCurrency)->setReadOnly(numbered_);
    for (int i = 0; i < 4; ++i) setText(inv::kZz1 + i, QString::number(d_.zz[size_t(i)]));
    setText(inv::kComment, q(d_.comment));
    setText(inv::kValue, money(d_.valueOfGoods));
    setText(inv::kBankFee, plain(d_.bankFee, 2));
    setText(inv::kFeeText, q(d_.flatFeeText));
    // Count and unit fee come straight from the head, while the fee total is flatFee_, which is 0
    // for a credit note.
    setText(inv::kFeeCount, QString::number(h.fee.count));
    setText(inv::kFeeUnit, money(h.fee.unitFee));
    setText(inv::kFeeTotal, money(flatFee_));
    setText(inv::kTotal, money(d_.total));
    setText(inv::kShipCond, q(d_.shipCond));
    controlAs<winui::DateEdit>(inv::kShipDate)->setDate(d_.shipDate);
    setText(inv::kAquisit, q(d_.aquisit));
    setText(inv::kProven, q(d_.proven));
    setText(inv::kGross, plain(d_.grossWeight, 3));
    setText(inv::kNet, plain(d_.netWeight, 3));
    for (int i = 0; i < 6; ++i) setText(inv::kImporter1 + i, q(d_.importers[size_t(i)]));
    setText(inv::kTerms, q(d_.paymTerms));
    // A bank fee only for invoices, never for the customers of the no-fee list.
    if (paysNoBankFee(h.custId)) setEnabled(inv::kBankFee, false);
    // Printing starts disabled even for an order that already has a number; it takes a save in
    // this dialog to enable it.
    setEnabled(inv::kPrint, false);
    dirty_ = false;
    filling_ = false;
}

// Called by the handlers of the editable controls. Printing is withdrawn because the document call
// receives only the order number, not the values typed here.
void InvoiceDialog::changed() {
    if (filling_) return;
    dirty_ = true;
    setEnabled(inv::kPrint, false);
}

void InvoiceDialog::recalc() {
    double fee = d_.creditNote ? 0 : num(text(inv::kBankFee));
    setText(inv::kTotal, money(d_.valueOfGoods + fee + flatFee_));
}

InvoiceData InvoiceDialog::values() const {
    // Starting from d_ keeps everything that has no entry here, such as the value of goods, and
    // for a credit note also the shipping, customs, importer and terms data that are skipped
    // below.
    InvoiceData v = d_;
    v.invDate = controlAs<winui::DateEdit>(inv::kInvDate)->date();
    v.employee = s(text(inv::kEmployee));
    // Upper case and padded to three characters, so "usd" becomes "USD"; save() trims it again for
    // its comparison.
    v.currency = xq::padr(xq::upper(s(text(inv::kCurrency))), 3);
    for (int i = 0; i < 4; ++i) v.zz[size_t(i)] = int(num(text(inv::kZz1 + i)));
    v.comment = s(text(inv::kComment));
    v.bankFee = d_.creditNote ? 0 : num(text(inv::kBankFee));
    // Added up from numbers, not read from the total's display text, so the formatting of that
    // text cannot influence what is stored.
    v.total = v.valueOfGoods + v.bankFee + flatFee_;
    if (!d_.creditNote) {
        v.flatFeeText = s(text(inv::kFeeText));
        v.shipCond = s(text(inv::kShipCond));
        v.shipDate = controlAs<winui::DateEdit>(inv::kShipDate)->date();
        v.aquisit = s(text(inv::kAquisit));
        v.proven = s(text(inv::kProven));
        v.grossWeight = num(text(inv::kGross));
        v.netWeight = num(text(inv::kNet));
        for (int i = 0; i < 6; ++i) v.importers[size_t(i)] = s(text(inv::kImporter1 + i));
        v.paymTerms = s(text(inv::kTerms));
    }
    return v;
}

// Tests each amount twice, against the picture of its entry and against length and decimals of its
// table field, and reports the first one that fails. It changes nothing, so save() can call it
// before any booking.
std::string InvoiceDialog::amountProblem() const {
    struct Amount {
        int id;
        const char* what;
        int field;
    };
    const common::ChainHeadFields& f = cb_.f().au;
    std::vector<Amount> amounts = {{inv::kZz1, "The first payment days", f.ZZ1},
                                   {inv::kZz1 + 1, "The second payment days", f.ZZ2},
                                   {inv::kZz1 + 2, "The third payment days", f.ZZ3},
                                   {inv::kZz1 + 3, "The fourth payment days", f.ZZ4}};
    // Inserted at the front, so that on an invoice the bank fee and the weights are reported
    // before the payment days.
    if (!d_.creditNote)
        amounts.insert(amounts.begin(), {{inv::kBankFee, "The bank fee", f.BANKFEE},
                                         {inv::kGross, "The gross weight", f.GRO_WEIGHT},
                                         {inv::kNet, "The net weight", f.NET_WEIGHT}});
    const xbase::Table& au = cb_.area("AU");
    for (const Amount& a : amounts) {
        const auto* edit = controlAs<winui::PictureEdit>(a.id);
        // A disabled entry is skipped because the user could not correct it, for example the bank
        // fee of a customer who pays none.
        if (!edit || !edit->isEnabled()) continue;
        const std::string entered = xq::alltrim(s(edit->text()));
        const double v = xq::val(entered);
        // The entry picture and the table field: a value that either would show as stars is
        // refused, so that no unreadable amount is stored and no total is built on it.
        const std::string picture = s(edit->picture());
        bool fits = picture.empty() || xq::transform(xq::Value(v, 20, 6), picture).find('*') == std::string::npos;
        std::string largest = picture;
        {
            const xbase::FieldDef& def = au.fieldDef(a.field);
            fits = fits && xq::str(v, def.length, def.decimals).find('*') == std::string::npos;
            if (largest.empty()) {
                // The decimal point takes one place of the field length: length 9 with 2 decimals
                // leaves 9 - 3 = 6 whole digits, so the limit reads "999999.99". Without decimals,
                // length 3 gives "999".
                int whole = int(def.length) - (def.decimals ? def.decimals + 1 : 0);
                largest = std::string(size_t(std::max(1, whole)), '9') + (def.decimals ? "." + std::string(def.decimals, '9') : "");
            }
        }
        if (!fits)
            return std::string(a.what) + " " + entered + " is too large.\r\nAt most " + largest +
                   " can be entered.\r\nNothing was saved.";
    }
    return {};
}

// All checks come before SAVEINV, so a refused entry leaves both the tables and d_ untouched and
// the dialog open for correction.
bool InvoiceDialog::save() {
    InvoiceData v = values();
    // The shipping date may stay empty, but a typed day that does not exist is not stored as empty.
    if (v.invDate.empty() || (!d_.creditNote && !controlAs<winui::DateEdit>(inv::kShipDate)->isValidEntry())) {
        winui::msgStop(mt("Please enter a valid date."), QStringLiteral(" ATTENTION"), this);
        return false;
    }
    // The currency typed must be one an order can have (or the order's own): a typo would be stored
    // in the head and converted to EUR at the rate 1.
    if (const std::string cur = xq::trim(v.currency);
        cur != "USD" && cur != "EUR" && cur != "RMB" && cur != xq::trim(d_.currency)) {
        winui::msgStop(mt("The currency must be USD, EUR or RMB."), QStringLiteral(" ATTENTION"), this);
        return false;
    }
    if (std::string problem = amountProblem(); !problem.empty()) {
        winui::msgStop(mt(problem), QStringLiteral(" ATTENTION"), this);
        return false;
    }
    InvoiceSaveResult r;
    try {
        r = SAVEINV(cb_, poNo_, v);
    } catch (const std::exception& e) {
        // An exception is shown like any other refusal. The assignment did not take place, so r
        // still has its initial state apart from this message.
        r.message = std::string(e.what()) + "\r\nNothing was saved.";
    }
    if (!r.saved) {
        winui::msgStop(mt(r.message), QStringLiteral(" ATTENTION"), this);
        // With leftOpen set, the dialog still takes over the values and the number below and
        // clears dirty_, but it shows no success message, does not enable printing and returns
        // false.
        if (!r.leftOpen) return false;
    }
    // From here on the saved data is the base for recalc(), for the next values() and for the
    // order's own currency in the check above.
    d_ = v;
    numbered_ = true;
    setText(inv::kInvNo, q(r.invNo));
    controlAs<QLineEdit>(inv::kCurrency)->setReadOnly(true);
    setText(inv::kTotal, money(v.total));
    dirty_ = false;
    if (r.saved) {
        winui::msgInfo(d_.creditNote ? QStringLiteral("Credinote has been saved.") : QStringLiteral("Invoice has been saved."),
                       QStringLiteral(" INFO"), this);
        setEnabled(inv::kPrint, true);
    }
    return r.saved;
}

// Turns the chosen menu entry into a document mode and the seconds its closing notice stays.
// Dismissing the menu returns no action, and "Do Nothing" matches none of the comparisons, so both
// end in nullopt.
std::optional<PrintChoice> PRINTPOPUP(InvoiceDialog& dialog) {
    if (winui::scripted()) {
        // Scripted runs print the complete set: the road the demonstration shows.
        winui::scriptNote("PRINTPOPUP -> &Print Complete Set");
        return PrintChoice{0, 1};
    }
    QMenu menu(&dialog);
    QAction* set = menu.addAction(QStringLiteral("&Print Complete Set"));
    QMenu* single = menu.addMenu(QStringLiteral("&Single Documents"));
    QAction* copy = single->addAction(QStringLiteral("&Copy for Customer"));
    QAction* mail = single->addAction(QStringLiteral("Send Copy as &Email"));
    QAction* fax = single->addAction(QStringLiteral("Send Copy as &Fax"));
    QAction* archive = single->addAction(QStringLiteral("Copy to &DOCUWARE"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Do &Nothing"));
    QWidget* button = dialog.control(inv::kPrint);
    // Opens directly below the print button, at its lower left corner, or at the mouse pointer if
    // there is no such button.
    QAction* a = menu.exec(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
    if (a == set) return PrintChoice{0, 1};
    if (a == copy) return PrintChoice{1, 1};
    if (a == mail) return PrintChoice{2, 4};
    if (a == fax) return PrintChoice{5, 1};
    if (a == archive) return PrintChoice{4, 1};
    return std::nullopt;
}

// A choice passed in skips the menu. Neither a missing choice nor a negative mode prints anything.
void InvoiceDialog::print(std::optional<PrintChoice> choice) {
    if (dirty_) return;   // printing follows a save in the open dialog
    if (!choice) choice = PRINTPOPUP(*this);
    if (!choice || choice->mode < 0) return;
    // The document call point is optional; calling it while unset would fail, so the user gets a
    // message instead.
    if (!cb_.calls.document) {
        winui::msgInfo(QStringLiteral("This function is not available yet."), QStringLiteral(" INFO"), this);
        return;
    }
    // The notice appears only when the call reports success.
    if (cb_.calls.document(cb_, poNo_, choice->mode)) INFOWAIT(this, "OK, Printjob Done", choice->noticeSeconds);
}

// Asks only if there are unsaved changes, and any answer but yes keeps the dialog open. The dialog
// then ends with kBack as its result.
void InvoiceDialog::back() {
    if (dirty_ && !askYes(this, "Changed data are NOT saved !\r\nNevertheless close ?", "Question", false)) return;
    done(inv::kBack);
}

// Qt's own ways of cancelling a dialog end in reject(), so they get the same question as the Back
// button.
void InvoiceDialog::reject() { back(); }

// Returns without a message if the order does not exist. While the dialog runs, cb.parent points
// to it, so that windows opened through cb belong to it; the old parent must be put back before d
// is destroyed, or cb would keep a dangling pointer.
void INVEDIT(ChainBill& cb, const std::string& poNo) {
    if (!seekHead(cb, poNo)) return;
    QWidget* parent = cb.parent;
    InvoiceDialog d(cb, poNo, parent);
    cb.parent = &d;
    d.exec();
    cb.parent = parent;
}

// Both buttons open the same dialog: whether it is an invoice or a credit note follows from the
// defaults for the stored order, not from the button.
void installInvoicing(CallPoints& calls) {
    calls.invoice = [](ChainBill& cb, const std::string& poNo) { INVEDIT(cb, poNo); };
    calls.creditNote = [](ChainBill& cb, const std::string& poNo) { INVEDIT(cb, poNo); };
}

}  // namespace xq::chainbill

/*
 * Shows one order in a modal window and edits it in memory, in e_, until save() hands it to
 * saveOrder(). fillHead() writes the head to the controls and pullHead() reads it back, while
 * refreshLines() and recalc() bring grid and totals up to date after the lines have changed. These
 * functions write to the same controls the user types in, so filling_ marks such writes and keeps
 * them from counting as changes. e_.modified decides whether closing asks first and whether
 * printing, mailing and invoicing may start. AUFEDIT() creates or loads the order and runs the
 * window.
 */
#include "chainbill/editor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "chainbill/lookups.h"
#include "chainbill/orderstore.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/grid.h"
#include "platform/winui/msgbox.h"
#include "platform/xbase/table.h"

namespace xq::chainbill {

namespace {
QString mt(std::string_view s, winui::LineBreaks b = winui::LineBreaks::CrLf) { return winui::messageText(s, b); }
}  // namespace

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }
// An empty date shows as an empty field instead of a formatted blank date.
std::string day(xq::Date d) { return d.empty() ? std::string() : xq::dtoc(d, dateFormat()); }
// The @E picture swaps the two marks, so 1234.5 shows as 1.234,50.
QString money(double v) { return q(xq::transform(xq::Value(v, 12, 2), "@E 999,999.99")); }
QString cbm(double v) { return q(xq::transform(xq::Value(v, 10, 3), "@E 99,999.999")); }

const QStringList kVia = {"Email", "Phone", "Fax", "Other"};
const QStringList kCurrencies = {"USD", "EUR", "RMB"};
// The next id for a caption. It is not reset, so it counts on from one window to the next.
int labelId = 3000;

const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

}  // namespace

// The order of the calls matters. The customer is read first, because build() shows or hides the
// article order button by is4UsCa_. loadArticles() comes before refreshLines(), because
// lineArticle() looks up the codes in articles_. If the customer is not found, the three customer
// members keep their initial values.
EditorDialog::EditorDialog(ChainBill& cb, OrderEdit order, QWidget* parent)
    : winui::Dialog(QStringLiteral(" 3 Way Order"), parent), cb_(cb), e_(std::move(order)) {
    setObjectName(QStringLiteral("AUF_EDIT"));
    setEscapeCloses(false);
    xbase::Table& kd = cb_.area("KD");
    // Puts the customer table back on its former record when the constructor ends, since the area
    // is shared with the rest of the program.
    common::KeepPosition keep(kd);
    kd.setOrder("xkdnum");
    // The key is padded to the six characters of the index, so that a shorter number is still
    // found.
    if (kd.seek(xq::Value(xq::padr(e_.head.custId, 6)), false)) {
        const ChainCustomerFields& f = cb_.f().kd;
        customerName_ = common::textAt(kd, f.NAME1);
        dispColor_ = int(common::numberAt(kd, f.DISP_COLOR));
        is4UsCa_ = common::flagAt(kd, f.IS4USCA);
    }
    build();
    loadArticles(false);
    fillHead();
    refreshLines();
    if (e_.isNew)
        QTimer::singleShot(0, this, [this] { control(edit::kPoNoCust)->setFocus(); });
    else
        QTimer::singleShot(0, this, [this] { posGrid_->setFocus(); });
}

// Creates all controls and connects them. The grids and click handlers read e_ and articles_ when
// they are called, not now, so later code can replace that data and just refresh the models.
void EditorDialog::build() {
    setClientSize(1250, 790);
    auto label = [&](const char* t, QRect r) { addLabel(labelId++, QString::fromUtf8(t), r); };
    auto field = [&](int id, const char* caption, int x, int y, int w) {
        label(caption, QRect(x, y, 110, 24));
        return addEdit(id, {}, QRect(x + 110, y, w, 24));
    };
    // Column 1: order and customer contact.
    label("Customer", QRect(10, 10, 110, 24));
    addLabel(edit::kCustomer, QString(), QRect(120, 10, 300, 24))->setStyleSheet(QStringLiteral("font-weight:bold"));
    field(edit::kPoNo, "PO No.", 10, 40, 100)->setReadOnly(true);
    field(edit::kPoNoCust, "Cust. PO No.", 10, 70, 200);
    label("PO Date", QRect(10, 100, 110, 24));
    addDateEdit(edit::kPoDate, QRect(120, 100, 110, 24), dateFormat());
    label("Delivery", QRect(10, 130, 110, 24));
    addDateEdit(edit::kDelivDate, QRect(120, 130, 110, 24), dateFormat());
    field(edit::kContact, "Ordered By", 10, 160, 260)->setReadOnly(true);
    addButton(edit::kPickContact, QStringLiteral("..."), QRect(392, 160, 30, 24));
    label("PO Via", QRect(10, 190, 110, 24));
    addComboBox(edit::kVia, kVia, QRect(120, 190, 110, 24));
    field(edit::kEmplXq, "Employee", 10, 220, 110)->setPicture(QStringLiteral("@!"));
    // Column 2: state, currency, terms, addresses.
    field(edit::kConf2Cust, "Ord.-Conf.", 440, 10, 110)->setReadOnly(true);
    field(edit::kMail2Chn, "Mail2Chn", 440, 40, 110)->setReadOnly(true);
    field(edit::kInvNo, "Inv.No", 440, 70, 110)->setReadOnly(true);
    label("Currency", QRect(440, 100, 110, 24));
    addComboBox(edit::kCurrency, kCurrencies, QRect(550, 100, 80, 24));
    label("Payment days", QRect(440, 130, 110, 24));
    // The four fields use the ids kZz1 to kZz1 + 3, and fillHead() and pullHead() count in the
    // same way. These ids must stay consecutive, as must those of the three description lines.
    for (int i = 0; i < 4; ++i) addEdit(edit::kZz1 + i, QStringLiteral("999"), QRect(550 + i * 50, 130, 44, 24));
    field(edit::kInvTotal, "Inv.Total", 440, 160, 110)->setReadOnly(true);
    field(edit::kInvDate, "Inv.Date", 440, 190, 110)->setReadOnly(true);
    field(edit::kShipTo, "Ship To", 440, 220, 250)->setReadOnly(true);
    addButton(edit::kPickShipTo, QStringLiteral("..."), QRect(802, 220, 30, 24));
    field(edit::kBroker, "Broker", 440, 250, 250)->setReadOnly(true);
    addButton(edit::kPickBroker, QStringLiteral("..."), QRect(802, 250, 30, 24));
    // Descriptions.
    for (int i = 0; i < 3; ++i) field(edit::kDescr1 + i, i == 0 ? "Description" : "", 10, 250 + i * 30, 300);

    // The positions.
    posModel_ = new winui::GridModel(this);
    posModel_->setRowCount([this] { return int(e_.positions.size()); });
    // Wraps a function of a position into one of a row number. The row is looked up at each call,
    // so the column stays valid when the vector grows or e_ is replaced.
    auto pos = [this](std::function<QString(const Position&)> f) {
        return [this, f](int r) { return f(e_.positions[size_t(r)]); };
    };
    posModel_->addColumn(winui::gridColumn(QStringLiteral("Pos"), 40, kRight, [](int r) { return QString::number(r + 1); }));
    posModel_->addColumn(winui::gridColumn(QStringLiteral(" Article"), 220, pos([this](const Position& p) { return lineArticle(p); })));
    auto num = [](double v, int dec) { return q(xq::transform(xq::Value(v, 12, dec), dec ? "@E 999,999.99" : "@E 999,999")); };
    // A placeholder line shows its article text, but the number columns stay blank instead of
    // showing zeros.
    posModel_->addColumn(winui::gridColumn(QStringLiteral("Qty "), 70, kRight, pos([num](const Position& p) { return p.placeholder() ? QString() : num(p.qty, 0); })));
    posModel_->addColumn(winui::gridColumn(QStringLiteral("Price "), 90, kRight, pos([num](const Position& p) { return p.placeholder() ? QString() : num(p.gross, 2); })));
    posModel_->addColumn(winui::gridColumn(QStringLiteral("Disc.% "), 70, kRight, pos([num](const Position& p) { return p.placeholder() ? QString() : num(p.discount, 2); })));
    posModel_->addColumn(winui::gridColumn(QStringLiteral("Net "), 90, kRight, pos([num](const Position& p) { return p.placeholder() ? QString() : num(p.net, 2); })));
    posModel_->addColumn(winui::gridColumn(QStringLiteral("Total "), 100, kRight, pos([num](const Position& p) { return p.placeholder() ? QString() : num(p.total, 2); })));
    posModel_->addColumn(winui::gridColumn(QStringLiteral("MBox "), 60, kRight, pos([num](const Position& p) { return p.placeholder() ? QString() : num(p.mboxQty, 0); })));
    posGrid_ = add(edit::kPositions, new winui::GridView(posModel_), QRect(10, 350, 830, 260));
    connect(posGrid_, &winui::GridView::currentRowChanged, this, [this](int) { updateButtons(); });
    connect(posGrid_, &winui::GridView::rowActivated, this, [this](int) { editCurrentLine(); });
    label("Pos. Text", QRect(10, 618, 110, 24));
    addEdit(edit::kPosText, {}, QRect(120, 618, 500, 24));
    addButton(edit::kRemoveLine, QStringLiteral("Remove Pos. 1 from Order"), QRect(630, 616, 210, 28));

    // The totals.
    struct Total {
        int id;
        const char* caption;
        int x;
    };
    for (const Total& t : {Total{edit::kVolume, "Volume cbm", 10}, Total{edit::kContainer, "Container", 220},
                           Total{edit::kWeight, "Weight kg", 430}, Total{edit::kValue, "Value", 640},
                           Total{edit::kFee, "CN Fee", 850}}) {
        label(t.caption, QRect(t.x, 656, 90, 24));
        winui::PictureEdit* e = addEdit(t.id, {}, QRect(t.x + 90, 656, 110, 24));
        // The container is the one total the user may overwrite; the others are results.
        e->setReadOnly(t.id != edit::kContainer);
        if (t.id != edit::kContainer) e->setAlignment(Qt::AlignRight);
    }
    control(edit::kContainer)->setProperty("maxLength", 10);

    // The article list.
    artModel_ = new winui::GridModel(this);
    artModel_->setRowCount([this] { return int(articles_.size()); });
    artModel_->addColumn(winui::gridColumn(QStringLiteral("Articles"), 360, [this](int r) {
        const ArticleRow& a = articles_[size_t(r)];
        // The US code is padded to 18 characters so that the article codes in brackets start at
        // the same place.
        return usOrder_ ? q(xq::padr(a.usCode, 18) + " (" + a.code + ")") : q(a.code);
    }));
    // Blocked articles stay in the list in grey; updateButtons() and addSelectedArticle() refuse
    // them.
    artModel_->setRowBackground([this](int r) -> std::optional<QColor> {
        if (articles_[size_t(r)].blocked) return QColor(225, 225, 225);
        return std::nullopt;
    });
    artGrid_ = add(edit::kArticles, new winui::GridView(artModel_), QRect(860, 10, 380, 520));
    connect(artGrid_, &winui::GridView::currentRowChanged, this, [this](int) { updateButtons(); });
    connect(artGrid_, &winui::GridView::rowActivated, this, [this](int) { addSelectedArticle(); });
    addEdit(edit::kArticleSearch, QStringLiteral("@!"), QRect(860, 536, 240, 24));
    onChange(edit::kArticleSearch, [this] { searchArticle(text(edit::kArticleSearch)); });
    addButton(edit::kArticleOrder, QStringLiteral("  ===>  ISN"), QRect(1106, 535, 134, 26));
    setVisible(edit::kArticleOrder, is4UsCa_);
    onClick(edit::kArticleOrder, [this] {
        loadArticles(!usOrder_);
        // The caption names the order the next click brings, so with the US order showing it
        // offers ArtCode.
        setText(edit::kArticleOrder, usOrder_ ? QStringLiteral("  ===>  ArtCode") : QStringLiteral("  ===>  ISN"));
    });
    addButton(edit::kAddArticle, QStringLiteral("<<< &Add Selected Article To Order"), QRect(860, 570, 380, 30));
    onClick(edit::kAddArticle, [this] { addSelectedArticle(); });

    // The buttons.
    struct Button {
        int id;
        const char* caption;
        int x;
        int w;
    };
    for (const Button& b : {Button{edit::kPrint, "Print Order", 10, 120}, Button{edit::kMailConf, "Mail Order Confirmation", 140, 190},
                            Button{edit::kMailChina, "Mail To China", 340, 130}, Button{edit::kInvoice, "Invoice", 480, 110},
                            Button{edit::kCreditNote, "Creditnote", 600, 110}, Button{edit::kSave, "Save Order", 860, 180},
                            Button{edit::kBack, "&Back", 1060, 180}}) {
        addButton(b.id, QString::fromUtf8(b.caption), QRect(b.x, 740, b.w, 36));
    }
    for (int id : {edit::kPrint, edit::kMailConf, edit::kMailChina, edit::kInvoice, edit::kCreditNote})
        onClick(id, [this, id] { handOn(id); });
    onClick(edit::kSave, [this] { save(); });
    onClick(edit::kBack, [this] { back(); });
    onClick(edit::kRemoveLine, [this] { removeCurrentLine(); });
    // The hook is passed as a pointer to a member of CallPoints and read at the click, so a choice
    // filled in after the window was built still works.
    auto pick = [this](int id, std::function<bool(ChainBill&, OrderHead&)> CallPoints::*hook) {
        onClick(id, [this, hook] {
            const auto& f = cb_.calls.*hook;
            if (!f) {
                winui::msgInfo(QStringLiteral("This choice is not available yet."), QStringLiteral(" INFO"), this);
                return;
            }
            // The typed fields go into the head first. The hook then sees the current values, and
            // the fillHead() below does not put old ones back over them.
            pullHead();
            if (f(cb_, e_.head)) markModified();
            fillHead();
        });
    };
    pick(edit::kPickContact, &CallPoints::pickContact);
    pick(edit::kPickShipTo, &CallPoints::pickShipTo);
    pick(edit::kPickBroker, &CallPoints::pickBroker);

    // Every change of a head field marks the order modified.
    for (int id : {edit::kPoNoCust, edit::kPoDate, edit::kDelivDate, edit::kVia, edit::kEmplXq, edit::kCurrency,
                   edit::kDescr1, edit::kDescr2, edit::kDescr3, edit::kContainer, edit::kZz1, edit::kZz1 + 1,
                   edit::kZz1 + 2, edit::kZz1 + 3})
        onChange(id, [this] { markModified(); });
    // The fee is worked out in the chosen currency, so a change needs the totals again.
    onChange(edit::kCurrency, [this] {
        markModified();
        recalc();
    });
    onChange(edit::kPosText, [this] {
        int r = currentLine();
        // updateButtons() writes the text of a newly selected line into this field with filling_
        // set. Without this check, merely moving to another line would count as a change.
        if (filling_ || r < 0 || e_.positions[size_t(r)].placeholder()) return;
        e_.positions[size_t(r)].text = s(text(edit::kPosText));
        markModified();
    });
}

// For customers with is4UsCa_ the US code is put in front of the article code. If the article is
// missing from the list or has no US code, the plain article code is shown.
QString EditorDialog::lineArticle(const Position& p) const {
    if (is4UsCa_) {
        auto it = std::find_if(articles_.begin(), articles_.end(), [&](const ArticleRow& a) { return a.code == p.artnr; });
        if (it != articles_.end() && !xq::empty(it->usCode)) return q(" " + it->usCode + "  ( " + p.artnr + " )");
    }
    return q(p.artnr);
}

// Reads the whole article table in the chosen index order. searchArticle() depends on that order,
// because its binary search compares the same code the list is sorted by. The record number is
// kept for addSelectedArticle(), and either of the two lock fields makes an article blocked.
void EditorDialog::loadArticles(bool usOrder) {
    usOrder_ = usOrder;
    articles_.clear();
    xbase::Table& at = cb_.area("AT");
    common::KeepPosition keep(at);
    at.setOrder(usOrder ? "art_isn" : "artnr");
    const ChainArticleFields& f = cb_.f().at;
    for (at.goTop(); !at.eof(); at.skip())
        articles_.push_back({at.recno(), common::textAt(at, f.ARTCODE), common::textAt(at, f.ARTCODE_US),
                             common::flagAt(at, f.AUSLAUF) || common::flagAt(at, f.VKLOCK_FX)});
    artModel_->refresh();
    if (!articles_.empty()) artGrid_->setCurrentRow(0);
}

// Typing "gt-1" looks for "GT-1"; with GA-9, GT-10 and HX-2 in the list, the row of GT-10 is
// selected. The comparison uses the US code or the article code, whichever the list is sorted by.
void EditorDialog::searchArticle(const QString& prefix) {
    std::string key = xq::upper(s(prefix));
    // A soft seek: the first article at or after what was typed.
    auto it = std::lower_bound(articles_.begin(), articles_.end(), key, [this](const ArticleRow& a, const std::string& k) {
        return xq::upper(usOrder_ ? a.usCode : a.code) < k;
    });
    // A key behind the last article selects the last row instead of none.
    if (it == articles_.end() && !articles_.empty()) --it;
    if (it != articles_.end()) artGrid_->setCurrentRow(int(it - articles_.begin()));
}

int EditorDialog::articleRow() const { return artGrid_->currentRow(); }
void EditorDialog::setArticleRow(int row) { artGrid_->setCurrentRow(row); }
int EditorDialog::currentLine() const { return posGrid_->currentRow(); }
void EditorDialog::setCurrentLine(int row) { posGrid_->setCurrentRow(row); }

// Copies the head into the controls with filling_ set, so that the change handlers stay quiet. It
// clears the flag at the end instead of restoring it, so it must not be called from inside another
// filling section.
void EditorDialog::fillHead() {
    filling_ = true;
    const OrderHead& h = e_.head;
    setText(edit::kCustomer, q(customerName_));
    setText(edit::kPoNo, q(h.poNo));
    setText(edit::kPoNoCust, q(h.poNoCust));
    controlAs<winui::DateEdit>(edit::kPoDate)->setDate(h.poDate);
    controlAs<winui::DateEdit>(edit::kDelivDate)->setDate(h.delivDate);
    setText(edit::kContact, q(h.emplCust));
    // The stored value is padded to ten characters and has to be trimmed before the lookup. A
    // value not in the list shows as the first entry.
    int via = kVia.indexOf(q(h.poVia).trimmed());
    setComboIndex(edit::kVia, via < 0 ? 0 : via);
    setText(edit::kEmplXq, q(h.emplXq));
    setText(edit::kConf2Cust, q(day(h.conf2cust)));
    setText(edit::kMail2Chn, q(day(h.mail2chn)));
    setText(edit::kInvNo, q(h.invNo));
    int cur = kCurrencies.indexOf(q(h.currency).trimmed());
    setComboIndex(edit::kCurrency, cur < 0 ? 0 : cur);
    // The currency of a numbered order is that of its invoice.
    setEnabled(edit::kCurrency, !h.invoiced());
    for (int i = 0; i < 4; ++i) setText(edit::kZz1 + i, QString::number(h.zz[size_t(i)]));
    setText(edit::kInvTotal, h.invoiced() ? money(h.invTotal) : QString());
    setText(edit::kInvDate, q(day(h.invDate)));
    setText(edit::kShipTo, q(CGETSHIPADR(cb_, h.custId, h.delivAdr)));
    setText(edit::kBroker, q(xq::trim(CGETBROKER(cb_, h.brokerId))));
    for (int i = 0; i < 3; ++i) setText(edit::kDescr1 + i, q(h.descr[size_t(i)]));
    setText(edit::kContainer, q(xq::trim(h.container)));
    filling_ = false;
}

// Takes back the fields the user can type or choose in the window. Contact, ship-to address and
// broker are not read, because the pick hooks write them to the head directly; the invoice data
// and the mail dates are display only.
void EditorDialog::pullHead() {
    OrderHead& h = e_.head;
    h.poNoCust = s(text(edit::kPoNoCust));
    h.poDate = controlAs<winui::DateEdit>(edit::kPoDate)->date();
    h.delivDate = controlAs<winui::DateEdit>(edit::kDelivDate)->date();
    // Padded to ten characters, the form that fillHead() trims again.
    h.poVia = xq::padr(s(text(edit::kVia)), 10);
    h.emplXq = s(text(edit::kEmplXq));
    h.currency = s(text(edit::kCurrency));
    for (int i = 0; i < 4; ++i) h.zz[size_t(i)] = int(xq::val(s(text(edit::kZz1 + i))));
    for (int i = 0; i < 3; ++i) h.descr[size_t(i)] = s(text(edit::kDescr1 + i));
    h.container = s(text(edit::kContainer));
}

// Records a change made by the user and enables the buttons to match. While the program itself
// fills the controls it does nothing.
void EditorDialog::markModified() {
    if (filling_) return;
    e_.modified = true;
    updateButtons();
}

void EditorDialog::refreshLines() {
    // The row is read before the refresh, which may move the selection, and then limited to what
    // is left: row 4 of a list that now has three lines becomes row 2.
    int row = std::max(0, currentLine());
    posModel_->refresh();
    if (!e_.positions.empty()) setCurrentLine(std::min(row, int(e_.positions.size()) - 1));
    recalc();
}

// Recomputes the totals from the positions and shows them. It can run inside another filling
// section, so it restores the former state of filling_ instead of clearing it.
void EditorDialog::recalc() {
    Totals t = CALCALLVALS(e_.positions);
    bool was = filling_;
    filling_ = true;
    setText(edit::kVolume, cbm(t.volume));
    setText(edit::kWeight, cbm(t.weight));
    setText(edit::kValue, money(t.value));
    // Every recomputation overwrites the container; the user may type another one afterwards.
    setText(edit::kContainer, q(xq::trim(t.container)));
    // The head gets the computed container along with the field, so both agree until the user
    // types another one.
    e_.head.container = t.container;
    const OrderHead& h = e_.head;
    // The fee stays 0 for a new order, a credit note and an order that already has an invoice.
    double fee = 0;
    if (!e_.isNew && !h.creditNote && !h.invoiced())
        fee = AGET_CN_PAUSCHALE(e_.positions, s(text(edit::kCurrency)), currentRates(cb_)).total;
    setText(edit::kFee, money(fee));
    filling_ = was;
    updateButtons();
}

// Sets the state of the buttons from the lines, the selection and the kind of order. Invoice and
// credit note exclude each other through head.creditNote, and both need at least one real line.
void EditorDialog::updateButtons() {
    int lines = realLines(e_.positions);
    int r = currentLine();
    bool real = r >= 0 && r < int(e_.positions.size()) && !e_.positions[size_t(r)].placeholder();
    setEnabled(edit::kSave, lines > 0);
    setEnabled(edit::kInvoice, lines > 0 && !e_.head.creditNote);
    setEnabled(edit::kCreditNote, lines > 0 && e_.head.creditNote);
    setEnabled(edit::kRemoveLine, real);
    // Positions are numbered from 1, so row 0 reads "Pos. 1"; without a selection (-1) the caption
    // also says 1.
    setText(edit::kRemoveLine, QStringLiteral("Remove Pos. %1 from Order").arg(std::max(1, r + 1)));
    setEnabled(edit::kPosText, lines > 0 && real);
    // Skipped while a caller is filling, because the block ends by clearing the flag and would end
    // the caller's protection too early.
    if (real && !filling_) {
        filling_ = true;
        setText(edit::kPosText, q(e_.positions[size_t(r)].text));
        filling_ = false;
    }
    // The article grid is created late in build(), and the position grid can call this before
    // then.
    int a = artGrid_ ? artGrid_->currentRow() : -1;
    setEnabled(edit::kAddArticle, a >= 0 && a < int(articles_.size()) && !articles_[size_t(a)].blocked);
}

// Adds the article with its default values and opens the line for editing at once. Cancelling the
// entries keeps the line with those defaults, so true means that a line was added, not that it was
// edited.
bool EditorDialog::addSelectedArticle() {
    int a = articleRow();
    if (a < 0 || a >= int(articles_.size()) || articles_[size_t(a)].blocked) return false;
    xbase::Table& at = cb_.area("AT");
    common::KeepPosition keep(at);
    // The list holds a record number from the time it was loaded; if the record cannot be reached
    // any more, nothing is added.
    if (!at.goTo(articles_[size_t(a)].recno)) return false;
    const ChainArticleFields& f = cb_.f().at;
    std::string group = common::textAt(at, f.ARTGRP);
    // The price and the line are both read from the current record of the article table, so this
    // must come after the goTo(). The price also depends on the customer's dispColor_ and on the
    // article group.
    Position p = lineFromArticle(at, f, XPUTKDPREIS(at, f, dispColor_, LISAUTOJUNIOR(cb_, group)));
    std::optional<std::string> id;
    try {
        // The id is drawn after all other checks, so that none is used up for a line that is not
        // added. Without an id the order stays as it was.
        id = CNEWPOID(cb_);
    } catch (const NumbersExhausted& ex) {
        winui::msgStop(mt(ex.what(), winui::LineBreaks::Semicolons), QStringLiteral(" ATTENTION"), this);
        return false;
    }
    if (!id) return false;
    p.recId = *id;
    int row;
    // A lone placeholder is replaced by the first real line, which so becomes position 1 instead
    // of 2.
    if (e_.positions.size() == 1 && e_.positions.front().placeholder()) {
        e_.positions.front() = p;
        row = 0;
    } else {
        e_.positions.push_back(p);
        row = int(e_.positions.size()) - 1;
    }
    // The buttons need no update here, since editCurrentLine() ends in refreshLines(), which does
    // it.
    e_.modified = true;
    posModel_->refresh();
    setCurrentLine(row);
    editCurrentLine();
    return true;
}

// Edits the selected line in place; a placeholder cannot be edited.
void EditorDialog::editCurrentLine() {
    int r = currentLine();
    if (r < 0 || r >= int(e_.positions.size()) || e_.positions[size_t(r)].placeholder()) return;
    // A reference into the vector, so no position may be added or removed until the entry steps
    // are done.
    Position& p = e_.positions[size_t(r)];
    // entry_ replaces the dialog boxes when it is set.
    LineEntry entry = entry_ ? entry_ : lineEntryDialog(this, r + 1);
    if (EDITLBXLINE(p, NGETMINVK(cb_, p.artnr), entry, this)) e_.modified = true;
    // Needed even when nothing changed, because a line just added has not been counted in the
    // totals yet.
    refreshLines();
}

void EditorDialog::removeCurrentLine() {
    int r = currentLine();
    if (r < 0 || r >= int(e_.positions.size()) || e_.positions[size_t(r)].placeholder()) return;
    if (!askYes(this, "Delete Current Line from Order ?", " Please Select"))
        return;
    // The id is kept before the line is erased, so that saveOrder() still learns which record has
    // gone.
    if (!e_.positions[size_t(r)].recId.empty()) e_.removed.push_back(e_.positions[size_t(r)].recId);
    e_.positions.erase(e_.positions.begin() + r);
    e_.modified = true;
    posModel_->refresh();
    // The next line moves up into the selection. After removing the last of three lines (row 2),
    // row 1 is selected.
    if (!e_.positions.empty()) setCurrentLine(std::min(r, int(e_.positions.size()) - 1));
    recalc();
}

// Checks the entries, stores the order and shows it as stored. On false the window stays open with
// the data as typed. It does not touch e_.modified itself, which is why back() looks at the flag
// after the call.
bool EditorDialog::save() {
    pullHead();
    if (realLines(e_.positions) == 0) return false;
    // A date typed that is no real day (31.02.) would be stored as an empty date.
    for (int id : {edit::kPoDate, edit::kDelivDate})
        if (!controlAs<winui::DateEdit>(id)->isValidEntry()) {
            winui::msgStop(QStringLiteral("Please enter a valid date."), QStringLiteral(" ATTENTION"), this);
            control(id)->setFocus();
            return false;
        }
    // The same day is accepted, and so is an order without a delivery date.
    if (!e_.head.delivDate.empty() && e_.head.delivDate < e_.head.poDate) {
        winui::msgStop(QStringLiteral("The delivery date must not lie before the order date."),
                       QStringLiteral(" ATTENTION"), this);
        return false;
    }
    // Only real lines are stored.
    e_.positions.erase(std::remove_if(e_.positions.begin(), e_.positions.end(), [](const Position& p) { return p.placeholder(); }),
                       e_.positions.end());
    // refreshLines() below ends in recalc(), which puts the computed container into the field and
    // the head. The typed one is held here and written back to both afterwards.
    std::string container = e_.head.container;
    bool ok = saveOrder(cb_, e_);
    if (ok) {
        // The dates the save (or its mails) set, as stored.
        if (seekHead(cb_, e_.head.poNo)) {
            // Just these fields are copied from the stored head; the rest of e_ keeps what the
            // window holds.
            OrderHead stored = readHead(cb_);
            e_.head.mail2chn = stored.mail2chn;
            e_.head.conf2cust = stored.conf2cust;
            e_.head.creditNote = stored.creditNote;
            e_.head.exchgRate = stored.exchgRate;
            e_.head.valEuro = stored.valEuro;
        }
    }
    fillHead();
    refreshLines();
    setText(edit::kContainer, q(xq::trim(container)));
    e_.head.container = container;
    updateButtons();
    return ok;
}

void EditorDialog::back() {
    // A new order without a real line holds nothing worth saving, even if head fields were typed,
    // so it is closed without a question.
    bool onlyPlaceholder = e_.isNew && realLines(e_.positions) == 0;
    if (!e_.modified || onlyPlaceholder || e_.positions.empty()) {
        done(edit::kBack);
        return;
    }
    if (askYes(this, "This Order has been modified.\r\nDo you want to save your changes ?", " ATTENTION")) {
        // After "yes" the window stays open if the save failed or left the order marked as
        // modified. A "no" falls through and drops the changes.
        if (!save() || e_.modified) return;
    }
    done(edit::kBack);
}

// Qt comes here when the window is closed by its title bar. Returning without done() keeps it
// open.
void EditorDialog::reject() {
    // While the order holds unsaved changes, only "&Back" closes the window.
    if (e_.modified && !(e_.isNew && realLines(e_.positions) == 0)) return;
    done(edit::kBack);
}

// Starts one of the five follow-up functions. They get just the order number, so the order must be
// saved first or they would work on old data.
void EditorDialog::handOn(int id) {
    if (e_.modified) {
        winui::msgOk(QStringLiteral("Please save Order First !"), QStringLiteral(" ATTENTION"), this);
        return;
    }
    const CallPoints& c = cb_.calls;
    // The last branch stands for the credit note, so a new button needs its own branch here as
    // well as its id in the list in build().
    const std::function<void(ChainBill&, const std::string&)>* f =
        id == edit::kPrint       ? &c.printOrder
        : id == edit::kMailConf  ? &c.mailConfirmation
        : id == edit::kMailChina ? &c.mailToChina
        : id == edit::kInvoice   ? &c.invoice
                                 : &c.creditNote;
    if (!*f) {
        winui::msgInfo(QStringLiteral("This function is not available yet."), QStringLiteral(" INFO"), this);
        return;
    }
    (*f)(cb_, e_.head.poNo);
    // The function may have changed the stored order, for example by giving it an invoice number,
    // so it is read again. If it cannot be loaded, the window keeps the old data.
    if (auto again = loadOrder(cb_, e_.head.poNo)) {
        again->modified = false;
        e_ = std::move(*again);
        fillHead();
        refreshLines();
    }
}

// Runs the editor until it is closed. A new order is made from customer, delivery address and
// broker, while an existing one needs just poNo. If there is no order to show, it returns without
// opening a window.
void AUFEDIT(ChainBill& cb, bool isNew, const std::string& kdnr, const std::string& poNo, const std::string& delivAdr,
             const std::string& brokerId) {
    std::optional<OrderEdit> e;
    try {
        e = isNew ? newOrder(cb, kdnr, delivAdr, brokerId) : loadOrder(cb, poNo);
    } catch (const NumbersExhausted& ex) {
        winui::msgStop(mt(ex.what(), winui::LineBreaks::Semicolons), QStringLiteral(" ATTENTION"), cb.parent);
        return;
    }
    if (!e) return;
    QWidget* parent = cb.parent;
    EditorDialog d(cb, std::move(*e), parent);
    // While the editor runs, it is the parent for windows opened through cb, so they appear in
    // front of it. The old parent must come back before d is destroyed, or cb would keep a
    // dangling pointer.
    cb.parent = &d;
    d.exec();
    cb.parent = parent;
}

}  // namespace xq::chainbill

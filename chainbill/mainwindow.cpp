/*
 * Runs the chain-sales program from its start-up checks to the closing of the tables, and drives
 * its main window. The window works as a cascade: choosing a customer loads the note and the
 * orders, and choosing an order loads its positions and sets the buttons. The rows are copies held
 * in vectors, which the grid models read by row index, so a vector is refilled and its model
 * refreshed before a row is selected. Edit, cancel, delete and create work outside these copies
 * and are therefore followed by a new reading of the orders.
 */
#include "chainbill/mainwindow.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include "chainbill/documents.h"
#include "chainbill/editor.h"
#include "chainbill/invoice.h"
#include "chainbill/invoicedialog.h"
#include "chainbill/lookups.h"
#include "chainbill/order.h"
#include "chainbill/pickers.h"
#include "chainbill/startup.h"
#include "chainbill/tables.h"
#include "chainbill/workbooks.h"
#include "common/fields.h"
#include "common/winkit/lockui.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/grid.h"
#include "platform/winui/msgbox.h"
#include "platform/xbase/table.h"

namespace xq::chainbill {

namespace {
// Message texts come with two notations for a line break: CR LF for those put together here,
// semicolons for the start-up errors MAIN shows.
QString mt(std::string_view s, winui::LineBreaks b = winui::LineBreaks::CrLf) { return winui::messageText(s, b); }
}  // namespace

namespace {

const char* const kVersion = "1.0";

QString q(const std::string& s) { return QString::fromStdString(s); }
using common::textAt;
// An empty date gives an empty cell instead of going through the date format.
std::string day(xq::Date d) { return d.empty() ? std::string() : xq::dtoc(d, dateFormat()); }
std::string amount(double v, const char* picture) { return xq::transform(xq::Value(v, 12, 2), picture); }

const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

}  // namespace

// The invoice number is tested before the mail date, so an order that was invoiced but never
// mailed counts as Done. Without an invoice number, an empty mail date gives NotSent and a filled
// one NotInvoiced.
OrderState orderState(bool pastEnd, const std::string& invNo, xq::Date mail2chn) {
    if (pastEnd) return OrderState::None;
    if (!xq::empty(invNo)) return OrderState::Done;
    if (mail2chn.empty()) return OrderState::NotSent;
    return OrderState::NotInvoiced;
}

QColor stateColor(OrderState s) {
    switch (s) {
        case OrderState::Done: return QColor(0, 170, 0);
        case OrderState::NotSent: return QColor(220, 0, 0);
        case OrderState::NotInvoiced: return QColor(240, 210, 0);
        // None leaves the switch for the grey below. There is no default branch, so a compiler
        // that checks switches over enums can point out a state added later.
        case OrderState::None: break;
    }
    return QColor(160, 160, 160);
}

QIcon stateIcon(OrderState s) {
    // A picture rather than the cell's colour: the selection band paints over a cell's colour, and
    // the state of the order the user stands on is the one that matters. The same picture for the
    // selected row, so that the style does not tint it.
    QPixmap pm(16, 16);
    // A new pixmap has undefined content, so it is cleared before the square is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(stateColor(s));
    // With the one-pixel outline the square covers pixels 1 to 14, which leaves a margin of one
    // pixel on all sides of the 16 by 16 picture.
    p.drawRect(1, 1, 13, 13);
    // Painting must be finished before the pixmap is handed to the icon.
    p.end();
    QIcon icon;
    icon.addPixmap(pm, QIcon::Normal);
    icon.addPixmap(pm, QIcon::Selected);
    icon.addPixmap(pm, QIcon::Active);
    return icon;
}

MainWindow::MainWindow(ChainBill& cb, QWidget* parent)
    : winui::Dialog(QStringLiteral(" 3 Way Orders  ") + QString::fromLatin1(kVersion), parent), cb_(cb) {
    setObjectName(QStringLiteral("START"));
    // The selected order supplies the ship-to address and the broker; with none selected, sel is
    // null and both are passed as empty texts.
    editor_ = [](ChainBill& c, bool isNew, const std::string& kdnr, const std::string& poNo, const OrderRow* sel) {
        AUFEDIT(c, isNew, kdnr, poNo, sel ? sel->delivAdr : std::string(), sel ? sel->brokerId : std::string());
    };
    cancelQuestion_ = [this](const std::string& poNo, bool customer, bool suppliers) {
        return askCancel(this, poNo, customer, suppliers);
    };
    build();
    loadCustomers();
    // Without customers, row -1 runs the same path and leaves the note, orders and positions
    // empty.
    selectCustomer(customers_.empty() ? -1 : 0);
}

void MainWindow::build() {
    setClientSize(1240, 760);
    const QColor red(200, 0, 0);

    customerModel_ = new winui::GridModel(this);
    customerModel_->setRowCount([this] { return int(customers_.size()); });
    customerModel_->addColumn(winui::gridColumn(QStringLiteral(" Customer"), 210, [this](int r) { return q(customers_[size_t(r)].name); }));
    customerModel_->addColumn(winui::gridColumn(QStringLiteral("Cust.No."), 70, [this](int r) { return q(customers_[size_t(r)].kdnr); }));
    customerGrid_ = add(start::kCustomers, new winui::GridView(customerModel_), QRect(10, 10, 310, 520));
    customerGrid_->setSearchColumn(0);
    connect(customerGrid_, &winui::GridView::currentRowChanged, this, [this](int r) {
        // selectCustomer stores the row before it moves the grid, so a signal raised by that move
        // finds the rows equal and ends here instead of loading everything again.
        if (r != customerRow_) selectCustomer(r);
    });

    note_ = add(start::kNote, new QPlainTextEdit(), QRect(10, 540, 310, 170));
    addButton(start::kSaveNote, QStringLiteral("Save Info"), QRect(10, 716, 120, 30));
    onClick(start::kSaveNote, [this] { saveNote(); });

    orderModel_ = new winui::GridModel(this);
    orderModel_->setRowCount([this] { return int(orders_.size()); });
    // Has no text; the state is shown by the icon alone. Being added before the loop below, this
    // column does not get the red of credit notes.
    winui::GridColumn state = winui::gridColumn(QString(), 26, [](int) { return QString(); });
    state.icon = [this](int r) { return stateIcon(orders_[size_t(r)].state); };
    orderModel_->addColumn(state);
    // Turns a member of OrderRow into a cell reader. The reader looks into orders_ at each call,
    // so a reload needs no new columns.
    auto o = [this](std::string OrderRow::*f) { return [this, f](int r) { return q(orders_[size_t(r)].*f); }; };
    // Taken by value because the elements of the list are const and the colour function is still
    // to be set on the column.
    for (auto c : {winui::gridColumn(QStringLiteral(" PO No."), 70, o(&OrderRow::poNo)),
                   winui::gridColumn(QStringLiteral(" Date"), 82, o(&OrderRow::date)),
                   winui::gridColumn(QStringLiteral(" Delivery"), 82, o(&OrderRow::delivery)),
                   winui::gridColumn(QStringLiteral("Total  "), 100, kRight, o(&OrderRow::total)),
                   winui::gridColumn(QStringLiteral(" Curr"), 44, o(&OrderRow::currency)),
                   winui::gridColumn(QStringLiteral(" Ord.- Conf. "), 90, o(&OrderRow::conf)),
                   winui::gridColumn(QStringLiteral(" Mail2Chn "), 90, o(&OrderRow::mail)),
                   winui::gridColumn(QStringLiteral("  Inv.No"), 70, o(&OrderRow::invNo)),
                   winui::gridColumn(QStringLiteral("  Inv.Date"), 90, o(&OrderRow::invDate))}) {
        c.foreground = [this, red](int r) -> std::optional<QColor> {
            if (orders_[size_t(r)].creditNote) return red;
            return std::nullopt;
        };
        orderModel_->addColumn(c);
    }
    orderGrid_ = add(start::kOrders, new winui::GridView(orderModel_), QRect(330, 10, 900, 320));
    connect(orderGrid_, &winui::GridView::currentRowChanged, this, [this](int r) {
        // The same guard as for customers: selectOrder stores its row first, so the echo of its
        // own move is ignored.
        if (r != orderRow_) selectOrder(r);
    });
    // The row passed in is not used; edit() works on orderRow_, which the selection keeps up to
    // date.
    connect(orderGrid_, &winui::GridView::rowActivated, this, [this](int) { edit(); });

    struct Legend {
        int id;
        OrderState s;
        const char* text;
    };
    int x = 340;
    // The boxes take their colours from stateColor and so match the icons in the grid. They stand
    // 190 apart, at 340, 530 and 720.
    for (const Legend& l : {Legend{start::kLegendDone, OrderState::Done, "= Done"},
                            Legend{start::kLegendNoMail, OrderState::NotSent, "= No Mail To China"},
                            Legend{start::kLegendNoInvoice, OrderState::NotInvoiced, "= No Invoice Yet"}}) {
        auto* box = new QLabel(this);
        box->setGeometry(x, 338, 18, 18);
        box->setStyleSheet(QStringLiteral("background:%1;border:1px solid #555;").arg(stateColor(l.s).name()));
        addLabel(l.id, QString::fromUtf8(l.text), QRect(x + 24, 336, 150, 22));
        x += 190;
    }

    positionModel_ = new winui::GridModel(this);
    positionModel_->setRowCount([this] { return int(positions_.size()); });
    auto p = [this](std::string PositionRow::*f) { return [this, f](int r) { return q(positions_[size_t(r)].*f); }; };
    for (auto c : {winui::gridColumn(QStringLiteral("Cust.No"), 70, p(&PositionRow::custId)),
                   winui::gridColumn(QStringLiteral(" PO No."), 70, p(&PositionRow::poNo)),
                   winui::gridColumn(QStringLiteral(" Date"), 82, p(&PositionRow::date)),
                   winui::gridColumn(QStringLiteral(" Article"), 200, p(&PositionRow::artnr)),
                   winui::gridColumn(QStringLiteral("Qty "), 80, kRight, p(&PositionRow::qty)),
                   winui::gridColumn(QStringLiteral("Total "), 110, kRight, p(&PositionRow::total)),
                   winui::gridColumn(QStringLiteral(" Volume cbm "), 110, kRight, p(&PositionRow::volume))}) {
        // The flag was copied from the order when the positions were loaded, so the positions of a
        // credit note are red like their order.
        c.foreground = [this, red](int r) -> std::optional<QColor> {
            if (positions_[size_t(r)].creditNote) return red;
            return std::nullopt;
        };
        positionModel_->addColumn(c);
    }
    positionGrid_ = add(start::kPositions, new winui::GridView(positionModel_), QRect(330, 366, 900, 330));

    addButton(start::kEdit, QStringLiteral("Edit"), QRect(330, 712, 130, 34));
    addButton(start::kCancelOrder, QStringLiteral("Storno"), QRect(470, 712, 130, 34));
    addButton(start::kDelete, QStringLiteral("Delete"), QRect(610, 712, 130, 34));
    addButton(start::kNewOrder, QStringLiteral("Create New Order"), QRect(750, 712, 170, 34));
    addButton(start::kClose, QStringLiteral("&Close"), QRect(1100, 712, 130, 34));
    onClick(start::kEdit, [this] { edit(); });
    onClick(start::kCancelOrder, [this] { cancelOrder(); });
    onClick(start::kDelete, [this] { deleteOrder(); });
    onClick(start::kNewOrder, [this] { createOrder(); });
}

void MainWindow::loadCustomers() {
    customers_.clear();
    xbase::Table& kd = cb_.area("KD");
    // The list follows this index, and a grid row is simply the place in customers_. The list is
    // read once, when the window is made.
    kd.setOrder("xkdsuch");
    const ChainCustomerFields& f = cb_.f().kd;
    for (kd.goTop(); !kd.eof(); kd.skip()) customers_.push_back({textAt(kd, f.NAME1), textAt(kd, f.KDNR)});
    customerModel_->refresh();
}

// Row -1 means no customer. The row is stored before the grid is moved, which the signal handler
// relies on.
void MainWindow::selectCustomer(int row) {
    customerRow_ = row;
    if (row >= 0 && customerGrid_->currentRow() != row) customerGrid_->setCurrentRow(row);
    QString note;
    // Once the note field was found missing it is not read again, so the message does not return
    // with every customer.
    if (row >= 0 && !noteMissing_) {
        try {
            note = q(CGETKDINFO(cb_, customers_[size_t(row)].kdnr));
        } catch (const common::UnknownFieldError& e) {
            noteUnavailable(e.what());
        }
    }
    // Also set when the reading failed: otherwise the former customer's note would stay in view
    // beside the new customer.
    note_->setPlainText(note);
    // -1 asks for the last order, since a row kept from another customer would mean nothing here.
    loadOrders(-1);
}

void MainWindow::loadOrders(int keepRow) {
    orders_.clear();
    if (customerRow_ >= 0) {
        xbase::Table& au = cb_.area("AU");
        au.setOrder("cust_id");
        const common::ChainHeadFields& f = cb_.f().au;
        using common::dateAt;
        // Padded to the full field width so that it compares with the index keys as they are
        // stored. The same key as lower and upper bound limits the walk to this one customer.
        std::string kdnr = xq::padr(customers_[size_t(customerRow_)].kdnr, au.fieldDef(f.CUST_ID).length);
        au.setScope(std::optional<std::string>(kdnr), std::optional<std::string>(kdnr));
        for (au.goTop(); !au.eof(); au.skip()) {
            OrderRow r;
            r.recno = au.recno();
            r.poNo = textAt(au, f.PO_NO);
            r.date = day(dateAt(au, f.PO_DATE));
            r.delivery = day(dateAt(au, f.DELIV_DATE));
            r.invNo = textAt(au, f.INV_NO);
            // Without an invoice number the goods value is shown, afterwards the invoice total.
            // The choice has to come after invNo has been read.
            r.total = amount(common::numberAt(au, r.invNo.empty() ? f.VAL_GOODS : f.INV_TOTAL), "@E 999,999.99");
            r.currency = au.str(f.CURRENCY);
            r.conf = day(dateAt(au, f.CONF2CUST));
            r.mail = day(dateAt(au, f.MAIL2CHN));
            r.invDate = day(dateAt(au, f.INV_DATE));
            r.creditNote = common::flagAt(au, f.CREDITNOTE);
            r.state = orderState(false, r.invNo, dateAt(au, f.MAIL2CHN));
            r.delivAdr = textAt(au, f.DELIV_ADR);
            r.brokerId = textAt(au, f.BROKER_ID);
            orders_.push_back(std::move(r));
        }
        // The table is shared with the rest of the program; a scope left on it would hide the
        // other customers' orders from later searches.
        au.clearScope();
    }
    orderModel_->refresh();
    // A negative keepRow selects the last order. A kept row is limited to the rows left: with row
    // 4 kept and four orders remaining, min(4, 3) selects row 3. No orders give -1.
    int row = orders_.empty() ? -1 : keepRow >= 0 ? std::min(keepRow, int(orders_.size()) - 1) : int(orders_.size()) - 1;
    orderRow_ = -2;
    selectOrder(row);
}

// With -1 the positions are emptied and the buttons that need an order are set accordingly.
void MainWindow::selectOrder(int row) {
    orderRow_ = row;
    if (row >= 0 && orderGrid_->currentRow() != row) orderGrid_->setCurrentRow(row);
    loadPositions();
    updateButtons();
}

void MainWindow::loadPositions() {
    positions_.clear();
    if (orderRow_ >= 0) {
        const OrderRow& o = orders_[size_t(orderRow_)];
        xbase::Table& po = cb_.area("PO");
        po.setOrder("aufnr");
        const common::ChainPosFields& f = cb_.f().po;
        using common::numberAt;
        // The same padded key and one-value scope as for the orders, here over the order number.
        std::string key = xq::padr(o.poNo, po.fieldDef(f.PO_NO).length);
        po.setScope(std::optional<std::string>(key), std::optional<std::string>(key));
        for (po.goTop(); !po.eof(); po.skip()) {
            PositionRow r;
            r.custId = textAt(po, f.CUST_ID);
            r.poNo = textAt(po, f.PO_NO);
            r.date = day(common::dateAt(po, f.SUB_DATE));
            r.artnr = textAt(po, f.ARTNR);
            r.qty = xq::transform(xq::Value(numberAt(po, f.ORDER_QTY), 8, 0), "@E 999,999");
            r.total = amount(numberAt(po, f.N_TOTAL), "@E 999,999.99");
            // Quantity times volume of one: 4 with 0.125 gives 0.5, shown with three decimals.
            r.volume = xq::transform(xq::Value(numberAt(po, f.MBOX_QTY) * numberAt(po, f.MB_VOLUME), 10, 3),
                                     "@E 99,999.999");
            r.creditNote = o.creditNote;
            positions_.push_back(std::move(r));
        }
        po.clearScope();
    }
    positionModel_->refresh();
    if (!positions_.empty()) positionGrid_->setCurrentRow(0);
}

void MainWindow::updateButtons() {
    bool has = orderRow_ >= 0;
    // Storno is offered just for an order without an invoice number. The test of has comes first
    // and keeps orders_ from being indexed with -1.
    setEnabled(start::kCancelOrder, has && orders_[size_t(orderRow_)].invNo.empty());
    // Stays enabled even without an order; deleteOrder() then returns without doing anything.
    setEnabled(start::kDelete, true);
    setEnabled(start::kNewOrder, customerRow_ >= 0);
}

// Keeps the row number, not the order: after a deletion the order that moved up into the row
// becomes the selected one.
void MainWindow::refreshOrders() { loadOrders(orderRow_); }

QString MainWindow::note() const { return note_->toPlainText(); }
void MainWindow::setNote(const QString& text) { note_->setPlainText(text); }

// AUFCANCEL and AUFDEL are given no order number and depend on where the head table stands.
// Loading the orders has walked that table to its end, so the selected order must be sought again
// first. On false the caller does nothing.
bool MainWindow::positionOnOrder() {
    if (orderRow_ < 0) return false;
    return seekHead(cb_, orders_[size_t(orderRow_)].poNo);
}

void MainWindow::edit() {
    // An order without positions gets the same message as no order at all.
    if (orderRow_ < 0 || positions_.empty()) {
        winui::msgOk(QStringLiteral("There are no records for Editing"), QStringLiteral(" ATTENTION"), this);
        return;
    }
    // A copy, not a reference: reading the orders again while the editor is open would refill
    // orders_ and leave a pointer into it dangling.
    const OrderRow sel = orders_[size_t(orderRow_)];
    editor_(cb_, false, customers_[size_t(customerRow_)].kdnr, sel.poNo, &sel);
    refreshOrders();
}

void MainWindow::cancelOrder() {
    if (!positionOnOrder()) return;
    // The question is passed along as a function, so a test can answer it through
    // setCancelQuestion without a dialog.
    AUFCANCEL(cb_, cancelQuestion_);
    refreshOrders();
}

void MainWindow::deleteOrder() {
    if (!positionOnOrder()) return;
    AUFDEL(cb_, false);
    refreshOrders();
}

void MainWindow::createOrder() {
    if (customerRow_ < 0) return;
    const OrderRow* sel = orderRow_ >= 0 ? &orders_[size_t(orderRow_)] : nullptr;
    // Copied for the same reason as in edit(). The selected order merely lends its details to the
    // new one, whose order number is passed empty.
    OrderRow copy = sel ? *sel : OrderRow{};
    editor_(cb_, true, customers_[size_t(customerRow_)].kdnr, std::string(), sel ? &copy : nullptr);
    // Selects the last row instead of returning to the order that was selected before.
    loadOrders(-1);
}

void MainWindow::saveNote() {
    if (customerRow_ < 0 || noteMissing_) return;
    try {
        // The editor returns its line breaks as LF; SAVEKDINFO stores them as "<br>".
        SAVEKDINFO(cb_, customers_[size_t(customerRow_)].kdnr, note_->toPlainText().toStdString());
    } catch (const common::UnknownFieldError& e) {
        noteUnavailable(e.what());
    }
}

// The flag is set before the message opens, because a message box runs its own event loop, and a
// customer selected meanwhile must not try the reading again. It also stops saveNote() when that
// is called without the button.
void MainWindow::noteUnavailable(const std::string& why) {
    // Said once; the note stays empty and cannot be saved for the rest of the run.
    noteMissing_ = true;
    note_->setReadOnly(true);
    setEnabled(start::kSaveNote, false);
    winui::msgStop(mt(why + "\r\nThe customers' chain-sales notes can be neither shown nor saved."),
                   QStringLiteral(" ATTENTION"), this);
}

void START(ChainBill& cb) {
    MainWindow w(cb);
    cb.parent = &w;
    w.exec();
    // The window is destroyed on return, so the pointer to it must not outlive this function.
    cb.parent = nullptr;
}

int MAIN() {
    // Static, because setLockUi is given its address and it has to outlive the calls made during
    // the whole run.
    static WindowLockUi lockUi;
    common::setLockUi(&lockUi);
    ChainBill cb;
    cb.user = common::readUserName();
    cb.workDir = std::filesystem::current_path();
    cb.paths = settings::pathMap();
    installPickers(cb.calls);
    installInvoicing(cb.calls);
    installDocuments(cb.calls);
    installWorkbooks(cb.calls);
    // Captures cb by reference, which holds because the function is stored inside cb itself and so
    // goes when cb goes.
    cb.calls.cancellationDocument = [&cb](const std::string& poNo) { DOCPRINT(cb, poNo, 9, false); };
    // Checked before the settings and tables are touched; a set result carries the text and title
    // of the refusal, and the program ends with code 1.
    if (auto bad = checkUserCode(cb.user)) {
        winui::msgStop(mt(bad->text, winui::LineBreaks::Semicolons), q(bad->title));
        return 1;
    }
    GETINIVALS(cb.workDir, cb.code(), cb.printers, cb.position);
    // As above, a result means failure. The unfinished bookings below need the open tables, so
    // they come after this and before the window shows any orders.
    if (auto bad = OPENDBFS(cb)) {
        winui::msgStop(mt(bad->text, winui::LineBreaks::Semicolons), q(bad->title));
        return 1;
    }
    // Bookings a program left unfinished (killed, power cut) are finished first.
    for (const std::string& open : recoverChainJournals(cb))
        winui::msgStop(mt(open + "\r\nPlease inform the administrator."), QStringLiteral(" ATTENTION"));
    START(cb);
    // Reached once the window has been closed, when nothing in it reads the tables any more.
    cb.session.closeAll();
    return 0;
}

}  // namespace xq::chainbill

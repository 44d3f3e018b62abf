// The order list window.
#include "orderpad/orderlist_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "common/fields.h"
#include "common/keepposition.h"
#include "orderpad/callpoints.h"
#include "orderpad/dialogs.h"
#include "orderpad/gridcolumns.h"
#include "orderpad/editing.h"
#include "orderpad/formats.h"
#include "orderpad/supplier_dialog.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"

namespace xq::orderpad {

namespace {

// Shows suppliers, the orders of one supplier and the lines of one order as three linked grids,
// and starts the actions on the current order. The first two grids hold record numbers and fetch
// each cell from LF or BS on demand, which moves that table's record pointer; the lines are a copy
// in poLines_. A new supplier goes through supplierChanged, which scopes BS and loads the orders,
// then orderChanged, which loads the lines and switches the buttons. scopedLfnr_ holds the
// supplier BS was last scoped to, and setting it to "\x01" forces the next supplierChanged to
// reload.
QString q(const std::string& s) { return QString::fromStdString(s); }

// None gives a null icon, so the cell stays blank; whatever is neither done nor partial falls
// through to red.
QIcon statusIcon(OrderPicture picture) {
    if (picture == OrderPicture::None) return QIcon();
    const QColor c = picture == OrderPicture::BO_DONE      ? QColor(0, 170, 0)
                     : picture == OrderPicture::BO_PARTIAL ? QColor(255, 204, 0)
                                                           : QColor(220, 0, 0);
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon, as a pixmap
        // must not be copied while it is being painted on.
        QPainter painter(&pm);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(c);
        painter.setPen(Qt::black);
        // With the one-pixel pen the outline runs from 0.5 to 13.5, so the circle fits into the 14
        // pixels without being cut.
        painter.drawEllipse(1, 1, 12, 12);
    }
    // The same picture on the selected row: the state of the current order is not tinted away by
    // the selection band.
    QIcon icon;
    icon.addPixmap(pm, QIcon::Normal);
    icon.addPixmap(pm, QIcon::Selected);
    return icon;
}

const QColor kActiveHead(255, 204, 0);

}  // namespace

// The order of the tests sets the precedence: a missing supplier number beats both flags, and an
// order flagged complete and partial at once counts as BO_DONE.
OrderPicture orderPicture(const std::string& lfnr, bool complete, bool partial) {
    if (lfnr.empty()) return OrderPicture::None;
    if (complete) return OrderPicture::BO_DONE;
    if (partial) return OrderPicture::BO_PARTIAL;
    return OrderPicture::BO_OPEN;
}

// Walks the table from top to end, so the caller must have set order and scope before. The record
// current at the start is restored afterwards, unless its number was 0.
void TableRows::load(xbase::Table& t) {
    recs.clear();
    uint32_t keep = t.recno();
    for (t.goTop(); !t.eof(); t.skip()) recs.push_back(t.recno());
    if (keep) t.goTo(keep);
}

// Returns -1 for a record outside the loaded rows, for example one of another supplier; callers
// test for that before they move a grid.
int TableRows::rowOf(uint32_t recno) const {
    for (size_t i = 0; i < recs.size(); ++i)
        if (recs[i] == recno) return int(i);
    return -1;
}

OrderListWindow::OrderListWindow(OrderPad& p, QWidget* parent)
    : winui::Dialog(QStringLiteral(" Lieferantenbestellungen"), parent), p_(p) {
    setClientSize(1000, 640);
    setEscapeCloses(false);
    xbase::Table& lf = p_.area("LF");
    xbase::Table& bs = p_.area("BS");

    // The button bar.
    struct B {
        int id;
        const char* text;
        const char* tip;
    };
    const B buttons[] = {{kSuppliersButton, "Lieferanten", "Verwaltung der Lieferantendaten"},
                         {kSearch, "Suchen", "Bestellung über PO-Nr. oder Namen suchen"},
                         {kEdit, "Bearbeiten", "Bestellung bearbeiten"},
                         {kDelete, "Löschen", "Bestellung löschen"},
                         {kMailAgain, "Erneut mailen", "Bestellung erneut mailen"},
                         {kChina, "Nach China", "Bestellung nach China mailen"},
                         {kNew, "Neue Bestellung", "Neue Bestellung"},
                         {kClose, "Beenden", "Programm beenden und zurück zu Windows"},
                         {kPending, "Offen", "Was hängt offen ?( noch nicht programmiert )"}};
    // Nine buttons of 104 pixels at a step of 110 start at 8 and end at 888 + 104 = 992, which
    // leaves the same margin of 8 in the 1000 wide window. A tenth would not fit.
    int x = 8;
    for (const auto& b : buttons) {
        QPushButton* btn = addButton(b.id, QString::fromUtf8(b.text), QRect(x, 8, 104, 32));
        btn->setToolTip(QString::fromUtf8(b.tip));
        x += 110;
    }

    // Suppliers.
    supplierModel_ = new winui::GridModel(this);
    supplierModel_->setRowCount([this] { return int(supplierRows_.recs.size()); });
    const common::SupplierFields& lff = p_.fields.lf();
    // Goes to the row's record before reading and gives an empty text for a row out of range or a
    // record that can't be reached. The columns take a copy of this lambda because they are used
    // long after the constructor has returned.
    auto lfRead = [this](int row, int field) {
        xbase::Table& t = p_.area("LF");
        if (row < 0 || size_t(row) >= supplierRows_.recs.size() || !t.goTo(supplierRows_.recs[size_t(row)])) return std::string();
        return common::textAt(t, field);
    };
    // Only the last two characters are shown, so supplier "001" appears as "01". Code that needs
    // the full number takes it from currentLfnr, not from the cell.
    supplierModel_->addColumn(column(QString::fromUtf8("Nr."), 40, Qt::AlignLeft | Qt::AlignVCenter,
                               [lfRead, &lff](int r) { return q(xq::right(lfRead(r, lff.LFNR), 2)); }));
    supplierModel_->addColumn(column(QString::fromUtf8(" Name"), 232, Qt::AlignLeft | Qt::AlignVCenter, [lfRead, &lff](int r) {
                                   std::string n2 = lfRead(r, lff.NAME2);
                                   return q(lfRead(r, lff.NAME1) + (n2.empty() ? "" : "\n" + n2));
                               }));
    suppliers_ = add(kSuppliers, new winui::GridView(supplierModel_), QRect(8, 48, 280, 584));
    suppliers_->setFrozenColumns(1);
    // " Name" shows NAME1 and NAME2 in two lines, each cut short rather than wrapped into a third.
    suppliers_->setRowLines(2);
    // The frozen number column and the scrolling rest are separate table views with a header each,
    // so both must be connected for a click on either head to sort.
    for (QTableView* v : {suppliers_->frozenView(), suppliers_->scrollView()})
        connect(v->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) { sortSuppliers(col == 0 ? 1 : 2); });
    connect(suppliers_, &winui::GridView::currentRowChanged, this, [this](int) { supplierChanged(); });

    // Orders of the supplier.
    addLabel(kOrdersCaption, " POs at", QRect(296, 48, 300, 40));
    orderModel_ = new winui::GridModel(this);
    orderModel_->setRowCount([this] { return int(orderRows_.recs.size()); });
    // Returns BS standing on the row's record, or nullptr. The pointer is good for reading at
    // once; the next cell moves the same table to another record.
    auto bsAt = [this](int row) -> xbase::Table* {
        xbase::Table& t = p_.area("BS");
        if (row < 0 || size_t(row) >= orderRows_.recs.size() || !t.goTo(orderRows_.recs[size_t(row)])) return nullptr;
        return &t;
    };
    winui::GridColumn status = column(QString::fromUtf8(""), 24, Qt::AlignLeft);
    // The column has no text of its own, as the state is told by the icon alone.
    status.value = [](int) { return QString(); };
    const common::SupplierOrderFields& h = p_.fields.bs();
    status.icon = [bsAt, &h](int r) {
        xbase::Table* t = bsAt(r);
        if (!t) return QIcon();
        return statusIcon(orderPicture(common::textAt(*t, h.LFNR), common::flagAt(*t, h.COMPLETE),
                                       common::flagAt(*t, h.PARTIAL)));
    };
    orderModel_->addColumn(status);
    orderModel_->addColumn(column(QString::fromUtf8("PO-Nr."), 70, Qt::AlignLeft | Qt::AlignVCenter,
                            [bsAt, &h](int r) { auto* t = bsAt(r); return t ? q(common::textAt(*t, h.BESTNR)) : QString(); }));
    orderModel_->addColumn(column(QString::fromUtf8("bestellt"), 70, Qt::AlignLeft | Qt::AlignVCenter, [bsAt, &h](int r) {
                                auto* t = bsAt(r);
                                return t ? q(CFMTSHORT(common::dateAt(*t, h.BESTAM))) : QString();
                            }));
    orderModel_->addColumn(column(QString::fromUtf8("erledigt"), 70, Qt::AlignLeft | Qt::AlignVCenter, [bsAt, &h](int r) {
                                auto* t = bsAt(r);
                                return t ? q(CFMTSHORT(common::dateAt(*t, h.ERLEDIGTAM))) : QString();
                            }));
    orders_ = add(kOrders, new winui::GridView(orderModel_), QRect(296, 92, 260, 380));
    connect(orders_, &winui::GridView::currentRowChanged, this, [this](int) { orderChanged(); });
    // Takes its pictures from statusIcon, so the legend keeps the same colours as the list.
    auto legend = [&](int y, OrderPicture c, const char* t) {
        auto* pic = new QLabel(this);
        pic->setPixmap(statusIcon(c).pixmap(14, 14));
        pic->setGeometry(300, y, 16, 16);
        auto* l = new QLabel(QString::fromUtf8(t), this);
        l->setGeometry(320, y, 220, 16);
    };
    legend(480, OrderPicture::BO_DONE, "= komplett erledigt");
    legend(498, OrderPicture::BO_PARTIAL, "= teilweise geliefert");
    legend(516, OrderPicture::BO_OPEN, "= noch nichts geliefert ");
    info_ = add(kInfo, new QPlainTextEdit, QRect(296, 540, 260, 92));
    info_->setReadOnly(true);

    // Lines of the order.
    addLabel(kLinesCaption, " Details Of PO# ", QRect(564, 48, 420, 40));
    lineModel_ = new winui::GridModel(this);
    lineModel_->setRowCount([this] { return int(poLines_.size()); });
    // Points into poLines_, which orderChanged replaces as a whole, so the pointer must not be
    // kept beyond the one cell.
    auto lineAt = [this](int r) -> const PoLine* { return r >= 0 && size_t(r) < poLines_.size() ? &poLines_[size_t(r)] : nullptr; };
    lineModel_->addColumn(column(QString::fromUtf8("Artikel"), 170, Qt::AlignLeft | Qt::AlignVCenter, [lineAt](int r) { auto* l = lineAt(r); return l ? q(l->artnr) : QString(); }));
    lineModel_->addColumn(column(QString::fromUtf8("bestellt"), 70, Qt::AlignRight | Qt::AlignVCenter, [lineAt](int r) {
                               auto* l = lineAt(r);
                               // An order without lines still shows one placeholder row with an
                               // empty article; its quantities stay blank instead of showing 0.
                               return l && !l->artnr.empty() ? QString::number(l->bestanz, 'f', 0) : QString();
                           }));
    lineModel_->addColumn(column(QString::fromUtf8("bestätigt"), 70, Qt::AlignRight | Qt::AlignVCenter, [lineAt](int r) {
                               auto* l = lineAt(r);
                               return l && !l->artnr.empty() ? QString::number(l->getAnz, 'f', 0) : QString();
                           }));
    lineModel_->addColumn(column(QString::fromUtf8("Lieferung"), 80, Qt::AlignLeft | Qt::AlignVCenter, [lineAt](int r) { auto* l = lineAt(r); return l ? q(l->termin) : QString(); }));
    lines_ = add(kLines, new winui::GridView(lineModel_), QRect(564, 92, 428, 540));

    onClick(kClose, [this] { end(kClose); });
    onClick(kNew, [this] { newOrder(); });
    onClick(kMailAgain, [this] { mailAgain(); });
    onClick(kEdit, [this] { editOrder(); });
    onClick(kDelete, [this] { deleteOrder(); });
    onClick(kSearch, [this] { search(); });
    onClick(kPending, [this] { refreshAll(); });
    onClick(kSuppliersButton, [this] {
        {
            // The inner block ends the KeepPosition object before refreshAll starts to move LF
            // itself.
            common::KeepPosition keep(p_.area("LF"));
            LFADMIN(p_);
        }
        refreshAll();
    });
    onClick(kChina, [this] {
        if (hasLines_) MAIL2CHINA(p_, currentBestnr());
    });

    bs.setOrder("liefnr");
    lf.goTop();
    // The first load comes last in the constructor because it runs through supplierChanged and
    // orderChanged, which use the order grid, the info box, the line grid and the buttons.
    sortSuppliers(2);
    suppliers_->setFocus();
}

// Re-sorts the suppliers and stays on the current one, but its order list goes back to the first
// order, since showSupplier is called without an order record.
void OrderListWindow::sortSuppliers(int order) {
    // Must be read before the rows are reloaded: afterwards the same row number may stand for a
    // different supplier.
    std::string keep = currentLfnr();
    supplierOrder_ = order;
    xbase::Table& lf = p_.area("LF");
    lf.setOrder(order == 1 ? "lfnr" : "lfname");
    supplierModel_->setColumnHead(0, order == 1 ? QStringLiteral("Nr. *") : QStringLiteral("Nr."),
                                  order == 1 ? std::optional<QColor>(kActiveHead) : std::nullopt);
    supplierModel_->setColumnHead(1, order == 2 ? QStringLiteral(" Name *") : QStringLiteral(" Name"),
                                  order == 2 ? std::optional<QColor>(kActiveHead) : std::nullopt);
    supplierRows_.load(lf);
    suppliers_->refresh();
    if (!keep.empty()) showSupplier(keep);
    else if (!supplierRows_.recs.empty()) suppliers_->setCurrentRow(0);
    // Does nothing if showSupplier has already scoped BS to this supplier. With an empty list it
    // still runs the first time, because "" differs from the starting value "\x01".
    supplierChanged();
}

// Moves LF to the current supplier's record as a side effect; "" means no current row or a record
// that can't be reached.
std::string OrderListWindow::currentLfnr() {
    int r = suppliers_ ? suppliers_->currentRow() : -1;
    xbase::Table& lf = p_.area("LF");
    if (r < 0 || size_t(r) >= supplierRows_.recs.size() || !lf.goTo(supplierRows_.recs[size_t(r)])) return "";
    return common::textAt(lf, p_.fields.lf().LFNR);
}

std::string OrderListWindow::currentBestnr() {
    int r = orders_->currentRow();
    xbase::Table& bs = p_.area("BS");
    if (r < 0 || size_t(r) >= orderRows_.recs.size() || !bs.goTo(orderRows_.recs[size_t(r)])) return "";
    return common::textAt(bs, p_.fields.bs().BESTNR);
}

void OrderListWindow::supplierChanged() {
    std::string lfnr = currentLfnr();
    // The grid's signal and the explicit calls can both arrive for one move; the second one ends
    // here instead of loading the orders again.
    if (lfnr == scopedLfnr_) return;
    scopedLfnr_ = lfnr;
    xbase::Table& bs = p_.area("BS");
    bs.setOrder("liefnr");
    // Lower and upper bound are the same key padded to three characters, so "001" to "001" leaves
    // just this supplier's orders. The rows must be loaded after this, as load walks the scope.
    bs.setScope(std::optional<xq::Value>(xq::Value(xq::padr(lfnr, 3))), std::optional<xq::Value>(xq::Value(xq::padr(lfnr, 3))));
    orderRows_.load(bs);
    orders_->refresh();
    xbase::Table& lf = p_.area("LF");
    std::string caption = " POs at\r\n ";
    int r = suppliers_->currentRow();
    if (r >= 0 && size_t(r) < supplierRows_.recs.size() && lf.goTo(supplierRows_.recs[size_t(r)]))
        caption += common::textAt(lf, p_.fields.lf().NAME1) + "\r\n " + common::textAt(lf, p_.fields.lf().NAME2);
    setText(kOrdersCaption, winui::messageText(caption));
    orders_->setCurrentRow(0);
    // Called outright so that info, lines and buttons also follow when row 0 was current already.
    orderChanged();
}

void OrderListWindow::orderChanged() {
    std::string bestnr = currentBestnr();
    info_->setPlainText(winui::messageText(CGETBSINFO(p_, bestnr)));
    // AGETPOS also sets hasLines_, so enableButtons has to come after it.
    poLines_ = AGETPOS(p_, bestnr, hasLines_);
    setText(kLinesCaption, q(" Details Of PO# " + bestnr));
    lines_->refresh();
    enableButtons();
}

void OrderListWindow::enableButtons() {
    // The actions behind these buttons test hasLines_ themselves too, because they can also be
    // called directly from code.
    for (int id : {int(kEdit), int(kDelete), int(kMailAgain), int(kChina)}) setEnabled(id, hasLines_);
}

// Notes supplier and order by number and record before reloading, since row numbers lose their
// meaning once the rows are read anew.
void OrderListWindow::refreshAll() {
    std::string lfnr = currentLfnr();
    uint32_t rec = 0;
    if (int r = orders_->currentRow(); r >= 0 && size_t(r) < orderRows_.recs.size()) rec = orderRows_.recs[size_t(r)];
    supplierRows_.load(p_.area("LF"));
    suppliers_->refresh();
    showSupplier(lfnr, rec);
    if (lfnr.empty() || currentLfnr() != lfnr) {   // the supplier is gone (deleted): the list's top
        scopedLfnr_ = "\x01";
        suppliers_->setCurrentRow(0);
        supplierChanged();
    }
}

void OrderListWindow::showSupplier(const std::string& lfnr, uint32_t orderRecno) {
    xbase::Table& lf = p_.area("LF");
    int row = -1;
    // Compares the full supplier number record by record; a supplier not in the list leaves the
    // grids as they are, which refreshAll detects afterwards through currentLfnr.
    for (size_t i = 0; i < supplierRows_.recs.size(); ++i)
        if (lf.goTo(supplierRows_.recs[i]) && common::textAt(lf, p_.fields.lf().LFNR) == lfnr) row = int(i);
    if (row < 0) return;
    // Forces the reload even if the supplier stays the same, as its orders may have been added,
    // changed or deleted.
    scopedLfnr_ = "\x01";
    suppliers_->setCurrentRow(row);
    supplierChanged();
    if (orderRecno) {
        orderRows_.load(p_.area("BS"));
        orders_->refresh();
        // If the order is not among the supplier's rows, the first order chosen by supplierChanged
        // stays current.
        if (int r = orderRows_.rowOf(orderRecno); r >= 0) orders_->setCurrentRow(r);
    }
    orderChanged();
}

bool OrderListWindow::LGETPOBYNR(const std::string& bestnr) {
    xbase::Table& bs = p_.area("BS");
    // The scope limits BS to the current supplier, so it has to go before an order of any supplier
    // can be found.
    bs.clearScope();
    bs.setOrder("bestnr");
    bool found = bs.seek(xq::Value(bestnr), false);
    // Record and supplier number are taken while BS still stands on the hit; sorting and showing
    // the supplier move it away.
    uint32_t rec = found ? bs.recno() : 0;
    std::string lfnr = found ? common::textAt(bs, p_.fields.bs().LFNR) : std::string();
    bs.setOrder("liefnr");
    if (!found) {
        winui::msgOk(winui::messageText("Eine Bestellung mit der\r\nPO-Nr. '" + bestnr + "'\r\nkonnte nicht gefunden werden."),
                     QStringLiteral(" ACHTUNG"), this);
        // The scope was cleared for the search. Without this reset supplierChanged would see the
        // same supplier, return early and leave BS unscoped.
        scopedLfnr_ = "\x01";
        supplierChanged();
        return false;
    }
    if (supplierOrder_ != 2) sortSuppliers(2);
    showSupplier(lfnr, rec);
    orders_->setFocus();
    return true;
}

// Needs the name order: the first name not less than the text is the only place where a match can
// begin, so the search ends there. If that name doesn't start with the text, the current supplier
// stays. Case is ignored, and an empty text matches the first readable row.
bool OrderListWindow::LGETPOBYNAME(const std::string& textIn) {
    std::string want = xq::upper(xq::trim(textIn));
    if (supplierOrder_ != 2) sortSuppliers(2);
    xbase::Table& lf = p_.area("LF");
    for (size_t i = 0; i < supplierRows_.recs.size(); ++i) {
        if (!lf.goTo(supplierRows_.recs[i])) continue;
        std::string name = xq::upper(common::textAt(lf, p_.fields.lf().NAME1));
        if (name >= want) {
            if (name.compare(0, want.size(), want) != 0) return false;
            suppliers_->setCurrentRow(int(i));
            supplierChanged();
            suppliers_->setFocus();
            return true;
        }
    }
    return false;
}

void OrderListWindow::newOrder() {
    p_.totals = {};
    std::string lfnr = currentLfnr();
    if (lfnr.empty()) return;
    uint32_t current = 0;
    if (int r = orders_->currentRow(); r >= 0 && size_t(r) < orderRows_.recs.size()) current = orderRows_.recs[size_t(r)];
    // The returned record number becomes the current order; with 0 the supplier's first order is
    // shown.
    uint32_t rec = NBSNEW(p_, lfnr, current);
    scopedLfnr_ = "\x01";
    showSupplier(lfnr, rec);
}

void OrderListWindow::mailAgain() {
    if (!hasLines_) return;
    std::string bestnr = currentBestnr();
    Date first;
    xbase::Table& bp = p_.area("BP");
    bp.setOrder("bsnr");
    // Takes the delivery date from the line the seek lands on; if the order has no line in BP, the
    // date stays default-constructed.
    if (bp.seek(xq::Value(bestnr), false)) first = common::dateAt(bp, p_.fields.bp().LF_TERMIN);
    LCOMPOSEMAIL(p_, first, true, true, bestnr, currentLfnr());
    refreshAll();
}

void OrderListWindow::editOrder() {
    if (!hasLines_) return;
    BSEDIT(p_, currentBestnr());
    refreshAll();
}

void OrderListWindow::deleteOrder() {
    if (!hasLines_) return;
    // Only a true result reloads the orders; otherwise lists and current row stay untouched.
    if (BSDELETE(p_, currentBestnr(), false)) {
        std::string lfnr = currentLfnr();
        scopedLfnr_ = "\x01";
        showSupplier(lfnr);
        orders_->setCurrentRow(0);
        orderChanged();
    }
}

void OrderListWindow::search() {
    // Passes the window itself, which gives the search access to LGETPOBYNR and LGETPOBYNAME to
    // move the lists.
    NBSSEARCH(p_, *this);
}

}  // namespace xq::orderpad

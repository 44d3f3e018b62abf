// The administration windows of part types and suppliers, the supplier choice, the dialog of the
// requirement lists and the program's start.
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "bomkeeper/windows.h"
#include "common/username.h"
#include "common/winkit/lockui.h"
#include "platform/values/text.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"

namespace xq::bomkeeper {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// A copy of one record. recno lets an edit or delete find the record again; cells hold its texts
// in the order in which the caller listed the fields.
struct Row {
    uint32_t recno;
    std::vector<std::string> cells;
};

// Rows of a table in its current order.
std::vector<Row> readRows(xbase::Table& t, std::vector<int> fields) {
    std::vector<Row> out;
    // The walk moves the table's own record pointer, so a caller must not count on its position
    // afterwards. An empty table gives an empty list.
    for (t.goTop(); !t.eof(); t.skip(1)) {
        Row r{t.recno(), {}};
        for (int f : fields) r.cells.push_back(trim(t.str(f)));
        out.push_back(std::move(r));
    }
    // The loop stops past the last record; going back to the top leaves the table on a real record
    // if it has one.
    t.goTop();
    return out;
}

// An administration window: a bar (edit, new, delete, back) over a grid of rows.
class AdminWindow : public QDialog {
public:
    // Nothing is read here. The caller first adds its columns and sets onAct, then calls reload(),
    // which fills the grid through read.
    AdminWindow(const QString& title, QWidget* parent, std::function<std::vector<Row>()> read, const QStringList& tips)
        : QDialog(parent), read_(std::move(read)) {
        setWindowTitle(title);
        setAutoFillBackground(true);
        grid_ = new RowGrid(this);
        // The count is a function, not a number, so the grid follows rows_ after each reload
        // without being told the new size.
        grid_->model()->setRowCount([this] { return int(rows_.size()); });
        auto* bar = new QHBoxLayout;
        const char* labels[] = {"Edit", "New", "Delete", "Exit"};
        const QStyle::StandardPixmap icons[] = {QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogNewFolder,
                                                QStyle::SP_TrashIcon, QStyle::SP_DialogCloseButton};
        // The button's index is also its action code: 0 to 2 go to act(), 3 closes the window. The
        // labels, icons and tips must therefore keep the same order.
        for (int i = 0; i < 4; ++i) {
            auto* b = new QToolButton(this);
            b->setText(labels[i]);
            b->setToolTip(tips.value(i));
            b->setIcon(style()->standardIcon(icons[i]));
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setFixedSize(60, 60);
            // The stretch in front of the last button pushes Exit to the right edge, away from
            // Delete.
            if (i == 3) bar->addStretch();
            bar->addWidget(b);
            connect(b, &QToolButton::clicked, this, [this, i] {
                if (i == 3) accept();
                else act(i);
            });
        }
        auto* l = new QVBoxLayout(this);
        l->addLayout(bar);
        l->addWidget(grid_, 1);
        // Activating a row opens the same menu as a right click; it does not start an edit
        // directly.
        connect(grid_->view(), &winui::GridView::rowActivated, this, [this](int) { popup(); });
        grid_->view()->scrollView()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid_->view()->scrollView(), &QWidget::customContextMenuRequested, this, [this](const QPoint&) { popup(); });
    }
    RowGrid* grid() const { return grid_; }
    // Null when no row is selected or the grid's index lies beyond the rows. The pointer leads
    // into rows_ and is dead after the next reload(), so use it only within one action.
    const Row* current() const {
        int r = grid_->current();
        return r >= 0 && size_t(r) < rows_.size() ? &rows_[size_t(r)] : nullptr;
    }
    void reload() {
        // The vector is refilled, not exchanged for another object, so the references the column
        // functions hold on it stay good. It must be filled before the refresh, which makes the
        // grid ask for the cells again.
        rows_ = read_();
        grid_->refresh();
        // An existing selection is kept; the first row is chosen only when there is none, as on
        // the first load.
        if (!rows_.empty() && grid_->current() < 0) grid_->view()->setCurrentRow(0);
    }
    const std::vector<Row>& rows() const { return rows_; }
    // Returns true if the table was changed. On false, such as a cancelled dialog, the grid is
    // neither read again nor moved.
    std::function<bool(int)> onAct;   // 0 edit, 1 new, 2 delete

    void act(int i) {
        if (onAct && onAct(i)) {
            reload();
            // After an edit the selection stays where it was. After a new or deleted record the
            // row numbers have shifted, so the selection goes back to the top.
            if (i != 0) grid_->view()->setCurrentRow(0);
        }
    }

private:
    void popup() {
        QMenu menu(this);
        QAction* e = menu.addAction(QString::fromUtf8("Diesen Eintrag ändern"));
        menu.addSeparator();
        QAction* n = menu.addAction(QStringLiteral("&neuer Eintrag"));
        menu.addSeparator();
        QAction* d = menu.addAction(QString::fromUtf8("Diesen Eintrag &löschen"));
        QAction* got = menu.exec(QCursor::pos());
        // A menu closed without a choice gives null, and nothing happens.
        if (got) act(got == e ? 0 : got == n ? 1 : got == d ? 2 : -1);
    }

    std::function<std::vector<Row>()> read_;
    // The column functions read this vector by reference through rows(), at the time a cell is
    // drawn.
    std::vector<Row> rows_;
    RowGrid* grid_;
};

// The edit dialog of a part type: number (read-only) and description.
bool elemDialog(QWidget* parent, const std::string& no, std::string& descr) {
    winui::Dialog d(QString::fromUtf8(" Stücklisten-Elemente"), parent);
    d.setObjectName(QStringLiteral("EDIT_ELEM"));
    auto* g = new QGridLayout(&d);
    g->addWidget(new QLabel(QStringLiteral("Element-Nr."), &d), 0, 0);
    auto* n = d.addEdit(10);
    n->setText(q(no));
    n->setReadOnly(true);
    g->addWidget(n, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Bezeichnung"), &d), 1, 0);
    auto* e = d.addEdit(20);
    e->setMaxLength(40);
    e->setText(q(descr));
    g->addWidget(e, 1, 1);
    g->addWidget(d.addButton(winui::kIdOk, QStringLiteral("&OK  "), {}, true), 2, 0);
    g->addWidget(d.addButton(winui::kIdCancel, QStringLiteral("A&bbruch")), 2, 1);
    // Captures local variables by reference, which holds because the dialog runs and ends inside
    // this function. A description of blanks alone counts as empty and keeps OK disabled.
    auto enable = [&] { d.setEnabled(winui::kIdOk, !e->text().trimmed().isEmpty()); };
    // Called once by hand, since a new part type starts with an empty field and no change has been
    // signalled yet.
    enable();
    d.onChange(20, enable);
    if (d.exec() != winui::kIdOk) return false;
    // Written only after OK, so a cancelled dialog leaves the caller's text as it was. The text
    // goes out as typed; the trimming above serves the check alone.
    descr = s(e->text());
    return true;
}

// Edits a supplier in place: sp supplies the first contents of the fields and takes the entries on
// OK. After a cancel it is unchanged and the result is false. Control numbers 10, 20 and 30 stand
// for number, name 1 and name 2.
bool suplDialog(QWidget* parent, Supplier& sp) {
    winui::Dialog d(QString::fromUtf8(" Lieferant für QK-Parts"), parent);
    d.setObjectName(QStringLiteral("EDIT_SUPL"));
    auto* g = new QGridLayout(&d);
    const std::pair<int, const char*> fields[] = {{10, "Lieferanten-Nr."}, {20, "Name 1"}, {30, "Name 2"}};
    std::string* values[] = {&sp.lfnr, &sp.name1, &sp.name2};
    for (int i = 0; i < 3; ++i) {
        g->addWidget(new QLabel(fields[i].second, &d), i, 0);
        auto* e = d.addEdit(fields[i].first);
        e->setMaxLength(i == 0 ? 3 : 40);
        e->setText(q(*values[i]));
        g->addWidget(e, i, 1);
    }
    g->addWidget(d.addButton(winui::kIdOk, QStringLiteral("&OK  "), {}, true), 3, 0);
    g->addWidget(d.addButton(winui::kIdCancel, QStringLiteral("A&bbruch")), 3, 1);
    // Number and name 1 are required, name 2 may stay empty. That is why only controls 10 and 20
    // trigger the check below.
    auto enable = [&] { d.setEnabled(winui::kIdOk, !d.text(20).trimmed().isEmpty() && !d.text(10).trimmed().isEmpty()); };
    enable();
    d.onChange(10, enable);
    d.onChange(20, enable);
    if (d.exec() != winui::kIdOk) return false;
    sp.lfnr = s(d.text(10));
    sp.name1 = s(d.text(20));
    sp.name2 = s(d.text(30));
    return true;
}

// Expects cells in the order LFNR, NAME1, NAME2. The columns keep a reference to rows, so the
// vector must live as long as the grid shows them.
void supplierColumns(RowGrid* g, const std::vector<Row>& rows) {
    g->model()->addColumn(winui::gridColumn("LfNr.", 40, Qt::AlignCenter, [&rows](int r) { return q(rows[size_t(r)].cells[0]); }));
    g->model()->addColumn(winui::gridColumn("Name", 260, Qt::AlignLeft | Qt::AlignVCenter, [&rows](int r) {
                               const auto& c = rows[size_t(r)].cells;
                               // A second name goes on a second line of the same cell; without one
                               // the row stays a single line.
                               return c[2].empty() ? q(c[1]) : q(c[1] + "\n" + c[2]);
                           }));
    // Rows with two names need more height than the others, so each row is sized by its contents.
    g->view()->scrollView()->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

}  // namespace

// The new number is fetched only to be shown in the read-only field; addPartType gets the
// description alone. It returns an empty string on failure, which becomes false here.
bool LADDELEM(PartsBook& book, QWidget* parent) {
    std::string descr;
    if (!elemDialog(parent, book.CGETNEWPARTNR(), descr)) return false;
    return !book.addPartType(descr).empty();
}

// descr is taken by value, so the dialog changes a copy and the grid's row keeps its text until
// the reload. A cancel ends the expression before anything is written.
bool LEDITELEM(PartsBook& book, QWidget* parent, uint32_t recno, const std::string& part, std::string descr) {
    return elemDialog(parent, part, descr) && book.editPartType(recno, descr);
}

bool LDELELEM(PartsBook& book, QWidget* parent, uint32_t recno, const std::string& part, const std::string& descr) {
    std::string text = "Soll das Stücklistenelement Nr. " + part + "\r\n\r\n" + descr + "\r\n\r\ngelöscht werden?";
    if (!winui::msgYesNo(winui::messageText(text), QStringLiteral(" ACHTUNG"), false, parent)) return false;
    return book.deletePartType(recno, book.currentModel());
}

// Runs the supplier dialog until the record is saved or the user gives up. True means saved, and
// tells the window to read its rows again.
bool LEDITSUPL(PartsBook& book, QWidget* parent, bool isNew, std::optional<uint32_t> recno, Supplier sp) {
    if (isNew) {
        // The window hands over the selected row even for a new supplier. Both the data and the
        // record number are dropped, or the new entry would start as a copy and be saved with the
        // selected row's number.
        sp = {};
        recno.reset();
    }
    // sp keeps what was typed, so after a refused save the dialog opens again with the same
    // entries to correct.
    while (suplDialog(parent, sp)) {
        std::string why;
        if (book.saveSupplier(recno, sp, &why)) return true;
        // A failure without a reason leaves nothing to show or correct, so the loop ends instead
        // of asking again.
        if (why.empty()) return false;
        winui::msgStop(winui::messageText(why), QStringLiteral(" ACHTUNG"), parent);
    }
    return false;
}

bool LDELSUPL(PartsBook& book, QWidget* parent, uint32_t recno, const Supplier& sp) {
    std::string text = "Soll der Lieferant " + sp.lfnr + "\r\n\r\n" + sp.name1 + (sp.name2.empty() ? "" : "\r\n" + sp.name2) +
                       "\r\n\r\ngelöscht werden?";
    if (!winui::msgYesNo(winui::messageText(text), QStringLiteral(" ACHTUNG"), false, parent)) return false;
    return book.deleteSupplier(recno);
}

void MainWindow::PARTADMIN() {
    xbase::Table& t = book_.parts();
    // Set before the first read, because readRows follows the table's current order.
    t.setOrder("part");
    const PartTypeFields& pf = book_.fields().parts;
    AdminWindow w(QStringLiteral(" Elements for Partlist"), this, [&t, &pf] { return readRows(t, {pf.PART, pf.DESCR}); },
                  {QString::fromUtf8("Beschreibung dieses Elements ändern"), QString::fromUtf8("Ein neues Stücklisten-Element erstellen"),
                   QString::fromUtf8("Dieses Stücklisten-Element löschen"), QString::fromUtf8("zurück")});
    w.setGeometry(350, 100, 290, 620);
    const auto& rows = w.rows();
    w.grid()->model()->addColumn(winui::gridColumn("Part", 50, Qt::AlignCenter, [&rows](int r) { return q(rows[size_t(r)].cells[0]); }));
    w.grid()->model()->addColumn(winui::gridColumn("Description", 150, Qt::AlignLeft | Qt::AlignVCenter, [&rows](int r) { return q(rows[size_t(r)].cells[1]); }));
    w.onAct = [&](int i) {
        const Row* cur = w.current();
        // New is handled before the test for a selected row, so the first entry can be made in an
        // empty table.
        if (i == 1) return LADDELEM(book_, &w);
        if (!cur) return false;
        if (i == 0) return LEDITELEM(book_, &w, cur->recno, cur->cells[0], cur->cells[1]);
        return LDELELEM(book_, &w, cur->recno, cur->cells[0], cur->cells[1]);
    };
    // Comes after the columns and onAct are in place; until here the window has no rows.
    w.reload();
    w.exec();
    // Runs after the window closes, whether or not anything was changed, so the main window does
    // not go on showing old part data.
    readLines();
}

// Unlike PARTADMIN this sets no order at the start: the rows come in whatever order the supplier
// table has at that moment.
void MainWindow::SUPLADMIN() {
    xbase::Table& t = book_.suppliers();
    const PartSupplierFields& sf = book_.fields().supl;
    AdminWindow w(QStringLiteral(" China Suppliers for QK-Parts"), this,
                  [&t, &sf] { return readRows(t, {sf.LFNR, sf.NAME1, sf.NAME2}); },
                  {QString::fromUtf8("Daten des Lieferanten ändern"), QStringLiteral("Einen neuen Lieferanten anlegen"),
                   QString::fromUtf8("Diesen Lieferanten löschen"), QString::fromUtf8("zurück")});
    w.setGeometry(350, 100, 330, 590);
    supplierColumns(w.grid(), w.rows());
    connect(w.grid()->view()->scrollView()->horizontalHeader(), &QHeaderView::sectionClicked, &w, [&](int col) {
        // The first column sorts by number, any other by name. The order is set on the book's own
        // table, not on a copy, so it stays in force after this window closes.
        t.setOrder(col == 0 ? "lfnr" : "name");
        w.reload();
    });
    w.onAct = [&](int i) {
        const Row* cur = w.current();
        // Only New can do without a selected row; past this line, edit and delete have a valid
        // cur.
        if (i != 1 && !cur) return false;
        Supplier sp;
        if (cur) sp = {cur->cells[0], cur->cells[1], cur->cells[2]};
        if (i == 2) return LDELSUPL(book_, &w, cur->recno, sp);
        return LEDITSUPL(book_, &w, i == 1, cur ? std::optional<uint32_t>(cur->recno) : std::nullopt, sp);
    };
    w.reload();
    w.exec();
    readLines();
}

// Returns the choice as number and first name: cells "012" and "Name A" give "012 - Name A". The
// result is empty on cancel or when no row is selected, as with an empty table.
std::string CSELECTSUPPLIER(PartsBook& book, QWidget* parent) {
    winui::Dialog d(QStringLiteral(" Lieferanten "), parent);
    d.setObjectName(QStringLiteral("SEL_SUPPLIER"));
    auto* box = new QGroupBox(QString::fromUtf8(" Bitte auswählen "), &d);
    auto* g = new RowGrid(box);
    const PartSupplierFields& sf = book.fields().supl;
    std::vector<Row> rows = readRows(book.suppliers(), {sf.LFNR, sf.NAME1, sf.NAME2});
    // A fixed number is enough here, since the list is read once and does not change while the
    // dialog is open.
    g->model()->setRowCount(int(rows.size()));
    supplierColumns(g, rows);
    g->refresh();
    if (!rows.empty()) g->view()->setCurrentRow(0);
    auto* bl = new QVBoxLayout(box);
    bl->addWidget(g);
    auto* l = new QVBoxLayout(&d);
    l->addWidget(box, 1);
    auto* br = new QHBoxLayout;
    br->addStretch();
    br->addWidget(d.addButton(winui::kIdOk, QStringLiteral("&OK  "), {}, true));
    br->addWidget(d.addButton(winui::kIdCancel, QStringLiteral("A&bbruch")));
    l->addLayout(br);
    d.resize(360, 400);
    // Activating a row counts as OK and takes that row.
    QObject::connect(g->view(), &winui::GridView::rowActivated, &d, [&d] { d.end(winui::kIdOk); });
    if (d.exec() != winui::kIdOk) return "";
    int r = g->current();
    if (r < 0 || size_t(r) >= rows.size()) return "";
    return rows[size_t(r)].cells[0] + " - " + rows[size_t(r)].cells[1];
}

// ---- requirement lists ------------------------------------------------------------------------------------

std::filesystem::path MainWindow::runLists(const ReqQuery& query, bool parts) {
    winui::Meter meter(QStringLiteral("searching models"), QStringLiteral("please wait ..."), this, false);
    meter.setObjectName(QStringLiteral("TO_EXCEL"));
    meter.show();
    ReqProgress progress = [&meter](long done, long total) {
        // The range is set only when the total differs from the current one, so most calls just
        // move the bar.
        if (meter.maximum() != int(total)) meter.setRange(int(total));
        meter.setValue(int(done));
        // The text changes on every 40th record only: at 80 it is rewritten, at 81 to 119 just the
        // bar moves.
        if (done % 40 == 0) meter.setText(QStringLiteral("Record # %1 of %2").arg(done).arg(total));
    };
    SheetApp app(book_.userCode());
    if (parts)
        PARTTOEXCEL(book_, app, query, progress);
    else
        MODELTOEXCEL(book_, app, query, progress);
    // Closed before the result is shown, so that it does not stand beside the sheet or an error
    // message.
    meter.close();
    std::string error;
    std::filesystem::path file = app.showToUser(parts ? "Bauteile" : "Modelle", &error);
    // An error is reported here, but the path is returned all the same; a caller that needs to
    // know of the failure must look at more than this message.
    if (!error.empty()) winui::msgStop(winui::messageText(error), QStringLiteral(" Excel"), this);
    return file;
}

// Builds the dialog without running it, so that PRINTLIST and printListForShot get the same one.
// It ends with kOk or kCancel from listdlg, not with the winui button numbers used by the other
// dialogs here.
static winui::Dialog* makePrintList(QWidget* parent) {
    using namespace listdlg;
    auto* d = new winui::Dialog(QStringLiteral(" Listendruck"), parent);
    d->setObjectName(QStringLiteral("PRINT_LIST"));
    auto* l = new QVBoxLayout(d);
    auto* from = new QGroupBox(QStringLiteral(" von wo "), d);
    auto* fl = new QVBoxLayout(from);
    fl->addWidget(d->addCheckBox(kChain, QStringLiteral(" aus Dreieck Orders")));
    fl->addWidget(d->addCheckBox(kOrders, QStringLiteral(" aus Lieferantenbestellungen")));
    d->setChecked(kChain, true);
    d->setChecked(kOrders, true);
    auto* what = new QGroupBox(QStringLiteral(" was "), d);
    auto* wl = new QVBoxLayout(what);
    auto* models = d->add(kModels, new QRadioButton(QStringLiteral(" Modelle")));
    auto* parts = d->add(kParts, new QRadioButton(QStringLiteral(" Bauteile")));
    models->setChecked(true);
    wl->addWidget(models);
    wl->addWidget(parts);
    auto* when = new QGroupBox(QStringLiteral(" wann und wie "), d);
    auto* ww = new QGridLayout(when);
    const xq::DateFormat fmt{"dd.mm.yyyy", 1990};
    ww->addWidget(new QLabel(QStringLiteral("von"), d), 0, 0);
    auto* df = d->addDateEdit(kFrom, {}, fmt);
    df->setDate(xq::Date::today());
    ww->addWidget(df, 0, 1);
    ww->addWidget(new QLabel(QStringLiteral("bis"), d), 1, 0);
    auto* dt = d->addDateEdit(kTo, {}, fmt);
    dt->setDate(xq::Date::today());
    ww->addWidget(dt, 1, 1);
    ww->addWidget(d->addCheckBox(kCumulate, QStringLiteral(" aufaddiert")), 2, 0, 1, 2);
    d->setChecked(kCumulate, true);
    // A list of parts is always added up: choosing it ticks the box and locks it. Going back to
    // models unlocks the box but leaves it ticked.
    QObject::connect(parts, &QRadioButton::toggled, d, [d](bool on) {
        if (on) d->setChecked(kCumulate, true);
        d->setEnabled(kCumulate, !on);
    });
    l->addWidget(from);
    l->addWidget(what);
    l->addWidget(when);
    auto* br = new QHBoxLayout;
    br->addWidget(d->addButton(kCancel, QStringLiteral("A&bbruch")));
    br->addStretch();
    br->addWidget(d->addButton(kOk, QStringLiteral("&OK  "), {}, true));
    l->addLayout(br);
    d->onClick(kCancel, [d] { d->end(kCancel); });
    d->onClick(kOk, [d, df, dt] {
        // Both entries must be valid, "von" must be filled and "bis" must not be earlier. From the
        // 5th to the 5th passes, from the 5th to the 4th is stopped. The return keeps the dialog
        // open with its entries.
        if (!df->isValidEntry() || !dt->isValidEntry() || df->date().empty() || dt->date() < df->date()) {
            winui::msgStop(QString::fromUtf8("\"bis\" darf nicht vor \"von\" liegen."), QStringLiteral(" Listendruck"), d);
            return;
        }
        d->end(kOk);
    });
    return d;
}

QDialog* MainWindow::printListForShot() { return makePrintList(this); }

void MainWindow::PRINTLIST() {
    using namespace listdlg;
    // The pointer deletes the dialog on each way out; without it, every call would leave one more
    // hanging on the main window until that closes.
    std::unique_ptr<winui::Dialog> d(makePrintList(this));
    if (d->exec() != kOk) return;
    ReqQuery query;
    query.chain = d->isChecked(kChain);
    query.orders = d->isChecked(kOrders);
    query.from = d->controlAs<winui::DateEdit>(kFrom)->date();
    query.to = d->controlAs<winui::DateEdit>(kTo)->date();
    // Reads the tick even while the box is locked, so a list of parts gets true here.
    query.cumulate = d->isChecked(kCumulate);
    bool parts = qobject_cast<QRadioButton*>(d->control(kParts))->isChecked();
    // Everything needed has been copied into query and parts, so the dialog can go before the long
    // run puts up its meter.
    d.reset();
    runLists(query, parts);
}

// Needs an existing QApplication, since it shows windows and runs the event loop but creates none.
// Returns 1 if the book cannot be opened, otherwise the event loop's result.
int MAIN() {
    const common::UserName user = common::readUserName();
    PartsBook book(std::filesystem::current_path(), lower(user.code));
    WindowLockUi lockUi;
    // Registers a local object for the whole program, so each return below must first set it back
    // to null. It is in place before LDBINIT so that locks met while opening can already use it.
    common::setLockUi(&lockUi);
    if (!book.LDBINIT()) {
        winui::msgStop(winui::messageText(book.error()), QStringLiteral(" bomkeeper"));
        common::setLockUi(nullptr);
        return 1;
    }
    int rc = 0;
    {
        // The inner block destroys the window before book.close(), because the window works on the
        // book by reference.
        MainWindow w(book);
        lockUi.setParent(&w);
        w.show();
        rc = QApplication::exec();
    }
    book.close();
    common::setLockUi(nullptr);
    return rc;
}

}  // namespace xq::bomkeeper

/*
 * Builds the main window of a parts list editor, with a grid of models on the left and the part
 * lines of the chosen model on the right, plus the dialogs that add, change and delete both. The
 * current record of the model table in book_ is the shared state: choosing a grid row moves that
 * record, and the lines are then read for it. The grids show copies held in modelRows_, lineRows_
 * and lineDescr_, which their column callbacks index by row. An edit therefore goes from dialog to
 * book_, and then reload() or readLines() has to fetch the copies again before the grids are
 * right.
 */
#include "bomkeeper/windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/username.h"
#include "common/winkit/lockui.h"
#include "platform/values/text.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"

namespace xq::bomkeeper {

namespace {

// Both conversions treat the std::string side as UTF-8, so umlauts survive the way from the tables
// to the widgets and back.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

const QColor kBackground(205, 217, 230);
const QColor kSearchBlue(0, 70, 213);

// The icon comes from the parent's style, so parent must not be null. The font is cut to 80
// percent of its size to fit the label under the icon within the fixed 60 by 60 square.
QToolButton* barButton(QWidget* parent, const QString& label, const QString& tip, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(parent);
    b->setText(label);
    b->setToolTip(tip);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(60, 60);
    QFont f = b->font();
    f.setPointSizeF(f.pointSizeF() * 0.8);
    b->setFont(f);
    return b;
}

void warn(const std::string& text, QWidget* parent) { winui::msgStop(winui::messageText(text), QStringLiteral(" ACHTUNG"), parent); }

// An edit dialog of fields in rows: label, edit.
struct FieldDialog {
    // Declared by value and built before the constructor body runs, because the grid layout is
    // created on it. The widgets made here are its children and go when the struct goes out of
    // scope.
    winui::Dialog d;
    QGridLayout* grid;
    int rows = 0;
    explicit FieldDialog(const QString& title, QWidget* parent) : d(title, parent) {
        grid = new QGridLayout(&d);
    }
    // Label and edit share one row: rows is raised only while the edit is being placed. The first
    // call fills row 0, the second row 1. The edit returned belongs to the dialog, so callers must
    // not delete it.
    winui::PictureEdit* field(int id, const QString& label, const QString& picture, const QString& value) {
        grid->addWidget(new QLabel(label, &d), rows, 0);
        auto* e = d.addEdit(id, picture);
        e->setText(value);
        grid->addWidget(e, rows++, 1);
        return e;
    }
    // Call this after the last field(), since the buttons take the next free row. With two fields
    // they land in row 2, spread over both columns.
    void buttons() {
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(d.addButton(winui::kIdOk, QStringLiteral("&OK  "), {}, true));
        row->addWidget(d.addButton(winui::kIdCancel, QStringLiteral("A&bbruch")));
        grid->addLayout(row, rows++, 0, 1, 2);
    }
};

}  // namespace

// All parts are children of this widget and are freed with it. The view gets the whole stretch, so
// the search line below keeps just its own height.
RowGrid::RowGrid(QWidget* parent) : QWidget(parent) {
    model_ = new winui::GridModel(this);
    view_ = new winui::GridView(model_, this);
    search_ = new QLabel(this);
    QPalette p = search_->palette();
    p.setColor(QPalette::WindowText, kSearchBlue);
    search_->setPalette(p);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(view_, 1);
    l->addWidget(search_);
    view_->scrollView()->setSelectionBehavior(QAbstractItemView::SelectRows);
}

// The model goes first so that the view lays itself out from the new row count, and the label then
// picks up whatever search text the view has left.
void RowGrid::refresh() {
    model_->refresh();
    view_->refresh();
    search_->setText(view_->searchText());
}

// ---- main window -------------------------------------------------------------------------------------------

MainWindow::MainWindow(PartsBook& book, QWidget* parent) : QWidget(parent), book_(book) {
    setWindowTitle(QStringLiteral("Instruments Partlist by Models"));
    setGeometry(55, 100, 965, 690);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);

    auto* barRow = new QHBoxLayout;
    // Captures locals by reference, which is fine because it is called only inside this
    // constructor. The handler f is moved into the connection and lives on with the button. The id
    // is stored as a dynamic property so that a button can be found by its number.
    auto add = [&](int id, const QString& label, const QString& tip, QStyle::StandardPixmap icon, std::function<void()> f) {
        auto* b = barButton(this, label, tip, icon);
        b->setProperty("xqControlId", id);
        connect(b, &QToolButton::clicked, this, std::move(f));
        barRow->addWidget(b);
        return b;
    };
    add(bar::kEditModel, "Edit", QString::fromUtf8("Modellbezeichnung ändern"), QStyle::SP_FileDialogDetailedView, [this] { LEDITMODEL(); });
    add(bar::kNewModel, "New", "Ein neues Modell anlegen", QStyle::SP_FileDialogNewFolder, [this] { LADDMODEL(); });
    // On success LDELMODEL() has already reloaded the grid; this then puts the selection on the
    // first row. After a refusal the selection stays where it was.
    add(bar::kDelModel, "Delete", QString::fromUtf8("Dieses Modell löschen"), QStyle::SP_TrashIcon, [this] {
        if (LDELMODEL()) models_->view()->setCurrentRow(0);
    });
    add(bar::kLists, "Listendruck", "Ausdruck von Bedarfslisten über festzulegenden Zeitraum", QStyle::SP_FileDialogListView,
        [this] { PRINTLIST(); });
    // Works out to 285 - 264 = 21 pixels, which sets the four model buttons apart from the line
    // buttons.
    barRow->addSpacing(285 - 4 * 66);
    add(bar::kEditLine, "Edit", QString::fromUtf8("Anderen Artikel-Code für dieses Element festlegen"),
        QStyle::SP_FileDialogDetailedView, [this] { LEDITARTNR(); });
    add(bar::kNewLine, "New", QString::fromUtf8("Dem Instrumenten-Modell ein neues Element hinzufügen"),
        QStyle::SP_FileDialogNewFolder, [this] {
            if (LADDARTNR()) lines_->view()->setCurrentRow(0);
        });
    add(bar::kDelLine, "Delete", "Dieses Element dem Instrumenten-Modell wegnehmen", QStyle::SP_TrashIcon, [this] {
        if (LDELARTNR()) lines_->view()->setCurrentRow(0);
    });
    barRow->addSpacing(60);
    add(bar::kParts, "Teile", QString::fromUtf8("Verwaltung der Stücklistenteile"), QStyle::SP_DirIcon, [this] { PARTADMIN(); });
    barRow->addSpacing(12);
    add(bar::kSuppliers, "Lieferanten", "Verwaltung der China-Lieferanten", QStyle::SP_DirHomeIcon, [this] { SUPLADMIN(); });
    barRow->addStretch();
    add(bar::kExit, "Exit", "Programm beenden", QStyle::SP_DialogCloseButton, [this] { close(); });

    models_ = new RowGrid(this);
    auto* mm = models_->model();
    // The count is a callback, so the grid follows modelRows_ as it grows or shrinks. The column
    // callbacks index the vector without a check, so each change of it needs a refresh of the
    // grid.
    mm->setRowCount([this] { return int(modelRows_.size()); });
    mm->addColumn(winui::gridColumn("Modell", 60, Qt::AlignCenter, [this](int r) { return modelRows_[size_t(r)].model; }));
    mm->addColumn(winui::gridColumn("Description", 150, Qt::AlignLeft | Qt::AlignVCenter, [this](int r) { return modelRows_[size_t(r)].descr; }));
    models_->view()->setSearchColumn(0);
    // Searches the column the table is sorted by. With two orders and the second active, the
    // description is compared; with the first active, or with just one order, the model code is.
    // The first row that starts with the prefix wins, regardless of case, and -1 means no match.
    models_->view()->setSeek([this](const QString& prefix) {
        int col = book_.models().order() == book_.models().orderCount() && book_.models().orderCount() > 1 ? 1 : 0;
        for (size_t i = 0; i < modelRows_.size(); ++i) {
            const QString& v = col == 0 ? modelRows_[i].model : modelRows_[i].descr;
            if (v.startsWith(prefix, Qt::CaseInsensitive)) return int(i);
        }
        return -1;
    });
    // This link keeps the table record and the line grid in step with the selection, whether it
    // was moved by the user or by code.
    connect(models_->view(), &winui::GridView::currentRowChanged, this, [this](int) { modelChanged(); });
    connect(models_->view(), &winui::GridView::rowActivated, this, [this](int) { SHOWPOPUP(GridKind::Models); });
    connect(models_->view()->scrollView()->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int col) { sortModels(col == 0 ? "model" : "descr"); });

    lines_ = new RowGrid(this);
    auto* lm = lines_->model();
    lm->setRowCount([this] { return int(lineRows_.size()); });
    // Returns a reference into lineRows_, looked up afresh at each call, so the callbacks built on
    // it stay valid when readLines() replaces the vector.
    auto line = [this](int r) -> const PartLine& { return lineRows_[size_t(r)].second; };
    auto num = [](double v) { return QString::number(v, 'f', 0); };
    // The description is not part of the line itself; it comes from lineDescr_, which must have
    // the same length and order as lineRows_.
    lm->addColumn(winui::gridColumn("Description", 160, Qt::AlignLeft | Qt::AlignVCenter, [this](int r) { return lineDescr_[size_t(r)]; }));
    lm->addColumn(winui::gridColumn("Part-No.", 140, Qt::AlignLeft | Qt::AlignVCenter, [=](int r) { return q(line(r).artnr); }));
    lm->addColumn(winui::gridColumn("Qty.", 40, Qt::AlignRight | Qt::AlignVCenter, [=](int r) { return num(line(r).qty); }));
    lm->addColumn(winui::gridColumn("Supl.", 40, Qt::AlignCenter, [=](int r) { return q(line(r).supNo); }));
    lm->addColumn(winui::gridColumn("Part-No. for Left", 140, Qt::AlignLeft | Qt::AlignVCenter, [=](int r) { return q(line(r).artnrL); }));
    lm->addColumn(winui::gridColumn("Qty. left", 55, Qt::AlignRight | Qt::AlignVCenter, [=](int r) { return num(line(r).qtyL); }));
    lm->addColumn(winui::gridColumn("Supl. L", 50, Qt::AlignCenter, [=](int r) { return q(line(r).supNoL); }));
    connect(lines_->view(), &winui::GridView::rowActivated, this, [this](int) { SHOWPOPUP(GridKind::Lines); });

    for (RowGrid* g : {models_, lines_}) {
        auto* v = g->view()->scrollView();
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        // Worked out here and captured by value, because the loop variable g is gone by the time a
        // menu is asked for.
        GridKind kind = g == models_ ? GridKind::Models : GridKind::Lines;
        connect(v, &QWidget::customContextMenuRequested, this, [this, kind](const QPoint&) { SHOWPOPUP(kind); });
    }

    auto* grids = new QHBoxLayout;
    grids->addWidget(models_, 3);
    grids->addWidget(lines_, 7);
    auto* l = new QVBoxLayout(this);
    l->addLayout(barRow);
    l->addLayout(grids, 1);
    // Has to come last: reload() ends in modelChanged(), which uses both grids.
    reload();
}

// Walks the whole table in its active order, so the grid order is the index order. Each row keeps
// its record number, which is how a grid row finds its record again later.
void MainWindow::readModels() {
    modelRows_.clear();
    xbase::Table& t = book_.models();
    // The walk moves the table's current record, on which the rest of the window relies, so
    // position and end state are saved first. If the table stood past its end there is no record
    // to return to, and it goes to the top instead.
    uint32_t cur = t.recno();
    bool eof = t.eof();
    const int fm = book_.fields().inst.MODEL, fd = book_.fields().inst.DESCR;
    for (t.goTop(); !t.eof(); t.skip(1)) modelRows_.push_back({t.recno(), q(trim(t.str(fm))), q(trim(t.str(fd)))});
    if (!eof) t.goTo(cur);
    else t.goTop();
}

// Reads the lines of the model the table stands on, so the table must be positioned first. The
// descriptions are filled index for index before the refresh, because the grid callbacks read both
// vectors.
void MainWindow::readLines() {
    lineRows_ = book_.modelLines(book_.currentModel());
    lineDescr_.clear();
    for (const auto& [recno, l] : lineRows_) lineDescr_.push_back(q(book_.CGETPARTDESCR(l.part)));
    lines_->refresh();
}

// Rereads the models and selects the row whose record number matches the table's current record.
// Callers choose the row to be shown by positioning the table beforehand. If no row matches, row 0
// is taken.
void MainWindow::reload() {
    readModels();
    models_->refresh();
    int row = 0;
    for (size_t i = 0; i < modelRows_.size(); ++i)
        if (modelRows_[i].recno == book_.models().recno()) row = int(i);
    if (!modelRows_.empty()) models_->view()->setCurrentRow(row);
    // Called directly as well, so that the lines are read even when there are no models or the
    // selected row number stays the same.
    modelChanged();
}

// Carries the grid selection over to the table, then loads the lines that belong to it. With no
// valid row the table is left where it is, and the lines are read for that position.
void MainWindow::modelChanged() {
    int r = models_->current();
    if (r >= 0 && size_t(r) < modelRows_.size()) book_.models().goTo(modelRows_[size_t(r)].recno);
    models_->searchLabel()->setText(models_->view()->searchText());
    readLines();
    if (!lineRows_.empty()) lines_->view()->setCurrentRow(0);
}

// The order must be set before reload(), which reads the rows in the active order. The search text
// is dropped because it was typed against the former order.
void MainWindow::sortModels(const char* tag) {
    book_.models().setOrder(tag);
    models_->view()->clearSearch();
    reload();
}

// A negative choice opens the menu at the mouse; otherwise the action runs at once: 0 edits, 1
// adds, 2 deletes. In the switch below, everything other than 0 and 1 ends in a delete, so callers
// must pass no other positive number.
void MainWindow::SHOWPOPUP(GridKind kind, int choice) {
    if (choice < 0) {
        QMenu menu(this);
        QAction* e = menu.addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QString::fromUtf8("Diesen Eintrag ändern"));
        menu.addSeparator();
        QAction* n = menu.addAction(style()->standardIcon(QStyle::SP_FileDialogNewFolder), QStringLiteral("&neuer Eintrag"));
        menu.addSeparator();
        QAction* d = menu.addAction(style()->standardIcon(QStyle::SP_TrashIcon), QString::fromUtf8("Diesen Eintrag &löschen"));
        QAction* got = menu.exec(QCursor::pos());
        // Closing the menu without a pick gives a null action, which matches none of the three
        // entries and becomes -1, so nothing happens.
        choice = got == e ? 0 : got == n ? 1 : got == d ? 2 : -1;
        if (choice < 0) return;
    }
    switch (kind) {
        case GridKind::Models:
            if (choice == 0) LEDITMODEL();
            else if ((choice == 1 ? LADDMODEL() : LDELMODEL())) models_->view()->setCurrentRow(0);
            break;
        case GridKind::Lines:
            if (choice == 0) LEDITARTNR();
            else if ((choice == 1 ? LADDARTNR() : LDELARTNR())) lines_->view()->setCurrentRow(0);
            break;
        default:
            break;
    }
}

// Returns true only when the model was stored and the grids were reloaded.
bool MainWindow::LADDMODEL() {
    FieldDialog f(QStringLiteral(" neues QK Modell"), this);
    f.d.setObjectName(QStringLiteral("ADD_MODEL"));
    auto* code = f.field(10, QStringLiteral("Model ( 1-6 )"), QStringLiteral("@!XXXXXX"), {});
    auto* descr = f.field(20, QStringLiteral("Bezeichnung"), {}, {});
    descr->setMaxLength(40);
    f.buttons();
    // Both fields must hold more than blanks before OK is usable. It is run once by hand below
    // because the change handlers do not cover the empty state at the start.
    auto enable = [&] { f.d.setEnabled(winui::kIdOk, !code->text().trimmed().isEmpty() && !descr->text().trimmed().isEmpty()); };
    enable();
    f.d.onChange(10, enable);
    f.d.onChange(20, enable);
    // The same dialog is shown again after a refusal with a reason, so the user can correct the
    // entry. The loop ends on success, on cancel, or on a failure that gives no reason.
    while (f.d.exec() == winui::kIdOk) {
        std::string why;
        if (book_.addModel(s(code->text()), s(descr->text()), &why)) {
            reload();
            return true;
        }
        if (why.empty()) return false;
        warn(why, this);
    }
    return false;
}

bool MainWindow::LEDITMODEL() {
    if (book_.models().eof()) return false;
    FieldDialog f(QStringLiteral(" QK Modell ändern"), this);
    f.d.setObjectName(QStringLiteral("EDIT_MODEL"));
    f.d.setWindowTitle(QString::fromUtf8(" QK Modell ändern"));
    auto* code = f.field(10, QStringLiteral("Model ( 1-6 )"), {}, q(book_.currentModel()));
    // The code is shown for orientation only: editModel() is given just the description and works
    // on the current record.
    code->setReadOnly(true);
    auto* descr = f.field(20, QStringLiteral("Bezeichnung"), {}, q(trim(book_.models().str(book_.fields().inst.DESCR))));
    descr->setMaxLength(40);
    f.buttons();
    if (f.d.exec() != winui::kIdOk) return false;
    bool ok = book_.editModel(s(descr->text()));
    // Runs whether or not the change was stored, so the grid shows what the table really holds.
    reload();
    return ok;
}

// The question is built from the current record, which is also the one deleted, so the table must
// not be moved in between.
bool MainWindow::LDELMODEL() {
    if (book_.models().eof()) return false;
    std::string text = "Soll das QK-Modell " + book_.currentModel() + "\r\n\r\n" +
                       trim(book_.models().str(book_.fields().inst.DESCR)) + "\r\n\r\ngelöscht werden?";
    if (!winui::msgYesNo(winui::messageText(text), QStringLiteral(" ACHTUNG"), false, this)) return false;
    bool ok = book_.deleteModel();
    // Leaves the deleted record before reload() looks for the row to select, so the first model in
    // the active order becomes current.
    book_.models().goTop();
    reload();
    return ok;
}

// Builds the dialog for adding a line (edit is null) or changing one, without running it. The
// caller owns the result. The handlers keep the pointers edit, out and saved, so all three targets
// must outlive the dialog. Success is reported through saved, which is set after out has been
// filled; on cancel neither is touched.
QDialog* MainWindow::makeLineDialog(const PartLine* edit, PartLine* out, bool* saved) {
    auto* d = new winui::Dialog(QStringLiteral(" Teile-Auswahl"), this);
    d->setObjectName(edit ? QStringLiteral("EDIT_ART") : QStringLiteral("ADD_ART"));
    auto* grid = new QGridLayout(d);
    grid->addWidget(new QLabel(edit ? QStringLiteral("Teile-Art") : QString::fromUtf8("Bitte Teile-Art auswählen"), d), 0, 0);
    QStringList parts;
    for (const auto& p : book_.AGETPOSSIBLEPARTS()) parts << q(p);
    // When editing, the list holds just the line's own part type and is disabled, since the type
    // of an existing line stays fixed.
    auto* combo = d->addComboBox(artdlg::kPart, edit ? QStringList{q(partChoice(edit->part, book_.CGETPARTDESCR(edit->part)))} : parts);
    combo->setEnabled(!edit);
    grid->addWidget(combo, 0, 1, 1, 3);

    auto* articles = new RowGrid(d);
    const auto& list = book_.articles();
    // Here the row count is a plain number taken once, unlike in the main window. The article list
    // must therefore keep its size while the dialog is open.
    articles->model()->setRowCount(int(list.size()));
    articles->model()->addColumn(winui::gridColumn("Artikel", 150, Qt::AlignLeft | Qt::AlignVCenter, [&list](int r) { return q(list[size_t(r)].code); }));
    articles->model()->addColumn(winui::gridColumn("Bezeichnung", 220, Qt::AlignLeft | Qt::AlignVCenter, [&list](int r) { return q(list[size_t(r)].descr); }));
    articles->view()->setSearchColumn(0);
    // An index past the end selects the last article: with 500 articles, a result of 500 becomes
    // row 499. With an empty list it becomes -1, meaning no row.
    articles->view()->setSeek([this](const QString& prefix) {
        size_t i = book_.seekArticle(s(prefix));
        return i < book_.articles().size() ? int(i) : int(book_.articles().size()) - 1;
    });
    d->add(artdlg::kArticles, articles);
    articles->refresh();
    // When adding, the articles stay locked until a part type has been chosen; the handler on the
    // part list unlocks them.
    articles->setEnabled(edit != nullptr);
    grid->addWidget(articles, 1, 0, 1, 4);
    auto* search = d->addLabel(artdlg::kSearch, {});
    search->setStyleSheet("color: rgb(0,70,213)");
    grid->addWidget(search, 2, 0, 1, 4);

    // Lays out one hand's article, quantity and supplier in three rows starting at row, which is
    // why the two calls use 3 and 6. The click handlers copy the widget pointers, as they run long
    // after this function has returned.
    auto side = [&](int row, const QString& title, int art, int take, int qty, int sup, int look) {
        grid->addWidget(new QLabel(title, d), row, 0);
        auto* a = d->addEdit(art);
        a->setMaxLength(20);
        grid->addWidget(a, row, 1);
        auto* t = d->addButton(take, QStringLiteral("<"));
        t->setToolTip(QStringLiteral("Artikel aus der Liste übernehmen"));
        grid->addWidget(t, row, 2);
        grid->addWidget(new QLabel(QStringLiteral("Quantity for this Part"), d), row + 1, 0);
        auto* n = d->addEdit(qty, QStringLiteral("99999"));
        grid->addWidget(n, row + 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Supplier for this Part"), d), row + 2, 0);
        auto* sp = d->addEdit(sup);
        grid->addWidget(sp, row + 2, 1);
        grid->addWidget(d->addButton(look, QStringLiteral("...")), row + 2, 2);
        // Takes the code of the selected article; without a valid row the field keeps its text.
        d->onClick(take, [=, this] {
            int r = articles->current();
            if (r >= 0 && size_t(r) < book_.articles().size()) a->setText(q(book_.articles()[size_t(r)].code));
        });
        // An empty result from the lookup leaves the present supplier in place.
        d->onClick(look, [=, this] {
            std::string chosen = CSELECTSUPPLIER(book_, d);
            if (!chosen.empty()) sp->setText(q(chosen));
        });
    };
    side(3, QStringLiteral("Part. Reference"), artdlg::kArt, artdlg::kTake, artdlg::kQty, artdlg::kSup, artdlg::kSupLookup);
    side(6, QStringLiteral("Part. Reference when Left Hand Model"), artdlg::kArtL, artdlg::kTakeL, artdlg::kQtyL, artdlg::kSupL,
         artdlg::kSupLookupL);
    grid->addWidget(d->addButton(artdlg::kSameSup, QStringLiteral("&same supplier")), 8, 3);
    d->onClick(artdlg::kSameSup, [d] { d->setText(artdlg::kSupL, d->text(artdlg::kSup)); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(d->addButton(winui::kIdOk, QStringLiteral("&OK  "), {}, true));
    row->addWidget(d->addButton(winui::kIdCancel, QStringLiteral("A&bbruch")));
    grid->addLayout(row, 9, 0, 1, 4);
    grid->setColumnStretch(1, 1);

    if (edit) {
        d->setText(artdlg::kArt, q(edit->artnr));
        d->setText(artdlg::kQty, QString::number(edit->qty, 'f', 0));
        // An empty number is not looked up, so the field stays blank. Otherwise the text has to
        // start with the three-character number, because saving reads just the first three
        // characters back.
        d->setText(artdlg::kSup, edit->supNo.empty() ? QString() : q(book_.CGETSUPNAM(edit->supNo)));
        d->setText(artdlg::kArtL, q(edit->artnrL));
        d->setText(artdlg::kQtyL, QString::number(edit->qtyL, 'f', 0));
        d->setText(artdlg::kSupL, edit->supNoL.empty() ? QString() : q(book_.CGETSUPNAM(edit->supNoL)));
    } else {
        d->setText(artdlg::kQty, QStringLiteral("1"));
        d->setText(artdlg::kQtyL, QStringLiteral("1"));
    }
    // An article given on either hand needs a quantity above 0: a line with none would explode
    // into no parts at all in the requirement lists.
    auto counted = [d](int art, int qty) { return d->text(art).trimmed().isEmpty() || d->text(qty).toDouble() > 0; };
    // The main article is required in both modes, its supplier only when editing. The left-hand
    // article may stay blank, and the left-hand supplier has no influence, which is why its field
    // is not among those watched below.
    auto valid = [d, edit, counted] {
        bool art = !d->text(artdlg::kArt).trimmed().isEmpty() && counted(artdlg::kArt, artdlg::kQty) &&
                   counted(artdlg::kArtL, artdlg::kQtyL);
        if (!edit) return art;
        return art && !d->text(artdlg::kSup).trimmed().isEmpty();
    };
    auto enable = [d, valid] { d->setEnabled(winui::kIdOk, valid()); };
    // Also when a button fills the field (the article taken from the list, the supplier chosen).
    for (int id : {artdlg::kArt, artdlg::kQty, artdlg::kSup, artdlg::kArtL, artdlg::kQtyL})
        QObject::connect(d->controlAs<QLineEdit>(id), &QLineEdit::textChanged, d, enable);
    enable();
    // A model may hold each part type once. A type already present is reported and the list goes
    // back to its first entry; the article grid is then switched by the text that is left, not by
    // the rejected choice.
    d->onChange(artdlg::kPart, [this, d, combo, articles, edit] {
        if (edit) return;
        QString choice = combo->currentText();
        if (!choice.isEmpty() && book_.LHASPARTALREADY(book_.currentModel(), s(choice.left(3)))) {
            warn("Dieses Modell hat schon Teile vom Typ\r\n" + book_.CGETPARTDESCR(s(choice.left(3))), d);
            combo->setCurrentIndex(0);
        }
        articles->setEnabled(!combo->currentText().isEmpty());
    });
    connect(articles->view(), &winui::GridView::currentRowChanged, d,
            [articles, search] { search->setText(articles->view()->searchText()); });
    // Fills out from the fields, then sets saved and closes the dialog. Part type and suppliers
    // are cut to three characters, so a text like "012 Name" gives "012". When adding without a
    // part type it returns early and the dialog stays open. It does not test valid() itself;
    // callers have to.
    auto save = [this, d, combo, out, saved, edit] {
        if (!edit && combo->currentText().isEmpty()) return;
        out->model = book_.currentModel();
        out->part = edit ? edit->part : s(combo->currentText().left(3));
        out->artnr = trim(s(d->text(artdlg::kArt)));
        out->qty = d->text(artdlg::kQty).toDouble();
        out->supNo = s(d->text(artdlg::kSup).left(3));
        out->artnrL = trim(s(d->text(artdlg::kArtL)));
        out->qtyL = d->text(artdlg::kQtyL).toDouble();
        out->supNoL = s(d->text(artdlg::kSupL).left(3));
        *saved = true;
        d->end(winui::kIdOk);
    };
    d->onClick(winui::kIdOk, save);
    // A double click in the article grid saves the line with the fields as they stand.
    connect(articles->view(), &winui::GridView::rowActivated, d, [save, valid] {
        // A double click does not go through the OK button, so its disabled state gives no
        // protection and the check is made here.
        if (valid()) save();
    });
    return d;
}

// Needs a current model, because the line is stored under its code.
bool MainWindow::LADDARTNR() {
    if (book_.models().eof()) return false;
    PartLine line;
    bool saved = false;
    std::unique_ptr<QDialog> d(makeLineDialog(nullptr, &line, &saved));
    d->exec();
    // Looks at saved rather than the result of exec(), since save is the one place that fills
    // line.
    if (!saved) return false;
    std::string why;
    bool ok = book_.addLine(line, &why);
    // The dialog is already closed here, so after a refusal the user starts again with an empty
    // one, unlike when adding a model.
    if (!ok && !why.empty()) warn(why, this);
    readLines();
    return ok;
}

bool MainWindow::LEDITARTNR() {
    int r = lines_->current();
    if (r < 0 || size_t(r) >= lineRows_.size()) return false;
    // A copy, not a reference: the dialog keeps a pointer to old, and readLines() later replaces
    // the vector it came from.
    const auto [recno, old] = lineRows_[size_t(r)];
    PartLine line;
    bool saved = false;
    std::unique_ptr<QDialog> d(makeLineDialog(&old, &line, &saved));
    d->exec();
    if (!saved) return false;
    bool ok = book_.editLine(recno, line);
    readLines();
    // Rereading the lines rebuilds the grid, so the user is put back on the row just edited.
    lines_->view()->setCurrentRow(r);
    return ok;
}

bool MainWindow::LDELARTNR() {
    int r = lines_->current();
    if (r < 0 || size_t(r) >= lineRows_.size()) return false;
    // These refer straight into lineRows_ and are good only until readLines() below replaces its
    // contents.
    const auto& [recno, l] = lineRows_[size_t(r)];
    std::string text = "Soll bei dem Modell " + book_.currentModel() + ", " +
                       trim(book_.models().str(book_.fields().inst.DESCR)) + "\r\ndas Stücklistenelement " +
                       trim(book_.CGETPARTDESCR(l.part)) + "\r\n\r\n( " + trim(l.artnr) + " )\r\n\r\nentfernt werden?";
    if (!winui::msgYesNo(winui::messageText(text), QStringLiteral(" ACHTUNG"), false, this)) return false;
    bool ok = book_.deleteLine(recno);
    readLines();
    return ok;
}

// Hands out the add dialog without running it; the caller has to delete it. The targets are static
// because the handlers still write to them after this function has returned. Dialogs made by
// repeated calls share them.
QDialog* MainWindow::lineDialogForShot() {
    static PartLine out;
    static bool saved;
    return makeLineDialog(nullptr, &out, &saved);
}

}  // namespace xq::bomkeeper

/*
 * Shows a customer's revenue table next to the yearly targets and lets the user change, add,
 * delete and export them. The main window keeps no figures of its own: grid cells and footers call
 * back into TargetsData whenever they are asked, and shown_ translates a grid row into a position
 * in data_.rows(). A dialog therefore hands its value to data_ first and then calls refresh(),
 * which rebuilds shown_ before the grid draws again. Amounts of the revenue columns come in cents
 * and targets in euros, so the former pass through whole() before they are shown or compared.
 */
#include "targets/windows.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

#include "common/timehelpers.h"
#include "common/username.h"
#include "common/winkit/lockui.h"
#include "common/winkit/sheetops.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"
#include "targets/entry.h"

namespace xq::targets {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// Takes the sign off first, so that no dot can land right behind a minus: -123 has three digits
// and stays "-123".
QString groupDigits(long long v) {
    QString digits = QString::number(std::llabs(v));
    // Works from the right, so an insertion never moves a place still to be visited: 1234567
    // becomes "1234.567" at i = 4 and "1.234.567" at i = 1.
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, '.');
    return (v < 0 ? QStringLiteral("-") : QString()) + digits;
}

// Turns cents into whole euros, halves away from zero: 1040 gives 10 and 1050 gives 11.
double whole(int64_t cents) { return std::round(double(cents) / 100); }

// A value entry of the target dialogs: a number of at most `digits` digits before the comma.
double parseAmount(const QString& text) {
    // The dots have to go before the comma becomes one, or the decimal mark would be lost too:
    // "1.234,50" turns into "1234,50" and then "1234.50". A dot typed as a decimal mark counts as
    // a thousands dot, so "12.50" reads as 1250.
    QString t = text.trimmed();
    t.remove('.');
    t.replace(',', '.');
    // Text that is no number gives 0, and so does an empty entry; callers can't tell either from a
    // typed 0.
    return t.toDouble();
}

// The largest values the entry pictures hold: "@E 9999999.99" when a target is changed,
// "@E 9999999" when one is added. A larger value would be cut in the grid, the footer and the
// workbook, so it is refused in the dialog.
constexpr double kMaxChangedTarget = 9999999.99;
constexpr double kMaxNewTarget = 9999999;

// OK of a target dialog: ends it only for a value from 0 up to `max`; otherwise says what is
// allowed and keeps the dialog open for a correction.
void checkTargetOnOk(winui::Dialog& d, QLineEdit* edit, double max, const QString& maxText) {
    // The handler holds the dialog by reference and the edit as a pointer, so it must not run once
    // the caller's dialog is gone. The text is copied because callers pass a temporary.
    d.onClick(winui::kIdOk, [&d, edit, max, maxText] {
        double value = parseAmount(edit->text());
        // Both limits are allowed values. An empty entry passes as 0, so a caller for whom 0 means
        // "no target" has to test for that itself.
        if (value < 0 || value > max) {
            winui::msgStop(QStringLiteral("Das Target muss zwischen 0 und ") + maxText + QStringLiteral(" liegen !"),
                           QStringLiteral(" Eingabe"), &d);
            edit->setFocus();
            edit->selectAll();
            return;
        }
        d.end(winui::kIdOk);
    });
}

}  // namespace

QString euros(double v) { return groupDigits(std::llround(v)); }

// Counts in whole hundredths, so the sign and both parts come from one rounded number: -0.05 gives
// c = -5 and "-0,05", while -0.001 gives c = 0 and "0,00" without a minus. There are no thousands
// dots.
QString percent(double v) {
    long long c = std::llround(v * 100);
    QString frac = QString::number(std::llabs(c) % 100).rightJustified(2, '0');
    return (c < 0 ? QStringLiteral("-") : QString()) + QString::number(std::llabs(c) / 100) + ',' + frac;
}

MainWindow::MainWindow(TargetsData& data, QWidget* parent) : QDialog(parent), data_(data) {
    setWindowTitle(q(" Target Overview of " + data.customer().name));
    const int y = data.year();
    model_ = new winui::GridModel(this);
    model_->setRowCount([this] { return int(shown_.size()); });
    // The column lambdas copy row and total through [=], and these two capture only this, so the
    // columns keep working after the constructor has returned. row dereferences without a check
    // and relies on the grid asking only for rows below the row count.
    auto row = [this](int r) -> const RevenueRow& { return *rowAt(r); };
    auto total = [this] { return data_.totals(); };
    auto add = [&](winui::GridColumn c, std::function<QString()> footer, bool bold = false, std::optional<QColor> bg = {}) {
        c.footer = std::move(footer);
        c.bold = bold;
        if (bg) c.background = [bg](int) { return bg; };
        model_->addColumn(std::move(c));
    };
    add(winui::gridColumn("Grp. Name", 170, kLeft, [=](int r) { return q(row(r).agname); }), [] { return QString(); });
    add(winui::gridColumn(QString::number(y - 2), 90, kRight, [=](int r) { return euros(whole(row(r).toVvj)); }),
        [=] { return euros(whole(total().toVvj)); });
    add(winui::gridColumn(QString::number(y - 1), 90, kRight, [=](int r) { return euros(whole(row(r).toVorj)); }),
        [=] { return euros(whole(total().toVorj)); }, true, QColor(204, 236, 255));
    add(winui::gridColumn("Target " + QString::number(y), 90, kRight, [=](int r) { return euros(row(r).target); }),
        [=] { return euros(total().target); }, true, QColor(255, 255, 153));
    // The second argument is the base: a target of 12000 against 10000 last year shows "20,00".
    // Last year's revenue is rounded first, so the percentage fits the figures in the neighbouring
    // columns. The footer is worked out from the totals and isn't a sum or mean of the row
    // percentages.
    add(winui::gridColumn("Target%", 80, kRight, [=](int r) { return percent(NMAKEDIFF(row(r).target, whole(row(r).toVorj))); }),
        [=] { return percent(NMAKEDIFF(total().target, whole(total().toVorj))); });
    add(winui::gridColumn(QString::number(y), 90, kRight, [=](int r) { return euros(whole(row(r).toLfdj)); }),
        [=] { return euros(whole(total().toLfdj)); });
    // toLfdj and kdBos are added in cents and rounded once, so this column can't drift by a euro
    // from rounding each part.
    add(winui::gridColumn(QString::number(y) + " incl. Bos", 100, kRight, [=](int r) { return euros(whole(row(r).toLfdj + row(r).kdBos)); }),
        [=] { return euros(whole(total().toLfdj + total().kdBos)); }, true, QColor(255, 153, 153));
    // Here the target is the base and the revenue including kdBos is measured against it, the
    // other way round from the Target% column.
    add(winui::gridColumn("Target incl. Bo %", 110, kRight,
               [=](int r) { return percent(NMAKEDIFF(whole(row(r).toLfdj + row(r).kdBos), row(r).target)); }),
        [=] { return percent(NMAKEDIFF(whole(total().toLfdj + total().kdBos), total().target)); });
    grid_ = new winui::GridView(model_, this);
    grid_->setFooterVisible(true);
    grid_->scrollView()->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(grid_, &winui::GridView::rowActivated, this, [this](int r) { EDIT_TARGET(r); });

    auto* buttons = new QHBoxLayout;
    auto button = [&](int id, const QString& text, const QString& tip, std::function<void()> f) {
        auto* b = new QPushButton(text, this);
        b->setToolTip(tip);
        b->setProperty("xqControlId", id);
        connect(b, &QPushButton::clicked, this, std::move(f));
        buttons->addWidget(b);
    };
    button(mainids::kGroup, QStringLiteral("Produkte &Gruppieren"), {}, [this] { GRPGROUPING(); });
    button(mainids::kSort, QStringLiteral("&Sortierung festlegen"), {}, [this] { GRPSORT(); });
    button(mainids::kAddTarget, QString::fromUtf8("&Target hinzufügen"), {}, [this] { NNEWTARGET(); });
    button(mainids::kDelTarget, QString::fromUtf8("Target &löschen"), {}, [this] { deleteTarget(); });
    button(mainids::kExcel, QStringLiteral("To E&xcel"), QStringLiteral("Export nach MS Excel"), [this] { toExcel(); });
    buttons->addStretch();
    button(mainids::kExit, QStringLiteral("B&eenden"), QStringLiteral("Programm beenden"), [this] { accept(); });
    auto* l = new QVBoxLayout(this);
    l->addWidget(grid_, 1);
    l->addLayout(buttons);
    resize(900, 520);
    // Comes last because it needs both model_ and grid_; until this call shown_ is empty and the
    // grid has no rows.
    refresh();
}

// A grid row is a position in shown_, not in the data: if only rows()[0] has an empty group, grid
// row 0 is rows()[1]. Numbers outside the list give nullptr, which the callers use as their test
// for "no row".
const RevenueRow* MainWindow::rowAt(int r) const {
    if (r < 0 || size_t(r) >= shown_.size()) return nullptr;
    return &data_.rows()[shown_[size_t(r)]];
}

// Has to run after each change to the rows, since shown_ stores positions that a removed or added
// row would shift. Rows without a group are left out, the others keep the order of data_.rows().
void MainWindow::refresh() {
    shown_.clear();
    for (size_t i = 0; i < data_.rows().size(); ++i)
        if (!data_.rows()[i].artgrp.empty()) shown_.push_back(i);
    model_->refresh();
    grid_->refresh();
}

void MainWindow::EDIT_TARGET(int r) {
    if (!rowAt(r)) return;
    // The reference is held while the dialog is open and then passed on for storing, so nothing
    // may rebuild the rows in between.
    RevenueRow& row = data_.rows()[shown_[size_t(r)]];
    winui::Dialog d(QString::fromUtf8(" Target ändern"), this);
    auto* g = new QGridLayout(&d);
    g->addWidget(new QLabel(QStringLiteral("alt"), &d), 0, 0);
    auto* old = d.addEdit(10);
    // percent() serves only as a two-decimal format here: 12000 becomes "12000,00", which
    // parseAmount() reads back as the same value. OK without typing thus stores the target as it
    // was, to the cent.
    old->setText(percent(row.target));
    old->setReadOnly(true);
    g->addWidget(old, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("neu"), &d), 1, 0);
    auto* neu = d.addEdit(20, QStringLiteral("9999999,99"));
    neu->setText(percent(row.target));
    g->addWidget(neu, 1, 1);
    g->addWidget(d.addButton(winui::kIdOk, QString::fromUtf8("&Übernehmen"), {}, true), 2, 0);
    g->addWidget(d.addButton(winui::kIdCancel, QStringLiteral("A&bbruch")), 2, 1);
    checkTargetOnOk(d, neu, kMaxChangedTarget, QStringLiteral("9.999.999,99"));
    if (d.exec() != winui::kIdOk) return;
    double value = parseAmount(neu->text());
    if (value < 0) return;
    data_.NEDITTARGET(row, value);
    refresh();
    // The selection goes to the first row, not back to the one just edited.
    grid_->setCurrentRow(0);
}

double MainWindow::NNEWTARGET() {
    // Declared before the dialog so that it is destroyed after it: the columns of the model read
    // the list by reference. The row count is fixed below, so the list must keep its length while
    // the dialog is open.
    std::vector<SortEntry> list = data_.AGETKDTARGETS();
    winui::Dialog d(QString::fromUtf8(" Target hinzufügen"), this);
    auto* m = new winui::GridModel(&d);
    m->setRowCount(int(list.size()));
    m->addColumn(winui::gridColumn("Art.Grp.", 60, kLeft, [&list](int r) { return q(list[size_t(r)].group); }));
    m->addColumn(winui::gridColumn("Name", 200, kLeft, [&list](int r) { return q(list[size_t(r)].name); }));
    m->addColumn(winui::gridColumn("Target", 90, kRight, [](int) { return QStringLiteral("0"); }));
    auto* view = new winui::GridView(m, &d);
    auto* l = new QVBoxLayout(&d);
    l->addWidget(view, 1);
    auto* close = d.addButton(winui::kIdCancel, QString::fromUtf8("Schließen"));
    l->addWidget(close);
    d.resize(420, 420);
    view->refresh();
    double entered = 0;
    // The choice list is the parent of the entry dialog. A result of 0, from a cancel or a target
    // that wasn't stored, leaves the list open for another choice; only a positive one closes it
    // and becomes the return value.
    connect(view, &winui::GridView::rowActivated, &d, [&](int r) {
        if (r < 0 || size_t(r) >= list.size()) return;
        entered = NGETNEWTARGET(list[size_t(r)], &d);
        if (entered > 0) d.end(winui::kIdOk);
    });
    d.exec();
    refresh();
    return entered;
}

double MainWindow::NGETNEWTARGET(const SortEntry& e, QWidget* parent) {
    const std::string label = e.group + " - " + e.name;
    winui::Dialog g(QStringLiteral(" neues Target"), parent);
    auto* gl = new QGridLayout(&g);
    gl->addWidget(new QLabel(q(label), &g), 0, 0, 1, 2);
    auto* value = g.addEdit(20, QStringLiteral("9999999"));
    gl->addWidget(value, 1, 0, 1, 2);
    gl->addWidget(g.addButton(winui::kIdOk, QString::fromUtf8("&Übernehmen"), {}, true), 2, 0);
    gl->addWidget(g.addButton(winui::kIdCancel, QStringLiteral("A&bbruch")), 2, 1);
    checkTargetOnOk(g, value, kMaxNewTarget, QStringLiteral("9.999.999"));
    // Cancelling is reported here, and the 0 tells the caller that nothing was stored.
    if (g.exec() != winui::kIdOk) {
        winui::msgInfo(winui::messageText(" Target-Update für\r\n" + label + "  abgebrochen !"), QStringLiteral(" Info"),
                       parent);
        return 0;
    }
    double target = parseAmount(value->text());
    // The order of the two tests matters: 0, which an empty entry also yields, is turned away
    // before anything is stored.
    if (target <= 0 || !data_.storeNewTarget(e, target)) return 0;
    winui::msgInfo(winui::messageText("Das neue Target für\r\n" + label + "\r\nüber " + s(euros(target)) + "\r\nwurde angelegt."),
                   QStringLiteral(" Info"), parent);
    return std::round(target);
}

void MainWindow::deleteTarget() {
    int r = grid_->currentRow();
    // Catches a current row outside the list, as in an empty table, before shown_ is indexed with
    // it.
    if (!rowAt(r)) return;
    RevenueRow& row = data_.rows()[shown_[size_t(r)]];
    if (!winui::msgYesNo(winui::messageText("Soll das Target für\r\n" + row.agname + "\r\ngelöscht werden?"),
                         QString::fromUtf8(" Bitte bestätigen"), false, this))
        return;
    data_.NDELTARGET(row);
    refresh();
}

std::filesystem::path MainWindow::toExcel() {
    SheetApp app(common::readUserName().code);
    // The workbook has to be filled before showToUser() gets it. The customer number goes into the
    // name, for example Targets_012345. An error is shown to the user, but the path is returned in
    // either case, so callers can't take the return as proof of success.
    MAKEXLSFILE(data_, app);
    std::string error;
    auto file = app.showToUser("Targets_" + data_.customer().kdnr, &error);
    if (!error.empty()) winui::msgStop(winui::messageText(error), QStringLiteral(" Excel"), this);
    return file;
}

}  // namespace xq::targets

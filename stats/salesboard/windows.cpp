// The start window with its market buttons, the rights window and the wait window.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <QThread>

#include "common/winkit/flags.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"
#include "stats/salesboard/windows.h"

namespace xq::salesboard {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }


}  // namespace

// With an action the window stands for as long as the action runs, and without one for about a
// second. It is a local object, so it also goes away when the action throws.
void MSGWAIT(const QString& text, const QString& title, const std::function<void()>& action) {
    winui::WaitWindow w(text, title);
    // Lets pending events through once, so the window can be drawn before the action occupies the
    // thread.
    winui::keepResponsive();
    if (action) {
        action();
    } else {
        QElapsedTimer t;
        t.start();
        // Waits in steps of 20 ms and handles events in between, so the program still reacts
        // during the second.
        while (t.elapsed() < 1000) {
            winui::keepResponsive();
            QThread::msleep(20);
        }
    }
}

// ---- the start window ---------------------------------------------------------------------------------

StartWindow::StartWindow(SalesBoard& sb, QWidget* parent)
    : winui::Dialog(QStringLiteral(" Bitte auswählen") + QString(16, ' ') + q(sb.buildTag), parent), sb_(sb) {
    setClientSize(520, 300);
    // Three rows of three flags, in the order of the old window.
    const char* order[] = {"DE", "CH", "AU", "XP", "SA", "UK", "CZ", "PL", "BN"};
    int i = 0;
    for (const char* code : order) {
        const MarketInfo* m = marketByCode(code);
        // The index gives column and row: "SA" has i = 4, so column 1 and row 1, which puts it at
        // x = 185, y = 90. Each code listed must be known to marketByCode, as its result is used
        // directly.
        QPushButton* b = addButton(m->button, q(m->caption), QRect(20 + (i % 3) * 165, 15 + (i / 3) * 75, 150, 62));
        b->setIcon(flagIcon(code));
        b->setIconSize(kFlagSize);
        b->setToolTip(q(m->hint));
        // The lambda keeps a copy of the pointer, which stays valid after the constructor because
        // it points to a string literal.
        onClick(m->button, [this, code] { openMarket(code); });
        ++i;
    }
    addButton(kSettings, QStringLiteral("&Settings"), QRect(20, 250, 150, 32));
    onClick(kSettings, [this] {
        SETRIGHTS(sb_, this);
        // The rights window may have changed the current user's own rights, so the market buttons
        // are set anew.
        loadRights();
    });
    addButton(kQuit, QStringLiteral("&Beenden"), QRect(350, 250, 150, 32));
    onClick(kQuit, [this] { end(kQuit); });
    loadRights();
}

// Needs the buttons to exist, so the constructor calls it last. If the rights cannot be read,
// empty rights disable the market buttons. The settings button depends on the configured user list
// instead and can stay usable.
void StartWindow::loadRights() {
    try {
        sb_.rights = AGETRIGHTS(sb_.users(), sb_.code());
    } catch (const std::exception&) {
        sb_.rights = Rights{};
    }
    for (const auto& m : markets()) setEnabled(m.button, sb_.rights[size_t(m.bit)]);
    setEnabled(kSettings, sb_.maySetRights());
}

void StartWindow::openMarket(const char* code) {
    if (std::string_view(code) == "XP")
        GETXP_DEFS(sb_, this);
    else
        GETEU_DEFS(sb_, code, this);
}

void SETRIGHTS(SalesBoard& sb, QWidget* parent) {
    RightsWindow w(sb, parent);
    // Without users the constructor has already shown its message and made no controls, so the
    // window is not run.
    if (w.hasUsers()) w.exec();
}

void GETEU_DEFS(SalesBoard& sb, const char* market, QWidget* parent) {
    ensureSalesboardIni(sb.workDir);
    std::vector<Salesperson> list = AGETVKNR(sb.users(), market);
    // Without a salesperson for this market there is nothing to choose from, and the criteria
    // window is not opened.
    if (list.empty()) return;
    MarketCriteria w(sb, market, std::move(list), parent);
    w.exec();
}

void GETXP_DEFS(SalesBoard& sb, QWidget* parent) {
    ExportCriteria w(sb, parent);
    // The constructor only records a loading problem; it is reported here, before the window would
    // be shown.
    if (!w.loadError().isEmpty()) {
        winui::msgStop(w.loadError(), QStringLiteral(" ACHTUNG!"), parent);
        return;
    }
    w.exec();
}

// ---- the rights window ------------------------------------------------------------------------------

RightsWindow::RightsWindow(SalesBoard& sb, QWidget* parent)
    : winui::Dialog(QStringLiteral(" bitte Berechtigungen festlegen"), parent), sb_(sb) {
    // The window works on its own copy of the user rows, whose masks are renewed on each save.
    rows_ = rightsRows(sb_.users());
    if (rows_.empty()) {
        winui::msgStop(QStringLiteral("Es wurden keine Benutzer ( secfor.dbf ) gefunden."), QStringLiteral(" ACHTUNG!"),
                       parent);
        return;
    }
    setClientSize(480, 330);
    model_ = new winui::GridModel(this);
    model_->setRowCount([this] { return int(rows_.size()); });
    model_->addColumn(winui::gridColumn(QStringLiteral("VkNr"), 50, Qt::AlignLeft | Qt::AlignVCenter,
                       [this](int r) { return q(rows_[size_t(r)].vknr); }));
    model_->addColumn(winui::gridColumn(QStringLiteral(" Vk Name"), 180, Qt::AlignLeft | Qt::AlignVCenter,
                       [this](int r) { return q(rows_[size_t(r)].fullName); }));
    grid_ = add(kBrowse, new winui::GridView(model_), QRect(10, 10, 260, 310));
    connect(grid_, &winui::GridView::currentRowChanged, this, [this](int r) { showRow(r); });
    for (const auto& m : markets()) {
        // The market's bit sets the place of its box as well as its index in Rights: bit 3 stands
        // at y = 10 + 26 * 3 = 88.
        addCheckBox(m.rightsBox, q(m.rightsCaption), QRect(290, 10 + 26 * m.bit, 170, 22));
        onChange(m.rightsBox, [this] {
            // Boxes set by showRow must not count as the user's changes, hence the loading_ flag.
            if (!loading_) setChanged(true);
        });
    }
    addButton(kTake, QStringLiteral("Übernehmen"), QRect(290, 250, 88, 28));
    onClick(kTake, [this] {
        if (row_ < 0) return;
        Rights r{};
        for (const auto& m : markets()) r[size_t(m.bit)] = isChecked(m.rightsBox);
        // The mask returned by the save goes back into the row, so that a later showRow or reset
        // starts from the saved state.
        rows_[size_t(row_)].mask = NSAVERIGHTS(sb_.users(), rows_[size_t(row_)].user, r);
        setChanged(false);
    });
    addButton(kReset, QStringLiteral("Rücksetzen"), QRect(382, 250, 88, 28));
    onClick(kReset, [this] {
        // Fills the boxes from the mask of the row again, which drops the ticks not yet saved.
        showRow(row_);
        setChanged(false);
    });
    addButton(kClose, QStringLiteral("S&chließen"), QRect(290, 290, 180, 28));
    onClick(kClose, [this] { end(kClose); });
    setChanged(false);
    selectRow(0);
}

void RightsWindow::selectRow(int row) {
    // The constructor can return before it makes the grid, so this may be called without one.
    if (!grid_) return;
    grid_->setCurrentRow(row);
    // Called directly as well, so the boxes are filled even if the grid reports no change of row.
    showRow(row);
}

// A row outside the list is ignored, and row_ keeps the last valid one, which is the row that
// saving and resetting work on.
void RightsWindow::showRow(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    row_ = row;
    loading_ = true;
    Rights r = rightsOfMask(rows_[size_t(row)].mask);
    for (const auto& m : markets()) setChecked(m.rightsBox, r[size_t(m.bit)]);
    loading_ = false;
}

// Switches between two states. While changes are open, the list and the close button are locked
// and only taking or resetting is offered, so the user cannot move to another row with unsaved
// ticks.
void RightsWindow::setChanged(bool on) {
    changed_ = on;
    setEnabled(kBrowse, !on);
    setEnabled(kClose, !on);
    setEnabled(kTake, on);
    setEnabled(kReset, on);
}

}  // namespace xq::salesboard

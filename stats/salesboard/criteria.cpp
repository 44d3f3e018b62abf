// The criteria windows of a market and of the export, and the runs they start.
#include <QApplication>
#include <QButtonGroup>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "common/catalogue.h"
#include "common/desk_fields.h"
#include "common/statistics.h"
#include "common/tableopen.h"
#include "common/winkit/calendar.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"
#include "stats/salesboard/windows.h"

namespace xq::salesboard {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

const QColor kEven(190, 215, 190), kOdd(230, 230, 230);


// The date entries with their calendar buttons; the calendar opens below its entry.
void addPeriod(winui::Dialog& d, int from, int fromCal, int to, int toCal, int y) {
    const xq::DateFormat fmt{"dd.mm.yyyy", 1990};
    d.addLabel(fromCal + 1, QStringLiteral("von"), QRect(10, y + 4, 30, 20));   // labels without a number of their own
    d.addDateEdit(from, QRect(40, y, 90, 24), fmt);
    d.addButton(fromCal, QStringLiteral("..."), QRect(132, y, 28, 24));
    d.addLabel(toCal + 1, QStringLiteral("bis"), QRect(175, y + 4, 30, 20));
    d.addDateEdit(to, QRect(205, y, 90, 24), fmt);
    d.addButton(toCal, QStringLiteral("..."), QRect(297, y, 28, 24));
    // The handler outlives this function, so the ids are captured by value. The dialog is captured
    // by reference, which holds because the dialog itself keeps the handler.
    auto pick = [&d, from, to](int id) {
        auto* edit = d.controlAs<winui::DateEdit>(id);
        // The lower left corner of the entry in screen coordinates. DGETCAL takes the row before
        // the column, hence y before x.
        QPoint at = edit->mapToGlobal(QPoint(0, edit->height()));
        Date got = DGETCAL(edit->date(), at.y(), at.x());
        // An empty date means nothing was picked, and the entry keeps what it had.
        if (got.empty()) return;
        // A date picked for "to" is taken only when it is not before "from".
        if (id == to && got < d.controlAs<winui::DateEdit>(from)->date()) return;
        // A date picked for "from" is taken even when it lies after "to", so that a later period
        // can be entered starting with its first day. readPeriod refuses the pair if it is still
        // reversed at the start of a run.
        edit->setDate(got);
    };
    d.onClick(fromCal, [pick, from] { pick(from); });
    d.onClick(toCal, [pick, to] { pick(to); });
    // Both entries begin with today, a valid one-day period. The dates of the last run are not
    // brought back, unlike the check boxes.
    d.controlAs<winui::DateEdit>(from)->setDate(Date::today());
    d.controlAs<winui::DateEdit>(to)->setDate(Date::today());
}

// Returns the button so that the caller can check it or put it into a group at once.
QRadioButton* radio(winui::Dialog& d, int id, const QString& text, const QRect& r) {
    return d.add(id, new QRadioButton(text), r);
}

// Space toggles the tick of the current row.
class SpaceToggle : public QObject {
public:
    // The filter belongs to the parent object and is deleted with it. Whatever the callback uses
    // must live at least as long.
    SpaceToggle(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
            f_();
            // Space is swallowed here, so the table view does not also apply its own meaning of
            // the key to the row.
            return true;
        }
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            // A right click is queued and let through. The view handles the press first, and the
            // callback, which reads the current row, then sees the state after the click. With
            // this object as context, the call is dropped if the filter is gone by then.
            QMetaObject::invokeMethod(this, [this] { f_(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> f_;
};

void showError(const RunError& e, QWidget* parent) {
    winui::msgStop(winui::messageText(e.message), QStringLiteral(" ACHTUNG!"), parent);
}

}  // namespace

// Checks both entries of a dialog and copies them into the criteria only when everything holds, so
// a refused period leaves the criteria untouched. Both ids must belong to date entries of this
// dialog, since the controls are used without a null check.
bool readPeriod(winui::Dialog& d, int fromId, int toId, Criteria& c) {
    auto* from = d.controlAs<winui::DateEdit>(fromId);
    auto* to = d.controlAs<winui::DateEdit>(toId);
    if (!from->isValidEntry() || !to->isValidEntry() || from->date().empty() || to->date().empty()) {
        winui::msgStop(QStringLiteral("Bitte einen gültigen Zeitraum eingeben."), QStringLiteral(" ACHTUNG!"), &d);
        return false;
    }
    // Equal dates pass: a period of one day is allowed. After a reversed period the focus goes to
    // the "to" entry for correction.
    if (to->date() < from->date()) {
        winui::msgStop(QStringLiteral("Das Bis-Datum darf nicht vor dem Von-Datum liegen."), QStringLiteral(" ACHTUNG!"), &d);
        to->setFocus();
        return false;
    }
    c.from = from->date();
    c.to = to->date();
    return true;
}

// ---- a market ------------------------------------------------------------------------------------------

MarketCriteria::MarketCriteria(SalesBoard& sb, const char* market, std::vector<Salesperson> list, QWidget* parent)
    : winui::Dialog(QStringLiteral(" bitte festlegen"), parent), sb_(sb), market_(market), list_(std::move(list)) {
    setClientSize(560, 380);
    addPeriod(*this, kFrom, kFromCal, kTo, kToCal, 12);
    radio(*this, kOrderDate, QStringLiteral(" Auftragseingang"), QRect(10, 50, 160, 22));
    // A market starts out with the invoice date. The two buttons need no group, because Qt keeps
    // radio buttons with the same parent exclusive and there are no others in this window.
    radio(*this, kInvoiceDate, QStringLiteral(" Faktura"), QRect(10, 74, 160, 22))->setChecked(true);
    addCheckBox(kComparison, QStringLiteral(" &mit Vorjahresvergleich"), QRect(10, 110, 220, 22));
    addCheckBox(kCommission, QStringLiteral(" nur &Provisionsfähige"), QRect(10, 134, 220, 22));
    addCheckBox(kSummary, QStringLiteral(" nur &Zusammenfassung "), QRect(10, 158, 220, 22));
    // The three options come from the criteria shared through the board, so they appear as the
    // last started run left them, even if that run was started from another window.
    setChecked(kComparison, sb_.criteria.comparison);
    setChecked(kCommission, sb_.criteria.commissionOnly);
    setChecked(kSummary, sb_.criteria.summary);
    addLabel(kListLabel, QStringLiteral("Verkäufer"), QRect(340, 12, 200, 20));
    model_ = new winui::GridModel(this);
    // The model holds no copy of the salespeople. Its functions read list_ whenever a cell is
    // drawn, so list_ must not shrink without a refresh.
    model_->setRowCount([this] { return int(list_.size()); });
    model_->addColumn(winui::gridColumn(QString(), 24, Qt::AlignCenter,
                       [this](int r) { return list_[size_t(r)].selected ? QStringLiteral("✔") : QString(); }));
    model_->addColumn(winui::gridColumn(QString(), 30, Qt::AlignLeft | Qt::AlignVCenter,
                       [this](int r) { return q(list_[size_t(r)].vknr); }));
    model_->addColumn(winui::gridColumn(QString(), 150, Qt::AlignLeft | Qt::AlignVCenter,
                       [this](int r) { return q(list_[size_t(r)].name); }));
    model_->setRowBackground([](int r) { return std::optional<QColor>(r % 2 == 0 ? kEven : kOdd); });
    grid_ = add(kList, new winui::GridView(model_), QRect(340, 34, 210, 290));
    for (QTableView* v : {grid_->frozenView(), grid_->scrollView()}) {
        v->horizontalHeader()->hide();
        // Qt delivers key presses to the view and mouse presses to its viewport, so each gets a
        // filter of its own. The frozen and the scrolling half are separate views, which makes
        // four filters in all.
        v->installEventFilter(new SpaceToggle(v, [this] { toggle(grid_->currentRow()); }));
        v->viewport()->installEventFilter(new SpaceToggle(v, [this] { toggle(grid_->currentRow()); }));
    }
    connect(grid_, &winui::GridView::rowActivated, this, [this](int r) { toggle(r); });
    addButton(kStart, QStringLiteral("&Start"), QRect(10, 336, 120, 30), true);
    onClick(kStart, [this] { start(); });
    addButton(kBack, QStringLiteral("&Zurück"), QRect(430, 336, 120, 30));
    onClick(kBack, [this] { end(kBack); });
    // With a first row selected, Space works at once. An empty list has no row to select.
    if (!list_.empty()) grid_->setCurrentRow(0);
}

// Flips the tick in this window's own list, which the run later receives. The rows keep their
// places: the order was set when the list was read and is not sorted again.
void MarketCriteria::toggle(int row) {
    // Key and mouse handlers pass on the grid's current row unchecked, so a row outside the list,
    // as with an empty one, has to be caught here.
    if (row < 0 || row >= int(list_.size())) return;
    list_[size_t(row)].selected = !list_[size_t(row)].selected;
    model_->refresh();
}

// Moves the entries of the window into the shared criteria. The period is tested first, so if it
// is refused the options are not taken over either.
bool MarketCriteria::takeCriteria() {
    Criteria& c = sb_.criteria;
    if (!readPeriod(*this, kFrom, kTo, c)) return false;
    c.kind = isChecked(kOrderDate) ? DateKind::Order : DateKind::Invoice;
    c.comparison = isChecked(kComparison);
    c.commissionOnly = isChecked(kCommission);
    c.summary = isChecked(kSummary);
    return true;
}

void MarketCriteria::start() {
    if (!takeCriteria()) return;
    // Asked before the run, because STAT_EU answers an empty selection with neither result nor
    // error and the user would see nothing happen.
    if (tickedSellers(list_).empty()) {
        winui::msgStop(QStringLiteral("Es wurden keine VK-Nummern ausgewählt."), QStringLiteral(" ACHTUNG!"), this);
        return;
    }
    // The time is noted before the search begins, but the log entry is written only once the run
    // has succeeded. Failed runs leave no entry.
    const std::string started = sb_.clock();
    MarketOutcome out;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        MSGWAIT(QStringLiteral(" INFO"), QStringLiteral("Verkäufe werden durchsucht."), [&] {
            // The result is written through a reference into out, which is read as soon as MSGWAIT
            // returns.
            out = STAT_EU(sb_.runContext(winui::throttledPump()), list_, market_, sb_.criteria);
        });
        QApplication::restoreOverrideCursor();
    }
    if (out.error) {
        showError(*out.error, this);
        return;
    }
    if (!out.run) return;
    common::appendStatisticsLog(sb_.workDir, sb_.user.whole, "salesboard.exe", started);
    // The result opens on top of this window. After it closes, the criteria are still there with
    // their ticks, ready for another start.
    ResultWindow w(sb_, BROWSTATEU(*out.run, sb_.groups, market_, sb_.criteria), market_, this);
    w.exec();
}

// ---- the export ----------------------------------------------------------------------------------------

ExportCriteria::ExportCriteria(SalesBoard& sb, QWidget* parent)
    : winui::Dialog(QStringLiteral(" bitte festlegen"), parent), sb_(sb) {
    // The export customers in search-word order, read once for the window.
    try {
        // The list is read before any control exists. If that fails, error_ is set and the
        // constructor returns early, leaving a window without buttons and grid.
        const common::TableDef& def = common::catalogueOf("salesboard").table("xkd");
        xbase::Table& kd = common::openTable(sb_.session, sb_.place(), def);
        kd.setOrder("xkdsuch");
        const common::CustomerFields c(kd);
        // The three fields are looked up once, before the loop, so a missing one is reported
        // before any row has been read.
        const int fk = c.KDNR, fn = c.NAME1, fa = c.NATION;
        for (kd.goTop(); !kd.eof(); kd.skip()) {
            auto trim = [](std::string s) {
                while (!s.empty() && s.back() == ' ') s.pop_back();
                return s;
            };
            // The number is kept as the table stores it, since it is passed to the run. Only the
            // label is trimmed, giving for instance "Muster, [ A ]" instead of a name padded to
            // the field width.
            customers_.push_back({kd.str(fk), q(trim(kd.str(fn)) + ", [ " + trim(kd.str(fa)) + " ]")});
        }
        sb_.session.close("XKD");
    } catch (const common::OpenError& e) {
        error_ = q("Die Tabelle " + e.file + " kann nicht geöffnet werden !");
        return;
    } catch (const std::exception& e) {
        // A customer table without a field the list shows is named with it.
        if (sb_.session.find("XKD")) sb_.session.close("XKD");
        error_ = q(e.what());
        return;
    }
    setClientSize(710, 400);
    addPeriod(*this, kFrom, kFromCal, kTo, kToCal, 12);
    // Unlike a market, the export starts out with the order date.
    radio(*this, kOrderDate, QStringLiteral(" &Auftragseingang"), QRect(10, 50, 160, 22))->setChecked(true);
    radio(*this, kInvoiceDate, QStringLiteral(" &Faktura"), QRect(10, 74, 160, 22));
    // All five radio buttons share one parent, within which Qt would allow a single one to be
    // checked. The two groups let date kind and chain mode be chosen independently.
    auto* chain = new QButtonGroup(this);
    chain->addButton(radio(*this, kWith, QStringLiteral(" Mit &Dreieck"), QRect(10, 110, 160, 22)));
    chain->addButton(radio(*this, kWithout, QStringLiteral(" &Ohne Dreieck"), QRect(10, 134, 160, 22)));
    chain->addButton(radio(*this, kOnly, QStringLiteral(" &Nur Dreieck"), QRect(10, 158, 160, 22)));
    auto* kind = new QButtonGroup(this);
    kind->addButton(controlAs<QRadioButton>(kOrderDate));
    kind->addButton(controlAs<QRadioButton>(kInvoiceDate));
    setChecked(kWith, true);
    addCheckBox(kComparison, QStringLiteral(" mit &Vorjahresvergleich"), QRect(10, 196, 220, 22));
    setChecked(kComparison, sb_.criteria.comparison);
    setEnabled(kComparison, sb_.mayCompareExport());
    addCheckBox(kAll, QStringLiteral(" A&lle Kunden zusammenfassen"), QRect(10, 220, 230, 22));
    setChecked(kAll, sb_.criteria.allCustomers);
    addLabel(kListLabel, QStringLiteral("Kunden"), QRect(340, 12, 200, 20));
    model_ = new winui::GridModel(this);
    model_->setRowCount([this] { return int(customers_.size()); });
    model_->addColumn(winui::gridColumn(QStringLiteral("Customer"), 330, Qt::AlignLeft | Qt::AlignVCenter,
                       [this](int r) { return customers_[size_t(r)].label; }));
    grid_ = add(kList, new winui::GridView(model_), QRect(340, 34, 360, 310));
    grid_->setSearchColumn(0);
    onChange(kAll, [this] { setEnabled(kList, !isChecked(kAll)); });
    // The change handler does not cover the state set from the criteria above, so the list is
    // enabled or disabled once by hand.
    setEnabled(kList, !isChecked(kAll));
    addButton(kStart, QStringLiteral("&Start"), QRect(10, 356, 120, 30), true);
    onClick(kStart, [this] { start(); });
    addButton(kBack, QStringLiteral("&Zurück"), QRect(580, 356, 120, 30));
    onClick(kBack, [this] { end(kBack); });
    if (!customers_.empty()) grid_->setCurrentRow(0);
}

// With is the fallback: it results whenever neither of the other two buttons is checked.
ChainMode ExportCriteria::chainMode() const {
    return isChecked(kOnly) ? ChainMode::Only : isChecked(kWithout) ? ChainMode::Without : ChainMode::With;
}

// Commission and summary have no control in this window, so those two criteria keep the values a
// market window last gave them.
bool ExportCriteria::takeCriteria() {
    Criteria& c = sb_.criteria;
    if (!readPeriod(*this, kFrom, kTo, c)) return false;
    c.kind = isChecked(kInvoiceDate) ? DateKind::Invoice : DateKind::Order;
    c.comparison = isChecked(kComparison);
    c.allCustomers = isChecked(kAll);
    return true;
}

void ExportCriteria::start() {
    if (!takeCriteria()) return;
    int row = grid_->currentRow();
    const bool all = sb_.criteria.allCustomers;
    // A row is needed only for a single customer. With all customers together the list is disabled
    // and its current row is ignored, which is why the index is used below only when all is false.
    if (!all && (row < 0 || row >= int(customers_.size()))) {
        winui::msgStop(QStringLiteral("Bitte einen Kunden auswählen."), QStringLiteral(" ACHTUNG!"), this);
        return;
    }
    // 999999 is the number under which the run files the sums of all customers, so it serves as
    // the key here too.
    std::string kdnr = all ? std::string("999999") : customers_[size_t(row)].kdnr;
    QString label = all ? QStringLiteral("All Customers") : customers_[size_t(row)].label;
    const ChainMode mode = chainMode();
    ExportOutcome out;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    MSGWAIT(QStringLiteral(" INFO"), QStringLiteral("Verkäufe werden durchsucht."), [&] {
        out = STAT_XP(sb_.runContext(winui::throttledPump()), kdnr, mode, sb_.criteria);
    });
    QApplication::restoreOverrideCursor();
    if (out.error) {
        showError(*out.error, this);
        return;
    }
    // Once the error is ruled out, the sums are read without a further check; the export has no
    // third outcome like the market run without salespeople.
    ResultWindow w(sb_, BROWSTATXP(*out.sums, sb_.groups, label.toStdString(), mode, sb_.criteria), "XP", this);
    w.exec();
}

}  // namespace xq::salesboard

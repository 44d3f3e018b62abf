// The start window of the supplier statistics: groups, suppliers, markets, periods, the run.
#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include "common/winkit/calendar.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"
#include "stats/vendorboard/vendorboard.h"
#include "stats/vendorboard/workbook.h"

namespace xq::vendorboard {

namespace {

// The length goes along with the pointer, so the view need not end in a zero byte; the bytes are
// read as UTF-8.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

const QColor kEven(255, 254, 231), kOdd(242, 246, 234);
const QString kHint = QStringLiteral(
    "\r\n Gewünschte Produktgruppen in der\r\n\r\n linken Liste per Doppelklick oder\r\n\r\n Leertaste markieren.");
const xq::DateFormat kFormat{"dd.mm.yyyy", 1990};

QString tick(bool on) { return on ? QStringLiteral("✔") : QString(); }

// The pictures of the start and quit buttons (the old bitmaps TO_XLS and EXIT): the style's save
// and close pictures.
QIcon TO_XLS(const QStyle& s) { return s.standardIcon(QStyle::SP_DialogSaveButton); }
QIcon EXIT(const QStyle& s) { return s.standardIcon(QStyle::SP_DialogCloseButton); }

// A GridView shows its rows through two table views, a frozen and a scrolling one. Both are set to
// select whole rows, so a selection looks the same across the two.
void tickList(winui::GridView* grid) {
    grid->setSpaceActivates(true);
    for (QTableView* v : {grid->frozenView(), grid->scrollView()}) v->setSelectionBehavior(QAbstractItemView::SelectRows);
}

}  // namespace

// The grid columns hold no data of their own: their lambdas read v_.groups and suppliers_ whenever
// a cell is asked for. A handler that changes one of these lists must therefore refresh the
// matching model, as toggleGroup and toggleSupplier do.
StartWindow::StartWindow(VendorBoard& v, QWidget* parent)
    : winui::Dialog(QStringLiteral(" Produkt Statistik"), parent), v_(v) {
    setClientSize(900, 560);
    setEscapeCloses(false);

    // The groups.
    groupModel_ = new winui::GridModel(this);
    groupModel_->setRowCount([this] { return int(v_.groups.size()); });
    groupModel_->addColumn(winui::gridColumn(QString(), 26, Qt::AlignCenter,
                                             [this](int r) { return tick(v_.groups[size_t(r)].ticked); }));
    groupModel_->addColumn(winui::gridColumn(QStringLiteral(" Product Group"), 226, Qt::AlignLeft | Qt::AlignVCenter,
                                             [this](int r) {
                                                 const GroupRow& g = v_.groups[size_t(r)];
                                                 return q(" " + g.artgrp + " - " + g.name);
                                             }));
    groupModel_->setRowBackground([](int r) { return std::optional<QColor>(r % 2 == 0 ? kEven : kOdd); });
    groupGrid_ = add(kGroups, new winui::GridView(groupModel_), QRect(10, 10, 270, 490));
    tickList(groupGrid_);
    connect(groupGrid_, &winui::GridView::rowActivated, this, [this](int r) { toggleGroup(r); });

    // The names of the ticked groups.
    QLabel* products = addLabel(kProducts, kHint, QRect(290, 10, 250, 200));
    products->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    products->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    products->setWordWrap(true);

    // The suppliers of the ticked groups; one empty row before the first tick.
    supplierModel_ = new winui::GridModel(this);
    supplierModel_->setRowCount([this] { return std::max(1, int(suppliers_.size())); });
    supplierModel_->addColumn(winui::gridColumn(QString(), 26, Qt::AlignCenter, [this](int r) {
        // Because the row count is at least 1, row 0 is also asked for while suppliers_ is empty;
        // the check against the real size turns that into a blank cell instead of a read past the
        // end.
        return size_t(r) < suppliers_.size() ? tick(suppliers_[size_t(r)].ticked) : QString();
    }));
    supplierModel_->addColumn(winui::gridColumn(QStringLiteral(" Supplier"), 310, Qt::AlignLeft | Qt::AlignVCenter,
                                                [this](int r) {
                                                    return size_t(r) < suppliers_.size() ? q(suppliers_[size_t(r)].name)
                                                                                         : QString();
                                                }));
    supplierModel_->setRowBackground([](int r) { return std::optional<QColor>(r % 2 == 0 ? kEven : kOdd); });
    supplierGrid_ = add(kSuppliers, new winui::GridView(supplierModel_), QRect(550, 10, 340, 300));
    supplierGrid_->setRowHeightExtra(fontMetrics().height() + 4);
    tickList(supplierGrid_);
    connect(supplierGrid_, &winui::GridView::rowActivated, this, [this](int r) { toggleSupplier(r); });

    // The markets.
    addLabel(50, QStringLiteral("Verkaufsgebiete"), QRect(290, 222, 200, 20));
    for (int m = 0; m < kMarkets; ++m) {
        // The boxes have consecutive ids, kFirstMarket + m, and takeCriteria reads them back by
        // the same sum. The first three markets start ticked.
        addCheckBox(kFirstMarket + m, q(kMarketInfo[size_t(m)].box), QRect(290, 244 + m * 24, 200, 22));
        setChecked(kFirstMarket + m, m < 3);
    }
    addButton(kAllMarkets, QStringLiteral("Alle VK-Gebiete"), QRect(290, 420, 160, 28));
    onClick(kAllMarkets, [this] {
        for (int m = 0; m < kMarkets; ++m) setChecked(kFirstMarket + m, true);
    });

    // The periods.
    const int year = v_.today.year();
    // Builds one period and derives the ids from its two fields: each field's button is the
    // field's id + 1, the labels are from + 1000 to from + 1002. pickDate relies on button - 1
    // being the field, and on a to-field being its from-field + 2, so new ids must keep these
    // distances.
    auto period = [&](const QString& caption, int y, int from, int to, Date fromDate, Date toDate) {
        addLabel(from + 1000, caption, QRect(550, y, 300, 20));
        addLabel(from + 1001, QStringLiteral("von"), QRect(550, y + 26, 30, 20));
        addDateEdit(from, QRect(580, y + 22, 100, 24), kFormat)->setDate(fromDate);
        addButton(from + 1, QStringLiteral("..."), QRect(682, y + 22, 28, 24));
        addLabel(from + 1002, QStringLiteral("bis"), QRect(725, y + 26, 30, 20));
        addDateEdit(to, QRect(755, y + 22, 100, 24), kFormat)->setDate(toDate);
        addButton(to + 1, QStringLiteral("..."), QRect(857, y + 22, 28, 24));
        // The id is captured by value, as the parameter is gone by the time the button is clicked.
        onClick(from + 1, [this, from] { pickDate(from + 1); });
        onClick(to + 1, [this, to] { pickDate(to + 1); });
    };
    // With today at 15.03.2024 the fields start as 01.01.2024 to 15.03.2024 and 01.01.2023 to
    // 31.12.2023. Last year's period is thus the full year until a date of this year is changed.
    period(QStringLiteral("Zeitraum dieses Jahr"), 322, kFrom, kTo, Date::fromYmd(year, 1, 1), v_.today);
    period(QStringLiteral("Zeitraum Vorjahr"), 380, kLyFrom, kLyTo, Date::fromYmd(year - 1, 1, 1),
           Date::fromYmd(year - 1, 12, 31));
    // A line edit sends editingFinished on Return or when it loses the focus, not when a program
    // sets its text. That is why pickDate has to call thisYearChanged itself.
    for (int id : {kFrom, kTo})
        connect(controlAs<winui::DateEdit>(id), &QLineEdit::editingFinished, this, [this, id] { thisYearChanged(id); });
    addCheckBox(kCompare, QStringLiteral(" Mit Vorjahresvergleich"), QRect(550, 440, 300, 22));

    QPushButton* go = addButton(kStart, QStringLiteral("Auswertung Starten"), QRect(290, 510, 250, 36));
    go->setIcon(TO_XLS(*style()));
    go->setToolTip(QStringLiteral("VK-Auswertung starten"));
    onClick(kStart, [this] { start(); });
    QPushButton* quit = addButton(kQuit, QStringLiteral("Programm Beenden"), QRect(640, 510, 250, 36));
    quit->setIcon(EXIT(*style()));
    quit->setToolTip(QStringLiteral("Programm beenden und zurück zu Windows"));
    onClick(kQuit, [this] { end(kQuit); });
    if (!v_.groups.empty()) groupGrid_->setCurrentRow(0);
}

// Flips one group and rebuilds everything that depends on the ticks. The supplier list is made
// anew and AGETLF is not given the old one, so ticks already set on suppliers are not carried
// over.
void StartWindow::toggleGroup(int row) {
    if (row < 0 || size_t(row) >= v_.groups.size()) return;
    v_.groups[size_t(row)].ticked = !v_.groups[size_t(row)].ticked;
    setText(kProducts, q(CGETPRODS(v_.groups)));
    suppliers_.clear();
    // Without the article or supplier data the list stays empty and the grid shows its one blank
    // row.
    if (v_.articles && v_.suppliers) suppliers_ = AGETLF(v_.groups, *v_.articles, *v_.suppliers);
    groupModel_->refresh();
    supplierModel_->refresh();
}

void StartWindow::toggleSupplier(int row) {
    // This also catches the blank row of an empty list: row 0 is not below size 0.
    if (row < 0 || size_t(row) >= suppliers_.size()) return;
    suppliers_[size_t(row)].ticked = !suppliers_[size_t(row)].ticked;
    supplierModel_->refresh();
}

// Serves all four date buttons. An empty date, which is also the result when no calendar is set,
// leaves the field as it was.
void StartWindow::pickDate(int button) {
    const int id = button - 1;
    auto* edit = controlAs<winui::DateEdit>(id);
    if (!edit) return;
    const Date got = v_.calendar ? v_.calendar(edit->date()) : Date();
    if (got.empty()) return;
    // A to-date is taken only when it is not before its from-date.
    if (id == kTo || id == kLyTo) {
        // The from-field's id is the to-field's minus 2. An earlier date is dropped without a
        // message, the same day is accepted; a new from-date is not compared here, that is left to
        // takeCriteria.
        const Date from = controlAs<winui::DateEdit>(id - 2)->date();
        if (!from.empty() && got < from) return;
    }
    edit->setDate(got);
    if (id == kFrom || id == kTo) thisYearChanged(id);
}

// Carries a date of this year over to last year's field, overwriting what was typed there. It
// works in this direction only: a change to last year's dates leaves this year's alone.
void StartWindow::thisYearChanged(int id) {
    const Date d = controlAs<winui::DateEdit>(id)->date();
    if (d.empty()) return;
    controlAs<winui::DateEdit>(id == kFrom ? kLyFrom : kLyTo)->setDate(DMKPREVYEAR(d));
}

// Checks both periods before anything is written to c, so a refused entry leaves the criteria
// untouched. Last year's dates must be valid even without the comparison, as the sheet's head
// prints them in either case.
bool StartWindow::takeCriteria(Criteria& c) {
    auto date = [this](int id) { return controlAs<winui::DateEdit>(id); };
    for (auto [from, to] : {std::pair{kFrom, kTo}, std::pair{kLyFrom, kLyTo}}) {
        if (!date(from)->isValidEntry() || !date(to)->isValidEntry() || date(from)->date().empty() ||
            date(to)->date().empty()) {
            winui::msgStop(QStringLiteral("Bitte einen gültigen Zeitraum eingeben."), QStringLiteral(" ACHTUNG!"), this);
            date(from)->setFocus();
            return false;
        }
        // Equal dates pass, so a period of a single day is allowed.
        if (date(to)->date() < date(from)->date()) {
            winui::msgStop(QStringLiteral("Das Bis-Datum darf nicht vor dem Von-Datum liegen."),
                           QStringLiteral(" ACHTUNG!"), this);
            date(to)->setFocus();
            return false;
        }
    }
    c.from = date(kFrom)->date();
    c.to = date(kTo)->date();
    c.lyFrom = date(kLyFrom)->date();
    c.lyTo = date(kLyTo)->date();
    for (int m = 0; m < kMarkets; ++m) c.markets[size_t(m)] = isChecked(kFirstMarket + m);
    c.compare = isChecked(kCompare);
    return true;
}

// Runs the statistics from the criteria to the delivered workbook. It ends in one of five ways:
// refused criteria, an error, a cancelled search, a workbook, or the message that there were no
// sales.
void StartWindow::start() {
    Criteria c;
    if (!takeCriteria(c)) return;
    StatOutcome out;
    {
        // The meter lives in this block only, so it is gone before the no-sales message at the
        // end. The messages shown inside the block need the explicit hide() first.
        winui::Meter meter(QStringLiteral(" Produkt Statistik"), QStringLiteral("Suche Artikel ..."), this);
        meter.setBarColor(QColor(255, 204, 0));
        meter.show();
        winui::keepResponsive();
        // Matches the text the meter starts with, so the text and colour change just when the
        // search reports another phase.
        Phase shown = Phase::Articles;
        StatContext ctx;
        ctx.session = &v_.session;
        ctx.place = v_.place();
        ctx.progress = [&](Phase p, long done, long total) {
            if (p != shown) {
                shown = p;
                meter.setText(QStringLiteral("Suche Verkäufe ..."));
                meter.setBarColor(QColor(0, 128, 128));
            }
            // The meter takes int, the counts are long: both are capped at 1 << 30, so a total of
            // 1,500,000,000 becomes 1,073,741,824.
            meter.setRange(int(std::min<long>(total, 1 << 30)));
            // The meter's answer is handed back to DOSTAT as the result of the progress call.
            return meter.setValue(int(std::min<long>(done, 1 << 30)));
        };
        out = DOSTAT(ctx, v_.groups, suppliers_, c);
        if (out.error) {
            meter.hide();
            winui::msgStop(winui::messageText(*out.error), QStringLiteral(" ACHTUNG!"), this);
            return;
        }
        // Asked before the lines are looked at, so a cancelled run ends silently and neither
        // builds a workbook nor reports that no sales were found.
        if (out.cancelled) return;
        if (!out.lines.empty()) {
            meter.setText(QStringLiteral("Erstelle Exceldatei ..."));
            meter.setBarColor(QColor(255, 0, 0));
            // The range is the number of lines because STAT2EXCEL reports 1 for the first article
            // row and the full count after the last. The meter's answer is ignored here, so this
            // stage cannot be cancelled through it.
            meter.setRange(int(out.lines.size()));
            meter.setValue(0);
            SheetApp app(v_.user.code, v_.settings);
            STAT2EXCEL(app, v_.groups, suppliers_, c, out.lines, [&](int n) { meter.setValue(n); });
            meter.hide();
            // A non-empty result is the error text; an empty one means there is nothing to report.
            const std::string error = v_.deliver(app);
            if (!error.empty()) winui::msgStop(winui::messageText(error), QStringLiteral(" Excel"), this);
            return;
        }
    }
    winui::msgInfo(QStringLiteral("No Sales for this Period found!"), QStringLiteral(" INFO"), this);
}

}  // namespace xq::vendorboard

// The start window, the market window and the customer search of the customer statistics.
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "common/winkit/flags.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/gridreport.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"
#include "stats/repboard/repboard.h"
#include "stats/repboard/workbook.h"

namespace xq::repboard {

namespace {

// The length comes from the view itself, so a piece of a longer string without a closing zero byte
// converts correctly; the bytes are taken as UTF-8.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The number goes in as a value of width 14 with two decimals; the picture alone decides what is
// shown of it.
std::string pictured(double v, const char* picture) { return xq::transform(xq::Value(v, 14, 2), picture); }
constexpr const char* kQtyPicture = "@E 999,999";
constexpr const char* kDiffPicture = "@E 9,999.99";
constexpr const char* kTurnoverPicture = "@E 999,999,999";

// Shared by the four period edits and the Last Date column, so dates read the same in both places.
const xq::DateFormat kDates{"dd.mm.yyyy", 2000};
const QColor kCustomerBack(255, 255, 204), kEven(217, 217, 255), kOdd(230, 230, 230), kBar(60, 150, 170);

}  // namespace

// ---- the start window ------------------------------------------------------------------------------

StartWindow::StartWindow(RepBoard& b, QWidget* parent) : winui::Dialog(QStringLiteral(" Please Select"), parent), b_(b) {
    const auto& all = markets();
    const int cols = 5;
    setClientSize(20 + cols * 140, 250);
    int i = 0;
    for (const Market& m : all) {
        // Five buttons to a row: the seventh market (i = 6) gets column 1 and row 1, so x = 30 +
        // 140 = 170 and y = 20 + 90 = 110.
        const int x = 30 + (i % cols) * 140, y = 20 + (i / cols) * 90;
        // The market's flag; the caption stands under the button.
        QPushButton* b = addButton(m.button, QString(), QRect(x, y, 100, 50));
        // Inside the loop b is the button and hides the constructor's RepBoard parameter; use b_
        // here for the shared state.
        b->setIcon(flagIcon(marketCode(m.number)));
        b->setIconSize(kFlagSize);
        // The button carries only a picture, so the market code gives assistive tools something to
        // read out.
        b->setAccessibleName(q(marketCode(m.number)));
        // The label is 40 wider than the button and starts 20 further left, which centres the
        // caption beneath it. Its id is the button's plus 1000, so the two stay distinct.
        addLabel(1000 + m.button, q(m.caption), QRect(x - 20, y + 52, 140, 20))->setAlignment(Qt::AlignCenter);
        // Copied by value into the handler, which runs on a click long after the loop's variables
        // are gone.
        const int number = m.number;
        onClick(m.button, [this, number] { DOSTAT(number); });
        ++i;
    }
    addButton(kExit, QStringLiteral("E&xit"), QRect(width() - 120, 200, 100, 30));
    onClick(kExit, [this] { end(kExit); });
}

// Runs one market from start to finish. The customers are read before the market window is built,
// so a table that cannot be opened or lacks a field ends in a message and no window appears. The
// window is modal: control returns here, and then to the start window, once it is closed.
void StartWindow::DOSTAT(int market) {
    std::vector<Customer> customers;
    try {
        customers = readCustomers(b_, market);
    } catch (const common::OpenError& e) {
        winui::msgStop(winui::messageText("The table " + e.file + " cannot be opened !\r\n" + e.what()),
                       QStringLiteral(" ATTENTION"), this);
        return;
    } catch (const common::UnknownFieldError& e) {
        winui::msgStop(winui::messageText(std::string(e.what())), QStringLiteral(" ATTENTION"), this);
        return;
    }
    MarketWindow w(b_, market, b_.today.year(), std::move(customers), this);
    w.exec();
    // The session is shared by all markets, so its tables are closed before another market can be
    // chosen.
    b_.session.closeAll();
}

// ---- the market window -----------------------------------------------------------------------------

MarketWindow::MarketWindow(RepBoard& b, int market, int year, std::vector<Customer> customers, QWidget* parent)
    : winui::Dialog(QString(), parent), b_(b), market_(*marketOf(market)), customers_(std::move(customers)) {
    // market_ was set by dereferencing marketOf(), which gives nullptr for an unknown number: the
    // window may only be built with a number from markets().
    setWindowTitle(QStringLiteral(" Sales statistics for ") + q(market_.name));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 10));
    setClientSize(900, 640);
    // order_ maps a browse row to an index in customers_ and starts as 0, 1, 2 and so on. A search
    // replaces order_ and leaves customers_ untouched; with order_ = {2, 0, 1}, row 0 shows
    // customers_[2].
    for (int i = 0; i < int(customers_.size()); ++i) order_.push_back(i);

    // The customer browse.
    custModel_ = new winui::GridModel(this);
    custModel_->setRowCount([this] { return int(order_.size()); });
    // Does no range check: it relies on the model asking only for rows below the count given
    // above. The columns keep copies of it, so it must capture nothing local to the constructor.
    auto cust = [this](int r) -> const Customer& { return customers_[size_t(order_[size_t(r)])]; };
    // The widths of the old windows were made for a smaller font: at least the widest value fits.
    const QFontMetrics fm(font());
    // Takes the larger of the given width and the sample's width plus 12: with 56 given and a
    // sample 70 wide, the column gets 82. It refers to the local fm, so it may only be called
    // within this constructor, after setFont.
    auto fits = [&fm](int width, const char* sample) { return std::max(width, fm.horizontalAdvance(QString::fromUtf8(sample)) + 12); };
    custModel_->addColumn(winui::gridColumn(QStringLiteral("Cust ID"), fits(56, "000000"), Qt::AlignLeft | Qt::AlignVCenter,
                                            [cust](int r) { return q(cust(r).kdnr); }));
    custModel_->addColumn(winui::gridColumn(QStringLiteral("Name"), 190, Qt::AlignLeft | Qt::AlignVCenter,
                                            [cust](int r) { return q(cust(r).name1); }));
    custModel_->setRowBackground([](int) { return std::optional<QColor>(kCustomerBack); });
    custView_ = add(kCustomers, new winui::GridView(custModel_), QRect(10, 10, 290, 190));
    custView_->setSearchColumn(1);
    // Selecting the first customer at once lets a run for a single customer start without a click
    // in the list; an empty list has no row to select.
    if (!order_.empty()) custView_->setCurrentRow(0);
    addCheckBox(kAll, QStringLiteral(" All Customers"), QRect(10, 206, 150, 22));
    // Disabling the list keeps its current row, so unticking the box returns to the same customer.
    onClick(kAll, [this] { custView_->setEnabled(!isChecked(kAll)); });
    addButton(kSearch, QStringLiteral("&Search"), QRect(190, 204, 100, 26));
    onClick(kSearch, [this] { CUSTFIND(); });

    // The periods.
    const Periods p = periodsFor(year, b_.today);
    addLabel(301, QStringLiteral("This year from"), QRect(310, 14, 110, 20));
    // These dates are only a starting point; query() reads the edits again, so the user's changes
    // take effect.
    addDateEdit(kTyFrom, QRect(420, 10, 100, 24), kDates)->setDate(p.tyFrom);
    addLabel(302, QStringLiteral("to"), QRect(530, 14, 30, 20));
    addDateEdit(kTyTo, QRect(560, 10, 100, 24), kDates)->setDate(p.tyTo);
    addLabel(303, QStringLiteral("Last year from"), QRect(310, 46, 110, 20));
    addDateEdit(kLyFrom, QRect(420, 42, 100, 24), kDates)->setDate(p.lyFrom);
    addLabel(304, QStringLiteral("to"), QRect(530, 46, 30, 20));
    addDateEdit(kLyTo, QRect(560, 42, 100, 24), kDates)->setDate(p.lyTo);

    // The choices.
    QStringList groups, models, strings;
    for (const auto& g : AGETARTGRPS(b_.groups)) groups << q(g);
    for (const auto& m : b_.models.choices()) models << q(m);
    for (const auto& s : stringChoices()) strings << q(s);
    addLabel(305, QStringLiteral("Product Group"), QRect(310, 82, 110, 20));
    addComboBox(kGroup, groups, QRect(420, 78, 300, 26));
    addLabel(306, QStringLiteral("Model"), QRect(310, 116, 110, 20));
    addComboBox(kModel, models, QRect(420, 112, 300, 26));
    addLabel(307, QStringLiteral("Strings"), QRect(310, 150, 110, 20));
    addComboBox(kStrings, strings, QRect(420, 146, 100, 26));
    onChange(kGroup, [this] { groupChanged(); });
    // Called once by hand, after all three combo boxes exist, so that the model and strings boxes
    // match the first group before any change event arrives.
    groupChanged();

    meter_ = add(kMeter, new QProgressBar, QRect(310, 186, 410, 16));
    // The scale is percent, matching what the progress callback in startStatistic() computes.
    meter_->setRange(0, 100);
    meter_->setValue(0);
    meter_->setTextVisible(false);
    meter_->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: rgb(%1,%2,%3); }")
                              .arg(kBar.red()).arg(kBar.green()).arg(kBar.blue()));

    addButton(kStart, QStringLiteral("St&art Statistic"), QRect(750, 10, 140, 30), true);
    onClick(kStart, [this] { startStatistic(); });
    addButton(kPrint, QStringLiteral("&Print"), QRect(750, 50, 140, 30));
    onClick(kPrint, [this] { printReport(); });
    addButton(kExcel, QStringLiteral("To Excel"), QRect(750, 90, 140, 30));
    onClick(kExcel, [this] { toExcel(); });
    addButton(kClose, QStringLiteral("&Close"), QRect(750, 170, 140, 30));
    onClick(kClose, [this] { end(kClose); });

    // The result browse; the years are those of the periods as the window opens.
    resultModel_ = new winui::GridModel(this);
    // The grid holds no copy of the results: its cells and footers read rows_ and footer_ when
    // asked, so both must be refreshed after either changes, as UPDFOOTVALS() does.
    resultModel_->setRowCount([this] { return int(rows_.size()); });
    const QString ly = QString::number(p.lyFrom.year()), ty = QString::number(p.tyFrom.year());
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    {
        winui::GridColumn c = winui::gridColumn(QStringLiteral("Product"), 130, Qt::AlignLeft | Qt::AlignVCenter,
                                                [this](int r) { return q(xq::trim(rows_[size_t(r)].key)); });
        // Measured for the 20-character row key, which can need more than 130 in the window's
        // font.
        c.width = fits(130, "nnnnnnnnnnnnnnnnnnnn");
        c.footer = [] { return QStringLiteral("Totals"); };
        resultModel_->addColumn(std::move(c));
    }
    // Builds one numeric column; the two member pointers choose the RepRow field for the cells and
    // the RepFooter field for the total. The helper itself captures by reference and is used only
    // here, while the functions it stores copy what they need because they outlive the
    // constructor.
    auto number = [&](const QString& head, int width, const char* picture, double RepRow::*field,
                      double RepFooter::*foot, bool whole) {
        winui::GridColumn c = winui::gridColumn(head, std::max(width, fm.horizontalAdvance(head) + 12), right, [this, field, picture, whole](int r) {
            const double v = rows_[size_t(r)].*field;
            // The whole-number pictures have no decimals, so the value is rounded first, halves
            // away from zero: 1234.5 is shown as 1235. The percentages keep their two decimals.
            return q(pictured(whole ? std::round(v) : v, picture));
        });
        c.footer = [this, foot, picture, whole] {
            const double v = footer_.*foot;
            return q(pictured(whole ? std::round(v) : v, picture));
        };
        resultModel_->addColumn(std::move(c));
    };
    // The order of these six calls is tied to the super headers below, which name columns by
    // position.
    number(QStringLiteral("Qty ") + ly, 55, kQtyPicture, &RepRow::qtyLy, &RepFooter::qtyLy, true);
    number(QStringLiteral("Qty ") + ty, 55, kQtyPicture, &RepRow::qtyTy, &RepFooter::qtyTy, true);
    number(QStringLiteral("Qty Diff%"), 60, kDiffPicture, &RepRow::qtyDiff, &RepFooter::qtyDiff, false);
    number(QStringLiteral("T.Over ") + ly, 85, kTurnoverPicture, &RepRow::toLy, &RepFooter::toLy, true);
    number(QStringLiteral("T.Over ") + ty, 85, kTurnoverPicture, &RepRow::toTy, &RepFooter::toTy, true);
    number(QStringLiteral("T.O. Diff%"), 65, kDiffPicture, &RepRow::toDiff, &RepFooter::toDiff, false);
    resultModel_->addColumn(winui::gridColumn(QStringLiteral("Last Date"), fits(80, "00.00.00000"), Qt::AlignCenter | Qt::AlignVCenter,
                                              [this](int r) { return q(dtoc(rows_[size_t(r)].lastDate, kDates)); }));
    resultModel_->setRowBackground([](int r) { return std::optional<QColor>(r % 2 == 0 ? kEven : kOdd); });
    resultView_ = add(kResult, new winui::GridView(resultModel_), QRect(10, 240, 880, 390));
    // Columns count from 0 with Product as 0, so 1 to 3 are the quantities with their change and 4
    // to 6 the turnovers with theirs. A column added before them shifts these numbers.
    resultView_->addSuperHeader(1, 3, QStringLiteral("Quantities"));
    resultView_->addSuperHeader(4, 6, QStringLiteral("Turnovers in EURO"));
    resultView_->setFooterVisible(true);
}

// Keeps the model and strings boxes in step with the group. The first three characters of the
// choice serve as the code: "001 - ..." gives 001, while "All Product Groups" gives "All".
void MarketWindow::groupChanged() {
    const std::string code = text(kGroup).left(3).toStdString();
    const bool models = isInstrumentGroup(b_.groups, code);
    if (!models) {
        // query() reads these boxes even while they are disabled, so a model left from an earlier
        // instrument group would otherwise still narrow the run.
        setComboIndex(kModel, 0);
        setComboIndex(kStrings, 0);
    }
    setEnabled(kModel, models);
    setEnabled(kStrings, models);
}

// Goes from browse row through order_ to the customer, and gives nullptr when no row is current.
// The pointer refers into customers_, which searches never rearrange, so it stays valid across
// them.
const Customer* MarketWindow::currentCustomer() const {
    const int r = custView_->currentRow();
    if (r < 0 || r >= int(order_.size())) return nullptr;
    return &customers_[size_t(order_[size_t(r)])];
}

// Collects the controls as they stand at the moment of the call; the run, the report title and the
// workbook each ask for their own.
RepQuery MarketWindow::query() const {
    RepQuery rq;
    rq.market = market_.number;
    rq.groupChoice = text(kGroup).toStdString();
    rq.modelChoice = text(kModel).toStdString();
    rq.stringsChoice = text(kStrings).toStdString();
    rq.allCustomers = isChecked(kAll);
    // Filled even when all customers are ticked, so readers must look at allCustomers first; it
    // stays empty when no row is current.
    if (const Customer* c = currentCustomer()) rq.kdnr = c->kdnr;
    rq.tyFrom = controlAs<winui::DateEdit>(kTyFrom)->date();
    rq.tyTo = controlAs<winui::DateEdit>(kTyTo)->date();
    rq.lyFrom = controlAs<winui::DateEdit>(kLyFrom)->date();
    rq.lyTo = controlAs<winui::DateEdit>(kLyTo)->date();
    return rq;
}

// Returns true only when GETDATA ended without an error. A rejected input returns before anything
// is touched, so the previous result stays on screen, whereas a failed run clears it.
bool MarketWindow::startStatistic() {
    const RepQuery rq = query();
    // Empty dates are ruled out before the comparisons. A period that starts and ends on the same
    // day is accepted.
    if (rq.tyFrom.empty() || rq.tyTo.empty() || rq.lyFrom.empty() || rq.lyTo.empty() || rq.tyTo < rq.tyFrom ||
        rq.lyTo < rq.lyFrom) {
        winui::msgStop(QStringLiteral("Please enter valid periods (the end not before the start)."),
                       QStringLiteral(" ATTENTION"), this);
        return false;
    }
    if (!rq.allCustomers && rq.kdnr.empty()) {
        winui::msgStop(QStringLiteral("Please select a customer or tick \"All Customers\"."), QStringLiteral(" ATTENTION"),
                       this);
        return false;
    }
    RepContext ctx;
    ctx.session = &b_.session;
    ctx.place = b_.place();
    ctx.groups = &b_.groups;
    ctx.models = &b_.models;
    ctx.rates = &b_.rates;
    ctx.progress = [this, pump = winui::throttledPump()](long done, long total) {
        // 250 of 1000 records sets 25; a total of 0 counts as finished, which also avoids dividing
        // by zero.
        meter_->setValue(total > 0 ? int(done * 100 / total) : 100);
        pump();
        // GETDATA cancels on false, so a run started from this window always goes on to its end or
        // to an error.
        return true;
    };
    // Start stays disabled while GETDATA runs, so a click handled during the progress callback
    // cannot begin a second run inside the first.
    setEnabled(kStart, false);
    RepOutcome out = GETDATA(ctx, rq);
    setEnabled(kStart, true);
    // An error empties the grid, so that rows of an earlier run cannot be taken for the result of
    // this one.
    rows_ = out.error ? std::vector<RepRow>{} : std::move(out.rows);
    UPDFOOTVALS();
    if (!rows_.empty()) resultView_->setCurrentRow(0);
    if (out.error) {
        meter_->setValue(0);
        winui::msgStop(winui::messageText(*out.error), QStringLiteral(" ATTENTION"), this);
        return false;
    }
    return true;
}

void MarketWindow::UPDFOOTVALS() {
    // The qualifier is required: inside the class the plain name finds this member, which takes no
    // rows. The sums are stored before the refreshes because the footer cells read footer_.
    footer_ = repboard::UPDFOOTVALS(rows_);
    resultModel_->refresh();
    resultView_->refresh();
}

// The rows and columns come from the result grid, the title from the current choices; with no
// current customer the name passed on is empty.
print::Document MarketWindow::reportDocument() const {
    const Customer* c = currentCustomer();
    const std::string title = printTitle(query(), c ? c->name1 : std::string());
    return winui::layoutGridReport(winui::gridReportOf(*resultView_, title), "Statistic");
}

void MarketWindow::printReport() {
    const std::string error = b_.print(reportDocument());
    if (!error.empty()) winui::msgStop(winui::messageText(error), QStringLiteral(" ATTENTION"), this);
}

// Runs the work synchronously behind a waiting meter and hands it a function that moves the meter.
// That function refers to the local meter, so the work must not keep it after returning.
void TO_EXCEL(QWidget* parent, int rows, const std::function<void(const std::function<void(int)>&)>& work) {
    winui::Meter wait(QStringLiteral("To Excel"), QStringLiteral("bitte warten ..."), parent, false);
    // An empty result would give a range of 0, so the upper end is at least 1.
    wait.setRange(std::max<int>(1, rows));
    wait.show();
    work([&wait](int n) { wait.setValue(n); });
}

void MarketWindow::toExcel() {
    const RepQuery rq = query();
    const Customer* c = currentCustomer();
    const std::string customerText = rq.allCustomers ? std::string("All Customers") : (c ? c->name1 : std::string());
    SheetApp app(b_.user.code, b_.settings);
    // The workbook is filled completely inside this call; the meter is gone again before the
    // workbook is delivered.
    TO_EXCEL(this, int(rows_.size()), [&](const std::function<void(int)>& progress) {
        STAT2EXCEL(app, rows_, customerText, rq, market_.name, progress);
    });
    // Remembers the selected result row and restores it after delivery; a negative value means
    // there was none.
    const int keep = resultView_->currentRow();
    const std::string error = b_.deliver(app);
    if (!error.empty()) winui::msgStop(winui::messageText(error), QStringLiteral(" Excel"), this);
    if (keep >= 0) resultView_->setCurrentRow(keep);
}

// ---- the customer search ---------------------------------------------------------------------------

bool MarketWindow::SEARCH(const std::string& kdnrIn, const std::string& wordIn) {
    // A customer number that is not blank decides the search alone and must match exactly; the
    // search word counts only without one. A miss shows a message, returns false and leaves the
    // list's order and selection as they were.
    const std::string kdnr = xq::alltrim(kdnrIn);
    // Sorts indexes rather than customers: numbers 3, 1, 2 give {1, 2, 0}. Equal keys keep their
    // loaded order because the sort is stable.
    auto sortBy = [this](bool byNumber) {
        std::vector<int> o(customers_.size());
        for (size_t i = 0; i < o.size(); ++i) o[i] = int(i);
        if (byNumber)
            std::stable_sort(o.begin(), o.end(), [this](int a, int c) { return customers_[size_t(a)].kdnr < customers_[size_t(c)].kdnr; });
        else
            std::stable_sort(o.begin(), o.end(), [this](int a, int c) {
                return xq::upper(customers_[size_t(a)].suchwort) < xq::upper(customers_[size_t(c)].suchwort);
            });
        return o;
    };
    // Here index is a position in customers_, so the matching row must be looked up in the new
    // order: with {1, 2, 0}, index 2 is row 1.
    auto show = [this](std::vector<int> o, bool byNumber, int index) {
        custModel_->refresh();
        order_ = std::move(o);
        byNumber_ = byNumber;
        custModel_->refresh();
        custView_->refresh();
        for (size_t r = 0; r < order_.size(); ++r)
            if (order_[r] == index) custView_->setCurrentRow(int(r));
    };
    if (!kdnr.empty()) {
        for (size_t i = 0; i < customers_.size(); ++i)
            if (customers_[i].kdnr == kdnr) {
                show(sortBy(true), true, int(i));
                return true;
            }
        winui::msgStop(winui::messageText("The customer ID " + kdnr + "\r\ncould not be found!"),
                       QStringLiteral(" ATTENTION"), this);
        return false;
    }
    // Upper-cased like the keys in sortBy(); the loop below is only right if sorting and comparing
    // treat case alike. A blank word is not above any key, so it selects the first customer in key
    // order.
    const std::string word = xq::upper(xq::trim(wordIn));
    std::vector<int> o = sortBy(false);
    // The first key not below the word wins, so a partial word lands on the nearest following key:
    // among ADLER, MEIER and MUSIK, "MF" finds MUSIK. A miss means that all keys sort before the
    // word.
    for (int i : o)
        if (xq::upper(customers_[size_t(i)].suchwort) >= word) {
            // This moves away the vector being looped over, which works only because i is a copy
            // and the return follows at once.
            show(std::move(o), false, i);
            return true;
        }
    winui::msgStop(winui::messageText("The customer " + xq::trim(wordIn) + "\r\ncould not be found!"),
                   QStringLiteral(" ATTENTION"), this);
    return false;
}

// The search window is modal and calls SEARCH() on this window, so the list has already been
// reordered when exec() returns.
void MarketWindow::CUSTFIND() {
    SearchWindow w(*this, this);
    w.exec();
}

SearchWindow::SearchWindow(MarketWindow& market, QWidget* parent)
    : winui::Dialog(QStringLiteral(" Search Customer"), parent), market_(market) {
    setClientSize(320, 130);
    addLabel(11, QStringLiteral("Cust ID"), QRect(10, 14, 90, 20));
    addEdit(kNumber, QStringLiteral("999999"), QRect(110, 10, 80, 24));
    addLabel(21, QStringLiteral("Search Key"), QRect(10, 48, 90, 20));
    addEdit(kWord, QStringLiteral("@!"), QRect(110, 44, 200, 24));
    addButton(kFind, QStringLiteral("Search"), QRect(10, 90, 140, 30), true);
    addButton(kCancel, QStringLiteral("Cancel"), QRect(170, 90, 140, 30));
    // One attempt closes the window whether or not a customer was found; SEARCH() reports a miss
    // itself, so its result is not needed here.
    onClick(kFind, [this] {
        market_.SEARCH(text(kNumber).toStdString(), text(kWord).toStdString());
        end(kFind);
    });
    onClick(kCancel, [this] { end(kCancel); });
}

}  // namespace xq::repboard

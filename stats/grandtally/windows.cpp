// The criteria window and the result window of the overall statistics.
#include <QFontMetrics>
#include <QRadioButton>
#include <algorithm>

#include "common/timehelpers.h"
#include "common/valuehelpers.h"
#include "platform/values/number.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"
#include "stats/grandtally/grandtally.h"
#include "stats/grandtally/workbook.h"

namespace xq::grandtally {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Formats with two decimals first and then applies the picture. The @E function swaps point and
// comma, so 1234567 appears as 1.234.567 in a value column.
std::string format(double v, const char* picture) { return xq::transform(xq::Value(v, 12, 2), picture); }
constexpr const char* kValuePicture = "@E 99,999,999";
constexpr const char* kDiffPicture = "@E 9999.99";

// The first two are row backgrounds in alternation; the other two are text colours for negative
// and remaining values.
const QColor kEven(190, 215, 190), kOdd(230, 230, 230), kRed(255, 0, 0), kBlack(0, 0, 0);

// Used only with the comparison, each spanning three columns. Like kSmallHeads, the list is
// indexed by Market and must keep the enum's order.
const char* kSuperHeads[kColumns] = {" Deutschland ", " Österreich ", " Schweiz ", " Tschechien ", " Polen ",
                                     " BeneLux ",     " England ",    " Irland ",  " Export ",     " Dreieck ",
                                     " Total ArtGrp "};
const char* kSmallHeads[kColumns] = {"XQ - DE", "XQ - OE", "XQ - CH", "XQ - CZ", "XQ - PL", "XQ - BN",
                                     "XQ - UK", "XQ - IR", "XQ - XP", "XQ - FX", " ALL "};


}  // namespace

// ---- the criteria window ---------------------------------------------------------------------------

StartWindow::StartWindow(GrandTally& g, QWidget* parent)
    : winui::Dialog(QStringLiteral(" Gesamt Statistik Brelton"), parent), g_(g) {
    // The window opens with today in both date fields and the invoice date chosen, so pressing
    // Start at once evaluates a single day.
    setClientSize(360, 200);
    const xq::DateFormat fmt{"dd.mm.yyyy", 1990};
    addLabel(11, QStringLiteral("von"), QRect(20, 24, 40, 20));
    addDateEdit(kFrom, QRect(60, 20, 100, 24), fmt)->setDate(Date::today());
    addLabel(21, QStringLiteral("bis"), QRect(180, 24, 40, 20));
    addDateEdit(kTo, QRect(220, 20, 100, 24), fmt)->setDate(Date::today());
    add(kOrderDate, new QRadioButton(QStringLiteral(" Auftragseingang")), QRect(20, 60, 160, 22));
    add(kInvoiceDate, new QRadioButton(QStringLiteral(" Faktura")), QRect(190, 60, 140, 22));
    setChecked(kInvoiceDate, true);
    addCheckBox(kComparison, QStringLiteral(" &mit Vorjahresvergleich"), QRect(20, 95, 300, 22));
    addButton(kStart, QStringLiteral("&Start"), QRect(20, 150, 140, 30), true);
    addButton(kCancel, QStringLiteral("Ab&brechen"), QRect(200, 150, 140, 30));
    onClick(kStart, [this] { start(); });
    onClick(kCancel, [this] { end(kCancel); });
}

// Fills c only after every check has passed; on false it is untouched and the user has already
// seen a message.
bool StartWindow::takeCriteria(Criteria& c) {
    auto* from = controlAs<winui::DateEdit>(kFrom);
    auto* to = controlAs<winui::DateEdit>(kTo);
    if (!from->isValidEntry() || !to->isValidEntry() || from->date().empty() || to->date().empty()) {
        winui::msgStop(QStringLiteral("Bitte einen gültigen Zeitraum eingeben."), QStringLiteral(" ACHTUNG!"), this);
        return false;
    }
    // Equal dates pass, which makes a one-day period valid. Only a reversed range is refused, and
    // the focus goes to the end date for correction.
    if (to->date() < from->date()) {
        winui::msgStop(QStringLiteral("Das Bis-Datum darf nicht vor dem Von-Datum liegen."), QStringLiteral(" ACHTUNG!"),
                       this);
        to->setFocus();
        return false;
    }
    c.from = from->date();
    c.to = to->date();
    // Only the order-date button is asked, so anything else counts as the invoice date.
    c.kind = isChecked(kOrderDate) ? DateKind::Order : DateKind::Invoice;
    c.comparison = isChecked(kComparison);
    return true;
}

// Runs check, calculation, log and display in that order, and returns early when the input or a
// source table fails. With showResult false the result window is built but not run.
void StartWindow::start(bool showResult) {
    Criteria c;
    if (!takeCriteria(c)) return;
    const std::string title = runTitle(c);
    // Taken before the tables are read, because the log entry written after the run records when
    // it began.
    const std::string startTime = g_.clock();
    TallyOutcome out;
    {
        // The inner block ends the wait window's life before an error message or the result window
        // appears.
        winui::WaitWindow wait(QStringLiteral(" INFO"), QStringLiteral("Verkäufe werden durchsucht."), this);
        winui::keepResponsive();
        // The pump becomes the context's responsive callback, which the reading loop calls every
        // 200 records; without it the windows would freeze during a long run.
        out = MAKESTAT(g_.context(winui::throttledPump()), c);
    }
    if (out.error) {
        winui::msgStop(winui::messageText(out.error->message), QStringLiteral(" ACHTUNG!"), this);
        return;
    }
    // Reached only after a successful calculation, so a run stopped by an error leaves no log
    // entry.
    common::appendStatisticsLog(g_.workDir, g_.user.whole, "grandtally.exe", startTime);
    // Dereferencing is allowed here because MAKESTAT sets the sums whenever it reports no error.
    SHOWSTAT(*out.sums, c, title, showResult);
}

// At most one result window exists at a time: a window kept from an earlier call is deleted first,
// and deleting a null pointer does nothing. With show false the new one stays reachable through
// last_ until the next call or until its parent goes.
void StartWindow::SHOWSTAT(const TallySums& sums, const Criteria& c, const std::string& title, bool show) {
    delete last_;
    last_ = new ResultWindow(g_, COMPSTAT(sums, g_.groups), c, title, this);
    if (!show) return;
    // Blocks until the result window is closed, so start() returns only then. Resetting the
    // pointer afterwards keeps the next call from deleting the same window twice.
    last_->exec();
    delete last_;
    last_ = nullptr;
}

// ---- the result window ---------------------------------------------------------------------------

ResultWindow::ResultWindow(GrandTally& g, std::vector<TallyRow> rows, Criteria c, std::string title, QWidget* parent)
    : winui::Dialog(q(title), parent), g_(g), rows_(std::move(rows)), c_(c), title_(std::move(title)) {
    // Computed once from the finished rows; the footers read these totals each time they are asked
    // for a value.
    totals_ = totalsOf(rows_);
    const bool cmp = c_.comparison;
    // Must come before the grid and the OK button, whose positions are calculated from width().
    setClientSize(cmp ? 1240 : 1000, 600);
    model_ = new winui::GridModel(this);
    // The model fetches its data through callbacks into rows_ and keeps no copy, so rows_ must not
    // change while the grid is in use.
    model_->setRowCount([this] { return int(rows_.size()); });
    {
        winui::GridColumn label;
        label.title = QStringLiteral("Art.-Group");
        int w = cmp ? 112 : 118;
        // Widens the column to the longest label plus 12 pixels of margin, but no further than
        // 260: a label of 150 pixels gives 162, one of 300 gives 260.
        for (const auto& r : rows_) w = std::max(w, std::min(260, QFontMetrics(font()).horizontalAdvance(q(rowLabel(r))) + 12));
        label.width = w;
        label.align = Qt::AlignLeft | Qt::AlignVCenter;
        label.value = [this](int r) { return q(rowLabel(rows_[size_t(r)])); };
        label.footer = [] { return QStringLiteral("    EUR Totals : "); };
        model_->addColumn(std::move(label));
    }
    // The value columns have to follow the label column, since the frozen column and the header
    // spans below count on the label being column 0.
    if (cmp)
        BRW_LARGE();
    else
        BRW_SMALL();
    model_->setRowBackground([](int r) { return std::optional<QColor>(r % 2 == 0 ? kEven : kOdd); });
    view_ = add(kBrowse, new winui::GridView(model_), QRect(10, 10, width() - 20, 540));
    view_->setFrozenColumns(1);
    view_->setFooterVisible(true);
    view_->setRowHeightExtra(6);
    // Column 0 is the label, so market m covers columns 1 + 3m to 3 + 3m: kDE spans 1 to 3 and
    // kAll, index 10, spans 31 to 33.
    if (cmp)
        for (int m = 0; m < kColumns; ++m) view_->addSuperHeader(1 + m * 3, 3 + m * 3, QString::fromUtf8(kSuperHeads[m]));
    addButton(kExcel, QStringLiteral("nach &Excel"), QRect(10, 560, 140, 30));
    onClick(kExcel, [this] { toExcel(); });
    addButton(kOk, QStringLiteral("&OK"), QRect(width() - 150, 560, 140, 30), true);
    onClick(kOk, [this] { end(kOk); });
}

// Adds one right-aligned number column whose text and colour both come from the same value
// function. diff selects the percentage picture with two decimals instead of whole euros.
void ResultWindow::addValueColumn(const QString& head, int width, std::function<double(int)> value,
                                  std::function<double()> foot, bool diff) {
    // The widths of the old window were made for a smaller font: at least the widest value fits.
    const int fits = QFontMetrics(font()).horizontalAdvance(diff ? QStringLiteral("-9999,99")
                                                                 : QStringLiteral("99.999.999")) + 10;
    winui::GridColumn col;
    col.title = head;
    col.width = std::max(width, fits);
    col.align = Qt::AlignRight | Qt::AlignVCenter;
    const char* pic = diff ? kDiffPicture : kValuePicture;
    // The functions are captured by copy because the parameters are gone by the time the grid
    // calls these lambdas.
    col.value = [value, pic](int r) { return q(format(value(r), pic)); };
    // The colour follows the exact value, not the rounded text; zero stays black.
    col.foreground = [value](int r) { return std::optional<QColor>(value(r) < 0 ? kRed : kBlack); };
    col.footer = [foot, pic] { return q(format(foot(), pic)); };
    col.footerForeground = [foot] { return std::optional<QColor>(foot() < 0 ? kRed : kBlack); };
    model_->addColumn(std::move(col));
}

// With the comparison: per market the previous year, the chosen period and the change.
void ResultWindow::BRW_LARGE() {
    // Adds exactly three columns per market, in market order, which the header spans in the
    // constructor depend on.
    const YearHeads years = yearHeads(c_);
    for (int m = 0; m < kColumns; ++m) {
        const size_t i = size_t(m);
        addValueColumn(q(years.previous), 63, [this, i](int r) { return rows_[size_t(r)].py[i]; },
                       [this, i] { return totals_.py[i]; }, false);
        addValueColumn(q(years.current), 63, [this, i](int r) { return rows_[size_t(r)].ry[i]; },
                       [this, i] { return totals_.ry[i]; }, false);
        // The footer's change is worked out from the two column totals, because percentages of
        // single rows cannot be added up. The chosen period is the first argument and the previous
        // year the second.
        addValueColumn(QStringLiteral(" Diff. % "), 48,
                       [this, i](int r) { return common::NMAKEDIFF(rows_[size_t(r)].ry[i], rows_[size_t(r)].py[i]); },
                       [this, i] { return common::NMAKEDIFF(totals_.ry[i], totals_.py[i]); }, true);
    }
}

// Without: the chosen period per market.
void ResultWindow::BRW_SMALL() {
    // Runs to kColumns, not kMarkets, so the sum column closes the table. The index is captured by
    // value because the loop variable is gone when the grid asks for data.
    for (int m = 0; m < kColumns; ++m) {
        const size_t i = size_t(m);
        addValueColumn(QString::fromUtf8(kSmallHeads[m]), 65, [this, i](int r) { return rows_[size_t(r)].ry[i]; },
                       [this, i] { return totals_.ry[i]; }, false);
    }
}

// Builds the workbook from the same rows the grid shows and hands it to g_.deliver, a replaceable
// function that returns an empty text on success. A failure is only reported, and the result
// window stays open.
void ResultWindow::toExcel() {
    SheetApp app(g_.user.code, g_.settings);
    STAT2EXCEL(app, rows_, title_, c_);
    const std::string error = g_.deliver(app);
    if (!error.empty()) winui::msgStop(winui::messageText(error), QStringLiteral(" Excel"), this);
    // An empty result has no row 0 to select.
    if (!rows_.empty()) view_->setCurrentRow(0);
}

}  // namespace xq::grandtally

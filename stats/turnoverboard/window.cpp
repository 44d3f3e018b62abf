/*
 * Lets the user run a revenue list over a period, look at it in a grid and print it.
 * runTurnoverBoard needs the rates first, then the work table, and only then shows the window,
 * which keeps a reference to that list. "&Start" checks the period, has NGETFKTVALS do the run,
 * and reads the work table into rows_, which the grid's callbacks look up live. Totals come from
 * result_ and the printout from the work table, result_ and ran_, so grid, totals and paper
 * describe the same run even when the fields have been changed since.
 */
#include "stats/turnoverboard/window.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <filesystem>

#include "common/username.h"
#include "common/winkit/calendar.h"
#include "platform/print/stamp.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"

namespace xq::turnoverboard {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
const DateFormat kDates{"dd.mm.yyyy", 1990};

// The small month-sheet picture of the calendar buttons.
QIcon calendarIcon() {
    QPixmap pm(16, 16);
    // A new pixmap holds undefined pixels; without this the corners around the sheet could show
    // anything.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(190, 30, 30));
    p.setPen(QColor(90, 90, 90));
    // y takes 8, 10, 12 and x takes 3, 6, 9, 12: three rows of four day dots below the red bar.
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3) p.drawPoint(x, y);
    return QIcon(pm);
}

// What the meter says while a register is read: its area, the domestic register its three.
QString readingText(int area) {
    // Area 0 stands for the one register that feeds areas 0 to 2, giving "Faktura Deutschland /
    // Schweiz / Österreich ...". The other areas name themselves alone.
    std::string what = area == 0 ? std::string(kAreas[0].name) + " / " + kAreas[1].name + " / " + kAreas[2].name
                                  : std::string(kAreas[size_t(area)].name);
    return q("Faktura " + what + " ...");
}

// The controls inside a frame are its siblings, not its children, so the frame is lowered beneath
// them; otherwise it could cover controls created earlier. The parent owns the box.
QGroupBox* group(QWidget* parent, const char* title, const QRect& r) {
    auto* g = new QGroupBox(QString::fromUtf8(title), parent);
    g->setGeometry(r);
    g->lower();
    return g;
}

}  // namespace

// Moves the table's record pointer and leaves it on the first record, so it must not be called in
// the middle of another scan. The document number is joined from two fields: NAT "DE" and DOCNO
// "500011" become "DE-500011".
std::vector<GridRow> readRows(xbase::Table& w) {
    std::vector<GridRow> rows;
    const WorkFields f(w);
    for (w.goTop(); !w.eof(); w.skip()) {
        GridRow r;
        r.kdnr = xq::trim(w.str(f.KDNR));
        r.kunde = xq::trim(w.str(f.KUNDE));
        r.beleg = w.str(f.NAT) + "-" + xq::trim(w.str(f.DOCNO));
        r.value = w.num(f.VALUE);
        r.curr = xq::trim(w.str(f.CURR));
        r.euro = w.num(f.EURO);
        r.datum = w.date(f.DATUM);
        rows.push_back(std::move(r));
    }
    w.goTop();
    return rows;
}

// Expects the rates to be loaded already, because their labels are filled once here. The settings
// are moved into settings_, so everything below has to use the member and not the parameter.
RevenueWindow::RevenueWindow(RevenueList& list, std::string userWhole, settings::Settings s, QWidget* parent)
    : winui::Dialog(QStringLiteral(" Faktura Liste"), parent),
      list_(list),
      userWhole_(std::move(userWhole)),
      settings_(std::move(s)) {
    setEscapeCloses(false);
    setClientSize(1000, 560);
    // The default way out: the PDF printer with the window's own settings, or else the preview on
    // top of this window. It captures this, so a copy must not outlive the window.
    output = [this](const print::Document& doc, bool pdf) {
        if (pdf) return print::printToPdfPrinter(doc, settings_);
        return print::previewDocument(doc, "", this);
    };

    model_ = new winui::GridModel(this);
    // The model holds no rows itself; this and the column callbacks index rows_ directly. Every
    // change of rows_ therefore needs a refresh() of the model, as loadRows does.
    model_->setRowCount([this] { return int(rows_.size()); });
    // The sign of the amount in document currency decides, not the euro amount. No value means the
    // grid's usual colours.
    const auto red = [this](int r) -> std::optional<QColor> {
        if (rows_[size_t(r)].value < 0) return QColor(Qt::red);
        return std::nullopt;
    };
    const Qt::Alignment L = Qt::AlignLeft | Qt::AlignVCenter, R = Qt::AlignRight | Qt::AlignVCenter;
    const auto money = [](double v) { return q(xq::transform(Value(v, 12, 2), "@E 9,999,999.99")); };
    std::vector<winui::GridColumn> cols = {
        winui::gridColumn("KdNr.", 54, L, [this](int r) { return q(rows_[size_t(r)].kdnr); }),
        winui::gridColumn("Kunde", 206, L, [this](int r) { return q(rows_[size_t(r)].kunde); }),
        winui::gridColumn("Beleg-Nr.", 78, L, [this](int r) { return q(rows_[size_t(r)].beleg); }),
        winui::gridColumn("Betrag ", 82, R, [this, money](int r) { return money(rows_[size_t(r)].value); }),
        winui::gridColumn("Cur.", 36, Qt::AlignCenter, [this](int r) { return q(rows_[size_t(r)].curr); }),
        winui::gridColumn("Betrag in € ", 82, R, [this, money](int r) { return money(rows_[size_t(r)].euro); }),
        winui::gridColumn("Datum ", 72, R, [this](int r) { return q(dtoc(rows_[size_t(r)].datum, kDates)); }),
    };
    for (auto& c : cols) {
        c.foreground = red;
        model_->addColumn(std::move(c));
    }
    // A credit note: red text, and red behind it while it is the selected row.
    model_->setSelectedRowBackground(red);
    grid_ = add(kGrid, new winui::GridView(model_), QRect(10, 10, 640, 540));
    grid_->scrollView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The widths above add up to 610 of the grid's 640 pixels; the date column takes what is left.
    grid_->scrollView()->horizontalHeader()->setStretchLastSection(true);

    group(this, " Faktura von ", QRect(660, 5, 330, 60));
    addDateEdit(kFrom, QRect(672, 28, 90, 24), kDates);
    addButton(kFromCal, QString(), QRect(764, 28, 26, 24))->setIcon(calendarIcon());
    addDateEdit(kTo, QRect(810, 28, 90, 24), kDates);
    addButton(kToCal, QString(), QRect(902, 28, 26, 24))->setIcon(calendarIcon());
    onClick(kFromCal, [this] {
        auto* from = controlAs<winui::DateEdit>(kFrom);
        Date d = DGETCAL(from, from->date());
        // An empty date means that no day was picked: the field keeps its date and the focus
        // stays.
        if (d.empty()) return;
        from->setDate(d);
        control(kTo)->setFocus();
    });
    onClick(kToCal, [this] {
        auto* to = controlAs<winui::DateEdit>(kTo);
        Date d = DGETCAL(to, to->date());
        // A day before the from-date is dropped without a message. Typed dates do not pass here,
        // which is why start() checks the order again.
        if (d.empty() || d < controlAs<winui::DateEdit>(kFrom)->date()) return;
        to->setDate(d);
    });

    group(this, " welche Werte ? ", QRect(660, 70, 330, 72));
    auto* goods = add(kGoodsOnly, new QRadioButton(QStringLiteral(" &nur Warenwert")), QRect(672, 90, 140, 22));
    auto* total = add(kTotalAmount, new QRadioButton(QStringLiteral(" &Gesamtbetrag")), QRect(820, 90, 140, 22));
    (void)goods;
    total->setChecked(true);
    addLabel(28, QStringLiteral("ohne MwSt."), QRect(672, 114, 140, 20));

    group(this, " Faktura aus ", QRect(660, 147, 150, 250));
    group(this, " Total Faktura in Euro ", QRect(815, 147, 175, 250));
    // Switch and total of an area share the index i, which is also the index into kAreas,
    // RunInput::on and areaTotals. Nine areas take the numbers 30 to 38 and 51 to 59, just below
    // kTotalLabel at 60, so a tenth would collide.
    for (int i = 0; i < kAreaCount; ++i) {
        addCheckBox(kFirstArea + i, q(kAreas[size_t(i)].name), QRect(672, 168 + 24 * i, 130, 22));
        setChecked(kFirstArea + i, true);
        QLabel* t = addLabel(kFirstTotal + i, QString(), QRect(827, 168 + 24 * i, 150, 22));
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setAutoFillBackground(true);
        t->setStyleSheet(QStringLiteral("color: black; background: white;"));
    }
    QFont big(QStringLiteral("MS Sans Serif"), 14, QFont::Bold);
    addLabel(kTotalLabel, QStringLiteral("Total EURO"), QRect(672, 405, 130, 30))->setFont(big);
    QLabel* grand = addLabel(kGrandTotal, QString(), QRect(815, 405, 175, 30));
    grand->setFont(big);
    grand->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    group(this, " Umrechnungskurse ", QRect(660, 440, 330, 70));
    const std::pair<const char*, double> rates[] = {{"CHF", list_.rates.sfr}, {"CZK", list_.rates.czk},
                                                    {"PLN", list_.rates.pln}, {"GBP", list_.rates.gbp},
                                                    {"USD", list_.rates.usd}};
    for (int i = 0; i < 5; ++i) {
        addLabel(200 + i, QString::fromUtf8(rates[i].first), QRect(672 + 63 * i, 458, 55, 18));
        addLabel(kFirstRate + i, q(xq::alltrim(xq::transform(Value(rates[i].second, 10, 3), "@E 99.999"))),
                 QRect(672 + 63 * i, 478, 55, 20));
    }

    addButton(kStart, QStringLiteral("&Start"), QRect(660, 520, 105, 30), true);
    addButton(kPrint, QStringLiteral("&Drucken"), QRect(772, 520, 105, 30));
    addButton(kQuit, QStringLiteral("&Beenden"), QRect(885, 520, 105, 30));
    onClick(kStart, [this] { start(); });
    onClick(kPrint, [this] { printList(); });
    onClick(kQuit, [this] { end(kQuit); });
    // Nothing has been run yet, so there is nothing to print; start() enables the button.
    setEnabled(kPrint, false);
    setPeriod(Date::today(), Date::today());
    showTotals();
}

void RevenueWindow::setPeriod(Date from, Date to) {
    controlAs<winui::DateEdit>(kFrom)->setDate(from);
    controlAs<winui::DateEdit>(kTo)->setDate(to);
}

// Writes result_ into the labels in whole euros. Each figure is formatted on its own, so the areas
// shown can differ from the grand total by a euro or so.
void RevenueWindow::showTotals() {
    for (int i = 0; i < kAreaCount; ++i)
        setText(kFirstTotal + i, q(xq::alltrim(xq::transform(Value(result_.areaTotals[size_t(i)], 12, 0), "@E 99,999,999"))));
    setText(kGrandTotal, q(xq::alltrim(xq::transform(Value(result_.grandTotal, 12, 0), "@E 99,999,999"))));
}

void RevenueWindow::start() {
    // A date that does not exist reads as none, and a run from none would list every document
    // up to the other date: refuse it and keep the rows of the last run.
    auto* from = controlAs<winui::DateEdit>(kFrom);
    auto* to = controlAs<winui::DateEdit>(kTo);
    if (!from->isValidEntry() || !to->isValidEntry() || from->date().empty() || to->date().empty()) {
        winui::msgStop(QStringLiteral("Bitte einen gültigen Zeitraum eingeben."), QStringLiteral(" ACHTUNG!"), this);
        (from->date().empty() ? from : to)->setFocus();
        return;
    }
    // Equal dates pass: they make a period of one day.
    if (to->date() < from->date()) {
        winui::msgStop(QStringLiteral("Das Bis-Datum darf nicht vor dem Von-Datum liegen."), QStringLiteral(" ACHTUNG!"),
                       this);
        to->setFocus();
        return;
    }
    // From here on the old run is given up. busy_ keeps printList out while events are processed
    // during the run, when table and totals do not yet belong together.
    busy_ = true;
    setEnabled(kPrint, false);
    result_ = RunResult{};
    showTotals();
    RunInput in;
    in.from = from->date();
    in.to = to->date();
    in.goodsOnly = isChecked(kGoodsOnly);
    for (int i = 0; i < kAreaCount; ++i) in.on[size_t(i)] = isChecked(kFirstArea + i);
    // Kept for document(), which must name the period and areas of this run.
    ran_ = in;
    // Qt stacks override cursors, so this needs exactly one restoreOverrideCursor() after the run.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        winui::Meter meter(QStringLiteral(" Faktura Liste"), readingText(0), this, false);
        // The range counts registers, not areas: all nine switches on give 7, as three areas share
        // one register. The lower bound of 1 keeps a usable range when no source is to be read.
        meter.setRange(std::max(1, sourcesToRead(in.on)));
        meter.show();
        int step = 0;
        result_ = NGETFKTVALS(
            list_, in,
            [this](int i, double total) {
                setText(kFirstTotal + i, q(xq::alltrim(xq::transform(Value(total, 12, 0), "@E 99,999,999"))));
                // The run blocks the event loop, so the new total would not be painted without
                // this. User input is held back, or a second click on "&Start" could enter this
                // method again.
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            },
            [&](int area) {
                meter.setText(readingText(area));
                // The value is set before it is counted up, so the meter shows the registers
                // already done: 0 while the first is read, 6 while the seventh is. The full value
                // follows after the run.
                meter.setValue(step++);
                if (meterStep) meterStep(meter);
            });
        meter.setValue(meter.maximum());
    }
    QApplication::restoreOverrideCursor();
    // The rows are read back after a failed run too, so the grid shows what the work table now
    // holds. The message waits until cursor, rows and totals are settled.
    loadRows();
    showTotals();
    busy_ = false;
    setEnabled(kPrint, true);
    if (!result_.ok())
        winui::msgStop(winui::messageText(result_.error, winui::LineBreaks::Semicolons), QStringLiteral(" ACHTUNG!"),
                       this);
    grid_->setFocus();
}

void RevenueWindow::loadRows() {
    // Without an open work table the grid is simply emptied.
    rows_ = list_.work() ? readRows(*list_.work()) : std::vector<GridRow>{};
    model_->refresh();
    if (!rows_.empty()) grid_->setCurrentRow(0);
}

print::Document RevenueWindow::document() const {
    ListHead head;
    // The period and areas of the rows, not what the fields hold since.
    head.from = ran_.from;
    head.to = ran_.to;
    head.stamp = print::pageStampNow(userWhole_);
    xbase::Table* w = list_.work();
    // Without a work table the document has the name but no pages from DOPRINT.
    if (!w) return print::Document("UmsList");
    return DOPRINT(*w, result_.areaTotals, ran_.on, result_.grandTotal, head, list_.rates);
}

void RevenueWindow::printList() {
    if (busy_) return;
    bool pdf = winui::msgYesNo(QStringLiteral("Ausgabe Druckliste als PDF-Datei\nOutput list as a PDF file"),
                               QStringLiteral(" Faktura Liste"), false, this);
    // Looked up only when PDF was asked for. When the printer is missing, the user is told and the
    // list goes to the preview instead of being dropped.
    if (pdf && !print::printerInstalled(print::kPdfPrinterName, settings_)) {
        winui::msgStop(QStringLiteral(" 'FreePDF XP'  not found !"), QStringLiteral(" Fehler Drucker-Auswahl !!!"), this);
        pdf = false;
    }
    print::PrintResult r = output(document(), pdf);
    // A cancelled printout is the user's own choice and gets no message.
    if (!r.ok && !r.cancelled)
        winui::msgStop(q("Druckauftrag 'UmsList' fehlgeschlagen:\n" + r.error), QStringLiteral(" Faktura Liste"), this);
}

// Works on the current folder. Returns 1 when the rates or the work table cannot be had, each
// after a message, and 0 once the window has been closed.
int runTurnoverBoard() {
    RevenueList list;
    list.place.folder = std::filesystem::current_path();
    const common::UserName user = common::readUserName();
    if (std::string bad = GETKURSE(list); !bad.empty()) {
        winui::msgStop(winui::messageText(bad, winui::LineBreaks::Semicolons), QStringLiteral(" ACHTUNG!"));
        return 1;
    }
    if (std::string bad = openWorkTable(list, user.code); !bad.empty()) {
        QApplication::beep();
        winui::msgStop(winui::messageText(bad, winui::LineBreaks::Semicolons), QStringLiteral(" ACHTUNG!"));
        return 1;
    }
    {
        // The block ends the window before closeAll(), since the window refers to the list and its
        // work table.
        RevenueWindow w(list, user.whole, settings::current());
        w.exec();
    }
    list.session.closeAll();
    return 0;
}

}  // namespace xq::turnoverboard

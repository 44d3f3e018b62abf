/*
 * Works out month layouts and shifted dates, and shows them in a window from which one date is
 * picked. The free functions handle dates alone; the window keeps the current date in shown_, and
 * every user action changes that date and then has refresh() rewrite all controls from it. The
 * answer is held apart in result_, which only the closing buttons change after construction.
 * DGETCAL runs the window modally and reads picked() once it has closed.
 */
#include "common/winkit/calendar.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace xq {

const std::array<const char*, 12> kCalendarMonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                                         "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
// Sunday comes first to match dayOfWeek(), which counts from Sunday = 1; the index is that number
// less one.
const std::array<const char*, 7> kCalendarWeekdayNames = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                                          "Donnerstag", "Freitag", "Samstag"};

namespace {

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already lie within 1..12, since it indexes the table directly.
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// The day is lowered one at a time until it exists in the month.
Date buildLowering(int y, int m, int d) {
    // Has to come before the loop, which looks up the month's length. Anything out of range gives
    // an empty date, which setShown() ignores.
    if (m < 1 || m > 12 || y < 1 || y > 9999 || d < 1) return {};
    while (d > daysInMonth(y, m)) --d;
    return Date::fromYmd(y, m, d);
}

}  // namespace

std::array<Date, kCalendarSlots> AGETDAYS(Date date) { return AGETDAYS(date, Date::today()); }

// Taking today as a parameter makes the result independent of the clock. If both dates are empty,
// all slots stay empty.
std::array<Date, kCalendarSlots> AGETDAYS(Date date, Date today) {
    std::array<Date, kCalendarSlots> days{};
    Date d = date.empty() ? today : date;
    if (d.empty()) return days;
    Date first = Date::fromYmd(d.year(), d.month(), 1);
    // The first weekday is also the first slot. The latest case is a 31-day month starting on
    // Saturday, such as March 2025: slots 7 to 37, which is why 37 slots are enough.
    int slot = first.dayOfWeek();   // Sunday = 1 .. Saturday = 7
    for (int day = 1; day <= daysInMonth(d.year(), d.month()); ++day, ++slot) days[static_cast<size_t>(slot - 1)] = first + (day - 1);
    return days;
}

Date DNEWMONTH(Date date, int month) {
    if (date.empty()) return {};
    return buildLowering(date.year(), month, date.day());
}

Date DNEWYEAR(Date date, int year) {
    if (date.empty()) return {};
    return buildLowering(year, date.month(), date.day());
}

QString calendarDateLine(Date d) {
    if (d.empty()) return {};
    return QString::fromUtf8(kCalendarWeekdayNames[static_cast<size_t>(d.dayOfWeek() - 1)]) + QStringLiteral(", ") +
           QString::fromStdString(dtoc(d, DateFormat{"dd.mm.yyyy", 1924}));
}

// ---- the window -----------------------------------------------------------------------------

MonthCalendar::MonthCalendar(Form form, Date passed, const Options& options, QWidget* parent)
    : winui::Dialog(QString(), parent), form_(form), passed_(passed) {
    shown_ = passed.empty() ? Date::today() : passed;
    // Preset to what Cancel would return, because a pop-up can also close without a button, for
    // instance by a click outside it.
    result_ = form == Popup ? passed : (passed.empty() ? Date::today() : passed);

    QFont normal(QStringLiteral("MS Sans Serif"));
    normal.setPointSize(8);
    setFont(normal);

    if (form == Popup) {
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        setFixedSize(kPopupWidth, kPopupHeight);
        // A border in the system face colour around the pop-up.
        setObjectName(QStringLiteral("xqCalendarPopup"));
        // The selector with the object name confines the border to the window itself; a bare rule
        // would also reach the child controls.
        setStyleSheet(QStringLiteral("#xqCalendarPopup { border: 2px solid palette(button); }"));
    } else {
        setWindowTitle(QStringLiteral("Kalender"));
        setFixedSize(kPopupWidth + 70, kPopupHeight + 30);
        setEscapeCloses(false);
    }
    // The dialog form is 70 pixels wider, so its grid moves right by half of that, from 4 to 39.
    const int x0 = form == Popup ? 4 : 39;

    QStringList months;
    for (const char* m : kCalendarMonthNames) months << QString::fromUtf8(m);
    addComboBox(kMonth, months, QRect(x0 - 2, 3, 84, 22));
    auto* year = add(kYear, new QSpinBox, QRect(x0 + 84, 3, 58, 22));
    year->setRange(1, 9999);
    year->setAlignment(Qt::AlignRight);

    QString header = form == Popup ? QStringLiteral("So   Mo  Di   Mi   Do  Fr   Sa") : options.weekdayHeader;
    // The dialog form's header texts are wider than the day grid in our fonts; let them run on.
    QLabel* weekdays = addLabel(kWeekdays, header, form == Popup ? QRect(x0, 28, 140, 14) : QRect(4, 28, width() - 8, 14));
    if (form == KALENDER) weekdays->setAlignment(Qt::AlignCenter);

    for (int slot = 1; slot <= kCalendarSlots; ++slot) {
        // Slots run row by row in sevens: slot 37 falls in row 5, column 1, and ends at y = 157,
        // just above the date line.
        int row = (slot - 1) / 7, col = (slot - 1) % 7;
        auto* b = addButton(kFirstDay + slot - 1, QString(), QRect(x0 + col * 20, 43 + row * 19, 20, 19));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        // The slot is captured by value, as the loop variable is gone by the time a button is
        // clicked.
        onClick(kFirstDay + slot - 1, [this, slot] { clickDay(slot); });
    }

    QLabel* line = addLabel(kDateLine, QString(), QRect(x0 - 2, 159, 144, 16));
    line->setAlignment(Qt::AlignCenter);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128));
    pal.setColor(QPalette::WindowText, Qt::white);
    line->setPalette(pal);

    int by = 182;
    if (form == Popup) {
        addButton(kCancel, QStringLiteral("A&bbrechen"), QRect(x0 - 2, by, 70, 24));
        addButton(kTake, QStringLiteral("&Übernehmen"), QRect(x0 + 72, by, 70, 24), true);
    } else {
        addButton(kTake, QStringLiteral("&Übernehmen"), QRect(x0 - 2, by, 70, 24), true);
        addButton(kCancel, QStringLiteral("Ab&brechen"), QRect(x0 + 72, by, 70, 24));
        // Only the dialog form looks at this option; the pop-up has no way to return an empty date
        // when one was passed in.
        if (options.clearButton) {
            addButton(kClear, QStringLiteral("X"), QRect(x0 + 146, 3, 20, 22));
            onClick(kClear, [this] {
                result_ = Date();
                end(kClear);
            });
        }
    }
    onClick(kTake, [this] {
        result_ = shown_;
        end(kTake);
    });
    onClick(kCancel, [this] {
        result_ = form_ == Popup ? passed_ : (passed_.empty() ? Date::today() : passed_);
        end(kCancel);
    });
    onChange(kMonth, [this] {
        // refresh() sets the combo box itself; without the flag that could come back here as if
        // the user had chosen a month. The index counts from 0, months from 1.
        if (!updating_) chooseMonth(comboIndex(kMonth) + 1);
    });
    connect(year, &QSpinBox::valueChanged, this, [this](int y) {
        if (!updating_ && !shown_.empty() && y != shown_.year()) setShown(DNEWYEAR(shown_, y));
    });
    // Must follow the creation of all controls, since refresh() looks them up by number.
    refresh();
}

void MonthCalendar::setShown(Date d) {
    if (d.empty()) return;
    shown_ = d;
    refresh();
}

// The lowered day becomes the new starting point: 31 January moved to February 2025 and on to
// March ends at 28 March, not 31.
void MonthCalendar::chooseMonth(int month) { setShown(DNEWMONTH(shown_, month)); }

// A step outside the years 1..9999 produces an empty date and so leaves the calendar where it was.
void MonthCalendar::stepYear(int by) { setShown(DNEWYEAR(shown_, shown_.year() + by)); }

void MonthCalendar::clickDay(int slot) {
    if (slot < 1 || slot > kCalendarSlots) return;
    Date d = days_[static_cast<size_t>(slot - 1)];
    if (!d.empty()) {
        shown_ = d;
        // Needed even when the shown day is clicked again: a checkable button toggles itself, and
        // refresh() presses it back in.
        refresh();
    } else {
        refresh();   // an empty slot stays unpressed
    }
}

QPushButton* MonthCalendar::dayButton(int slot) const { return controlAs<QPushButton>(kFirstDay + slot - 1); }

void MonthCalendar::refresh() {
    updating_ = true;
    // Filled before the buttons are touched, so the captions and later clicks read the same
    // layout.
    days_ = AGETDAYS(shown_);
    setComboIndex(kMonth, shown_.month() - 1);
    controlAs<QSpinBox>(kYear)->setValue(shown_.year());
    for (int slot = 1; slot <= kCalendarSlots; ++slot) {
        QPushButton* b = dayButton(slot);
        Date d = days_[static_cast<size_t>(slot - 1)];
        bool isShown = !d.empty() && d == shown_;
        b->setText(d.empty() ? QString() : QStringLiteral("%1").arg(d.day(), 2, 10, QChar('0')));
        b->setEnabled(!d.empty());
        b->setChecked(isShown);
        // Starts from the window's font each time, so the previously shown day loses its bold
        // type.
        QFont f = font();
        f.setBold(isShown);
        b->setFont(f);
    }
    setText(kDateLine, calendarDateLine(shown_));
    updating_ = false;
}

QPoint MonthCalendar::popupPosition(const QWidget* field, bool above, int top, int left) {
    if (!field) return QPoint(left, top);
    QPoint topLeft = field->mapToGlobal(QPoint(0, 0));
    // The pop-up is 220 pixels high, so 230 leaves a gap of 10 above the field.
    if (above) return QPoint(topLeft.x(), topLeft.y() - 230);
    return QPoint(topLeft.x(), topLeft.y() + field->height());
}

Date DGETCAL(QWidget* field, Date date, bool above, int top, int left) {
    MonthCalendar cal(MonthCalendar::Popup, date, field ? field->window() : nullptr);
    cal.move(MonthCalendar::popupPosition(field, above, top, left));
    cal.exec();
    // The calendar is a local object, so its result is copied out before it is destroyed on
    // return.
    return cal.picked();
}

Date DGETCAL(Date date, int top, int left, const MonthCalendar::Options& options) {
    MonthCalendar cal(MonthCalendar::KALENDER, date, options);
    cal.move(left, top);
    cal.exec();
    return cal.picked();
}

}  // namespace xq

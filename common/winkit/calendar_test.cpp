/*
 * Checks the month grid behind the calendar, the functions that change month or year, and the
 * dialog in its Popup and KALENDER forms. The grid is the rule the tests share: slots count from 1
 * with Sunday in the first column, and the dialog tests click slots, not days. They drive the
 * dialog by clicks and keys, read the current selection with shown() and the outcome with
 * picked(). One test runs DGETCAL itself and works its dialog from a timer.
 */
#include "common/winkit/calendar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace xq;

namespace {
Date ymd(int y, int m, int d) { return Date::fromYmd(y, m, d); }
}  // namespace

TEST(Calendar, MonthLayoutSlots) {
    struct Case {
        Date date;
        // Slots count from 1, so lastSlot is firstSlot plus the length of the month minus one: 7 +
        // 31 - 1 = 37 for January 2011.
        int firstSlot, lastSlot, lastDay;
    } cases[] = {
        {ymd(2008, 6, 15), 1, 30, 30},    // 1 June 2008 is a Sunday
        {ymd(2011, 1, 31), 7, 37, 31},    // 1 January 2011 is a Saturday, 31 days
        {ymd(2012, 2, 10), 4, 32, 29},    // 1 February 2012 is a Wednesday, leap year
        {ymd(2015, 2, 1), 1, 28, 28},     // a February that fills four rows exactly
    };
    for (const auto& c : cases) {
        auto days = AGETDAYS(c.date);
        for (int s = 1; s <= kCalendarSlots; ++s) {
            Date d = days[static_cast<size_t>(s - 1)];
            if (s < c.firstSlot || s > c.lastSlot) {
                EXPECT_TRUE(d.empty()) << dtos(c.date) << " slot " << s;
            } else {
                EXPECT_EQ(d, ymd(c.date.year(), c.date.month(), s - c.firstSlot + 1)) << dtos(c.date) << " slot " << s;
            }
        }
        EXPECT_EQ(days[static_cast<size_t>(c.lastSlot - 1)].day(), c.lastDay);
    }
    // An empty date lays out today's month.
    EXPECT_EQ(AGETDAYS(Date(), ymd(2008, 6, 20))[0], ymd(2008, 6, 1));
}

TEST(Calendar, MonthAndYearArithmetic) {
    struct Case {
        Date from;
        int month, year;   // one of them is used (0 = unused)
        Date expected;
    } cases[] = {
        {ymd(2011, 1, 31), 2, 0, ymd(2011, 2, 28)},
        {ymd(2012, 1, 31), 2, 0, ymd(2012, 2, 29)},
        {ymd(2011, 3, 31), 4, 0, ymd(2011, 4, 30)},
        {ymd(2011, 5, 15), 12, 0, ymd(2011, 12, 15)},
        {ymd(2012, 2, 29), 0, 2013, ymd(2013, 2, 28)},
        {ymd(2012, 2, 29), 0, 2016, ymd(2016, 2, 29)},
        {ymd(2011, 7, 4), 0, 1999, ymd(1999, 7, 4)},
    };
    for (const auto& c : cases) {
        // A month of 0 selects the year change. In both functions a day the target month lacks
        // falls back to its last day, as 29 February 2012 does to 28 February 2013.
        Date got = c.month ? DNEWMONTH(c.from, c.month) : DNEWYEAR(c.from, c.year);
        EXPECT_EQ(got, c.expected) << dtos(c.from) << " " << c.month << " " << c.year;
    }
    EXPECT_TRUE(DNEWMONTH(Date(), 3).empty());
    EXPECT_EQ(calendarDateLine(ymd(2011, 2, 28)), "Montag, 28.02.2011");
}

TEST(Calendar, PopupPicksAndCancels) {
    MonthCalendar cal(MonthCalendar::Popup, ymd(2011, 1, 31));
    EXPECT_EQ(cal.size(), QSize(148, 220));
    EXPECT_EQ(cal.text(MonthCalendar::kDateLine), "Montag, 31.01.2011");
    EXPECT_TRUE(cal.dayButton(37)->isChecked());
    EXPECT_TRUE(cal.dayButton(37)->font().bold());
    EXPECT_EQ(cal.dayButton(7)->text(), "01");
    EXPECT_FALSE(cal.dayButton(1)->isEnabled());
    EXPECT_EQ(cal.dayButton(1)->text(), "");

    // 31 January is cut to 28 February. The year step that follows keeps the 28 although February
    // 2012 has 29 days: the day first passed in is not remembered.
    cal.controlAs<QComboBox>(MonthCalendar::kMonth)->setCurrentIndex(1);   // Februar
    EXPECT_EQ(cal.shown(), ymd(2011, 2, 28));
    cal.controlAs<QSpinBox>(MonthCalendar::kYear)->stepBy(1);   // spin arrow up
    EXPECT_EQ(cal.shown(), ymd(2012, 2, 28));
    cal.clickDay(5);   // 1 February 2012 is in slot 4
    EXPECT_EQ(cal.shown(), ymd(2012, 2, 2));
    EXPECT_FALSE(cal.dayButton(32)->font().bold());
    EXPECT_TRUE(cal.dayButton(5)->font().bold());
    // A real button click selects as clickDay() does; slot 10 is 10 - 4 + 1 = 7 February.
    cal.dayButton(10)->click();
    EXPECT_EQ(cal.shown(), ymd(2012, 2, 7));

    // Cancel after clicking several days returns the date passed in.
    cal.click(MonthCalendar::kCancel);
    EXPECT_EQ(cal.picked(), ymd(2011, 1, 31));

    MonthCalendar take(MonthCalendar::Popup, Date());
    // Slot 10 lies inside the month whatever today is: the 1st falls in slot 1 to 7, which makes
    // slot 10 a day from 4 to 10.
    take.clickDay(10);
    Date picked = take.shown();
    take.click(MonthCalendar::kTake);
    EXPECT_EQ(take.picked(), picked);

    MonthCalendar esc(MonthCalendar::Popup, Date());
    esc.show();
    esc.clickDay(12);
    QTest::keyClick(&esc, Qt::Key_Escape);
    EXPECT_TRUE(esc.picked().empty());   // nothing was passed in
}

TEST(Calendar, PopupPosition) {
    // The numbers are top, then left, while QPoint takes x first, hence the swapped order.
    EXPECT_EQ(MonthCalendar::popupPosition(nullptr, false, 100, 200), QPoint(200, 100));
    QWidget window;
    window.setGeometry(50, 60, 400, 300);
    auto* field = new QLineEdit(&window);
    field->setGeometry(10, 100, 80, 20);
    window.show();
    QPoint fieldTop = field->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(MonthCalendar::popupPosition(field, false, 0, 0), QPoint(fieldTop.x(), fieldTop.y() + 20));
    // Above the field the popup starts 230 higher: its height of 220 and 10 more.
    EXPECT_EQ(MonthCalendar::popupPosition(field, true, 0, 0), QPoint(fieldTop.x(), fieldTop.y() - 230));

    // The function itself: without a field the calendar opens at top 100, left 200.
    QPoint seen;
    // DGETCAL returns only once the calendar is closed, so the timer is set before the call and
    // fires while the call waits. It searches the top-level windows because the test gets no
    // pointer to the calendar.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* cal = qobject_cast<MonthCalendar*>(w); cal && cal->isVisible()) {
                seen = cal->pos();
                cal->clickDay(9);
                cal->click(MonthCalendar::kTake);
            }
    });
    Date got = DGETCAL(nullptr, ymd(2011, 5, 20), false, 100, 200);
    EXPECT_EQ(seen, QPoint(200, 100));
    // 1 May 2011 is a Sunday and sits in slot 1, so slot 9 is 9 May.
    EXPECT_EQ(got, ymd(2011, 5, 1 + 9 - ymd(2011, 5, 1).dayOfWeek()));
}

TEST(Calendar, DialogForm) {
    MonthCalendar::Options vendor;
    vendor.weekdayHeader = " So    Mo    Di    Mi    Do    Fr    Sa";
    vendor.clearButton = true;
    MonthCalendar cal(MonthCalendar::KALENDER, Date(), vendor);
    EXPECT_EQ(cal.text(MonthCalendar::kWeekdays), " So    Mo    Di    Mi    Do    Fr    Sa");
    EXPECT_EQ(cal.text(MonthCalendar::kTake), "&Übernehmen");
    EXPECT_EQ(cal.text(MonthCalendar::kCancel), "Ab&brechen");
    for (int id = 201; id <= 238; ++id) EXPECT_NE(cal.control(id), nullptr) << id;
    cal.show();
    QTest::keyClick(&cal, Qt::Key_Escape);
    EXPECT_TRUE(cal.isVisible());   // Escape does not close the dialog form
    // This click must not count after cancelling. Where the popup gave an empty date when none was
    // passed in, this form falls back on today.
    cal.clickDay(20);
    cal.click(MonthCalendar::kCancel);
    EXPECT_EQ(cal.picked(), Date::today());   // nothing passed: today

    MonthCalendar clear(MonthCalendar::KALENDER, ymd(2011, 5, 20), vendor);
    clear.click(MonthCalendar::kClear);
    EXPECT_TRUE(clear.picked().empty());
    // An empty date can also come from a cancelled popup, so the result code is what tells
    // clearing apart.
    EXPECT_EQ(clear.QDialog::result(), MonthCalendar::kClear);

    MonthCalendar sales(MonthCalendar::KALENDER, ymd(2011, 5, 20));
    EXPECT_EQ(sales.control(MonthCalendar::kClear), nullptr);
    EXPECT_EQ(sales.text(MonthCalendar::kWeekdays), " So   Mo   Di   Mi   Do   Fr   Sa  ");
    sales.click(MonthCalendar::kCancel);
    EXPECT_EQ(sales.picked(), ymd(2011, 5, 20));
}

#pragma once
// The month calendar from which the windowed programs let the user pick a date with the mouse.
//
// Two forms share the date functions: the pop-up anchored to a date entry field (orderpad,
// chainbill, turnoverboard) and the dialog form with numbered controls moved to a screen position
// (salesboard, vendorboard). Every caller ignores an empty result.
#include <QString>
#include <array>
#include <string>

#include "platform/values/date.h"
#include "platform/winui/dialog.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace xq {

inline constexpr int kCalendarSlots = 37;   // six weeks of seven days, minus five

extern const std::array<const char*, 12> kCalendarMonthNames;    // "Januar" .. "Dezember"
extern const std::array<const char*, 7> kCalendarWeekdayNames;   // "Sonntag" .. "Samstag"

// The month layout of the date's month (today's month when the date is empty): slot 1 is a Sunday,
// the 1st sits in the slot of its weekday and the following days fill the next slots; every
// other slot holds an empty date. Index 0 of the array is slot 1.
std::array<Date, kCalendarSlots> AGETDAYS(Date date);
std::array<Date, kCalendarSlots> AGETDAYS(Date date, Date today);

// The same day in `month` of the same year; a day the month lacks is lowered until it exists
// (31 -> 30 -> 29 -> 28). An empty date stays empty.
Date DNEWMONTH(Date date, int month);
// The same day and month in `year`; 29 February becomes 28 February in a year without it.
Date DNEWYEAR(Date date, int year);

// "<weekday name>, dd.mm.yyyy", the date line of the calendar.
QString calendarDateLine(Date d);

// The calendar window. Control numbers are those of the dialog form; the pop-up form uses the same
// numbers internally.
class MonthCalendar : public winui::Dialog {
    Q_OBJECT
public:
    // KALENDER: the dialog form with numbered controls, moved to a given position.
    enum Form { Popup, KALENDER };
    enum : int {
        kDateLine = 100,
        kMonth = 101,
        kYear = 102,
        kWeekdays = 104,
        kFirstDay = 201,   // day buttons 201 .. 237
        kClear = 238,      // vendorboard's "X": closes with an empty date
        kTake = winui::kIdOk,
        kCancel = winui::kIdCancel,
    };
    static constexpr int kPopupWidth = 148;
    static constexpr int kPopupHeight = 220;

    struct Options {
        // The weekday header of the dialog form differs between its two programs.
        QString weekdayHeader = QStringLiteral(" So   Mo   Di   Mi   Do   Fr   Sa  ");
        bool clearButton = false;   // the "X" button 238
    };

    MonthCalendar(Form form, Date passed, const Options& options, QWidget* parent = nullptr);
    MonthCalendar(Form form, Date passed, QWidget* parent = nullptr) : MonthCalendar(form, passed, Options{}, parent) {}

    Date shown() const { return shown_; }
    void setShown(Date d);
    // What the window returns after it closed.
    Date picked() const { return result_; }

    // The user's actions, by control.
    void chooseMonth(int month);   // 1..12
    void stepYear(int by);         // the spin arrows
    void clickDay(int slot);       // 1..37

    QPushButton* dayButton(int slot) const;
    const std::array<Date, kCalendarSlots>& layout() const { return days_; }

    // Where the pop-up opens: below the field (left edges aligned), or 230 pixels above the field's
    // top when `above`; at (left, top) without a field. Global screen coordinates.
    static QPoint popupPosition(const QWidget* field, bool above, int top, int left);

private:
    void refresh();

    Form form_;
    Date passed_;
    Date shown_;
    Date result_;
    std::array<Date, kCalendarSlots> days_{};
    bool updating_ = false;
};

// Pop-up form: anchored to `field` (nullptr: at top/left), returns the date taken, or the date
// passed in when cancelled (empty when none was passed).
Date DGETCAL(QWidget* field, Date date, bool above = false, int top = 0, int left = 0);
// Dialog form, moved to top/left (pixels): returns the date taken, or the date passed in when
// cancelled (today when none was passed), or empty for the "X" button.
Date DGETCAL(Date date, int top, int left, const MonthCalendar::Options& options = {});

}  // namespace xq

#pragma once
// The spreadsheet operations the windowed programs use to produce workbooks.
//
// The programs were written against a spreadsheet application driven by automation: create it,
// add a workbook, delete surplus sheets, name the sheet, set values, fonts, colours, alignment,
// widths and number formats, merge and border ranges, freeze panes, save or leave the workbook
// open for the user. These classes give the same operations on the in-memory workbook of
// platform/sheet, which is written as .xlsx. Formats and formulas are given in the German notation
// the callers always used ("#.##0,00", "=SUMME(A1:A5)") and translated on the way in.
//
// Values: a text is always a text cell (a leading apostrophe is dropped, as the application did),
// a number a number cell, a date a date cell; only setFormula() makes a formula. Text from data can
// therefore never become a formula.
//
// "Leave the workbook open for the user" saves it under a generated per-user name in the configured
// folder and starts the configured viewer on that file.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/launch/launch.h"
#include "platform/settings/settings.h"
#include "platform/sheet/workbook.h"
#include "platform/values/date.h"

namespace xq {

// Alignment constants of the automation interface.
inline constexpr int xlLeft = -4131;
inline constexpr int xlCenter = -4108;
inline constexpr int xlRight = -4152;

extern const settings::Setting kSheetFolderSetting;
extern const settings::Setting kSheetViewerSetting;
extern const settings::Setting kSheetViewerArgsSetting;

// One worksheet (`Sheets(i)`, `ActiveSheet`). Rows and columns are 1-based.
class SheetOps {
public:
    explicit SheetOps(sheet::Sheet& s) : s_(&s) {}
    sheet::Sheet& model() const { return *s_; }

    std::string name() const { return s_->name(); }
    void setName(std::string_view name) { s_->setName(std::string(name)); }
    // `Cells:Font:Name` and `:Size` of the whole sheet.
    void setAllFont(std::string_view name, double size);

    // Cells(row, column):Value
    void setValue(int row, int col, std::string_view text);
    void setValue(int row, int col, const char* text) { setValue(row, col, std::string_view(text)); }
    void setValue(int row, int col, double number);
    void setValue(int row, int col, int number) { setValue(row, col, static_cast<double>(number)); }
    void setValue(int row, int col, Date date);
    void setFormula(int row, int col, std::string_view germanFormula);
    // Cells(row, column):Font / WrapText / HorizontalAlignment / Select()
    void setBold(int row, int col, bool on = true);
    void setFontSize(int row, int col, double size);
    void setColorIndex(int row, int col, int colorIndex);
    void setWrapText(int row, int col, bool on = true);
    void setAlignment(int row, int col, int xlAlign);
    void select(int row, int col) { s_->select(row, col); }

    // Columns(n) and Rows(n)
    void setColumnAlignment(int col, int xlAlign);
    void setColumnWidth(int col, double width) { s_->setColumnWidth(col, width); }
    void setColumnNumberFormat(int col, std::string_view germanFormat);
    void setRowAlignment(int row, int xlAlign);
    void setRowNumberFormat(int row, std::string_view germanFormat);
    void setRowHeight(int row, double points) { s_->setRowHeight(row, points); }
    void autofitColumn(int col) { s_->autofitColumn(col); }

    // Range(address)
    // Borders(9) (the bottom edge): line style 1 (continuous) or -4142 (none), weight 1..4.
    void setBottomBorder(std::string_view range, int lineStyle = 1, int weight = 2);
    void merge(std::string_view range);
    void setRangeBold(std::string_view range, bool on = true);
    void setRangeValue(std::string_view range, std::string_view text);
    void setRangeValue(std::string_view range, double number);
    void setInteriorColorIndex(std::string_view range, int colorIndex);
    void setRangeAlignment(std::string_view range, int xlAlign);
    void setRangeFontColorIndex(std::string_view range, int colorIndex);

    // Columns(n):Delete() — the columns right of it move left.
    void deleteColumn(int col) { s_->deleteColumn(col); }
    // ActiveWindow:FreezePanes after selecting the first scrolling cell.
    void freezePanes();
    // Paste() of clipboard text at the selected cell: one row per line, cells separated by TAB,
    // numbers in German notation ("1.234,56") become numbers, everything else text.
    void paste(std::string_view text);

private:
    sheet::Sheet* s_;
};

// The application: workbooks, sheets, saving, showing to the user.
class SheetApp {
public:
    using Launcher = std::function<launch::Result(const launch::Command&)>;

    // `user`: the program's user variable as read at its start (names the files left to the user).
    explicit SheetApp(std::string user, const settings::Settings& s = settings::current());

    void setVisible(bool on) { visible_ = on; }
    bool visible() const { return visible_; }
    void setDisplayAlerts(bool on) { alerts_ = on; }
    bool displayAlerts() const { return alerts_; }

    // Workbooks:Add(): a new workbook with the three sheets a new workbook has ("Tabelle1".."3"),
    // the first active. Replaces the previous one.
    void addWorkbook();
    bool hasWorkbook() const { return open_; }
    sheet::Workbook& workbook() { return wb_; }

    int sheetCount() const { return static_cast<int>(wb_.sheetCount()); }
    // Worksheets(i):Delete() (1-based). The last sheet cannot be deleted.
    void deleteSheet(int index);
    // Sheets:Add(): a new sheet before the active one; it becomes the active sheet.
    SheetOps addSheet();
    SheetOps sheet(int index) { return SheetOps(wb_.sheet(static_cast<size_t>(index - 1))); }
    SheetOps activeSheet() { return SheetOps(wb_.active()); }

    // SaveAs(full path): writes the .xlsx file. Returns false with *error naming the file.
    bool saveAs(const std::filesystem::path& file, std::string* error = nullptr);
    bool saved() const { return saved_; }
    void close();

    // Leaves the workbook to the user: saved as <user>_<base>_<date>_<time>.xlsx in the configured
    // folder and opened with the configured viewer. Returns the file (empty on error, *error says
    // why; a viewer that cannot be started is an error, the file stays).
    std::filesystem::path showToUser(std::string_view baseName, std::string* error = nullptr);

    // Quit(): a visible, unsaved workbook goes to the user (as the application asked whether to
    // save it); a hidden one is dropped.
    void quit(std::string_view baseName = "Mappe");

    // The way the viewer is started (tests replace it).
    void setLauncher(Launcher l) { launcher_ = std::move(l); }
    // The file name showToUser() would use now.
    std::filesystem::path userFileName(std::string_view baseName) const;

private:
    std::string user_;
    settings::Settings settings_;   // a copy: callers may pass a temporary
    sheet::Workbook wb_;
    bool open_ = false;
    bool visible_ = false;
    bool alerts_ = true;
    bool saved_ = false;
    Launcher launcher_;
};

// Reads a German number ("1.234,56", "-12", "0,5"); false when the text is not one.
bool parseGermanNumber(std::string_view text, double& out);

}  // namespace xq

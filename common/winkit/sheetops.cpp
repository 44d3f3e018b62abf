/*
 * Carries out spreadsheet commands on a workbook in memory, writes it to disk and hands it to a
 * viewer. SheetApp owns the workbook and tracks whether one is open and saved; SheetOps is a thin
 * handle that points to one of its sheets, so it must be fetched again after addWorkbook() or
 * close() replaces the workbook. Formatting calls fill a style with just the attributes to change
 * and pass it to a cell, row, column or range. freezePanes() and paste() work from the selected
 * cell, so select() comes first.
 */
#include "common/winkit/sheetops.h"

#include <cctype>
#include <cstdlib>
#include <ctime>

namespace xq {

const settings::Setting kSheetFolderSetting{"sheet", "folder", "",
                                            "folder for workbooks left open for the user; empty: the temporary folder"};
const settings::Setting kSheetViewerSetting{"sheet", "viewer", "/usr/bin/xdg-open",
                                            "program that opens a workbook for the user (absolute path)"};
const settings::Setting kSheetViewerArgsSetting{"sheet", "viewer_args", "",
                                                "arguments put before the workbook file, separated by ','"};

namespace {

// A constant other than the three known ones gives General alignment, not an error.
sheet::Align alignOf(int xl) {
    switch (xl) {
        case xlLeft: return sheet::Align::Left;
        case xlCenter: return sheet::Align::Center;
        case xlRight: return sheet::Align::Right;
        default: return sheet::Align::General;
    }
}

sheet::Style colorStyle(int colorIndex) {
    sheet::Style s;
    // An index without a palette colour leaves the font colour unset in the style.
    if (auto c = sheet::paletteColor(colorIndex)) s.fontColor = *c;
    return s;
}

}  // namespace

// ---- SheetOps -------------------------------------------------------------------------------

void SheetOps::setAllFont(std::string_view name, double size) {
    sheet::Style s;
    s.fontName = std::string(name);
    s.fontSize = size;
    s_->styleSheet(s);
}

void SheetOps::setValue(int row, int col, std::string_view text) {
    // A leading apostrophe marks text for the application; it is not part of the value.
    if (!text.empty() && text[0] == '\'') text.remove_prefix(1);
    s_->setText(row, col, std::string(text));
}

void SheetOps::setValue(int row, int col, double number) { s_->setNumber(row, col, number); }
void SheetOps::setValue(int row, int col, Date date) { s_->setDate(row, col, date); }

void SheetOps::setFormula(int row, int col, std::string_view germanFormula) {
    s_->setFormula(row, col, sheet::translateFormula(germanFormula));
}

void SheetOps::setBold(int row, int col, bool on) {
    sheet::Style s;
    s.bold = on;
    s_->styleCell(row, col, s);
}

void SheetOps::setFontSize(int row, int col, double size) {
    sheet::Style s;
    s.fontSize = size;
    s_->styleCell(row, col, s);
}

void SheetOps::setColorIndex(int row, int col, int colorIndex) { s_->styleCell(row, col, colorStyle(colorIndex)); }

void SheetOps::setWrapText(int row, int col, bool on) {
    sheet::Style s;
    s.wrap = on;
    s_->styleCell(row, col, s);
}

void SheetOps::setAlignment(int row, int col, int xlAlign) {
    sheet::Style s;
    s.align = alignOf(xlAlign);
    s_->styleCell(row, col, s);
}

void SheetOps::setColumnAlignment(int col, int xlAlign) {
    sheet::Style s;
    s.align = alignOf(xlAlign);
    s_->styleColumn(col, s);
}

void SheetOps::setColumnNumberFormat(int col, std::string_view germanFormat) {
    sheet::Style s;
    s.numFormat = sheet::translateNumberFormat(germanFormat);
    s_->styleColumn(col, s);
}

void SheetOps::setRowAlignment(int row, int xlAlign) {
    sheet::Style s;
    s.align = alignOf(xlAlign);
    s_->styleRow(row, s);
}

void SheetOps::setRowNumberFormat(int row, std::string_view germanFormat) {
    sheet::Style s;
    s.numFormat = sheet::translateNumberFormat(germanFormat);
    s_->styleRow(row, s);
}

void SheetOps::setBottomBorder(std::string_view range, int lineStyle, int weight) {
    sheet::Style s;
    // Both -4142 and 0 mean no line. Any other line style draws one, and only the weight decides
    // how thick: the default 2 gives Thin, 3 Medium, 4 or more Thick.
    if (lineStyle == -4142 || lineStyle == 0)
        s.bottom = sheet::Border::None;
    else
        s.bottom = weight >= 4 ? sheet::Border::Thick : weight == 3 ? sheet::Border::Medium : sheet::Border::Thin;
    s_->styleRange(sheet::parseRange(range), s);
}

void SheetOps::merge(std::string_view range) { s_->merge(sheet::parseRange(range)); }

void SheetOps::setRangeBold(std::string_view range, bool on) {
    sheet::Style s;
    s.bold = on;
    s_->styleRange(sheet::parseRange(range), s);
}

void SheetOps::setRangeValue(std::string_view range, std::string_view text) {
    sheet::Range r = sheet::parseRange(range);
    // Both corners are included, so "A1:B2" writes four cells. Each goes through setValue(), which
    // drops a leading apostrophe here too.
    for (int row = r.first.row; row <= r.last.row; ++row)
        for (int col = r.first.col; col <= r.last.col; ++col) setValue(row, col, text);
}

void SheetOps::setRangeValue(std::string_view range, double number) {
    sheet::Range r = sheet::parseRange(range);
    for (int row = r.first.row; row <= r.last.row; ++row)
        for (int col = r.first.col; col <= r.last.col; ++col) setValue(row, col, number);
}

void SheetOps::setInteriorColorIndex(std::string_view range, int colorIndex) {
    sheet::Style s;
    if (auto c = sheet::paletteColor(colorIndex)) s.fill = *c;
    s_->styleRange(sheet::parseRange(range), s);
}

void SheetOps::setRangeAlignment(std::string_view range, int xlAlign) {
    sheet::Style s;
    s.align = alignOf(xlAlign);
    s_->styleRange(sheet::parseRange(range), s);
}

void SheetOps::setRangeFontColorIndex(std::string_view range, int colorIndex) {
    s_->styleRange(sheet::parseRange(range), colorStyle(colorIndex));
}

void SheetOps::freezePanes() {
    // The selected cell is handed over as the first one that scrolls; the caller has to select it
    // beforehand.
    sheet::CellRef at = s_->selected();
    s_->freezePanes(at.row, at.col);
}

// Checks the whole text against the German form before converting, and leaves out untouched when
// it returns false. "1.234,56" passes as lead digit 1, group ".234" and decimals ",56"; "12.34"
// fails because the group is too short.
bool parseGermanNumber(std::string_view t, double& out) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\r')) t.remove_suffix(1);
    // [sign] (digits | 1-3 digits and groups of ".ddd") [",digits"]
    std::string s(t);
    size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    // The bounds check lets the code below look several characters ahead without testing the
    // length each time.
    auto digit = [&](size_t k) { return k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])); };
    size_t lead = 0;
    while (digit(i + lead)) ++lead;
    if (lead == 0) return false;
    i += lead;
    if (i < s.size() && s[i] == '.') {
        // Grouped numbers start with one to three digits, so "1234.567" is refused.
        if (lead > 3) return false;
        while (i < s.size() && s[i] == '.') {
            // A group is exactly three digits; a fourth one, as in "1.2345", refuses the text.
            if (!(digit(i + 1) && digit(i + 2) && digit(i + 3)) || digit(i + 4)) return false;
            i += 4;
        }
    }
    if (i < s.size() && s[i] == ',') {
        // A comma needs a digit after it: "5," is not a number.
        if (!digit(i + 1)) return false;
        ++i;
        while (digit(i)) ++i;
    }
    // Whatever is left over, such as a unit or a second comma, makes the text no number.
    if (i != s.size()) return false;
    // Grouping points are dropped and the comma becomes a point: "1.234,56" turns into "1234.56".
    std::string plain;
    for (char c : s)
        if (c != '.') plain += c == ',' ? '.' : c;
    out = std::strtod(plain.c_str(), nullptr);
    return true;
}

// Splits the text into lines and each line into cells, writing right and down from the selected
// cell, which is read once at the start.
void SheetOps::paste(std::string_view text) {
    sheet::CellRef at = s_->selected();
    int row = at.row;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        int col = at.col;
        size_t cs = 0;
        while (true) {
            size_t tab = line.find('\t', cs);
            std::string_view cell = line.substr(cs, tab == std::string_view::npos ? std::string_view::npos : tab - cs);
            double v;
            // An empty cell writes nothing and keeps what the sheet has there, but still takes up
            // its column: "a", TAB, TAB, "b" fills the first and third columns. Text goes straight
            // to setText(), so a leading apostrophe stays, unlike in setValue().
            if (parseGermanNumber(cell, v))
                s_->setNumber(row, col, v);
            else if (!cell.empty())
                s_->setText(row, col, std::string(cell));
            if (tab == std::string_view::npos) break;
            cs = tab + 1;
            ++col;
        }
        ++row;
        // A line break at the very end adds no further row, since start then equals the text
        // length and the outer loop stops.
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
}

// ---- SheetApp -------------------------------------------------------------------------------

SheetApp::SheetApp(std::string user, const settings::Settings& s) : user_(std::move(user)), settings_(s) {
    launcher_ = [](const launch::Command& c) { return launch::start(c); };
}

void SheetApp::addWorkbook() {
    wb_ = sheet::Workbook();
    for (int i = 1; i <= 3; ++i) wb_.addSheet("Tabelle" + std::to_string(i));
    wb_.setActive(0);
    open_ = true;
    // A new workbook counts as unsaved, so quit() passes it to the user if the application is
    // visible, even when nothing was entered.
    saved_ = false;
}

void SheetApp::deleteSheet(int index) {
    if (wb_.sheetCount() <= 1) return;   // a workbook keeps at least one sheet
    // The index counts from 1 and must lie between 1 and sheetCount(); it is not checked here.
    wb_.removeSheet(static_cast<size_t>(index - 1));
    saved_ = false;
}

SheetOps SheetApp::addSheet() {
    // Also works without a workbook: the new sheet then goes to position 0 and opens one.
    size_t at = wb_.sheetCount() == 0 ? 0 : wb_.activeIndex();
    std::string name;
    // The search starts one above the sheet count and goes up until a name is free. With Tabelle1
    // and Tabelle3 left, it tries Tabelle3, finds it used and takes Tabelle4.
    for (int n = static_cast<int>(wb_.sheetCount()) + 1;; ++n) {
        name = "Tabelle" + std::to_string(n);
        bool used = false;
        for (size_t i = 0; i < wb_.sheetCount(); ++i) used = used || wb_.sheet(i).name() == name;
        if (!used) break;
    }
    // Inserting at the active position pushes the active sheet to the right, so the same index
    // then activates the new one.
    wb_.insertSheet(at, name);
    wb_.setActive(at);
    open_ = true;
    saved_ = false;
    return SheetOps(wb_.active());
}

bool SheetApp::saveAs(const std::filesystem::path& file, std::string* error) {
    try {
        sheet::writeXlsx(wb_, file.string());
        saved_ = true;
        return true;
    } catch (const std::exception& e) {
        // An exception from writing ends here as false plus its message, and saved_ keeps its
        // former value. The caller may pass no error string.
        if (error) *error = e.what();
        return false;
    }
}

void SheetApp::close() {
    wb_ = sheet::Workbook();
    open_ = false;
    saved_ = false;
}

std::filesystem::path SheetApp::userFileName(std::string_view baseName) const {
    std::filesystem::path folder = settings_.path(kSheetFolderSetting);
    if (folder.empty()) folder = std::filesystem::temp_directory_path();
    std::string base;
    // Everything but letters, digits, '-' and '_' becomes '_', which also keeps path separators
    // out of the name: "Liste 5/2011" gives "Liste_5_2011".
    for (char c : baseName)
        base += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    if (base.empty()) base = "Mappe";
    std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &lt);
    std::string user = user_.empty() ? "xq" : user_;
    std::string suffix = "_" + base + "_" + stamp;
    std::filesystem::path file = settings::perUserFile(folder, user, suffix + ".xlsx");
    // The stamp is exact only to the second, so a name already present gets _2, then _3 and so on.
    for (int n = 2; std::filesystem::exists(file); ++n)
        file = settings::perUserFile(folder, user, suffix + "_" + std::to_string(n) + ".xlsx");
    return file;
}

// Saves first and starts the viewer second, as the viewer needs a finished file. The name is built
// once and used for both steps.
std::filesystem::path SheetApp::showToUser(std::string_view baseName, std::string* error) {
    std::filesystem::path file = userFileName(baseName);
    std::error_code ec;
    // The error code is not examined: if the folder cannot be made, saving into it reports the
    // failure.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!saveAs(file, error)) return {};
    launch::Command cmd;
    cmd.program = launch::resolveProgram(settings_.str(kSheetViewerSetting));
    cmd.args = settings_.list(kSheetViewerArgsSetting);
    // The file goes last, after the configured arguments.
    cmd.args.push_back(file.string());
    launch::Result r = launcher_(cmd);
    // By now the workbook counts as saved, so a later quit() does not save it a second time even
    // though the viewer did not start.
    if (!r.ok()) {
        if (error) *error = "cannot open " + file.string() + " with the viewer: " + r.detail;
        return {};
    }
    return file;
}

void SheetApp::quit(std::string_view baseName) {
    // A workbook already written by saveAs() or showToUser() is not shown again; close() follows
    // in every case and empties the workbook.
    if (open_ && visible_ && !saved_) showToUser(baseName);
    close();
}

}  // namespace xq

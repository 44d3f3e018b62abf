/*
 * Writes the customer statistics into a one-sheet workbook: three heading lines, column heads in
 * row 5, the result rows from row 6 on and a totals row directly below them. The running row
 * number links the parts, because the last border, the sum ranges and the totals formulas depend
 * on where the data ended. Formats and formulas use German notation, so the sheet application has
 * to read them in that language.
 */
#include "stats/repboard/workbook.h"

#include <cmath>

#include "platform/sheet/workbook.h"

namespace xq::repboard {

namespace {

// Strips blanks at both ends; a blank or empty text gives an empty string. For "  AB " a is 2 and
// b is 3, so two characters are kept.
std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

double cents(double v) { return std::round(v * 100.0) / 100.0; }

}  // namespace

void STAT2EXCEL(SheetApp& app, const std::vector<RepRow>& rows, const std::string& customerText, const RepQuery& q,
                const std::string& marketName, const std::function<void(int)>& progress) {
    const DateFormat f{"dd.mm.yyyy", 2000};
    app.addWorkbook();
    while (app.sheetCount() > 1) app.deleteSheet(app.sheetCount());
    SheetOps s = app.activeSheet();
    s.setName("Statistic");

    s.setValue(1, 1, "Statistic for " + trimmed(customerText) + ", " + marketName);
    s.setBold(1, 1);
    s.setValue(2, 1, "Period " + dtoc(q.tyFrom, f) + " to " + dtoc(q.tyTo, f) + " compared with " + dtoc(q.lyFrom, f) +
                         " to " + dtoc(q.lyTo, f));
    std::string a3 = "ProductGroup : " + trimmed(q.groupChoice);
    if (!trimmed(q.modelChoice).empty()) a3 += ", Model " + q.modelChoice;
    if (const std::string st = stringsText(q.stringsChoice); !st.empty()) a3 += ", Strings " + st;
    s.setValue(3, 1, a3);

    const std::string ly = std::to_string(q.lyFrom.year()), ty = std::to_string(q.tyFrom.year());
    const std::string heads[8] = {"Product",         "Qty. " + ly,     "Qty. " + ty, "Qty. Diff.%",
                                  "EUR " + ly,       "EUR " + ty,      "EUR Diff.%", "Last Date"};
    const double widths[8] = {26.3, 9.5, 9.5, 9, 12, 12, 9, 13};
    const int aligns[8] = {xlLeft, xlRight, xlRight, xlRight, xlRight, xlRight, xlRight, xlCenter};
    // A dot groups thousands and a comma starts the decimals, so 1234.5 shows as 1.234,50 in the
    // EUR columns.
    const char* formats[8] = {"@", "#.##0", "#.##0", "#.##0,00", "#.##0,00", "#.##0,00", "#.##0,00", "TT.MM.JJJJ"};
    for (int c = 1; c <= 8; ++c) {
        s.setColumnWidth(c, widths[c - 1]);
        s.setColumnAlignment(c, aligns[c - 1]);
        s.setColumnNumberFormat(c, formats[c - 1]);
        s.setValue(5, c, heads[c - 1]);
        s.setFontSize(5, c, 9);
        s.setBold(5, c);
    }
    s.setBottomBorder("A5:H5");

    int row = 6;
    for (const RepRow& r : rows) {
        s.setValue(row, 1, trimmed(r.key));
        s.setValue(row, 2, r.qtyLy);
        s.setValue(row, 3, r.qtyTy);
        s.setValue(row, 4, cents(r.qtyDiff));
        s.setValue(row, 5, cents(r.toLy));
        s.setValue(row, 6, cents(r.toTy));
        s.setValue(row, 7, cents(r.toDiff));
        if (!r.lastDate.empty()) s.setValue(row, 8, r.lastDate);
        if (progress) progress(row - 5);
        ++row;
    }
    // Without result rows this is 5, the row of the heads; the tests for 6 below then skip the
    // border and write plain zeros in place of a sum over a reversed range.
    const int last = row - 1;
    if (last >= 6) s.setBottomBorder("A" + std::to_string(last) + ":H" + std::to_string(last));

    // The totals row; the changes follow the footer's rule: 0 when last year's total is 0.
    const std::string t = std::to_string(row), l = std::to_string(last);
    s.setValue(row, 1, "Totals");
    s.setAlignment(row, 1, xlRight);
    for (int c : {2, 3, 5, 6}) {
        const std::string col = sheet::columnLetters(c);
        if (last >= 6)
            s.setFormula(row, c, "=Summe(" + col + "6:" + col + l + ")");
        else
            s.setValue(row, c, 0.0);
    }
    // With 200 in B and 250 in C this gives ((250-200)/200)*100 = 25; the test for 0 keeps a
    // division error out of the cell.
    s.setFormula(row, 4, "=WENN(B" + t + "=0;0;((C" + t + "-B" + t + ")/B" + t + ")*100)");
    s.setFormula(row, 7, "=WENN(E" + t + "=0;0;((F" + t + "-E" + t + ")/E" + t + ")*100)");
    for (int c = 1; c <= 8; ++c) {
        s.setFontSize(row, c, 9);
        s.setBold(row, c);
    }
    s.select(1, 1);
    // Freezing acts at the selected cell, so A6 must be selected first to keep rows 1 to 5 in
    // view.
    s.select(6, 1);
    s.freezePanes();
    s.select(1, 1);
}

}  // namespace xq::repboard

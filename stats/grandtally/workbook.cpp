/*
 * Builds the statistics sheet from top to bottom: the title in row 1, market captions in row 3
 * when comparing, headings in row 4, data from row 5 and the totals directly below. STAT2EXCEL
 * formats the columns before it writes headings and numbers, and its blocks find a market's
 * columns with the same step of three or one. The totals are formulas over the data cells, so they
 * depend on the row counter that the data loop leaves behind.
 */
#include "stats/grandtally/workbook.h"

#include <cmath>

#include "common/valuehelpers.h"
#include "platform/sheet/workbook.h"

namespace xq::grandtally {

namespace {

std::string col(int c) { return sheet::columnLetters(c); }

// Rounds to two decimals, so 12.346 is written as 12.35 and the totals row adds the rounded
// amounts.
double cents(double v) { return std::round(v * 100.0) / 100.0; }

const char* kSmallHeads[kColumns] = {"XQ - DE", "XQ - OE", "XQ - CH", "XQ - CZ", "XQ - PL", "XQ - BN",
                                     "XQ - UK", "XQ - IR", "XQ - XP", "XQ - FX", "Gesamt"};

}  // namespace

// Only the start date counts: a period from 15.12.2025 into 2026 gives 2024 and 2025.
YearHeads yearHeads(const Criteria& c) {
    const int y = c.from.year();
    return {std::to_string(y - 1), std::to_string(y)};
}

std::string rowLabel(const TallyRow& r) { return r.artgrp + " " + r.agname; }

void STAT2EXCEL(SheetApp& app, const std::vector<TallyRow>& rows, const std::string& title, const Criteria& c) {
    app.addWorkbook();
    app.setVisible(true);
    app.setDisplayAlerts(true);
    while (app.sheetCount() > 1) app.deleteSheet(1);
    // Fetched after the surplus sheets are gone, since the loop above deletes sheet 1 each time
    // round.
    SheetOps s = app.activeSheet();
    s.setAllFont("Arial", 10);
    s.setValue(1, 1, title);
    s.setAlignment(1, 1, xlLeft);

    const bool cmp = c.comparison;
    const int perMarket = cmp ? 3 : 1;
    // With eleven captions this is column 34 (AH) when comparing and column 12 (L) otherwise.
    const int lastCol = 1 + kColumns * perMarket;
    // Columns: A the label, then per market (previous, current, change) or the current value.
    s.setColumnAlignment(1, xlLeft);
    s.setColumnNumberFormat(1, "@");
    s.setColumnWidth(1, 18.5);
    for (int m = 0; m < kColumns; ++m) {
        const int first = 2 + m * perMarket;
        if (cmp) {
            s.setColumnAlignment(first, xlRight);
            s.setColumnWidth(first, 9.5);
            s.setColumnNumberFormat(first, "##.##0");
            s.setColumnAlignment(first + 1, xlRight);
            s.setColumnWidth(first + 1, 9.5);
            s.setColumnNumberFormat(first + 1, "#.##0");
            s.setColumnAlignment(first + 2, xlRight);
            s.setColumnWidth(first + 2, 8);
            s.setColumnNumberFormat(first + 2, "#.##0,00");
        } else {
            s.setColumnAlignment(first, xlRight);
            s.setColumnWidth(first, 9.5);
            s.setColumnNumberFormat(first, "##.##0");
        }
    }
    if (cmp) {
        for (int m = 0; m < kColumns; ++m) {
            const int first = 2 + m * 3;
            const std::string range = col(first) + "3:" + col(first + 2) + "3";
            // The caption goes into the first cell of the merged range, the one whose value a
            // merged range shows: B3 for B3:D3, E3 for E3:G3.
            s.merge(range);
            s.setValue(3, first, kMarketCaptions[size_t(m)]);
            s.setFontSize(3, first, 9);
            s.setBold(3, first);
        }
        s.setRowAlignment(3, xlCenter);
    }
    // The headings, as text.
    s.setRowNumberFormat(4, "@");
    s.setValue(4, 1, "Art.-Grp");
    const YearHeads years = yearHeads(c);
    for (int m = 0; m < kColumns; ++m) {
        const int first = 2 + m * perMarket;
        if (cmp) {
            s.setValue(4, first, years.previous);
            s.setValue(4, first + 1, years.current);
            s.setValue(4, first + 2, " Diff%");
        } else {
            s.setValue(4, first, kSmallHeads[m]);
        }
    }
    for (int cc = 1; cc <= lastCol; ++cc) {
        s.setFontSize(4, cc, 9);
        s.setBold(4, cc);
    }
    s.setBottomBorder("A4:" + col(lastCol) + "4");

    int row = 5;
    for (const TallyRow& r : rows) {
        s.setValue(row, 1, rowLabel(r));
        for (int m = 0; m < kColumns; ++m) {
            const int first = 2 + m * perMarket;
            if (cmp) {
                s.setValue(row, first, cents(r.py[size_t(m)]));
                s.setValue(row, first + 1, cents(r.ry[size_t(m)]));
                s.setValue(row, first + 2, cents(common::NMAKEDIFF(r.ry[size_t(m)], r.py[size_t(m)])));
            } else {
                s.setValue(row, first, cents(r.ry[size_t(m)]));
            }
        }
        ++row;
    }
    // Three rows leave row at 8 and lastData at 7; no rows leave lastData at 4, which skips the
    // second border and the sum formulas.
    const int lastData = row - 1;
    if (lastData >= 5) s.setBottomBorder("A" + std::to_string(lastData) + ":" + col(lastCol) + std::to_string(lastData));

    // The totals row.
    const std::string r = std::to_string(row);
    const std::string last = std::to_string(lastData);
    s.setValue(row, 1, " Euro Totals ");
    // Without data rows the totals are 0 (a sum over rows 5..4 would take in the totals row itself).
    auto sum = [&](int cc) {
        if (lastData < 5)
            s.setValue(row, cc, 0.0);
        else
            s.setFormula(row, cc, "=Summe(" + col(cc) + "5:" + col(cc) + last + ")");
    };
    for (int m = 0; m < kColumns; ++m) {
        const int first = 2 + m * perMarket;
        sum(first);
        if (cmp) {
            sum(first + 1);
            // The change is taken from the two sums, not from the rows' percentages, and is capped
            // at 100. Sums of 200 and 250 give 25; 0 and 50 give 4900, shown as 100, because MAX
            // keeps the divisor at 1 or more.
            s.setFormula(row, first + 2, "=MIN( 100;((" + col(first + 1) + r + "/MAX( 1;" + col(first) + r +
                                             " ) ) - 1 ) * 100 )");
        }
    }
    for (int cc = 1; cc <= lastCol; ++cc) {
        s.setFontSize(row, cc, 9);
        s.setBold(row, cc);
    }
    // The freeze splits at the selected cell, so B5 has to be selected first; rows 1 to 4 and
    // column A then stay in view.
    s.select(5, 2);
    s.freezePanes();
}

}  // namespace xq::grandtally

/*
 * Turns the criteria and the work lines into cell writes on a single sheet. The ticked markets are
 * first mapped to blocks of columns, and that one list then drives the titles, the article rows
 * and the last column, which keeps them aligned. A running row number moves down from the head
 * over the articles to the sums, and the row positions in the returned layout are taken from it.
 * The sums are gathered per currency while the article rows are written, so their rows can only
 * follow afterwards.
 */
#include "stats/vendorboard/workbook.h"

#include <cmath>
#include <map>

namespace xq::vendorboard {

namespace {

// Halves go away from zero, as std::round does. Example: 12.3456 with 3 decimals becomes 12345.6,
// then 12346, then 12.346.
double rounded(double v, int decimals) {
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

std::string ddmmyyyy(Date d) { return dtoc(d, DateFormat{"dd.mm.yyyy", 1990}); }

// The columns of the sheet after the four article columns: per ticked market (and the totals when
// more than one is ticked) the pieces and the worth, last year first with the comparison.
struct Block {
    std::string code;   // "DE" .. "SUB", "Total"
    int market = -1;    // -1: the totals
    int first = 0;      // its first column
};

// A block is 4 columns wide with the comparison, otherwise 2, and the first starts at column 5.
// Two ticked markets plus the totals start at 5, 9 and 13 with it, at 5, 7 and 9 without. No
// ticked market gives an empty list.
std::vector<Block> blocksOf(const Criteria& c) {
    std::vector<Block> out;
    const int width = c.compare ? 4 : 2;
    for (int m = 0; m < kMarkets; ++m)
        if (c.markets[size_t(m)]) out.push_back({kMarketInfo[size_t(m)].code, m, 0});
    if (c.tickedMarkets() > 1) out.push_back({"Total", -1, 0});
    for (size_t k = 0; k < out.size(); ++k) out[k].first = int(k) * width + 5;
    return out;
}

}  // namespace

SheetLayout STAT2EXCEL(SheetApp& app, const std::vector<GroupRow>& groups, const std::vector<SupplierRow>& suppliers,
                       const Criteria& c, const std::vector<WorkLine>& lines, const std::function<void(int)>& step) {
    app.addWorkbook();
    app.setVisible(true);
    // In Excel, deleting a sheet asks for confirmation while alerts are on, so they go off before
    // the loop below.
    app.setDisplayAlerts(false);
    while (app.sheetCount() > 1) app.deleteSheet(app.sheetCount());
    SheetOps s = app.activeSheet();
    s.setName("Sales Statistic");
    s.setAllFont("Arial", 10);

    const std::vector<Block> blocks = blocksOf(c);
    SheetLayout lay;
    // The last block's final worth column: a block at 13 with the comparison ends at 16, one at 9
    // without it at 10. With no block the four article columns remain.
    lay.lastColumn = blocks.empty() ? 4 : blocks.back().first + (c.compare ? 3 : 1);

    // The head: groups, suppliers, the two periods.
    auto headText = [&](int row, int col, const std::string& text) {
        s.setValue(row, col, text);
        s.setFontSize(row, col, 9);
        s.setBold(row, col);
    };
    std::string names = "Product Group(s): ";
    // Counts the ticked groups only, so the first one gets 1 wherever it stands in the list.
    int position = 0;
    for (const GroupRow& g : groups)
        if (g.ticked) names += CGETAGNAME(groups, g.artgrp, ++position);
    headText(1, 1, names);
    int row = 2;
    for (const SupplierRow& lf : suppliers) {
        if (!lf.ticked) continue;
        headText(row, 1, lf.name);
        s.setWrapText(row, 1);
        headText(row, 2, lf.mail);
        ++row;
    }
    ++row;
    headText(row, 1, "Sales Period Last Year : " + ddmmyyyy(c.lyFrom) + " - " + ddmmyyyy(c.lyTo));
    ++row;
    headText(row, 1, "Sales Period This Year : " + ddmmyyyy(c.from) + " - " + ddmmyyyy(c.to));
    // With two ticked suppliers in rows 2 and 3, row 4 stays empty, the periods stand in 5 and 6,
    // the titles in 9 and the data starts in 10. Row 8 takes the year captions.
    lay.headRow = row + 3;
    lay.firstDataRow = lay.headRow + 1;

    // The column titles, the columns' alignment, width and format.
    auto column = [&](int col, const std::string& title, double width, const char* format, int align) {
        s.setValue(lay.headRow, col, title);
        s.setFontSize(lay.headRow, col, 9);
        s.setBold(lay.headRow, col);
        s.setWrapText(lay.headRow, col);
        s.setAlignment(lay.headRow, col, xlCenter);
        s.setColumnAlignment(col, align);
        s.setColumnWidth(col, width);
        s.setColumnNumberFormat(col, format);
    };
    // The columns get their formats before any article is written: in Excel a reference such as
    // 00123 put into an unformatted cell would turn into the number 123.
    column(1, "Our Ref. No", 25, "@", xlLeft);
    column(2, "Your Ref. No", 35, "@", xlLeft);
    column(3, "Single Price", 12, "#.##0,000", xlRight);
    column(4, "Currency", 8.5, "@", xlCenter);
    const int above = lay.headRow - 1;
    for (const Block& b : blocks) {
        const bool total = b.market < 0;
        const int pairs = c.compare ? 2 : 1;
        for (int p = 0; p < pairs; ++p) {
            // With the comparison a block at column 5 has last year in 5 and 6 and this year in 7
            // and 8; without it the single pair is this year's.
            const int col = b.first + p * 2;
            column(col, "Qty " + b.code, total ? 7.6 : 7, "0", xlRight);
            column(col + 1, "TO " + b.code, 12, "#.##0,00", xlRight);
            const bool lastYear = c.compare && p == 0;
            s.merge(CMAKECOL(col) + std::to_string(above) + ":" + CMAKECOL(col + 1) + std::to_string(above));
            s.setValue(above, col, lastYear ? "'Last Year" : "'This Year");
            s.setBold(above, col);
            s.setAlignment(above, col, xlCenter);
        }
    }

    // One row per article.
    row = lay.firstDataRow;
    std::map<std::string, std::vector<double>> sums;   // per currency, per column
    for (const WorkLine& w : lines) {
        s.setValue(row, 1, w.artnr);
        s.setValue(row, 2, w.lfbestnr);
        const double price = rounded(w.price, 3);
        s.setValue(row, 3, price);
        s.setValue(row, 4, w.curr);
        std::vector<double>& sum = sums[w.curr];
        // One slot more than there are columns, so the sheet's column number, counted from 1, is
        // the index. For a currency seen before this changes nothing.
        sum.resize(size_t(lay.lastColumn) + 1, 0.0);
        // The worth comes from the rounded price and is summed as shown, so the sums agree with
        // the visible cells. Example: 100 pieces at 2.3456 give 100 * 2.346 = 234.60, not 234.56.
        auto pair = [&](int col, long long pieces) {
            const double worth = rounded(double(pieces) * price, 2);
            s.setValue(row, col, double(pieces));
            s.setValue(row, col + 1, worth);
            sum[size_t(col + 1)] += worth;
        };
        for (const Block& b : blocks) {
            long long ly = 0, ty = 0;
            if (b.market >= 0) {
                ly = w.ly[size_t(b.market)];
                ty = w.ty[size_t(b.market)];
            } else {
                // The totals block has market -1, which must not be used as an index; it adds up
                // the ticked markets only, whatever pieces the line holds for others.
                for (int m = 0; m < kMarkets; ++m)
                    if (c.markets[size_t(m)]) {
                        ly += w.ly[size_t(m)];
                        ty += w.ty[size_t(m)];
                    }
            }
            if (c.compare) {
                pair(b.first, ly);
                pair(b.first + 2, ty);
            } else {
                pair(b.first, ty);
            }
        }
        if (step) step(row - lay.firstDataRow + 1);
        ++row;
    }
    // Without lines this is the row before firstDataRow, and the border is left out.
    const int lastData = row - 1;
    if (lastData >= lay.firstDataRow)
        s.setBottomBorder("A" + std::to_string(lastData) + ":" + CMAKECOL(lay.lastColumn) + std::to_string(lastData), 1,
                          2);

    // The sums of the worth columns: one row, or one per currency when the articles' differ.
    lay.sumsRow = row;
    const bool perCurrency = sums.size() > 1;
    for (const auto& [curr, sum] : sums) {
        if (perCurrency) {
            s.setValue(row, 4, curr);
            s.setBold(row, 4);
        }
        // Blocks start at odd columns and consist of pairs, pieces first, so each worth column is
        // even: 6, 8, 10 and so on. The sum is rounded again because adding doubles leaves small
        // remainders.
        for (size_t col = 6; col < sum.size(); col += 2) {   // the worth columns
            s.setValue(row, int(col), rounded(sum[col], 2));
            s.setBold(row, int(col));
        }
        ++row;
        ++lay.sumsRows;
    }
    // In Excel, freezing keeps the rows above and the columns left of the selected cell in place,
    // so the selection must come first: the head and the two reference columns stay visible.
    s.select(lay.firstDataRow, 3);
    s.freezePanes();
    return lay;
}

}  // namespace xq::vendorboard

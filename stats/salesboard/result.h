#pragma once
// The result of a sales statistics run as a grid (rows per group, value columns per salesperson or
// customer, totals), its title line, and its printout as a page document. No Qt here: the result
// window (windows.h) shows the grid.
#include <string>
#include <string_view>
#include <vector>

#include "common/statistics.h"
#include "platform/print/document.h"
#include "stats/salesboard/building.h"

namespace xq::salesboard {

// Percent change from old to new: 0 when equal, 100 when old is 0, else (new - old) / old * 100
// with the sign turned for a negative old; below -999.99 it is -100, and it is at most 999.99.
double NMAKEDIFF(double newValue, double oldValue);

// The two pictures of the grid and the printout.
inline constexpr const char* kValuePicture = "@E 99,999,999";
inline constexpr const char* kDiffPicture = "@E 9999.99";

struct GridCol {
    std::string title;
    int width = 58;            // pixels
    bool diff = false;         // a change column (the change picture, red when negative)
    bool tripleStart = false;  // the first column of a triple (the printout's long rule)
};

struct SuperHead {
    int first = 0, last = 0;   // value-column indexes (0-based, without the label column)
    std::string title;
};

struct ResultGrid {
    std::string labelTitle = "Artikel-Gruppe";
    int labelWidth = 120;
    std::vector<GridCol> cols;             // the value columns
    std::vector<SuperHead> supers;
    std::vector<std::string> labels;       // one per row
    std::vector<std::vector<double>> rows; // rows[r][c]
    std::vector<double> footer;            // column totals (the change of the sums for a change column)
    bool comparison = false;
    bool empty = false;                    // "no sales found  "
    std::string title;                     // the title line of the window
    bool boldTitle = true;

    // A cell as the grid shows it ("@E" pictures: points between thousands, a decimal comma).
    std::string cellText(int row, int col) const;
    std::string footerText(int col) const;
};

// The row label of a group: "<group> - <name>".
std::string rowLabel(const common::GroupLookups& groups, const std::string& group);

// The grid of a market run and its title line.
ResultGrid BROWSTATEU(const MarketRun& run, const common::GroupLookups& groups, std::string_view market,
                      const Criteria& c);
// The grid of an export run for the customer label.
ResultGrid BROWSTATXP(const Aggregation& sums, const common::GroupLookups& groups, std::string_view label,
                      ChainMode chain, const Criteria& c);

// The title line of the result window.
std::string marketTitle(std::string_view market, const Criteria& c);
std::string exportTitle(std::string_view label, ChainMode chain, const Criteria& c);

// Character width and line height of the printout in millimetres: the positions of the old 8 pt
// layout (the text itself is 6.5 pt, see PRINTSTAT).
struct PrintMetrics {
    double w = 1.6933;   // 0.6 em of 8 pt
    double h = 2.0;      // chosen so that 72 rows and the head fit a landscape A4 page
};

// The printout (PRINTSTAT): blocks of 9 value columns by 72 rows per page, each page with its head
// "Seite n von m"; every row and column printed once. An empty grid (no columns) prints nothing.
// `market` "XP" marks the export (no super headings).
print::Document PRINTSTAT(const ResultGrid& grid, std::string_view market, const std::string& stamp = {},
                          const PrintMetrics& m = {});

}  // namespace xq::salesboard

#pragma once
// A grid printed as a report: the title, the column heads (with the super headers over them), the
// rows and the footer row, laid out as a page document in the grid's column proportions.
//
//   winui::GridReport r = winui::gridReportOf(*view, "Sales to ...");
//   print::Document doc = winui::layoutGridReport(r, "Statistic");
//   print::output(doc, printer, settings);
//
// Columns keep the grid's widths relative to each other; a grid wider than the paper is laid out on
// the paper turned sideways and, when still too wide, narrowed to fit. Rows that do not fit on a
// page continue on the next one under the heads again; the footer row follows the last row.
#include <string>
#include <vector>

#include "platform/print/document.h"

namespace xq::winui {

class GridModel;
class GridView;

struct GridReport {
    struct Column {
        std::string head;
        double widthPx = 80;   // the grid's width, for the proportions
        print::HAlign align = print::HAlign::Left;
    };
    struct Super {
        int first = 0, last = 0;   // columns, inclusive
        std::string title;
    };
    std::string title;
    std::vector<Column> columns;
    std::vector<Super> supers;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> footers;   // empty: no footer row
};

// What a grid shows, as a report: heads, cell texts, footers (when the view shows them) and
// super headers.
GridReport gridReportOf(const GridView& view, std::string title);
GridReport gridReportOf(const GridModel& model, std::string title);

// The page document of a report (A4; sideways when the columns need it).
print::Document layoutGridReport(const GridReport& report, std::string documentName);

}  // namespace xq::winui

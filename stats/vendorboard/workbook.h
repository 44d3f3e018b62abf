#pragma once
// The workbook of the supplier statistics: the groups, suppliers and periods over the head row,
// one row per article with its pieces and their worth per market (last year and this year with the
// comparison) and the totals per row when more than one market is ticked, and the sums of the
// worth columns. Cells are written directly: numbers are number cells in the column's format,
// the article data (numbers, references, currencies) always text cells.
//
// The sums row is one row while every article has the same currency; articles of different
// currencies get one sums row per currency (in order of the currency code), as their worths
// cannot be added up.
#include <functional>
#include <vector>

#include "common/winkit/sheetops.h"
#include "stats/vendorboard/vendorstat.h"

namespace xq::vendorboard {

// Where the parts of the sheet lie, for callers and tests.
struct SheetLayout {
    int headRow = 0;        // the column titles
    int firstDataRow = 0;
    int lastColumn = 0;
    int sumsRow = 0;        // the first sums row
    int sumsRows = 0;
};

// Writes the workbook into `app` (a new workbook, one sheet "Sales Statistic"). `step` is called
// after each article row (the progress display).
SheetLayout STAT2EXCEL(SheetApp& app, const std::vector<GroupRow>& groups, const std::vector<SupplierRow>& suppliers,
                       const Criteria& c, const std::vector<WorkLine>& lines, const std::function<void(int)>& step = {});

}  // namespace xq::vendorboard

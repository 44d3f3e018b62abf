#pragma once
// The workbook of the customer statistics: the heading lines, the column heads, one row per result
// row with numbers and dates as such, and the totals row with sum formulas.
#include <functional>
#include <string>
#include <vector>

#include "common/winkit/sheetops.h"
#include "stats/repboard/repstats.h"

namespace xq::repboard {

// Writes the rows (in display order) into a new workbook of `app`. `customerText` is "All
// Customers" or the customer's NAME1; `progress` is called with each row written.
void STAT2EXCEL(SheetApp& app, const std::vector<RepRow>& rows, const std::string& customerText,
                const RepQuery& q, const std::string& marketName, const std::function<void(int)>& progress = {});

}  // namespace xq::repboard

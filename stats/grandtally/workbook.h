#pragma once
// The workbook of the overall statistics: a caption row over each market's triple (with the
// comparison), the headings, one row per group with numbers (not texts, so that the totals row's
// sum formulas add them up), and the totals row.
#include <string>
#include <vector>

#include "common/winkit/sheetops.h"
#include "stats/grandtally/tally.h"

namespace xq::grandtally {

// The two year headings of the comparison: the year before the period start and its year.
struct YearHeads {
    std::string previous, current;
};
YearHeads yearHeads(const Criteria& c);

// Writes the workbook into `app` (a new workbook, one sheet). `rows` in display order.
void STAT2EXCEL(SheetApp& app, const std::vector<TallyRow>& rows, const std::string& title, const Criteria& c);

// The label of a row: code, a blank, the group's name.
std::string rowLabel(const TallyRow& r);

}  // namespace xq::grandtally

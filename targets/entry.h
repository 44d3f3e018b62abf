#pragma once
// The target workbook: the revenue table with the targets and the percentages as formulas.
#include "common/winkit/sheetops.h"
#include "targets/targetsdata.h"

namespace xq::targets {

// The workbook of the rows in display order into a new workbook of `app` (left to the caller to
// show): title, heads in row 3, one row per group from row 4, the totals row with the formulas.
void MAKEXLSFILE(TargetsData& d, SheetApp& app);

}  // namespace xq::targets

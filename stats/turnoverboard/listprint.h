#pragma once
// The printout of the revenue list: the work table's rows per area with a subtotal and a new page
// per area, then the totals page with the rates used.
#include <array>
#include <string>

#include "common/statistics.h"
#include "platform/print/document.h"
#include "platform/values/date.h"
#include "platform/xbase/table.h"
#include "stats/turnoverboard/revenue.h"

namespace xq::turnoverboard {

struct ListHead {
    Date from, to;
    std::string stamp;   // date with a two-digit year, "HH:MM" and the whole XQ_NAME
};

// The list as a page document "UmsList" (DOPRINT without the output). The work table is read in
// its tag order and returned to the row it stood on.
print::Document DOPRINT(xbase::Table& work, const std::array<double, kAreaCount>& areaTotals,
                        const std::array<bool, kAreaCount>& on, double grandTotal, const ListHead& head,
                        const common::StatisticsRates& rates);

}  // namespace xq::turnoverboard

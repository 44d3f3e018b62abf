#pragma once
// The customer revenue per article group (kdumsgrp) and the customers' revenue totals and last
// sale, rebuilt from the order lines of the current year, the previous year and the year before;
// and each customer's last telephone call from the telephone system's call table.
//
// Both steps hold the customer table exclusive from the start, so they run only while nobody
// works in the data set. The revenue is summed in memory and the new kdumsgrp is built beside the
// old one and put in its place only when everything succeeded: a failure keeps yesterday's table.
#include "caretaker/context.h"
#include "platform/values/date.h"

namespace xq::caretaker {

// Rows 1 to 6 of the branch table; rows 7 and 8 give {0, ""} at once.
Result ACREATE_KDGRPUMS(RunContext& ctx, int row);

// Rows 1 to 5; rows 6 to 8 give {0, ""} at once. Calls before the fixed cut-off of 1 April 2015
// leave the customer's last call blank.
Result ACREATE_LASTCALL(RunContext& ctx, int row);

// The prefix of the table the new revenue per group is built in before it takes the old one's place.
inline constexpr std::string_view kTempRevenuePrefix = "xqtmp_";

}  // namespace xq::caretaker

#pragma once
// What the demo shows around a customer: the first customer of each data set has a nine-line memo,
// revenue per article group over three years (two groups of one master group and a group the
// article groups do not know), invoiced lines of the current year (one in francs), of the previous
// year and of the year before, group and article discounts (one of each ended), nine delivery
// addresses and two web channels; the second customer has used delivery address "99". The first
// customer of each branch and the US set has a warehouse; the US one has type assignments (one ended).
#include <filesystem>
#include <string_view>

#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::demo {

// Adds the records of `table` (its name in lower case) for the data set whose customers start at
// `firstKdnr`; other tables are left alone.
void addCustomerExtras(xbase::Table& t, std::string_view table, std::string_view set, std::string_view firstKdnr,
                       Date today);

// The home data set's copy of the previous year's lines that the turnover detail view reads
// ("posvorj2" with its customer index "povjkd2"), beside posvorj in `root`.
void addDemoPreviousYearCopy(const std::filesystem::path& root, Date today);

}  // namespace xq::demo

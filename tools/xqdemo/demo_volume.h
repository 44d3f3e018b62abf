#pragma once
// A demo data root grown to a company's volume, for the benchmarks: with DemoOptions::lines > 0
// the home data set gets that many order lines this year (one open order of 10,000 lines for the
// order screen among them), as many last year, half as many the year before, and one invoice in
// its register for every 13 lines or so, all spread over the home customers and the articles.
//
//   xqdemo ROOT --lines 1000000 --customers 50000
//
// The small demo (lines 0) is left as it is.
#include <filesystem>
#include <string_view>

#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::demo {

struct DemoOptions;

// The customer and the order number of the big open order (the first grown lines).
inline constexpr const char* kBigOrderCustomer = "100001";
inline constexpr const char* kBigOrderNumber = "W0001";   // order numbers are five characters
inline constexpr int kBigOrderLines = 10'000;

// Called for every table the demo fills (lower-case name, data set code "" for home). Adds the
// grown lines or invoices where the table is the home order table, one of its history tables or
// its invoice register; other tables are left alone. `articleTable` is the home article table.
void addVolume(xbase::Table& t, std::string_view table, std::string_view set, const DemoOptions& options,
               const std::filesystem::path& articleTable);

}  // namespace xq::demo

#pragma once
// The revenue list's demo: a Swiss, an Austrian and a Luxembourg customer in the home data set,
// and invoices with a credit note in every invoice register (home, the four branch folders, the
// export register) dated today and the days before, in the data sets' currencies.
#include <string_view>

#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::demo {

// Called for every table the demo fills (lower-case table name, the data set's code: "" home or
// export, "UK", "CZ", "PL", "BN", "US"); other tables are left alone.
void addRevenueDemo(xbase::Table& t, std::string_view table, std::string_view set, Date today);

}  // namespace xq::demo

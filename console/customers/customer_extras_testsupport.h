#pragma once
// The tables of the customer screens around a customer, for tests on a TestDesk: a catalogue table
// of the desk's build created empty in the test folder with its full layout and opened as the desk
// opens it (all its orders).
#include <string_view>

#include "console/customers/customers_testsupport.h"
#include "platform/xbase/table.h"

namespace xq::customers::testing {

// Replaces any open area of the entry's alias by a new empty table of the build's catalogue entry
// named `table` (or, when no entry has that name, of the first entry with that alias).
xbase::Table& freshTable(TestDesk& t, std::string_view table);

}  // namespace xq::customers::testing

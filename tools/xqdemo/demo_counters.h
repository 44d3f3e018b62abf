#pragma once
// The demo world's article counters made to agree with its order lines.
#include <filesystem>

namespace xq::demo {

// Sets every article's backorder counters (ANZ_BO_GER, ANZ_BO_EXP, ANZ_BO_PL, ...) to the open
// quantity of the order lines that count in them, in every data set of the root: what order entry
// would have counted, had the lines been entered at the desk. Runs after all tables are filled and
// before their index files are built.
void countDemoBackorders(const std::filesystem::path& root);

}  // namespace xq::demo

#pragma once
// The sales-target part of the demo data root: two master groups over article groups of the sales
// history, and targets of the current year for two export customers.
#include <filesystem>

#include "platform/values/date.h"

namespace xq::demo {

void addDemoTargets(const std::filesystem::path& root, Date today);

}  // namespace xq::demo

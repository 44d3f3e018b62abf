#pragma once
// The export department's part of the demo data root: endorsers with their bands and mail
// addresses, and an export surcharge on the instrument group 005 for the first export customer.
#include <filesystem>

#include "platform/values/date.h"

namespace xq::demo {

// Appends to the export data set's endorser tables and XAUFSCHL (their indexes kept).
void addDemoExportFeatures(const std::filesystem::path& root, Date today);

}  // namespace xq::demo

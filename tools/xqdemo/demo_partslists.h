#pragma once
// The parts-list part of the demo data root: bomkeeper's models, part types, parts suppliers and
// parts lists for three instrument models of the group "002", and for its requirement lists an
// open chain order with positions of those models (one left-hand) and open supplier-order lines.
#include <filesystem>

#include "platform/values/date.h"

namespace xq::demo {

// Runs after the chain sales and the purchase orders of the demo (it adds to their tables).
void addDemoPartsLists(const std::filesystem::path& root, Date today);

}  // namespace xq::demo

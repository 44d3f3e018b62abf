#pragma once
// The backorder and production part of the demo data root: open lines of a few instruments in the
// home, export and two branch data sets, open supplier orders for them (one reserved for export),
// the production plan of the home and export lines (one instrument finished) and an empty
// complaint table.
#include <filesystem>
#include <string_view>

#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::demo {

// Open lines of the demo instruments in a data set's new order table ("" home, "EXP", "UK", "BN";
// other sets get none).
void addDemoOpenLines(xbase::Table& auftrag, std::string_view set, Date today, const std::filesystem::path& articleTable);
// Open supplier orders of the demo instruments in the new bestpos.
void addDemoSupplierLines(xbase::Table& bestpos, Date today, const std::filesystem::path& articleTable);
// The production plan in <root>/prod and the complaint table of the data root.
void addDemoProduction(const std::filesystem::path& root, Date today);

// The demo's articles of these lines: the fourth article of the table (no stock in the order
// demo), then the first two of the electric-guitar group. A smaller demo gives what it has: its
// last article for the fourth, fewer of the group, none for an empty table (and then no lines).
std::vector<std::string> demoInstruments(const std::filesystem::path& articleTable);

}  // namespace xq::demo

#pragma once
// The orders part of the demo data root (home data set): open order lines of the first customers
// and of the hand-made ones ("DEMO KNAPP" with a scheduled series, a credit note, texts and a
// direct-dispatch address; depot lines of "DEMO KOMMI"), discount records of customer 100001, and
// articles that show every stock check of order entry (a minimum sales quantity, run-out and
// limited articles short of free quantity, one without stock). The backorder counters of the
// articles count the open lines.
#include <filesystem>
#include <string>

#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::demo {

// After the articles are written: shapes the first articles for the stock checks, counts the open
// demo lines in their backorder counters and writes the discount records of those articles into
// cuatdis and cuagdis of `folder` (written before the articles, still without index files); the
// demo user becomes the seller of "DEMO KNAPP" and "DEMO KOMMI", so that he may open their orders.
void shapeDemoOrderArticles(xbase::Table& artikel, Date today, const std::filesystem::path& folder);
// The open lines (auftrag), depot lines (au_depot), texts (auftxt), direct-dispatch addresses
// (auf_dv) of the home data set; article codes and prices come from `articleTable`.
void addDemoOrderLines(xbase::Table& auftrag, Date today, const std::filesystem::path& articleTable);
void addDemoDepotLines(xbase::Table& auDepot, Date today, const std::filesystem::path& articleTable);
void addDemoOrderTexts(xbase::Table& auftxt, Date today, const std::filesystem::path& articleTable);
void addDemoDispatchAddresses(xbase::Table& aufDv, Date today, const std::filesystem::path& articleTable);

// The installation settings of the order screens in the demo.
std::string demoOrderSettings();

}  // namespace xq::demo

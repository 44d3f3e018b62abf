#pragma once
// The statistics history of the demo data root: three years of sales (auvvj the year before last,
// posvorj last year, auftrag this year up to today) in the home data set, the four branch folders
// and the export twins, for customers of their own in each data set (the home ones in the number
// ranges of the German, Austrian and Swiss markets), sold by the salespersons of each market, with
// commission flags and the data set's currencies. The salespersons are users of their own in
// secfor with a salesperson number and the markets they are pre-selected in; the demo users get
// their statistics rights.
//
// The lines leave the first twelve articles (the order demo's stock checks) and the first
// supplier's articles (the order proposal's history) alone, so that the figures of those demos
// stay as they are.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::demo {

// Called for every table the demo fills (lower-case table name, the data set's code: "" home,
// "UK", "CZ", "PL", "BN", "US"). Adds the statistics customers, the lines and the users where the
// table is one of them; other tables are left alone. `articleTable` is the home article table.
void addSalesHistory(xbase::Table& t, std::string_view table, std::string_view set, Date today,
                     const std::filesystem::path& articleTable);

// The instrument models of the customer statistics: "modell.dbf" in the data root, one model per
// instrument article prefix of the demo articles.
void addDemoModels(const std::filesystem::path& root);

// The installation settings of the sales statistics in the demo.
std::string demoSalesStatsSettings();

}  // namespace xq::demo

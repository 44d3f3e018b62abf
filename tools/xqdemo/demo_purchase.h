#pragma once
// The purchase-order part of the demo data root: supplier texts and copies (one supplier reached
// by fax only, one hidden from the buyers), volumes and supplier units of the articles, invoiced
// lines of the first supplier's articles over the last thirteen months in all five data sets (so
// that an order proposal suggests something), and purchase-order headers, texts and lines that
// are open, partly delivered and complete; customers waiting for an article of an open order.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::demo {

void shapeDemoSuppliers(xbase::Table& liefer);
void shapePurchaseArticles(xbase::Table& artikel);
// Invoiced lines of the first supplier's articles in a previous-period table ("" home, "EXP",
// "UK", "CZ", "PL").
void addPurchaseHistory(xbase::Table& posvorj, std::string_view set, Date today, const std::filesystem::path& articleTable);
// bestsys and bs_info in the data root (with their compound indexes), and the lines of the
// delivered orders in bestpos.
void addDemoPurchaseOrders(const std::filesystem::path& root, Date today);
// Three customers waiting for the open line of H11995 that nobody has in stock: one reached by
// mail, one by fax only, one by neither (a later supplier date tells the first two).
void addDelayNoticeCustomers(xbase::Table& kunden);
// Their open order lines of that article, promised within the coming week.
void addDelayNoticeLines(xbase::Table& auftrag, Date today, const std::filesystem::path& articleTable);
// The [orderpad] settings.
std::string demoPurchaseSettings();

}  // namespace xq::demo

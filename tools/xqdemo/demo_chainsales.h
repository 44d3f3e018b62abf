#pragma once
// The chain-sales part of the demo world: chain orders of the export customers in every state
// (stored, sent to the suppliers, invoiced, a credit note), their positions and texts, ship-to
// addresses, brokers, the counter record, chain-sales notes on the customers, and the demo user's
// printer settings. Other demo modules that need chain positions take these.
#include <filesystem>
#include <string>

#include "platform/values/date.h"

namespace xq::xbase {
class Table;
}

namespace xq::demo {

// The chain price (price list 4), minimum FOB quantities, master-box volumes and a few chain-sales
// locks on the articles (called while the article table is filled).
void addChainArticleFields(xbase::Table& artikel);

// Creates the chain tables in the data root (after the order desk's tables and indexes exist).
void addDemoChainSales(const std::filesystem::path& root, Date today);

// The settings of the supplier mails.
std::string demoChainSalesSettings();

}  // namespace xq::demo

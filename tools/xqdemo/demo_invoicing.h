#pragma once
// The invoicing part of the demo data root: print-pool entries of the demo documents, a depot
// invoice of "DEMO KOMMI" with its depot lines, open lines of "DEMO WERKSTATT" (cash on delivery)
// and of "DEMO GENEVE" (in francs), and the invoicing settings of the demo.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::demo {

// One pool entry per register record of `faktsys` (printed as the register says).
void addDemoPoolEntries(xbase::Table& pool, const std::filesystem::path& faktsys, std::string_view nation);
// The depot invoice of "DEMO KOMMI" (register record) and its invoiced depot lines.
void addDemoDepotInvoice(xbase::Table& faktsys, Date today);
void addDemoDepotInvoiceLines(xbase::Table& auDepot, Date today, const std::filesystem::path& articleTable);
// Open lines of "DEMO WERKSTATT" and "DEMO GENEVE".
void addDemoInvoicingLines(xbase::Table& auftrag, Date today, const std::filesystem::path& articleTable);

std::string demoInvoicingSettings();

}  // namespace xq::demo

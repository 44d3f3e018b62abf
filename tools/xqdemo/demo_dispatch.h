#pragma once
// The dispatch part of the demo data root: invoices waiting for goods issue (one planned for the
// forwarding agent, one already shipped, a credit note sharing an invoice's number), their order
// lines, the label printer's form file and the forwarding agent's folders.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::demo {

// The invoices of a data set ("" the home set, "PL" ...) into its new register, and their order
// lines into its new order-line table (article codes taken from `articleTable`).
void addDemoInvoices(xbase::Table& faktsys, std::string_view set, Date today);
void addDemoInvoiceLines(xbase::Table& auftrag, std::string_view set, Date today,
                         const std::filesystem::path& articleTable);
// The label printer's form file in every data folder and the forwarding agent's folders.
void addDemoDispatchFiles(const std::filesystem::path& root);

// The settings of the demo for goods issue (label printer, sender lines).
std::string demoDispatchSettings(const std::filesystem::path& root);

}  // namespace xq::demo

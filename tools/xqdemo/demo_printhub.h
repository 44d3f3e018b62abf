#pragma once
// The demo data of the print program: what its stock lists and stock values show beyond the
// plain articles (negative stock, articles bought in USD with freight, duty and fixed costs,
// shipping volumes), and its settings (the PDF folder, a fixed printer per user).
#include <filesystem>
#include <string>

#include "platform/values/date.h"

namespace xq::xbase {
class Table;
}

namespace xq::demo {

// Gives the article table (opened exclusive, filled) the print program's cases, by record number
// so that the rest of the data stays as it was.
void addPrintArticleFields(xbase::Table& art);

// The shipment lists' cases in the home invoice register: an invoice shipped today, one with a
// drop shipment (its address in the drop-shipment table) and one to a delivery address, neither
// shipped yet.
void addPrintInvoices(xbase::Table& fakt, xq::Date today);
void addPrintDropShipment(xbase::Table& dv, xq::Date today);
// Conditions of the first export customer, one with the price list no list offers (17).
void addExportConditions(xbase::Table& kond);

// The settings sections of the print program for a demo root.
std::string printSettings(const std::filesystem::path& root);

}  // namespace xq::demo

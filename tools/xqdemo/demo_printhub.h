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

// The article index files the print program tests before its stock lists in a data set where the
// order desk of that data set does not keep them all: the US data set's pr_artnr.ntx, built on its
// article table as the home form describes it (the data set's dictionary then lists it, and the
// nightly run keeps it rebuilt).
void addPrintArticleIndexes(const std::filesystem::path& root);

// The settings sections of the print program for a demo root.
std::string printSettings(const std::filesystem::path& root);

}  // namespace xq::demo

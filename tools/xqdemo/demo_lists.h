#pragma once
// Demo data of the desk's own lists: the list printers as files below <root>/print, customers of
// every kind (with and without a second name line, one without mail), and the customers' turnover
// per article group that the turnover list prints.
#include <filesystem>
#include <string>

#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::demo {

// The [lists] section of xq.ini; creates <root>/print.
std::string demoListsSettings(const std::filesystem::path& root);
// Customers 180001 to 180007 of the home customer table, one per kind, all in postcodes 1xxxx so
// that the lists from postcode 10000 to 19999 show them together.
void addListCustomers(xbase::Table& kd, Date today);
// Turnover per article group for every customer of the customer table beside `kdu` whose number
// ends in 1, 3 or 7, and for the list customers.
void addCustomerTurnover(xbase::Table& kdu, const std::filesystem::path& customers, Date today);

}  // namespace xq::demo

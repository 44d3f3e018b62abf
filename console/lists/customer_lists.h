#pragma once
// The customer lists the order desk prints itself on the list printer: address labels, the
// customer list, the customer backorder list and the customer turnover list per article group,
// with their page heads and the customer-kind selection they share.
//
// The lists menu of the customer screen positions the customer table (order, first record,
// filter) and hands over the request; a list runs from the current customer on. Lines are built
// in the printer's code page from the stored field bytes, so columns count printer characters.
#include <optional>
#include <string>
#include <vector>

#include "console/core/desk.h"
#include "console/customers/customer_desk.h"
#include "console/lists/listprinter.h"
#include "platform/xbase/table.h"

namespace xq::lists {

// The texts that differ between the home and the export form of the lists.
struct CustomerListTexts {
    std::string wrongStructure;    // kind-check message
    std::string customerTotal;     // "Rückstandswert gesamt     "
    std::string grandTotal;        // "Rückstände total        "
    std::string boHead1, boHead2;  // the two column heads of a backorder customer
    bool turnoverByKinds = true;   // the export form lists every customer, and no kinds line
};
const CustomerListTexts& customerListTexts(const desk::Desk& d);

// True when the current customer has at least one of the chosen kinds (customer fields 19 to 24
// by position). A table whose 19th field is not EINZELHDL gets the structure message and false.
bool LKDART(desk::Desk& d, const xbase::Table& kd, const std::vector<bool>& kinds);
// The field names of the chosen kinds, each followed by two blanks (empty on a wrong table).
std::string CKDARTEN(desk::Desk& d, const xbase::Table& kd, const std::vector<bool>& kinds);

// The four lists; `bound` the "bis PLZ" value where the menu asked for one.
void KDETIPR(desk::Desk& d, const std::optional<std::string>& bound, const std::vector<bool>& kinds);
void KDLISTPR(desk::Desk& d, const std::string& title, const std::optional<std::string>& bound,
              const std::vector<bool>& kinds);
void KDBOLISTPR(desk::Desk& d, const std::string& title, const std::vector<bool>& kinds);
void KDUMLISTPR(desk::Desk& d, const std::string& title, const std::vector<bool>& kinds);

// The lists menu's request: 101/102 labels, 201/202 customer list, 301/302 backorders,
// 401/402 turnover.
void printCustomerList(desk::Desk& d, const desk::ListRequest& r);

// Fills the customer screen's call points of the lists (builds that have the lists) and of the
// turnover view's print.
void installCustomerLists(desk::Desk& d);

}  // namespace xq::lists

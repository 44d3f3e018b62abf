#pragma once
// The lists the order desk has the print program draw: what the desk prepares for each (backorder
// table, line tables, order-number file), the start of printhub with the list code, the build's
// print code and the list's arguments, and the removal of the work tables once printhub has
// ended, also when it could not be started.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/handover.h"
#include "console/core/desk.h"
#include "platform/settings/settings.h"

namespace xq::lists {

extern const settings::Setting kCompanyVatId;   // the company's VAT id, on the order documents

// Call points this module leaves to others.
struct PrintListHooks {
    // The order mail of the customer's orders (order mails); unset: the build's "not available".
    std::function<void(desk::Desk&, const std::vector<std::string>& orderNumbers, bool depot)> MAILAUF2KD;
};
PrintListHooks& printListHooks();

// A work table or line table could not be created: the message and the orderly end of the desk.
[[noreturn]] void workTableFailed(desk::Desk& d, std::string_view message);

// Code 8: the backorder list of an article, of a group or of all articles (asks for them).
void PRARTBO(desk::Desk& d);
// The selection part of PRARTBO without the questions: builds the table, starts printhub and
// removes the table. `group` and `artnr` empty for none; `groupName` for the title.
void printBackorders(desk::Desk& d, std::string_view group, std::string_view groupName, std::string_view artnr);
// Code 9.
void ATBOSUMMLIST(desk::Desk& d);
// Code 10: the customer's article turnover lines under the four head lines.
void PRARTUMS(desk::Desk& d, std::string_view groupName, const std::vector<std::string>& lines,
              std::string_view currency, std::string_view year);
// Code 11: the order documents of the current customer (kind 1 open, 2 invoiced).
void PRAUFTRAG(desk::Desk& d, const std::vector<std::string>& orderNumbers, int kind, bool depot);
// Writes the order-number file of a customer for code 11 (all builds) and returns its length;
// 0 after a message when it cannot be written.
size_t writeOrderNumbers(desk::Desk& d, std::string_view kdnr, const std::vector<std::string>& orderNumbers);
// Codes 12 and 13.
void PRAUSCHECK(desk::Desk& d);
void PRWARAUSLIST(desk::Desk& d);
// Code 14: the order overview of the current customer.
void PRAUFLIST(desk::Desk& d, const std::vector<std::string>& orderNumbers, bool depot);
// Code 15: a prepared confirmation (head text with CR LF line ends, or its lines; body lines).
// True when printhub ran.
bool PRAUBEST(desk::Desk& d, std::string_view headText, const std::vector<std::string>& lines);
bool PRAUBEST(desk::Desk& d, const std::vector<std::string>& headLines, const std::vector<std::string>& lines);

// Code 16 (export build): the export conditions of the current customer.
void PRKDKOND(desk::Desk& d);
// Codes 1/2 and 4 of the US article screens.
void PRLAGERLIST(desk::Desk& d, std::string_view from, std::string_view to);
void PRLAGERWERTE(desk::Desk& d, double value, std::string_view group, std::string_view groupName);

// The suffix of the user's article-turnover line table in this build ("_UMDE.DBF", ...).
std::string turnoverTableSuffix(const desk::Desk& d);

}  // namespace xq::lists

#pragma once
// The order documents of code 11 (an order confirmation, a list of invoiced orders or an order
// cancellation per branch, built from the order lines the order-number file names) and the
// confirmations the desk has already composed as line tables (codes 15 and 18).
#include <string>
#include <vector>

#include "platform/print/document.h"
#include "platform/settings/settings.h"
#include "printhub/printhub.h"

namespace xq::printhub {

// The company's letterhead (five lines) and the export department's signatory: common/company.h.

// The order documents of code 11, one function per branch. The German forms (GER; XQ with the
// shipping address): `kind` 1 an order confirmation, otherwise the list of invoiced orders; two
// copies, the second with the receipt line.
Result APRAUFTRAG(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers, int kind,
                  bool depot, const std::string& vatId);
Result APRAUFTRAG_XQ(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers, int kind,
                     bool depot, const std::string& vatId);
// The English forms; one copy. The export form has no depot flag, the USA form chooses A4 or Letter.
Result APRAUFTRAG_EXP(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers,
                      bool cancellation);
Result APRAUFTRAG_ENG(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers,
                      bool cancellation, bool depot);
Result APRAUFTRAG_CZ(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers,
                     bool cancellation, bool depot);
Result APRAUFTRAG_PL(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers,
                     bool cancellation, bool depot);
Result APRAUFTRAG_BN(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers,
                     bool cancellation, bool depot);
Result APRAUFTRAG_US(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers,
                     bool cancellation, bool depot, bool a4);

// The order overview of a customer (code 14).
Result APRAUFLIST(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers, bool depot);

// Codes 15 and 18: a body and a head line table.
Result APRAUFBEST(PrintHub& h, const std::string& bodyTable, const std::string& headTable);
Result APRAUFBEST_SELF(PrintHub& h, const std::string& bodyTable, const std::string& headTable);

// The pages of the prepared confirmations, for tests.
print::Document preparedConfirmation(const std::vector<std::string>& head, const std::vector<std::string>& body,
                                     bool continuationPages);

}  // namespace xq::printhub

#pragma once
// The order for the suppliers ("Mail To China"): one workbook per supplier of the order with the
// order, customer, broker, ship-to address and the supplier's lines at purchase prices, a reminder
// block for every other supplier, and a mail job with the workbook attached; a copy without
// prices for suppliers that name a CP_NOPRICE address; the revised workbook after a sent order
// changed, and the supplier's cancellation mail.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "chainbill/chainbill.h"
#include "chainbill/order.h"

namespace xq::chainbill {

// One position of a supplier: {supplier, article, position id}.
struct SupplierLine {
    std::string lfnr, artnr, recId;
};

struct VolumeWeight {
    double volume = 0, weight = 0;
};
// Volume and weight of the given lines of the supplier (master boxes × per-box values).
VolumeWeight AGETVOLWEIGHT(ChainBill& cb, const std::string& lfnr, const std::vector<SupplierLine>& lines);

// The workbook of one supplier and its mail jobs. Returns the workbook written (empty when the
// supplier is unknown, has no mail address, or the file could not be written: the message says
// why).
std::filesystem::path MAKEXLSFILE(ChainBill& cb, const std::string& poNo, const std::vector<SupplierLine>& lines,
                                  const std::string& lfnr, const std::vector<std::string>& allSuppliers);

// The revised workbook of a supplier after a sent order changed, from the supplier's change entries:
// "REVISED ORDER!", the delivery date, broker and shipping address in red where they differ from
// the reference values, the kept lines (edited ones red), the added lines in green and the removed
// ones in red, totals of all but the removed; mailed as a revised order. Returns the workbook
// written (empty when nothing was sent: the message says why).
std::filesystem::path MAKEREVXLS(ChainBill& cb, const std::string& poNo, const ChangeList& entries,
                                 const std::string& lfnr, const Reference& ref);

// The supplier's mail that the order is cancelled completely (an HTML job).
void LFCANCELMAIL(ChainBill& cb, const std::string& poNo, const std::string& lfnr);

// "Mail To China": every supplier of the order; MAIL2CHN = today. `askAgain` is asked when the
// order was sent before (tests pass their own). false when nothing was sent.
bool DOMAIL2CHN(ChainBill& cb, const std::string& poNo, const std::function<bool(const std::string& text)>& askAgain = {});

void installWorkbooks(CallPoints& calls);

}  // namespace xq::chainbill

#pragma once
// The lists of the order side: the backorder list from the desk's backorder table, the backorder
// totals per article, the shipment check and the dispatch list. Column heads and messages are
// German for GER and XQ and English for the other branches.
#include <string>

#include "platform/settings/settings.h"
#include "printhub/printhub.h"

namespace xq::printhub {

// User codes (separated by ",") whose backorder list has the short layout.
extern const settings::Setting kShortBackorderUsers;

Result APRARTBO(PrintHub& h, const std::string& table, const std::string& index, const std::string& title);
Result APRATBOSUMMLIST(PrintHub& h);
// The export customer conditions (export branch only).
Result APRXKDKOND(PrintHub& h, const std::string& kdnr);

}  // namespace xq::printhub

#pragma once
// The lists the order desk prints beside its own: the hit list of an article group (from the hit
// table the desk computed), the representatives' stock list, the customer-deletion note and the
// line tables the desk has composed itself.
#include <string>

#include "printhub/printhub.h"

namespace xq::printhub {

// GER and XQ: `sortNumber` 1 domestic, 2 UK, 3 Czech Republic, 4 Poland, 5 all together.
Result APRHITLIST(PrintHub& h, const std::string& table, const std::string& index, int sortNumber,
                  const std::string& group);
Result APRHITLIST_EXP(PrintHub& h, const std::string& table, const std::string& index, const std::string& group);
Result APRVERTRLIST(PrintHub& h);
// `titleLine`, `customerLine` and `townLine` as the desk passes them (area, customer, town).
Result APR_2ROWS(PrintHub& h, const std::string& area, const std::string& customerLine, const std::string& townLine);
// A line table: the first `headLines` records are the page head, the others the body.
Result APRLISTTMP(PrintHub& h, const std::string& table, int headLines);

}  // namespace xq::printhub

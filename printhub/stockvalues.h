#pragma once
// The stock-value lists: per article of one article group or one supplier the stock, a unit price
// chosen by the value mode and the value, with totals; or only the totals in the display window.
#include <string>
#include <string_view>

#include "printhub/printhub.h"
#include "printhub/stockprint.h"

namespace xq::xbase {
class Table;
}

namespace xq::printhub {

// The three forms of the German and export value lists.
enum class ValueForm { Group, GroupExport, Supplier };

// The page-head label of a value mode ("LANDED_EUR" ...); empty for a mode without a list.
std::string valueModeLabel(int mode);
std::string usValueModeLabel(int mode);
// The unit price of the open article for a value mode (0 for CANCEL and for the landed price
// without the right to see it).
double unitPrice(const ArticleRecord& art, int mode, bool valueRight);
double usUnitPrice(const ArticleRecord& art, int mode);

StockForm valueListForm(ValueForm form, const std::string& name, int mode, int stockMode);
StockForm usValueListForm(const std::string& groupName, int mode, bool a4);

// The totals of the display window.
struct StockTotals {
    Result result;
    double quantity = 0;
    double value = 0;
    bool usdValued = false;
    double rate = 0;
};

// The landed unit price: from the purchase price in USD with the configuration record's rate,
// freight, duty and the fixed amounts, or the stored landed price; 0 without the right.
// `rate` is read once, on the first USD article, through `readRate`.
double landedUnitPrice(const ArticleRecord& art, bool valueRight, double rate);

StockTotals AANZ_LAGERWERTGES_ARTGRP(PrintHub& h, std::string_view group, std::string_view groupName, int stockMode,
                                     bool valueRight);
StockTotals AANZ_LAGERWERTGES_LFNR(PrintHub& h, std::string_view supplier, std::string_view supplierName,
                                   int stockMode, bool valueRight);
StockTotals AANZ_LAGERWERTUS_ARTGRP(PrintHub& h, bool a4, std::string_view group, std::string_view groupName,
                                    bool valueRight);

// The title of the display window with the rate part when a USD article was valued.
std::string displayTitle(std::string_view title, const StockTotals& t);

Result APRLAGERWERTE_ARTGRP(PrintHub& h, int mode, std::string_view group, std::string_view groupName, int stockMode,
                            bool valueRight);
Result APRLAGERWERTEXP_ARTGRP(PrintHub& h, int mode, std::string_view group, std::string_view groupName, int stockMode,
                              bool valueRight);
Result APRLAGERWERTE_LFNR(PrintHub& h, int mode, std::string_view supplier, std::string_view supplierName,
                          int stockMode, bool valueRight);
Result APRLAGERWERTEUS_ARTGRP(PrintHub& h, bool a4, int mode, std::string_view group, std::string_view groupName,
                              bool valueRight);

}  // namespace xq::printhub

#pragma once
// The stock lists: all articles or a code range valued at the domestic price, the articles with
// negative stock, the stock of one article group or supplier without prices, and the USA forms.
// Each collects its rows from the article table, prints them and returns a result pair.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "printhub/printhub.h"
#include "printhub/stockprint.h"

namespace xq::xbase {
class Table;
}

namespace xq::printhub {

// Stock modes: 1 both warehouses, 2 warehouse 1, any other warehouse 2.
double stockOf(const ArticleRecord& art, int stockMode);
std::string stockModeText(int stockMode);          // "gesamt", "Lager 1", "Lager 2"
std::string stockModeTextEnglish(int stockMode);   // "total", "Stock 1", "Stock 2"

// Which articles a list takes: one article group or one supplier, or all ("000", "00").
struct Selection {
    int common::ArticleFields::*field;   // ARTGRP or LIEFERANT
    std::string key;
    std::string all;
    bool takes(const ArticleRecord& art) const;
};
Selection groupSelection(std::string_view group);
Selection supplierSelection(std::string_view supplier);

using ArticleNumber = std::function<double(const ArticleRecord&)>;
// A row per article the selection takes whose stock is above 0 (code as stored, trimmed texts,
// the unit price), in the table's order; the message row when there is none.
std::vector<StockRow> selectedRows(PrintHub& h, const Selection& sel, const ArticleNumber& stock,
                                   const ArticleNumber& price, const std::string& emptyMessage);

// The rows and the printed document of each list, for the list functions and for tests. The
// collectors read the open article table (alias art) from the top.
std::vector<StockRow> stockRangeRows(PrintHub& h, std::string from, std::string to, bool usa);
std::string rangeSubtitle(std::string_view from, std::string_view to, bool usa);
std::vector<StockRow> negativeStockRows(PrintHub& h);
std::vector<StockRow> groupStockRows(PrintHub& h, std::string_view group, int stockMode);
std::vector<StockRow> supplierStockRows(PrintHub& h, std::string_view supplier, std::string_view supplierName,
                                        int stockMode);
std::vector<StockRow> usGroupStockRows(PrintHub& h, std::string_view group);

StockForm stockRangeForm(const std::string& subtitle);
StockForm usStockRangeForm(const std::string& subtitle, bool a4);
StockForm negativeStockForm();
StockForm groupStockForm(const std::string& groupName, int stockMode);
StockForm supplierStockForm(const std::string& supplierName, int stockMode);
StockForm usGroupStockForm(const std::string& groupName, bool a4);

// The lists.
Result APRLAGERLIST(PrintHub& h, std::string from, std::string to);
Result APRLAGERLIST_MINUS(PrintHub& h);
Result APRLAGERLIST_ARTGRP(PrintHub& h, std::string_view group, std::string_view groupName, int stockMode);
Result APRLAGERLIST_LFNR(PrintHub& h, std::string_view supplier, std::string_view supplierName, int stockMode);
Result APRLAGERLIST_US(PrintHub& h, bool a4, std::string from, std::string to);
Result APRLAGERLISTUS_ARTGRP(PrintHub& h, bool a4, std::string_view group, std::string_view groupName);

// Collects rows with the wait window shown and the article table open, then prints them; the
// table is closed and the wait window gone before the document is output.
Result collectAndPrint(PrintHub& h, const std::function<std::vector<StockRow>()>& collect,
                       const std::function<StockForm()>& form);

}  // namespace xq::printhub

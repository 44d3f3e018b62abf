#pragma once
// The conditional article orders vt_artnr (4), vt_rshop (5) and pr_artnr (6).
//
// The data root keeps one file for each, built with the home build's FOR condition (the catalogue's
// definition); the export build selects fewer articles from them (its condition is the catalogue's
// filter on the order). The old programs maintain the files too, and theirs may hold the export
// condition. On attach each build compares the stored condition with its own. Where they agree the
// order is used as it is. Where they differ the file is left alone (it stays consistent under its
// own condition for the programs that built it) and the build serves that order number from the
// plain article-code order (order 1) with its own condition as a filter, so each build lists
// exactly the articles its condition selects.
#include <string>
#include <string_view>
#include <vector>

#include "common/catalogue.h"
#include "platform/xbase/table.h"

namespace xq::articles {

struct ConditionalOrder {
    int number = 0;            // order number in the article table
    std::string name;          // index file stem
    std::string condition;     // the build's own FOR condition
};

// The conditional orders of a build's article catalogue: {4 vt_artnr, 5 vt_rshop, 6 pr_artnr}
// with the build's own conditions (the order's filter where the catalogue gives one, as the export
// build's does, else its FOR condition).
std::vector<ConditionalOrder> conditionalOrders(const common::Catalogue& catalogue);

// Two condition texts mean the same when they agree without regard to case and to blanks outside
// string literals.
bool sameCondition(std::string_view a, std::string_view b);

// How a build serves one conditional order on an open article table.
struct OrderPlan {
    int number = 0;
    bool native = true;        // the stored condition is the build's own
    std::string stored;        // the condition found in the file
    std::string condition;     // the build's condition
};
std::vector<OrderPlan> planArticleOrders(xbase::Table& art, const std::vector<ConditionalOrder>& own);

// Selects article order `n` for a listing: a native order as it is, a mismatched one as order 1
// with the build's condition as filter (replacing any filter of the table). Orders without a plan
// are set as they are. Returns true when a fallback filter was set; the caller then ends the
// listing with releaseArticleOrder().
bool useArticleOrder(xbase::Table& art, int n, const std::vector<OrderPlan>& plans);
// Removes the fallback filter again (back to the unfiltered table in order 1).
void releaseArticleOrder(xbase::Table& art);

}  // namespace xq::articles

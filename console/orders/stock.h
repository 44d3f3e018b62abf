#pragma once
// The quantity check of order entry: minimum sales multiple, free quantity of run-out and limited
// articles, and the physical stock, for the current article of ART.
#include <string>

#include "common/desk_fields.h"
#include "console/core/desk.h"

namespace xq::orders {

using desk::Desk;

struct QuantityCheck {
    double quantity = 0;
    std::string kind;          // order kind
    std::string vknr;          // salesperson entered ("00": none)
    std::string kdnr;
    bool creditNote = false;   // credit-note pass
    bool runOut = false;       // the article's AUSLAUF at entry
};

// True when the quantity may be taken (the field may be left); refusals keep the cursor in the
// field, with the messages and questions of the build.
bool LNOCHAUFLAGER(Desk& d, const QuantityCheck& q);

// The sum of the six backorder counters of ART's current article.
double backorderSum(const xbase::Table& art);
// The same through handles resolved already.
double backorderSum(const xbase::Table& art, const common::ArticleFields& a);

}  // namespace xq::orders

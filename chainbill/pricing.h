#pragma once
// The order editor's position list and what is computed from it: chain prices, rates and currency
// changes, totals and container size, the climate-neutral flat fee.
#include <string>
#include <string_view>
#include <vector>

#include "chainbill/tables.h"

namespace xq::xbase {
class Table;
}

namespace xq::chainbill {

// One entry of the editor's position list (the fifteen elements, in their order).
struct Position {
    std::string artnr;        // 1 article code
    double qty = 0;           // 2 pieces, positive
    double gross = 0;         // 3 gross unit price
    double discount = 0;      // 4 percent
    double net = 0;           // 5 net unit price
    double total = 0;         // 6 line total, positive
    std::string text;         // 7 position text
    double mbCont = 0;        // 8 pieces per master box
    double mbWeight = 0;      // 9 weight per master box
    double mbVolume = 0;      // 10 volume per master box
    double mboxQty = 0;       // 11 master boxes
    std::string recId;        // 12 position id
    bool spare = false;       // 13
    std::string artgrp;       // 14 article group
    std::string lfnr;         // 15 supplier number
    // The blank placeholder a new order starts with.
    bool placeholder() const { return artnr.empty(); }
};
using Positions = std::vector<Position>;

// The number of real lines (the placeholder does not count).
int realLines(const Positions& p);

// The multipliers to EUR of the configuration record.
struct Rates {
    double usd = 0, rmb = 0, gbp = 0;
    static Rates of(const xbase::Table& cnf, const common::ConfigFields& f);   // the current record of xq_cnf
};

// The multiplier from `currency` to EUR: USD_KURS, RMB_KURS, GBP_KURS for "GBP" and "EP ", 1 for
// every other code.
double NGETEXRATE(const Rates& r, std::string_view currency);
// ROUND(amount × rate(from) / rate(to), 2); 0 when the target rate is 0.
double NCHANGE_MONEY(const Rates& r, double amount, std::string_view from, std::string_view to);

// The chain price of the current article record: price list 4 (the fourth price after
// EURO_BASIC), price list 16 when the customer's DISP_COLOR is 2 and the group is AUTOJUNIOR.
struct ChainPrice {
    double gross = 0, discount = 0, net = 0;
};
ChainPrice XPUTKDPREIS(const xbase::Table& article, const ChainArticleFields& f, int customerDispColor,
                       bool groupAutoJunior);
// The price of price list n of the current article record (0 when the record has no such field).
double priceList(const xbase::Table& article, const ChainArticleFields& f, int n);

// A new line from the current article record: its code, MAX(1, MINVK_FOB) pieces, the chain price,
// the master-box values, group and supplier ("0" + LIEFERANT); the position id is the caller's.
Position lineFromArticle(const xbase::Table& article, const ChainArticleFields& f, const ChainPrice& price);

// Net price and line total after quantity, gross price or discount changed.
void reprice(Position& p);
// INT(qty / pieces per master box); 0 without a master-box content.
double masterBoxes(const Position& p);

// The container for a volume in cubic metres, padded to 10.
std::string containerFor(double volumeCbm);

struct Totals {
    double volume = 0, weight = 0, value = 0;
    std::string container;
};
Totals CALCALLVALS(const Positions& p);

// The climate-neutral flat fee.
struct FlatFee {
    int count = 0;
    double unitFee = 0;
    double total = 0;
};
bool climateNeutralGroup(std::string_view artgrp);
FlatFee AGET_CN_PAUSCHALE(const Positions& p, std::string_view currency, const Rates& r);

}  // namespace xq::chainbill

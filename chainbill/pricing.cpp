#include "chainbill/pricing.h"

#include <algorithm>
#include <cmath>

#include "common/fields.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace xq::chainbill {

int realLines(const Positions& p) {
    return int(std::count_if(p.begin(), p.end(), [](const Position& x) { return !x.placeholder(); }));
}

Rates Rates::of(const xbase::Table& cnf) {
    Rates r;
    if (cnf.eof()) return r;
    r.usd = common::fieldNum(cnf, "USD_KURS");
    r.rmb = common::fieldNum(cnf, "RMB_KURS");
    r.gbp = common::fieldNum(cnf, "GBP_KURS");
    return r;
}

double NGETEXRATE(const Rates& r, std::string_view currency) {
    std::string c = xq::padr(xq::upper(currency), 3);
    if (c == "USD") return r.usd;
    if (c == "RMB") return r.rmb;
    if (c == "GBP" || c == "EP ") return r.gbp;
    return 1;
}

double NCHANGE_MONEY(const Rates& r, double amount, std::string_view from, std::string_view to) {
    double divisor = NGETEXRATE(r, to);
    if (divisor == 0) return 0;   // a division by zero yields 0
    return xq::round(amount * NGETEXRATE(r, from) / divisor, 2);
}

double priceList(const xbase::Table& article, int n) {
    int basic = article.fieldIndex("EURO_BASIC");
    if (basic < 0 || basic + n >= article.fieldCount()) return 0;
    return article.num(basic + n);
}

ChainPrice XPUTKDPREIS(const xbase::Table& article, int customerDispColor, bool groupAutoJunior) {
    ChainPrice p;
    p.gross = priceList(article, customerDispColor == 2 && groupAutoJunior ? 16 : 4);
    p.net = p.gross;
    return p;
}

Position lineFromArticle(const xbase::Table& article, const ChainPrice& price) {
    Position p;
    p.artnr = xq::trim(common::fieldText(article, "ARTCODE"));
    p.qty = std::max(1.0, common::fieldNum(article, "MINVK_FOB"));
    p.gross = price.gross;
    p.discount = price.discount;
    p.net = price.net;
    p.total = p.net * p.qty;
    p.mbCont = common::fieldNum(article, "PACKSIZE");
    p.mbWeight = common::fieldNum(article, "WEIGHT");
    p.mbVolume = common::fieldNum(article, "SINGLEVOL");
    p.artgrp = xq::trim(common::fieldText(article, "ARTGRP"));
    p.lfnr = "0" + xq::padr(common::fieldText(article, "LIEFERANT"), 2).substr(0, 2);
    return p;
}

void reprice(Position& p) {
    p.net = p.gross * (100 - p.discount) / 100;
    p.total = p.net * p.qty;
}

double masterBoxes(const Position& p) { return p.mbCont == 0 ? 0 : std::floor(p.qty / p.mbCont); }

std::string containerFor(double volume) {
    if (volume <= 0) return std::string(10, ' ');
    if (volume <= 28) return "20 Ft.    ";
    if (volume <= 58) return "40 Ft.    ";
    return "40 Ft. HC";
}

Totals CALCALLVALS(const Positions& positions) {
    Totals t;
    for (const auto& p : positions) {
        t.volume += p.mboxQty * p.mbVolume;
        t.weight += p.mboxQty * p.mbWeight;
        t.value += p.total;
    }
    t.container = containerFor(xq::round(t.volume, 3));
    return t;
}

bool climateNeutralGroup(std::string_view artgrp) {
    static const char* const groups[] = {"002", "042", "047", "078", "089", "123", "124", "125", "127"};
    std::string g = xq::alltrim(artgrp);
    return std::any_of(std::begin(groups), std::end(groups), [&](const char* x) { return g == x; });
}

FlatFee AGET_CN_PAUSCHALE(const Positions& positions, std::string_view currency, const Rates& r) {
    FlatFee f;
    for (const auto& p : positions)
        if (climateNeutralGroup(p.artgrp)) f.count += int(p.qty);
    f.unitFee = NCHANGE_MONEY(r, 0.90, "USD", currency);
    f.total = xq::round(f.count * f.unitFee, 2);
    return f;
}

}  // namespace xq::chainbill

/*
 * Turns article records into order lines and sums the lines into totals, a container size and a
 * flat fee. XPUTKDPREIS picks the price that lineFromArticle copies into a line; net and total are
 * stored values, so reprice has to run after quantity, gross price or discount changes. The
 * article functions read the record the table stands on, so the caller seeks first. Currency
 * amounts go through EUR: times the source rate, divided by the target rate.
 */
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

Rates Rates::of(const xbase::Table& cnf, const common::ConfigFields& f) {
    Rates r;
    r.usd = common::numberAt(cnf, f.USD_KURS);
    r.rmb = common::numberAt(cnf, f.RMB_KURS);
    r.gbp = common::numberAt(cnf, f.GBP_KURS);
    return r;
}

double NGETEXRATE(const Rates& r, std::string_view currency) {
    // Padding to three characters lets a bare "EP" match "EP ", and upper case makes the
    // comparison ignore case.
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

double priceList(const xbase::Table& article, const ChainArticleFields& f, int n) {
    // Price list n is the field n places after EURO_BASIC.
    if (f.EURO_BASIC + n >= article.fieldCount()) return 0;
    return common::numberAt(article, f.EURO_BASIC + n);
}

ChainPrice XPUTKDPREIS(const xbase::Table& article, const ChainArticleFields& f, int customerDispColor,
                       bool groupAutoJunior) {
    ChainPrice p;
    // Both conditions are needed for list 16; a junior customer buying from another group still
    // pays list 4.
    p.gross = priceList(article, f, customerDispColor == 2 && groupAutoJunior ? 16 : 4);
    p.net = p.gross;
    return p;
}

Position lineFromArticle(const xbase::Table& article, const ChainArticleFields& f, const ChainPrice& price) {
    using common::numberAt;
    Position p;
    p.artnr = common::textAt(article, f.ARTCODE);
    // An article with a minimum of 0 still starts with one piece.
    p.qty = std::max(1.0, numberAt(article, f.MINVK_FOB));
    p.gross = price.gross;
    p.discount = price.discount;
    p.net = price.net;
    p.total = p.net * p.qty;
    p.mbCont = numberAt(article, f.PACKSIZE);
    p.mbWeight = numberAt(article, f.WEIGHT);
    p.mbVolume = numberAt(article, f.SINGLEVOL);
    p.artgrp = common::textAt(article, f.ARTGRP);
    // Padding comes first so that a short LIEFERANT still yields two characters: "05" becomes
    // "005", the three-character form.
    p.lfnr = "0" + xq::padr(article.str(f.LIEFERANT), 2).substr(0, 2);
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
        // Uses the stored box count, not qty, so mboxQty must be up to date before the totals are
        // taken.
        t.volume += p.mboxQty * p.mbVolume;
        t.weight += p.mboxQty * p.mbWeight;
        t.value += p.total;
    }
    // Rounded first, so that tiny binary errors in the sum cannot push 28 into the next size,
    // while 28.001 still gets "40 Ft.".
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
    // The unit fee is rounded before it is multiplied: at a USD rate of 0.9 it is 0.81 EUR, so 10
    // pieces cost 8.10. A target rate of 0 makes the fee 0.
    f.unitFee = NCHANGE_MONEY(r, 0.90, "USD", currency);
    f.total = xq::round(f.count * f.unitFee, 2);
    return f;
}

}  // namespace xq::chainbill

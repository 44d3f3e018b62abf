/*
 * Works out what an order line costs, in a PriceWork that the caller owns. KDLESEPREIS takes the
 * gross price from the current KD and ART records, lets tableDiscounts() look for discounts and
 * ends in COMPRABATT. COMPRABATT reads no table, so it can be called again alone after a quantity,
 * price or discount in the PriceWork has changed. No table is written here.
 */
#include "console/orders/pricing.h"

#include "common/orders.h"

#include <algorithm>
#include <cmath>

#include "common/desk_fields.h"
#include "common/keepposition.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/startup.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

// List 3 gives "USD". A list below 1 also gives an empty string, which KDLESEPREIS takes as having
// no price.
std::string homeListCurrency(int list) {
    static const char* kCurrencies[] = {"EUR", "EUR", "USD", "USD", "USD", "GBP", "SFR", "KRO", "SKK"};
    if (list < 1 || list > 9) return {};
    return kCurrencies[list - 1];
}

// Each discount applies to what the previous one left, so they do not add up: 10, 5 and 2 give
// 14.5 after the first step and 16.21 after the second, not 17.
double cascadeDiscounts(double r1, double r2, double r3) {
    double c = (1 - (100 - r1) / 100 * (100 - r2) / 100) * 100;
    return (1 - (100 - c) / 100 * (100 - r3) / 100) * 100;
}

double storedAmount(double v) { return xq::round(v, 2); }

namespace {

// Both end days count: a record ending on 15.01. still holds on 15.01.
bool validToday(const xbase::Table& t, int start, int end, Date today) {
    return t.date(start) <= today && today <= t.date(end);
}

// The discounts of the customer's tables: per article (CAD), else per article group (CGD), and the
// best discount of the customer's dealer types for the group. Each table's fields are resolved when
// it is taken: one lacking a field fails with table and field named.
void tableDiscounts(Desk& d, const std::string& kdnr, const std::string& artnr, const std::string& artgrp,
                    PriceWork& w) {
    if (xbase::Table* cad = d.session.find("CAD")) {
        const common::CustomerDiscountFields f(*cad, "ARTNR");
        // The seek moves a work area that the rest of the desk shares, so its position is kept.
        common::KeepPosition keep(*cad);
        cad->setOrder(common::orders::CAD_CUSTOMER_ARTICLE);
        // The key is the customer number followed by the article code padded to its field's full
        // width. Only the record the seek lands on is tested; if its dates do not cover today, the
        // group is tried next.
        if (cad->seek(xq::Value(kdnr + xq::padr(artnr, size_t(cad->fieldDef(f.item).length))), false) &&
            cad->str(f.CUST_ID) == kdnr && xq::trim(cad->str(f.item)) == xq::trim(artnr) &&
            validToday(*cad, f.START, f.END, d.today)) {
            w.r1 = cad->num(f.DISCOUNT1);
            w.r2 = cad->num(f.DISCOUNT2);
            w.r3 = cad->num(f.DISCOUNT3);
            // An article record ends the search, even with discounts of 0, so group and dealer
            // types cannot raise it.
            return;
        }
    }
    if (xbase::Table* cgd = d.session.find("CGD")) {
        const common::CustomerDiscountFields f(*cgd, "ARTGRP");
        common::KeepPosition keep(*cgd);
        cgd->setOrder(common::orders::CGD_CUSTOMER_GROUP);
        if (cgd->seek(xq::Value(kdnr + artgrp), false) && cgd->str(f.CUST_ID) == kdnr && cgd->str(f.item) == artgrp &&
            validToday(*cgd, f.START, f.END, d.today)) {
            w.r1 = cgd->num(f.DISCOUNT1);
            w.r2 = cgd->num(f.DISCOUNT2);
            w.r3 = cgd->num(f.DISCOUNT3);
        }
    }
    xbase::Table* kdDlr = d.session.find("KD_DLR");
    xbase::Table* dlrRab = d.session.find("DLR_RAB");
    if (!kdDlr || !dlrRab) return;
    const common::DealerLinkFields k(*kdDlr);
    const common::DealerDiscountFields r(*dlrRab);
    common::KeepPosition keepKd(*kdDlr), keepRab(*dlrRab);
    // Without these index orders the discounts found so far stand.
    if (!kdDlr->setOrder("kdnr") || !dlrRab->setOrder("artgrp")) return;
    for (kdDlr->seek(xq::Value(kdnr), false); !kdDlr->eof() && kdDlr->str(k.KDNR) == kdnr; kdDlr->skip()) {
        if (!validToday(*kdDlr, k.START, k.END, d.today)) continue;
        if (dlrRab->seek(xq::Value(kdDlr->str(k.DLR_DEF_ID) + artgrp), false))
            w.r1 = std::max(w.r1, dlrRab->num(r.DISCOUNT));
    }
}

}  // namespace

bool KDLESEPREIS(Desk& d, PriceWork& w) {
    xbase::Table& kd = d.session.area("KD");
    xbase::Table& art = d.session.area("ART");
    const desk::OrderProfile& o = d.profile.orders;
    const bool home = o.pricesByListPosition;
    // An article table without the price block ends the desk with the system's own message.
    if (home && common::FieldResolver(art).optional("EURO_BASIC") < 0) {
        desk::NMYALERT(d.kit, "Artikel-DB hat falschen Aufbau;kann keine Preise finden !!;", {"OK"});
        desk::ENDE(d);
    }
    const common::CustomerFields c(kd);
    const common::ArticleFields a(art);
    std::string kdnr(kd.raw(c.KDNR));
    // The caller may reuse the PriceWork, and tableDiscounts() leaves the values alone when it
    // finds nothing.
    w.r1 = w.r2 = w.r3 = 0;
    // This customer returns before the price list is looked at, so an invalid list does not matter
    // here.
    if (home && kdnr == o.freeOfChargeCustomer) {
        w.gross = w.net = w.total = 0;
        w.currency = "EUR";
        return true;
    }
    int list = std::max(1, int(kd.num(c.PREISLISTE)));
    if (home) {
        w.currency = homeListCurrency(list);
        // The price of list n is the n-th field after EURO_BASIC, so the position must lie inside
        // the table. On refusal the discounts and currency are already overwritten, and the caller
        // must not use them.
        if (w.currency.empty() || a.EURO_BASIC + list >= art.fieldCount()) {
            desk::NMYALERT(d.kit, "Der Kunde hat die Preisliste " + std::to_string(list) +
                                      ",;zu der es keinen Preis gibt.;Auftrag wird nicht gespeichert !;",
                           {"OK"});
            return false;
        }
        w.gross = art.num(a.EURO_BASIC + list);
    } else {
        // These builds know two prices: list 1 has its own, and every higher number shares the
        // other.
        const auto& price = list == 1 ? o.firstListPrice : o.otherListPrice;
        w.currency = price.currency;
        w.gross = art.num(common::FieldResolver(art)(price.field));
    }
    if (art.logical(a.RABATT)) tableDiscounts(d, kdnr, art.str(a.ARTCODE), art.str(a.ARTGRP), w);
    w.net = w.gross;
    COMPRABATT(d, w);
    return true;
}

void COMPRABATT(const Desk& d, PriceWork& w) {
    double factor = (100 - w.r1) / 100 * (100 - w.r2) / 100;
    // The sign depends on the kind alone, so repeated calls do not flip it: 20 becomes -20 for
    // "RAB" and stays -20 on the next call.
    w.gross = w.kind == "RAB" ? -std::fabs(w.gross) : std::fabs(w.gross);
    w.net = w.gross * factor;
    w.total = w.quantity * w.net;
    // Outside depot mode an earlier depotText is left as it was.
    if (!w.depot) return;
    using Text = desk::OrderProfile::DepotText;
    const Text text = d.profile.orders.depotText;
    if (text == Text::None) return;
    const bool branch = text == Text::English;
    // "@E" swaps point and comma, so 200 reads 200,00 instead of 200.00, filled with blanks on the
    // left to the picture's width.
    std::string amount = branch ? xq::transform(xq::Value(w.total, 12, 2), "99,999.99")
                                : xq::transform(xq::Value(w.total, 12, 2), "@E 99,999.99");
    // The English text names the currency of the price; the German one goes by the swiss flag.
    w.depotText = branch ? "Free of charge as agreed in dealership " + amount + " " + w.currency
                         : "Ausstellungsware lt. Depotvereinb. Netto Netto " + amount + (w.swiss ? " SFR" : " EUR");
}

}  // namespace xq::orders

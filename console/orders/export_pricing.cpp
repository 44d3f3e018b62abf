/*
 * Prices one order line for an export customer from the current KD and ART records. A customer
 * surcharge in ASG on the article group comes first and works on the landed cost. Otherwise a list
 * number from KOND, or else from the customer record, goes through exportPriceList and then picks
 * both the price field behind EURO_BASIC and the currency. Either way the gross price, currency
 * and discounts are in PriceWork before COMPRABATT runs, so the caller has to select both records
 * and set the quantity beforehand.
 */
#include "console/orders/export_pricing.h"

#include <algorithm>
#include <optional>

#include "common/desk_fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "console/core/kit_box.h"
#include "console/core/startup.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

int exportPriceList(int list) {
    // The limits keep the result within 1 to 21, the range exportListCurrency has entries for: -3
    // gives 1 and 25 gives 21.
    if (list < 1) return 1;
    if (list > 21) return 21;
    return list == 17 ? 11 : list;
}

std::string exportListCurrency(int list) {
    // List 1 is entry 0, so list 6 reads entry 5, GBP. The XXX of list 17 is not reached after
    // exportPriceList, which turns 17 into 11.
    static const char* kCurrencies[] = {"EUR", "EUR", "USD", "USD", "USD", "GBP", "SFR", "CZK", "SKK", "PLN", "EUR",
                                        "USD", "EUR", "USD", "USD", "USD", "XXX", "RMB", "RMB", "RMB", "RMB"};
    if (list < 1 || list > 21) return {};
    return kCurrencies[list - 1];
}

namespace {

// The record of `alias` for customer + group on its first index, or nullptr.
// `Fields` are the table's handles with KDNR and ARTGRP, resolved when the table is taken.
template <class Fields>
xbase::Table* seekCustomerGroup(xbase::Table* t, const std::optional<Fields>& f, common::orders::Order order,
                                const std::string& kdnr, const std::string& group) {
    if (!t || !f) return nullptr;
    t->setOrder(order);
    if (!t->seek(xq::Value(kdnr + group), false)) return nullptr;
    // The joined key does not show where the number ends and the group begins, so both fields are
    // compared again.
    if (t->str(f->KDNR) != kdnr || t->str(f->ARTGRP) != group) return nullptr;
    return t;
}

}  // namespace

bool CKDLESEPREIS(Desk& d, PriceWork& w) {
    xbase::Table& kd = d.session.area("KD");
    xbase::Table& art = d.session.area("ART");
    // An article table without the price block ends the desk with the system's own message.
    if (common::FieldResolver(art).optional("EURO_BASIC") < 0) {
        desk::NMYALERT(d.kit, "Artikel-DB hat falschen Aufbau;kann keine Preise finden !!;", {"OK"});
        desk::ENDE(d);
    }
    const common::CustomerFields cf(kd);
    const common::ArticleFields a(art);
    // The surcharges (ASG) and conditions (KOND) of the export customers, where the data set has them.
    xbase::Table* asg = d.session.find("ASG");
    xbase::Table* kond = d.session.find("KOND");
    std::optional<common::SurchargeFields> sf;
    std::optional<common::ExportConditionFields> kf;
    if (asg) sf.emplace(*asg);
    if (kond) kf.emplace(*kond);
    const int basic = a.EURO_BASIC;
    std::string kdnr(kd.raw(cf.KDNR));
    std::string group(art.raw(a.ARTGRP));
    std::string code = art.str(a.ARTCODE);
    // Cleared first so that no discount of an earlier line stays in `w`; the surcharge path sets
    // none of its own.
    w.r1 = w.r2 = w.r3 = 0;

    // The blank belongs to the prefix: "SON XG-100" skips the surcharge, a code such as "SONXG"
    // does not.
    if (code.rfind("SON ", 0) != 0) {
        std::optional<common::KeepPosition> keep;
        if (asg) keep.emplace(*asg);
        if (xbase::Table* s = seekCustomerGroup(asg, sf, common::orders::ASG_CUSTOMER_GROUP, kdnr, group)) {
            double landed = art.num(a.IMPPREISLW) * (1 + art.num(a.FRACHTANTL) / 100) * (1 + art.num(a.ZOLLANTEIL) / 100);
            // Only the landed cost is rounded, before the surcharge: 100 with 10 % freight and 5 %
            // duty is 115.50, times 1.8 gives 207.90.
            w.gross = xq::round(landed, 2) * s->num(sf->AUFSCHLAG);
            w.currency = xq::trim(art.str(a.IMPCURR));
            w.net = w.gross;
            COMPRABATT(d, w);
            return true;
        }
    }

    int list = 1;
    {
        std::optional<common::KeepPosition> keep;
        // Restores KOND at the end of this block, so list and discounts are taken out of the
        // record inside it.
        if (kond) keep.emplace(*kond);
        if (xbase::Table* c = seekCustomerGroup(kond, kf, common::orders::KOND_CUSTOMER_GROUP, kdnr, group)) {
            list = int(c->num(kf->PREIS));
            w.r1 = c->num(kf->R1);
            w.r2 = c->num(kf->R2);
        } else {
            list = int(kd.num(cf.PREISLISTE));
        }
    }
    list = exportPriceList(list);
    // The price of list n is n fields behind EURO_BASIC; an index equal to the field count is
    // already outside the table.
    if (basic + list >= art.fieldCount()) {
        desk::NMYALERT(d.kit, "Der Kunde hat die Preisliste " + std::to_string(list) +
                                  ",;zu der es keinen Preis gibt.;Auftrag wird nicht gespeichert !;",
                       {"OK"});
        return false;
    }
    w.gross = art.num(basic + list);
    w.currency = exportListCurrency(list);
    w.net = w.gross;
    COMPRABATT(d, w);
    return true;
}

std::string askPricesIn(Desk& d) {
    static const char* kChoices[] = {"EUR", "USD", "RMB"};
    int c = desk::ABFRBOX(d.kit, {"Prices in"}, {"EUR", "USD", "RMB", "Abbruch"});
    if (c < 1 || c > 3) return {};
    return kChoices[c - 1];
}

}  // namespace xq::orders

/*
 * Decides whether an order line may take its quantity of the article on which ART is positioned.
 * The checks run from the order multiple through stock and the limited-article rule to the run-out
 * rule, and the first one that settles the matter returns. What none of them settles is put to the
 * user as a yes/no question. The build's order profile switches some checks on or off, and
 * optional hooks supply answers from other screens.
 */
#include "console/orders/stock.h"

#include <cmath>

#include "common/desk_fields.h"
#include "console/articles/article_lookup.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_desk.h"
#include "console/orders/orders.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

// Resolves the field handles on each call; a caller that already holds them uses the other
// overload.
double backorderSum(const xbase::Table& art) { return backorderSum(art, common::ArticleFields(art)); }

double backorderSum(const xbase::Table& art, const common::ArticleFields& a) {
    double sum = 0;
    for (int f : {a.ANZ_BO_GER, a.ANZ_BO_EXP, a.ANZ_BO_UK, a.ANZ_BO_CZ, a.ANZ_BO_PL, a.ANZ_BO_BE}) sum += art.num(f);
    return sum;
}

bool LNOCHAUFLAGER(Desk& d, const QuantityCheck& q) {
    // Credit notes pass before any article field is read.
    if (q.creditNote) return true;
    xbase::Table& art = d.session.area("ART");
    const common::ArticleFields a(art);
    const desk::OrderProfile& o = d.profile.orders;
    const bool checks = o.entryQuantityChecks;
    bool en = desk::englishTexts(d);
    double minimum = art.num(a.MINVKANZ);
    // A minimum of 0 or 1 sets no multiple, and testing it first also keeps zero out of fmod. With
    // a minimum of 4, a quantity of 10 leaves 2 and needs an exemption.
    if (checks && minimum > 1 && std::fmod(q.quantity, minimum) != 0) {
        // Blank and "00" both mean that no seller is set.
        bool seller = !xq::alltrim(q.vknr).empty() && xq::alltrim(q.vknr) != "00";
        // Accepts the line outright, so the stock checks below are skipped too.
        if (q.kind == o.promotionKind && seller) return true;
        std::string k = xq::alltrim(q.kdnr);
        // An exemption lifts the multiple rule alone; the line still goes through the stock
        // checks. The rfind call tests whether the customer number begins with "091".
        const bool exempt = o.offMultipleExceptions && (o.isInternal(k) || k.rfind("091", 0) == 0 || q.kind == "ERS");
        // Refuses without showing a message here.
        if (!exempt && !desk::userInList(d, kOffMultipleUsers)) return false;
    }
    double stock = art.num(a.AKTBESTAND);
    // Enough stock ends the check even for a limited article whose free quantity is smaller. With
    // stock 5, an order of 5 passes here whatever is free.
    if (stock >= q.quantity) return true;
    double suppbo = art.num(a.SUPPBO);
    double free = articles::freeQuantity(art);
    bool limited = art.logical(a.AUSLAUF) || art.logical(a.LTD);
    auto n6 = [](double v) { return xq::str(v, 6); };
    // Reached only when stock is short. With stock 5 and an order of 8, a free quantity of 6
    // refuses the line, while 9 lets it go on to the next checks.
    if (checks && limited && free < q.quantity) {
        d.screen().tone(1046, 1);
        d.screen().tone(880, 1);
        d.screen().tone(1046, 1);
        std::string text =
            en ? "The article is deprecated or/and limited ! ;  Current stock:         " + n6(stock) + ";" +
                     "  BackOrder supplier:    " + n6(suppbo) + ";" + "  BackOrder customer:    " + n6(backorderSum(art, a)) +
                     ";;" + "There are only " + xq::alltrim(xq::str(free, 10)) + " pcs. available ( Stock+SuppBO-CustBO ), but ordered " +
                     xq::alltrim(xq::str(q.quantity, 10)) + " pcs.;;" + "Please change the order quantity ! Note, the article is no;" +
                     "longer available for the quantity ordered ! "
               : "Dieser Artikel ist ein Auslauf- oder/und Limited-Artikel ! ;  akt. Bestand:         " + n6(stock) + ";" +
                     "  BackOrder Lieferant:  " + n6(suppbo) + ";" + "  BackOrder Kunden:     " + n6(backorderSum(art, a)) +
                     ";;" + "Es sind nur noch " + xq::alltrim(xq::str(free, 10)) + " Stk verfügbar; ( stock+SuppBO-CustBO ), aber " +
                     xq::alltrim(xq::str(q.quantity, 10)) + " bestellt." + ";;" +
                     "Bitte die Bestellmenge ändern ! Beachte der Artikel ist;" +
                     "über die bestellte Menge hinaus nicht mehr lieferbar ! ";
        desk::NMYALERT(d.kit, text, {"OK"});
        return false;
    }
    auto& h = orderHooks();
    std::string code = art.str(a.ARTCODE);
    // A LOPENSUPPO hook that is not set counts as a "no", so a run-out line is then refused. This
    // rule does not depend on entryQuantityChecks.
    if (q.runOut && !(h.LOPENSUPPO && h.LOPENSUPPO(d, code))) {
        desk::NMYALERT(d.kit,
                       en ? "This is a discontinued article!;Stock quantity is only " + xq::alltrim(xq::str(stock, 10)) +
                                " pcs. ; Please correct Order Quantity! ; "
                          : "Dieser Artikel ist ein Auslaufartikel!;Es sind davon nur noch " +
                                xq::alltrim(xq::str(stock, 10)) + " auf Lager. ;Bitte Bestellmenge korrigieren! ; ",
                       {"OK"});
        return false;
    }
    // Runs before the question is put, and is skipped when no hook is set.
    if (h.DISPATSTATUS) h.DISPATSTATUS(d);
    std::string amount = xq::str(stock, 5);
    return en ? desk::LJANEINBOX(d.kit, {"The current stock quantity is " + amount + " pieces !", "Place order anyhow ?"}, true)
              : desk::LJANEINBOX(d.kit, {"Die aktuelle Lagermenge", "beträgt " + amount + " Stück !", "Trotzdem übernehmen ?"},
                                 true);
}

}  // namespace xq::orders

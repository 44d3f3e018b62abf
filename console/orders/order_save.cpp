/*
 * Turns one confirmed entry pass into stored order lines. Field positions are resolved first, so a
 * missing column stops the pass while the table is still untouched; then the quantity is split and
 * one local writer carries each line through number, append, fields, text, address and counter.
 * Nothing is rolled back: when a number or an append is given up, earlier lines stay and the
 * result lists them. The numbers also go into the visit's confirmation list, from which the order
 * screen later offers the printout.
 */
#include "console/orders/order_save.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/desk_fields.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_rules.h"
#include "console/orders/export_entry.h"
#include "console/orders/order_lines.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

namespace {

bool writeDispatchAddress(xbase::Table* av, const DispatchFields& f, const EntryPass& p, const OrderVisit& v,
                          const std::string& nr, common::LockUi& ui) {
    if (!av) return false;
    // The new record comes back locked; a false lock means the append was given up and there is no
    // record to fill.
    common::TableLock lock = common::heldAppend(*av, ui);
    if (!lock) return false;
    const DispatchAddress& a = v.dispatch;
    av->putStr(f.NUMBER, nr);
    av->putStr(f.KDNR, v.kdnr);
    av->putDate(f.DATUM, p.aufVom);
    av->putStr(f.ANREDE, a.anrede);
    av->putStr(f.NAME, a.name);
    // The street goes where the data set's table keeps it (STRASSE, or the two address lines).
    if (f.STRASSE >= 0) av->putStr(f.STRASSE, a.strasse);
    // A negative position means that this table has no such column.
    if (f.ADR1 >= 0) av->putStr(f.ADR1, a.adr1);
    if (f.ADR2 >= 0) av->putStr(f.ADR2, a.adr2);
    av->putStr(f.PLZ, a.plz);
    av->putStr(f.ORT, a.ort);
    av->putStr(f.LAND, a.land);
    lock.release();
    return true;
}

}  // namespace

// The parts add up to the quantity again: 10 in 3 deliveries gives 3 each and 1 left over, so 4,
// 3, 3. With 2 in 3 deliveries the result is 2, 0, 0.
std::vector<double> deliveryQuantities(double quantity, int deliveries) {
    if (deliveries <= 1) return {quantity};
    double each = std::floor(quantity / deliveries);
    std::vector<double> out(size_t(deliveries), each);
    out[0] += quantity - each * deliveries;
    return out;
}

SaveResult saveLines(Desk& d, const EntryPass& p, OrderVisit& v, common::LockUi& ui) {
    SaveResult result;
    xbase::Table& auf = orderTable(d);
    const LineFields f(auf);
    xbase::Table& kd = d.session.area("KD");
    const common::CustomerFields c(kd);
    // An endorser given for a table that cannot hold it stops before anything is written.
    if (!p.endoId.empty() && f.ENDOID < 0) common::FieldResolver{auf}("ENDOID");
    xbase::Table* av = p.direct ? d.session.find("AV") : nullptr;
    std::optional<DispatchFields> avf;
    if (av) avf.emplace(*av, "AUFNR");
    // Read from the current KD record, so the caller must have the customer selected. The same
    // value goes into each line of the pass.
    std::string vertr = xq::alltrim(xq::str(kd.num(c.VERTR), 1));
    // A credit note is written as a single line even when its kind is "DIS".
    bool scheduled = p.kind == "DIS" && !p.creditNote;
    bool stamp = d.profile.orders.stampsLines;
    bool en = desk::englishTexts(d);

    auto stop = [&] {
        result.stopped = true;
        std::string saved;
        for (const auto& n : result.lines) saved += (saved.empty() ? "" : ", ") + n;
        if (saved.empty()) saved = en ? "none" : "keine";
        desk::NMYALERT(d.kit,
                       en ? "The order could not be saved completely.;Lines saved: " + saved + ";"
                          : "Der Auftrag konnte nicht vollständig gespeichert werden.;Gespeicherte Positionen: " + saved + ";",
                       {"OK"});
    };
    // One line: number, append, fields, text, direct-dispatch address, counter.
    auto writeLine = [&](double quantity, double total, int reason, Date lfTermin) -> bool {
        // The number is drawn before the append, so an append given up afterwards leaves a number
        // that no line carries.
        std::optional<std::string> nr = NEUAUFNUM(d, ui);
        if (!nr) return false;
        common::TableLock lock = common::heldAppend(auf, ui);
        if (!lock) return false;
        auf.putStr(f.KDNR, v.kdnr);
        auf.putStr(f.AUF_NR, *nr);
        auf.putDate(f.AUF_VOM, p.aufVom);
        auf.putStr(f.AUF_ART, p.kind);
        auf.putStr(f.VKNR, p.vknr);
        auf.putStr(f.BEARB, d.userCode);
        auf.putStr(f.ARTNR, p.artnr);
        auf.putStr(f.ARTGRP, p.artgrp);
        auf.putNum(f.ANZ, quantity);
        auf.putNum(f.RABATT, storedAmount(p.price.r1));
        auf.putNum(f.M_RABATT, storedAmount(p.price.r2));
        auf.putNum(f.GESAMT, storedAmount(total));
        auf.putStr(f.CURR, p.price.currency);
        auf.putNum(f.ZZ1, p.zz1);
        auf.putNum(f.ZZ2, p.zz2);
        auf.putNum(f.ZZ3, p.zz3);
        auf.putNum(f.SKONTO, p.skonto);
        auf.putNum(f.GSART, reason);
        auf.putDate(f.LFTERMIN, lfTermin);
        auf.putStr(f.VERTR, vertr);
        auf.putLogical(f.PROVISION, p.provision);
        auf.putStr(f.EKNAME, p.buyer);
        auf.putStr(f.AUFNRKD, p.customerOrderNo);
        auf.putLogical(f.PAKETBEARB, p.parcel);
        auf.putStr(f.LF_ADR, p.lfAdr);
        if (stamp) auf.putStr(f.TIMESTAMP, lineTimestamp());
        if (!p.endoId.empty()) auf.putStr(f.ENDOID, p.endoId);
        // Released before the follow-up work, which can show a message and wait for the user; the
        // line would stay locked for other stations meanwhile.
        lock.release();
        // From here on the line counts as saved, whatever becomes of its text, address or
        // production report.
        result.lines.push_back(*nr);
        if (p.productionWatch &&
            !PUTPRODTERM(d, {v.kdnr, *nr, p.customerOrderNo, p.artnr, p.aufVom, quantity}, ui))
            desk::NMYALERT(d.kit, "Der Termin von Auftrag " + *nr + ";konnte nicht zur Überwachung gemeldet werden.;",
                           {"OK"});
        v.confirmation.push_back(*nr);
        if (!xq::alltrim(p.text).empty()) PUTAUFTXT(d, p.text, ui);
        if (avf) writeDispatchAddress(av, *avf, p, v, *nr, ui);
        // The quantity is signed: a credit line of -4 lowers the counter by 4, and its rebooked
        // line raises it by 4.
        addToBackorder(d, p.artnr, v.kdnr, quantity);
        return true;
    };

    double sign = p.creditNote ? -1 : 1;
    int n = scheduled ? std::max(1, p.deliveries) : 1;
    std::vector<double> quantities = deliveryQuantities(p.price.quantity, n);
    for (int i = 0; i < n; ++i) {
        double q = quantities[size_t(i)];
        // Split lines are priced from their own share: 4, 3 and 3 pieces at 2.50 give 10.00, 7.50
        // and 7.50. A single line keeps the total of the price work as it stands.
        double total = n > 1 ? q * p.price.net : p.price.total;
        if (p.creditNote) total = -std::fabs(total);
        // Each date is counted from the first delivery, not from the one before, so a series
        // starting on January 31 returns to the 31st after February.
        Date termin = scheduled ? addMonths(p.firstDelivery, i * p.interval) : p.lfTermin;
        if (!writeLine(sign * std::fabs(q), total, p.creditNote ? p.reason : 0, termin)) {
            stop();
            return result;
        }
    }
    // askRebook comes last in the condition, so the question appears only for these reasons and
    // after the credit line is stored.
    if (p.creditNote && p.reason >= 5 && p.reason <= 7 && p.askRebook && p.askRebook()) {
        double q = std::fabs(p.price.quantity);
        if (!writeLine(q, q * p.price.net, 0, p.lfTermin)) {
            stop();
            return result;
        }
    }
    if (p.kind == "ERS" || (p.creditNote && p.reason == 6))
        if (orderHooks().PUTREKL2DBF) orderHooks().PUTREKL2DBF(d);
    // Other passes leave the text in the visit, where the order screen clears it on leaving.
    if (p.direct) v.lineText.clear();
    return result;
}

}  // namespace xq::orders

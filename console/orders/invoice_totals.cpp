/*
 * Computes the money side of an invoice or credit note. Marked lines are reduced to amounts and
 * instrument counts, initialCharges proposes charges from these and the TotalsInput, and COMPTOTAL
 * adds them up to net, VAT and gross. COMPTOTAL may also lower the fee in the Charges it is given,
 * so callers should read that object again afterwards. Amounts are rounded to two places at the
 * intermediate steps, so moving a rounding can shift a total by a cent.
 */
#include "console/orders/invoice_totals.h"

#include <algorithm>
#include <cmath>

#include "platform/values/number.h"

namespace xq::orders {

namespace {

double money(double v) { return xq::round(v, 2); }

bool oneOf(std::string_view g, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), g) != list.end();
}

}  // namespace

bool isCredit(DocKind k) { return k == DocKind::CreditNote || k == DocKind::DepotCredit || k == DocKind::TransCredit; }

bool isTrans(DocKind k) { return k == DocKind::TransInvoice || k == DocKind::TransCredit; }

// Depends on the kind alone, unlike the profile's depotInvOf, which gives 1 for an ordinary export
// invoice. COMPTOTAL relies on 1 meaning a depot invoice or depot credit.
int depotInv(DocKind k) {
    if (k == DocKind::DepotInvoice || k == DocKind::DepotCredit) return 1;
    if (k == DocKind::DepotSale) return 2;
    return 0;
}

char docType(DocKind k) { return isCredit(k) ? 'G' : 'R'; }

// A toInvoice that is present but zero counts as zero pieces; only an absent one means the whole
// line.
double quantityInvoiced(const MarkedLine& l) { return l.toInvoice ? *l.toInvoice : l.anz; }

double amountInvoiced(const MarkedLine& l) {
    if (!l.toInvoice) return l.gesamt;
    // Pro rata share: 3 of 4 pieces on a line of 100.00 give 75.00. A line with no pieces yields 0
    // instead of a division by zero.
    return l.anz == 0 ? 0 : money(*l.toInvoice * l.gesamt / l.anz);
}

// The stored sign is dropped and only aufArt decides: a RAB line always lowers the sum, any other
// raises it.
double lineAmount(const MarkedLine& l) {
    double a = std::fabs(amountInvoiced(l));
    return l.aufArt == "RAB" ? -a : a;
}

InstrumentKind instrumentKind(std::string_view artgrp, std::string_view artnr) {
    // Checked before the groups, so such an article is not counted even if its group is listed
    // below.
    if (artnr.substr(0, 3) == "SP ") return InstrumentKind::None;
    if (oneOf(artgrp, {"001", "005", "028", "044", "045", "126", "800"})) return InstrumentKind::De;
    if (oneOf(artgrp, {"078", "089"})) return InstrumentKind::ProS;
    if (oneOf(artgrp, {"002", "042", "047", "123", "124", "125", "127"})) return InstrumentKind::CnKr;
    return InstrumentKind::None;
}

InstrumentCounts countInstruments(const std::vector<MarkedLine>& lines) {
    InstrumentCounts c;
    for (const auto& l : lines) {
        // The pieces this document invoices, not the whole line.
        double q = quantityInvoiced(l);
        switch (instrumentKind(l.artgrp, l.artnr)) {
        case InstrumentKind::De: c.de += q; break;
        case InstrumentKind::ProS: c.ps += q; break;
        case InstrumentKind::CnKr: c.cn += q; break;
        case InstrumentKind::None: break;
        }
    }
    return c;
}

// Worked out on each call, so a changed count or rate shows at once: 2 pieces at 4.38 give 8.76.
double Charges::klneuInde() const { return money(inDe * prDe); }
double Charges::klneuInps() const { return money(inPs * prPs); }
double Charges::klneuIncn() const { return money(inCn * prCn); }

Charges initialCharges(double goodsValue, const InstrumentCounts& counts, const TotalsInput& in) {
    Charges c;
    const ChargeTable& t = in.charges;
    c.prDe = t.rateDe;
    c.prPs = t.ratePs;
    c.prCn = t.rateCn;
    // One fee slot, first match wins: cash on delivery goes before the handling fee even on a
    // credit note, and both displace the invoice fee.
    if (in.cashOnDelivery) {
        c.zuschl1 = in.codFee;
        c.zustxt1 = in.codText;
    } else if (isCredit(in.kind)) {
        c.zuschl1 = in.handlingFee;
        c.zustxt1 = in.handlingText;
    } else if (in.invoiceFee) {
        c.zuschl1 = in.invoiceFee->amount;
        c.zustxt1 = in.invoiceFee->text;
    }
    // A credit note leaves with only its rates and fee; instrument counts and all later charges
    // keep their defaults.
    if (isCredit(in.kind)) return c;
    bool sale = in.kind == DocKind::DepotSale;
    if (!sale && in.packing) c.verpack = t.flatFee;
    // Strictly below: goods worth exactly smallOrderBelow pay no surcharge.
    if (!in.noSmallOrder && goodsValue < t.smallOrderBelow) c.mindzuschl = t.smallOrder;
    if (t.hasCarbonShipping) c.klneuVers = t.carbonShipping;
    c.inDe = counts.de;
    c.inPs = counts.ps;
    c.inCn = counts.cn;
    // Half a percent of the goods with a floor: 50.00 gives 0.25, so a higher insuranceMin is
    // charged instead.
    if (in.insured && !sale) c.versich = money(std::max(t.insuranceMin, goodsValue * 0.005));
    c.rechnAusg = money(in.printedInvoiceFee);
    return c;
}

Totals COMPTOTAL(double goodsValue, Charges& c, const TotalsInput& in) {
    Totals t;
    // Depot invoices and depot credits are totalled with goods of 1.0, whatever goodsValue is
    // passed.
    t.goods = depotInv(in.kind) == 1 ? 1.0 : goodsValue;
    auto sum = [&] {
        return money(t.goods + c.verpack + c.versich + c.versand + c.mindzuschl + c.zuschl1 + c.klneuVers +
                     c.klneuInde() + c.klneuInps() + c.klneuIncn() + c.rechnAusg);
    };
    double net = sum();
    if (isCredit(in.kind) && net < 0 && c.zuschl1 < 0) {
        // A credit note never asks the customer for money: the handling fee is cut to what the
        // goods and other charges leave.
        c.zuschl1 = std::min(0.0, money(c.zuschl1 - net));
        net = sum();
    }
    // Deduction takes precedence if both flags are set. The factor includes the base: 200.00 at
    // 1.03 takes 6.00 off the net.
    if (in.deduction && in.base > 0.001) {
        t.currMinus = money(in.base * in.deductionFactor - in.base);
        net = money(net - t.currMinus);
    } else if (in.surcharge && in.base > 0.001) {
        t.currPlus = money(in.base * in.surchargeFactor - in.base);
        net = money(net + t.currPlus);
    }
    t.net = net;
    // Taken from the net after adjustment, with vatRate in percent: 19 on 100.00 adds 19.00.
    t.vat = money(net * in.vatRate / 100.0);
    t.gross = money(t.net + t.vat);
    return t;
}

PaymentTerms PUTZAHLZIEL(bool credit, const std::vector<MarkedLine>& lines) {
    // The first line's terms stand for the whole document; the empty check must precede front().
    if (credit || lines.empty()) return {};
    return {lines.front().zz1, lines.front().zz2, lines.front().zz3};
}

// 2100.00 becomes 2499.00 and passes, 2101.00 becomes 2500.19 and exceeds.
bool codLimitExceeded(double markedSum) { return markedSum * 1.19 > 2500.0; }

// Positive is the amount over the limit, negative the room left.
double limitExcess(double saldo, double markedSum, double limit) { return money(saldo + markedSum - limit); }

double adjustmentBase(const std::vector<MarkedLine>& lines, bool credit, Date from, Date to) {
    double base = 0;
    for (const auto& l : lines) {
        if (!l.currAdjust) continue;
        // Both end dates count as inside, and an undated line is outside. Credit notes skip the
        // window but still need currAdjust.
        bool inWindow = !l.aufVom.empty() && !(l.aufVom < from) && !(to < l.aufVom);
        if (credit || inWindow) base += lineAmount(l);
    }
    return money(base);
}

}  // namespace xq::orders

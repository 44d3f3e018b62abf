/*
 * Runs the dialogue in which the user corrects and confirms a document's computed totals. One
 * redraw step recomputes the totals from the draft and paints them; the checks of the amount, term
 * and tax fields write into the draft and call it, so the figures follow each entry. The remaining
 * fields are read only once the entry ends without Escape. A confirmation box follows, and the
 * answer settles whether a currency deduction or surcharge counts as applied. The draft and the
 * totals input are shared by reference throughout, so both must outlive the field handlers.
 */
#include "console/orders/invoice_window.h"

#include <algorithm>

#include "console/core/kit_box.h"
#include "console/orders/invoice_journal.h"
#include "console/orders/invoice_profile.h"
#include "platform/textui/colour.h"
#include "platform/textui/get.h"
#include "platform/textui/utf.h"
#include "platform/values/codepage.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

namespace {

std::string money(double v, std::string_view picture = "@E 999,999.99") {
    return xq::transform(Value(v, 12, 2), picture);
}

// A rate per piece in four places ("@E 9.99"); a rate of ten or more (a converted rate in yuan)
// gives up decimals instead of showing stars.
std::string pieceRate(double v) {
    // The limits sit where rounding would need another digit: 9.995 would become 10.00 and 99.95
    // would become 100.0. So 9.99 keeps two decimals, 12.34 one, and 150 none.
    if (v < 9.995) return money(v, "@E 9.99");
    if (v < 99.95) return money(v, "@E 99.9");
    return money(v, "9999");
}

}  // namespace

// Charges, terms and the tax rate reach the draft while the user types, so after Escape it may
// already hold changed values. The caller must drop a draft for which this returns false, as
// createDocument does.
bool totalsWindow(Desk& d, InvoiceDraft& dr, TotalsInput& in) {
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    const bool en = ip.english;
    const DocKind kind = dr.kind;
    const bool credit = isCredit(kind);
    tui::Screen& s = d.screen();
    int previous = s.selected();
    std::string title = ip.kindWord(kind) + "  " + xq::utf8Left(dr.customerName, 18) + "  " + d.userCode;
    {
        // The title is centred in the window's 66 columns; a long document word ("Trans. Invoice")
        // moves it left so that it ends before the date field in column 51.
        const int shown = tui::textWidth(title);
        // A title of 40 columns would start at 13 and end at 53. Padded to 47 it starts at 9 and
        // ends at 49; up to 33 columns no padding is needed.
        int padded = shown;
        while ((66 - padded) / 2 + shown > 49) ++padded;
        // The width is counted in columns but padr in bytes, so the extra bytes of umlauts are
        // added to the target length.
        title = xq::padr(title, size_t(padded + int(title.size()) - shown));
    }
    desk::MWIN(d.kit, {4, 1, 22, 64, title, std::string("w+/b,n/w*,,,w+/b"), true, std::nullopt});
    const std::string cur = dr.currency;
    const TotalsTexts& tx = totalsTexts(ip.english);
    // The US tax percentage is entered in the window; the rate field sits in front of its label.
    const bool taxField = ip.taxField;
    // The rate is copied into the input first, or COMPTOTAL would use the old one. COMPTOTAL may
    // also change the handling fee in the draft's charges. The result is always true so that field
    // checks can return it directly.
    auto drawTotals = [&] {
        in.vatRate = dr.vatRate;
        dr.totals = COMPTOTAL(dr.goodsValue, dr.charges, in);
        if (in.deduction && dr.totals.currMinus != 0)
            s.say(13, 1, "-          " + cur + tx.deduction + money(dr.totals.currMinus));
        else if (in.surcharge && dr.totals.currPlus != 0)
            s.say(13, 1, "+          " + cur + tx.surcharge + money(dr.totals.currPlus));
        s.say(15, 1, tx.total + money(dr.totals.net) + tx.paymentWay + xq::left(dr.zahlart, 16));
        std::string rate = taxField ? xq::str(dr.vatRate, 6, 3) : xq::str(dr.vatRate, 5, 1);
        s.say(16, 1, "       " + std::string(taxField ? "" : rate) + tx.vat + money(dr.totals.vat));
        if (taxField) s.say(16, 2, rate);
        s.say(18, 1, tx.gross + money(dr.totals.gross));
        // The term fields are placed by measuring this same text up to the terms, so a change here
        // must be made there too. Widths 3, 4 and 4 put the numbers at offsets 0, 4 and 8, where
        // those fields sit.
        s.say(1, 1, cur + tx.goods + money(depotInv(kind) == 1 ? 1.0 : dr.goodsValue) + tx.terms +
                         xq::str(dr.terms.zz1, 3) + xq::str(dr.terms.zz2, 4) + xq::str(dr.terms.zz3, 4));
        const double inst[] = {dr.charges.inDe, dr.charges.inPs, dr.charges.inCn};
        const double perPiece[] = {dr.charges.prDe, dr.charges.prPs, dr.charges.prCn};
        const double instMoney[] = {dr.charges.klneuInde(), dr.charges.klneuInps(), dr.charges.klneuIncn()};
        // The origins differ in length; the amounts stand in one column all the same.
        size_t originWidth = 0;
        for (const auto& o : tx.instrumentOrigins) originWidth = std::max(originWidth, o.size());
        for (int i = 0; i < 3; ++i) {
            // The build's texts decide whether the rate per piece or the number of pieces is
            // shown; the amount beside it is the same either way.
            std::string what = tx.instrumentRates ? "a " + pieceRate(perPiece[i]) : xq::str(inst[i], 5);
            s.say(9 + i, 1, tx.instrumentLabel + what + xq::padr(tx.instrumentOrigins[size_t(i)], originWidth) +
                                money(instMoney[i]));
        }
        return true;
    };
    auto label = [&](int row, const std::string& text) { s.say(row, 1, "+          " + cur + text); };
    label(3, tx.flatFee);
    s.say(3, 52, tx.discount);
    if (ip.carbonShippingRow) label(4, tx.carbonShipping);
    label(5, tx.insurance);
    s.say(tx.directRow, tx.directCol, tx.directDispatch);
    s.say(6, 1, tx.dispatchWay);
    label(7, tx.lqSurcharge);
    // Only sign and currency: the wording of this charge is itself a field, further right in the
    // row.
    label(8, " ");
    if (ip.printedInvoiceRow) label(12, tx.printedInvoice);
    // Needed before the fields exist: the term fields ask the computed totals whether an
    // adjustment applies.
    drawTotals();
    // References to fields are kept while further ones are added, so the code relies on Read::add
    // leaving earlier fields where they are.
    tui::Read read(s, d.kit.entry);
    // v must be a member of the draft, not a local copy, since the handler writes to it during the
    // run. A value that is not a number counts as 0.
    auto moneyGet = [&](int row, int col, double& v) -> tui::Get& {
        tui::Get& g = read.add(row, col, Value(v, 10, 2), "@E 999,999.99");
        g.valid = [&v, &drawTotals](tui::Read&, tui::Get& self) {
            v = self.value().isNum() ? self.value().dbl() : 0;
            return drawTotals();
        };
        return g;
    };
    tui::Get& date = read.add(0, 50, Value(dr.date), "@D");
    // Today or later; an earlier date is refused.
    date.valid = [&d](tui::Read&, tui::Get& g) { return g.value().isDate() && !(g.value().date() < d.today); };
    // The payment terms, where row 1 shows them: the first unless the document is a credit note
    // (whose terms are 0), the second and third each only after a term that is set, and neither
    // of them when a currency adjustment applies. A term left at 0 clears those after it.
    const int termCol = 1 + tui::textWidth(cur + tx.goods + money(depotInv(kind) == 1 ? 1.0 : dr.goodsValue) + tx.terms);
    // Evaluated when a field is reached, against the totals of the last redraw.
    const auto adjusted = [&in, &dr] {
        return (in.deduction && dr.totals.currMinus != 0) || (in.surcharge && dr.totals.currPlus != 0);
    };
    int* const terms[3] = {&dr.terms.zz1, &dr.terms.zz2, &dr.terms.zz3};
    tui::Get* termGets[3] = {nullptr, nullptr, nullptr};
    if (!credit) {
        for (int i = 0; i < 3; ++i) {
            tui::Get& g = read.add(1, termCol + 4 * i, Value(double(*terms[i]), 3, 0), "999");
            termGets[i] = &g;
            if (i > 0) g.when = [&, i](tui::Read&, tui::Get&) { return *terms[i - 1] != 0 && !adjusted(); };
            // With terms 30, 60, 90, a 0 in the second leaves 30, 0, 0; a 0 in the first clears
            // all three. Negative entries become 0.
            g.valid = [&, i](tui::Read&, tui::Get& self) {
                *terms[i] = self.value().isNum() ? std::max(0, int(self.value().dbl())) : 0;
                if (*terms[i] == 0)
                    for (int j = i + 1; j < 3; ++j) {
                        *terms[j] = 0;
                        // The field holds its own value, so clearing only the draft would leave
                        // the old term on the screen.
                        termGets[j]->setValue(Value(0.0, 3, 0));
                    }
                return drawTotals();
            };
        }
    }
    moneyGet(3, tx.chargeCol, dr.charges.verpack);
    // One digit, without a redraw: the cash discount does not enter the totals.
    tui::Get& skonto = read.add(3, 61, Value(dr.skonto, 1, 0), "9");
    if (ip.carbonShippingRow) moneyGet(4, tx.chargeCol, dr.charges.klneuVers);
    moneyGet(5, tx.chargeCol, dr.charges.versich);
    tui::Get* dv = nullptr;
    // Without this field the draft keeps the direct dispatch setting the caller found in the
    // lines.
    if (!credit && kind != DocKind::DepotSale) {
        dv = &read.add(tx.directRow, 63, Value(std::string(dr.directDispatch ? "J" : "N")), "@!");
        // With the hook set, it decides on the answer and can fill in the address, and its answer
        // goes back into the field. Without it only J or N pass. An address left over after N is
        // dropped by createDocument.
        dv->valid = [&d, &dr](tui::Read&, tui::Get& g) {
            std::string v = xq::alltrim(g.value().str());
            if (!invoiceHooks().LDVERSAND) return v == "J" || v == "N";
            bool ok = invoiceHooks().LDVERSAND(d, v, dr.dispatch);
            g.setValue(Value(v));
            return ok;
        };
    }
    tui::Get* wayGet = nullptr;
    if (!credit && !isTrans(kind)) {
        wayGet = &read.add(6, tx.wayCol, Value(xq::padr(dr.versandart, 20)));
        if (invoiceHooks().PICKVERSART)
            wayGet->when = [&d, &dr](tui::Read&, tui::Get& g) {
                std::string w = dr.versandart;
                if (invoiceHooks().PICKVERSART(d, w)) g.setValue(Value(xq::padr(w, 20)));
                // The field itself is never typed into when a picker exists; the value comes only
                // from the choice made there.
                return false;
            };
    }
    // Credit notes and trans documents show the dispatch way but cannot change it.
    if (!wayGet && !dr.versandart.empty()) s.say(6, tx.wayCol, xq::padr(dr.versandart, 20));
    moneyGet(7, tx.chargeCol, dr.charges.mindzuschl);
    moneyGet(8, tx.chargeCol, dr.charges.zuschl1);
    tui::Get& zustxt = read.add(8, 16, Value(xq::padr(dr.charges.zustxt1, 20)));
    // A text makes sense only beside an amount; the amount's check has already stored it when this
    // is asked.
    zustxt.when = [&dr](tui::Read&, tui::Get&) { return dr.charges.zuschl1 != 0; };
    if (ip.printedInvoiceRow) moneyGet(12, 48, dr.charges.rechnAusg);
    if (taxField) {
        tui::Get& tax = read.add(16, 2, Value(dr.vatRate, 6, 3), "99.999");
        // This rate goes to the draft; the redraw carries it on into the totals input.
        tax.valid = [&dr, &drawTotals](tui::Read&, tui::Get& self) {
            dr.vatRate = self.value().isNum() ? std::max(0.0, self.value().dbl()) : 0;
            return drawTotals();
        };
    }
    tui::Get& remark = read.add(19, 1, Value(std::string(57, ' ')));
    read.run({});
    bool escaped = read.escaped();
    // These fields have no handler that stores them, so Escape leaves their old values in the
    // draft.
    if (!escaped) {
        dr.date = date.value().isDate() ? date.value().date() : d.today;
        dr.skonto = skonto.value().isNum() ? skonto.value().dbl() : dr.skonto;
        if (dv) dr.directDispatch = xq::alltrim(dv->value().str()) == "J";
        if (wayGet) dr.versandart = xq::alltrim(wayGet->value().str());
        dr.charges.zustxt1 = xq::alltrim(zustxt.value().str());
        dr.text = xq::alltrim(remark.value().str());
        drawTotals();
    }
    // Escape skips the question; only the first button, 1, confirms.
    int ok = escaped ? 0 : desk::ABFRBOX(d.kit, {tx.confirm}, {en ? "yes" : "ja", en ? "Cancel" : "Abbruch"});
    if (ok == 1 && credit) {
        if (in.deduction && dr.totals.currMinus != 0)
            dr.deductionApplied = desk::ABFRBOX(d.kit, {tx.useDeduction}, {tx.yes, tx.no}) == 1;
        if (in.surcharge && dr.totals.currPlus != 0)
            dr.surchargeApplied = desk::ABFRBOX(d.kit, {tx.useSurcharge}, {tx.yes, tx.no}) == 1;
        // Both flags follow the answers before the totals are computed again, so a declined
        // adjustment also leaves net, VAT and gross.
        if (!dr.deductionApplied) in.deduction = false;
        if (!dr.surchargeApplied) in.surcharge = false;
        dr.totals = COMPTOTAL(dr.goodsValue, dr.charges, in);
    } else if (ok == 1) {
        // Other documents are not asked: what the window showed applies, the deduction taking
        // precedence over the surcharge as in the redraw.
        dr.deductionApplied = in.deduction && dr.totals.currMinus != 0;
        dr.surchargeApplied = !dr.deductionApplied && in.surcharge && dr.totals.currPlus != 0;
    }
    // Every path must come through here; a return placed earlier would leave the window open and
    // the caller's window unselected.
    s.close();
    s.select(previous);
    return ok == 1;
}

}  // namespace xq::orders

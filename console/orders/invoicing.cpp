#include "console/orders/invoicing.h"

#include <algorithm>
#include <cmath>

#include "common/config.h"
#include "common/desk_fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "common/protocol.h"
#include "common/rates.h"
#include "common/valuehelpers.h"
#include "console/core/kit_box.h"
#include "console/core/kit_browse.h"
#include "console/core/kit_menu.h"
#include "console/customers/customer_desk.h"
#include "console/orders/deletion.h"
#include "console/orders/goods_issue.h"
#include "console/orders/invoice_journal.h"
#include "console/orders/invoice_profile.h"
#include "console/orders/invoice_rules.h"
#include "console/orders/screen_helpers.h"
#include "console/orders/order_lines.h"
#include "console/orders/order_screen.h"
#include "console/orders/reservation.h"
#include "platform/textui/browse.h"
#include "platform/textui/colour.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/codepage.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

namespace key = tui::key;
using xbase::Table;

const settings::Setting kCreditNoteWriters{"invoicing", "credit_note_users", "",
                                           "user codes that may write credit notes (comma-separated)"};
const settings::Setting kDepotCreditWriters{"invoicing", "depot_credit_users", "",
                                            "user codes that may write depot credit notes (comma-separated)"};
const settings::Setting kPoolContact{"invoicing", "pool_contact", "the system administrator",
                                     "who is told when an invoice cannot be queued for printing"};

namespace {

std::string money(double v, std::string_view picture = "@E 999,999.99") {
    return xq::transform(Value(v, 12, 2), picture);
}

// A rate per piece in four places ("@E 9.99"); a rate of ten or more (a converted rate in yuan)
// gives up decimals instead of showing stars.
std::string pieceRate(double v) {
    if (v < 9.995) return money(v, "@E 9.99");
    if (v < 99.95) return money(v, "@E 99.9");
    return money(v, "9999");
}

bool inList(const Desk& d, const settings::Setting& s) {
    for (const auto& u : d.settings.list(s))
        if (xq::upper(u) == xq::upper(d.userCode)) return true;
    return false;
}

bool swissCustomer(const Table& kd) {
    return xq::upper(rec::trimmed(kd, "NATION")) == "CH" || rec::trimmed(kd, "KDNR") == "025150";
}

// The depot state of a line's document number (unset call point: none can be told).
bool onDepotInvoice(Desk& d, const DraftLine& l) {
    std::string nr;
    for (const auto& f : l.image)
        if (f.field == "FAKT_NR") nr = xq::alltrim(f.raw);
    if (nr.empty()) return false;
    return invoiceHooks().LISDEPOT && invoiceHooks().LISDEPOT(d, nr);
}

std::string rawField(const DraftLine& l, std::string_view field) {
    for (const auto& f : l.image)
        if (f.field == field) return f.raw;
    return {};
}

// The header of the current line.
void DISPLMARKAU(Desk& d, const RunLine* line) {
    tui::Screen& s = d.screen();
    Table& kd = d.session.area("KD");
    auto row = [&](int r, const std::string& text) { s.say(r, 0, xq::padr(text, 80)); };
    row(1, xq::padr(rec::trimmed(kd, "NAME1"), 25) + " " + rec::trimmed(kd, "ORT"));
    if (!line) {
        for (int r = 2; r <= 4; ++r) row(r, "");
        return;
    }
    const DraftLine& l = line->draft;
    std::string kdnr = rawField(l, "KDNR");
    row(2, kindLabel(d, xq::alltrim(rawField(l, "AUF_ART"))) + " " + xq::dtoc(l.line.aufVom, d.kit.entry.dateFormat) +
               "  Nr. " + l.line.aufNr + "  Rg-Nr. " + xq::alltrim(rawField(l, "FAKT_NR")) + "  VK " +
               xq::alltrim(rawField(l, "VKNR")) + "/" + xq::alltrim(rawField(l, "BEARB")) + "  Skonto " +
               xq::alltrim(xq::str(l.line.skonto, 1)) + "%");
    row(3, "Bemerkung : " + xq::alltrim(CGETAUFTXT(d, kdnr, l.line.aufNr)));
}

}  // namespace

RunLine AUF2TMP(Desk& d) {
    Table& auf = orderTable(d);
    RunLine r;
    r.draft.image = common::recordImage(auf);
    MarkedLine& l = r.draft.line;
    l.aufNr = rec::trimmed(auf, "AUF_NR");
    l.artnr = rec::text(auf, "ARTNR");
    l.artgrp = rec::trimmed(auf, "ARTGRP");
    l.aufArt = rec::trimmed(auf, "AUF_ART");
    l.curr = rec::trimmed(auf, "CURR");
    l.aufVom = auf.date(auf.field("AUF_VOM"));
    l.anz = rec::number(auf, "ANZ");
    l.gesamt = rec::number(auf, "GESAMT");
    l.skonto = rec::number(auf, "SKONTO");
    l.zz1 = int(rec::number(auf, "ZZ1"));
    l.zz2 = int(rec::number(auf, "ZZ2"));
    l.zz3 = int(rec::number(auf, "ZZ3"));
    r.draft.lfAdr = rec::text(auf, "LF_ADR");
    r.stockCovers = CHECKARTMENGE(d, l.artnr, l.anz);
    if (Table* tmp = d.session.find("TMP")) {
        const LineFields tf(*tmp);   // the work table has the order lines' structure
        // The work table starts unmarked: a mark found on disk is no selection.
        if (tmp->append()) {
            // The line field by field of the same name (the work table leaves out memo fields).
            for (const auto& f : r.draft.image) {
                int i = tmp->fieldIndex(f.field);
                if (i >= 0) tmp->putRaw(i, f.raw);
            }
            tmp->putLogical(tf.MARKIERT, false);
            tmp->commit();
            tmp->unlock();
        }
    }
    return r;
}

std::optional<std::string> invoiceRefusal(Desk& d, double markedSum, bool hasBags) {
    Table& kd = d.session.area("KD");
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    std::string zahlart = xq::upper(rec::trimmed(kd, "ZAHLART"));
    bool cod = zahlart.rfind(ip.codPrefix, 0) == 0;
    if (cod && ip.codLimit && codLimitExceeded(markedSum))
        return std::string("Rechnungstellung nicht möglich, da Nachnahme;über 2.500,- Euro nicht erlaubt.");
    bool exempt = false;
    for (const auto& w : ip.limitExempt)
        if (zahlart.find(w) != std::string::npos) exempt = true;
    if ((!cod || !ip.codLimit) && !exempt) {
        double excess = limitExcess(rec::number(kd, "SALDO"), markedSum, rec::number(kd, "LIMIT"));
        if (excess > 0.001) {
            if (ip.english)
                return "Invoice impossible because Customer would come over Limit ; ;with value of " + money(excess);
            return "Rechnungstellung nicht möglich, da Kunde; ;mit " + money(excess) + " Euro;über sein Limit käme!";
        }
    }
    (void)hasBags;
    return std::nullopt;
}

std::optional<std::string> kindRefusal(const std::vector<DraftLine>& marked, DocKind kind, bool english) {
    bool credit = isCredit(kind);
    for (const auto& l : marked) {
        double q = l.line.anz;
        bool fits = credit ? q < 0 : q > 0;
        if (!fits) {
            std::string code = xq::alltrim(l.line.artnr);
            if (english)
                return "The position " + l.line.aufNr + " (" + code + ");" +
                       (credit ? "is no credit-note line !" : "has a negative quantity !");
            return "Die Position " + l.line.aufNr + " (" + code + ");" +
                   (credit ? "ist keine Gutschriftsposition !" : "hat eine negative Menge !") + ";Der Beleg wird nicht erstellt.";
        }
    }
    return std::nullopt;
}

namespace {

// The address lines of the customer's warehouse, or nothing when the customer has none.
std::optional<std::string> warehouseAddress(Desk& d, std::string_view kdnr) {
    Table* wh = d.session.find("WH");
    if (!wh || !LFINDWHOUSE(d, kdnr)) return std::nullopt;
    common::KeepPosition keep(*wh);
    wh->setOrder(std::min(1, wh->orderCount()));
    if (!wh->seek(Value(std::string(xq::alltrim(kdnr))), false)) return std::nullopt;
    std::string lines;
    auto add = [&lines](const std::string& t) {
        if (!t.empty()) lines += t + ";";
    };
    add(rec::trimmed(*wh, "NAME1"));
    add(rec::trimmed(*wh, "NAME2"));
    add(rec::trimmed(*wh, "ADR1"));
    add(rec::trimmed(*wh, "ADR2"));
    std::string nation = rec::trimmed(*wh, "NATION");
    add(xq::alltrim((nation.empty() ? "" : nation + "-") + rec::trimmed(*wh, "PLZ") + " " + rec::trimmed(*wh, "ORT")));
    return lines;
}

}  // namespace

void AUFAKT(Desk& d, bool depot, std::vector<DraftLine> marked) {
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    const bool en = ip.english;
    Table& kd = d.session.area("KD");
    if (marked.empty()) {
        desk::NMYALERT(d.kit, en ? "No Orderpositions selected" : "Es wurden keine Auftragspositionen markiert", {"OK ┘"});
        return;
    }
    InvoiceDraft dr;
    dr.kdnr = rec::text(kd, "KDNR");
    dr.customerName = rec::trimmed(kd, "NAME1");
    dr.customerTown = rec::trimmed(kd, "ORT");
    dr.zahlart = rec::text(kd, "ZAHLART");
    dr.date = d.today;
    dr.lfAdr = marked.front().lfAdr;

    // Scan: direct dispatch, depot state, cash discount, VAT class, currency adjustment per group.
    int vatClass = 19;
    bool anyOnDepot = false, allOnDepot = true;
    Table* art = d.session.find("ART");
    Table* ag = d.session.find("AG");
    for (auto& l : marked) {
        if (!dr.directDispatch && LAUFISDV(d, l.line.aufNr)) {
            if (Table* av = d.session.find("AV")) {
                common::KeepPosition keep(*av);
                av->setOrder(common::orders::AV_ORDER_NO);
                const DispatchFields f(*av, "AUFNR");
                if (av->seek(Value(l.line.aufNr))) {
                    dr.directDispatch = true;
                    auto field = [&](int h) { return xq::alltrim(av->str(h)); };
                    // The street where the data set's table keeps it (STRASSE, or the first address line).
                    dr.dispatch = DocumentAddress{field(f.ANREDE), field(f.NAME), field(f.street()),
                                                  field(f.PLZ),    field(f.ORT),  field(f.LAND)};
                }
            }
        }
        bool on = depot && onDepotInvoice(d, l);
        anyOnDepot = anyOnDepot || on;
        allOnDepot = allOnDepot && on;
        dr.skonto = l.line.skonto;
        if (art) {
            common::KeepPosition keep(*art);
            art->setOrder(common::orders::ART_CODE);
            if (art->seek(Value(l.line.artnr))) vatClass = int(rec::number(*art, "MWST_SATZ")) == 7 ? 7 : 19;
        }
        if (ag) {
            common::KeepPosition keep(*ag);
            ag->setOrder(common::orders::AG_GROUP);
            l.line.currAdjust = ag->seek(Value(l.line.artgrp)) && rec::logical(*ag, "CURR_AUSGL");
        }
    }

    // The kind of document.
    DocKind kind = DocKind::Invoice;
    {
        std::vector<KindChoice> choices =
            documentKindChoices(ip, depot, inList(d, kCreditNoteWriters), inList(d, kDepotCreditWriters));
        if (choices.empty()) {
            int a = desk::ABFRBOX(d.kit, {en ? "Create Invoice?" : "Rechnung schreiben ?"},
                                  {en ? "yes" : " ja ", en ? "Escape" : "Abbruch"});
            if (a != 1) return;
        } else {
            std::vector<std::string> buttons;
            for (const auto& c : choices) buttons.push_back(c.label);
            int a = desk::ABFRBOX(d.kit, {en ? "Please select Document Type ..." : "Bitte Belegart angeben ..."}, buttons);
            if (a < 1 || !choices[size_t(a - 1)].kind) return;
            kind = *choices[size_t(a - 1)].kind;
        }
    }
    if (kind == DocKind::DepotInvoice && anyOnDepot) {
        desk::NMYALERT(d.kit, en ? "This is not possible !; " : "Ware schon im Depot! Das geht so nicht !; ", {"OK ┘"});
        return;
    }
    if ((kind == DocKind::DepotInvoice || kind == DocKind::DepotSale) && !invoiceHooks().LISDEPOT) {
        desk::NMYALERT(d.kit, en ? "Depot documents are not available yet !" : "Depot-Belege sind noch nicht verfügbar !",
                       {"OK ┘"});
        return;
    }
    if (kind == DocKind::DepotSale && !allOnDepot) {
        desk::NMYALERT(d.kit, en ? "This is not possible !; " : "Nur Ware aus dem Depot kann abverkauft werden !; ", {"OK ┘"});
        return;
    }
    if (auto why = kindRefusal(marked, kind, en)) {
        desk::NMYALERT(d.kit, *why, {"OK ┘"});
        return;
    }
    dr.kind = kind;
    const bool credit = isCredit(kind);

    // VAT.
    const std::string kdnr = xq::alltrim(dr.kdnr);
    const bool swiss = swissCustomer(kd);
    bool withVat = true;
    if (d.profile.kind == desk::BuildKind::Home || d.profile.kind == desk::BuildKind::Export) {
        std::string nation = xq::upper(rec::trimmed(kd, "NATION"));
        if ((!swiss && kdnr.size() > 1 && kdnr[1] == '3') || kdnr == "011624") {
            withVat = false;
        } else if (nation == "AT") {
            withVat = !common::LVALIDUSTID(rec::trimmed(kd, "EUROID"));
        } else {
            int a = desk::ABFRBOX(d.kit, {"Beleg mit MwSt ?"}, {"ja", "nein", "Abbruch"});
            if (a == 0 || a == 3) return;
            withVat = a == 1;
        }
        if (kdnr == "900004") withVat = false;
    } else if (d.profile.kind == desk::BuildKind::Branch) {
        withVat = !common::LVALIDUSTID(rec::trimmed(kd, "EUROID"));
    } else {
        withVat = false;   // the US tax is entered in the totals window
    }
    if (withVat) {
        if (credit) {
            std::vector<std::string> rates = swiss ? (vatClass == 7 ? std::vector<std::string>{"2.5", "2.4"}
                                                                     : std::vector<std::string>{"8.0", "7.6"})
                                                   : (vatClass == 7 ? std::vector<std::string>{"7.0", "16.0"}
                                                                    : std::vector<std::string>{"19.0", "16.0"});
            int a = desk::ABFRBOX(d.kit, {"MwSt-Satz für Gutschrift"}, rates);
            if (a == 0) return;
            dr.vatRate = xq::val(rates[size_t(a - 1)]);
        } else {
            dr.vatRate = swiss ? (vatClass == 7 ? 2.5 : 8.0) : (vatClass == 7 ? 7.0 : 19.0);
        }
    }

    // Currency: the lines' amounts are taken as they stand, so the document has their currency.
    if (d.profile.kind == desk::BuildKind::Usa) {
        dr.currency = "USD";
    } else if (d.profile.kind == desk::BuildKind::Branch) {
        // The customer's price list sets it; a marked line of another currency is refused below.
        dr.currency = d.profile.customers.listCurrencies.of(int(rec::number(kd, "PREISLISTE")));
        if (ip.confirmsCurrency &&
            desk::ABFRBOX(d.kit, {"Document Currency is '" + dr.currency + "'."}, {"Continue", "Cancel"}) != 1)
            return;
    } else {
        std::vector<std::string> cur = !ip.currencies.empty() ? ip.currencies : swiss ? std::vector<std::string>{"SFR", "EUR", "USD", "GBP", "Abbruch"}
                                             : std::vector<std::string>{"EUR", "SFR", "USD", "GBP", "Abbruch"};
        int a = desk::ABFRBOX(d.kit, {en ? "Document Currency" : "Beleg-Währung ?"}, cur);
        if (a == 0 || a == int(cur.size())) return;
        dr.currency = cur[size_t(a - 1)];
    }
    for (const auto& l : marked) {
        if (xq::upper(l.line.curr) != xq::upper(dr.currency)) {
            desk::NMYALERT(d.kit,
                           (en ? "The position " + l.line.aufNr + " is in " + l.line.curr + ";not in " + dr.currency + " !"
                               : "Die Position " + l.line.aufNr + " lautet auf " + l.line.curr + ";nicht auf " + dr.currency +
                                     " !;Beträge werden nicht umgerechnet."),
                           {"OK ┘"});
            return;
        }
    }

    // The branch and US customers with a warehouse of their own: do the goods go there?
    const bool ownWarehouses = d.profile.kind == desk::BuildKind::Branch || d.profile.kind == desk::BuildKind::Usa;
    if (ownWarehouses && !credit && kind != DocKind::DepotSale && !dr.directDispatch) {
        std::optional<std::string> address = warehouseAddress(d, kdnr);
        if (address) {
            int a = desk::NMYALERT(d.kit, "Shipment to Warehouse Address;;" + *address, {"Yes", "No"});
            if (a == 0) return;
            dr.warehouseShipment = a == 1;
        }
    }

    // Charges, terms, currency adjustment.
    std::vector<MarkedLine> ml;
    for (const auto& l : marked) ml.push_back(l.line);
    for (const auto& l : ml) dr.goodsValue += lineAmount(l);
    dr.goodsValue = xq::round(dr.goodsValue, 2);
    TotalsInput in;
    in.kind = kind;
    in.charges = ip.chargesFor(dr.currency, swiss);
    in.cashOnDelivery = xq::upper(rec::trimmed(kd, "ZAHLART")).rfind(ip.codPrefix, 0) == 0;
    in.codFee = ip.codFeeFor(dr.currency);
    in.codText = ip.codText;
    in.handlingFee = ip.handlingFee;
    in.handlingText = ip.handlingText;
    in.noSmallOrder = kdnr == "900001" || kdnr == "900002" || kdnr == "900004" || kdnr == "900009";
    in.insured = rec::logical(kd, "VERSICH");
    in.vatRate = dr.vatRate;
    applyChargeRules(in, ip, dr.currency, rec::logical(kd, "VERPACK"), exportRates(d));
    if (ip.printedInvoiceFee && rec::logical(kd, "PRINT_INV")) {
        // One euro in the document currency; francs of Swiss and Liechtenstein customers by the
        // statistics rate of the franc.
        std::string nation = xq::upper(rec::trimmed(kd, "NATION"));
        double e = documentEuro(d, 1.0, dr.currency, nation == "CH" || nation == "LI");
        in.printedInvoiceFee = e > 0 ? 1.0 / e : 1.0;
    }
    if ((dr.currency == "EUR" || dr.currency == "SFR") && rec::logical(kd, "KURS_KORR")) {
        if (auto terms = common::AGETCURRVALS(dr.currency)) {
            in.deduction = terms->lowerTolerance != 1 && terms->lowerTolerance != 0;
            in.deductionFactor = terms->lowerTolerance;
            in.surcharge = terms->upperTolerance != 1 && terms->upperTolerance != 0;
            in.surchargeFactor = terms->upperTolerance;
            in.base = adjustmentBase(ml, credit, terms->validFrom, terms->validTo);
        }
    }
    dr.charges = initialCharges(dr.goodsValue, countInstruments(ml), in);
    dr.terms = PUTZAHLZIEL(credit, ml);
    std::string way = rec::trimmed(kd, "VERSANDPER");
    if (Table* va = d.session.find("VA")) {
        common::KeepPosition keep(*va);
        va->setOrder(common::orders::NATURAL);
        for (va->goTop(); !va->eof(); va->skip())
            if (!way.empty() && rec::trimmed(*va, "VERS_ART").rfind(way, 0) == 0) {
                way = rec::trimmed(*va, "VERS_ART");
                break;
            }
    }
    dr.versandart = startWay(ip, kind, rec::text(kd, "VERSANDPER"), way);
    dr.totals = COMPTOTAL(dr.goodsValue, dr.charges, in);

    // The totals window.
    tui::Screen& s = d.screen();
    int previous = s.selected();
    std::string title = ip.kindWord(kind) + "  " + xq::utf8Left(dr.customerName, 18) + "  " + d.userCode;
    {
        // The title is centred in the window's 66 columns; a long document word ("Trans. Invoice")
        // moves it left so that it ends before the date field in column 51.
        const int shown = tui::textWidth(title);
        int padded = shown;
        while ((66 - padded) / 2 + shown > 49) ++padded;
        title = xq::padr(title, size_t(padded + int(title.size()) - shown));
    }
    desk::MWIN(d.kit, {4, 1, 22, 64, title, std::string("w+/b,n/w*,,,w+/b"), true, std::nullopt});
    const std::string cur = dr.currency;
    const TotalsTexts& tx = totalsTexts(ip.english);
    // The US tax percentage is entered in the window; the rate field sits in front of its label.
    const bool taxField = ip.taxField;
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
        s.say(1, 1, cur + tx.goods + money(depotInv(kind) == 1 ? 1.0 : dr.goodsValue) + tx.terms +
                         xq::str(dr.terms.zz1, 3) + xq::str(dr.terms.zz2, 4) + xq::str(dr.terms.zz3, 4));
        const double inst[] = {dr.charges.inDe, dr.charges.inPs, dr.charges.inCn};
        const double perPiece[] = {dr.charges.prDe, dr.charges.prPs, dr.charges.prCn};
        const double instMoney[] = {dr.charges.klneuInde(), dr.charges.klneuInps(), dr.charges.klneuIncn()};
        // The origins differ in length; the amounts stand in one column all the same.
        size_t originWidth = 0;
        for (const auto& o : tx.instrumentOrigins) originWidth = std::max(originWidth, o.size());
        for (int i = 0; i < 3; ++i) {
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
    label(8, " ");
    if (ip.printedInvoiceRow) label(12, tx.printedInvoice);
    drawTotals();
    tui::Read read(s, d.kit.entry);
    auto moneyGet = [&](int row, int col, double& v) -> tui::Get& {
        tui::Get& g = read.add(row, col, Value(v, 10, 2), "@E 999,999.99");
        g.valid = [&v, &drawTotals](tui::Read&, tui::Get& self) {
            v = self.value().isNum() ? self.value().dbl() : 0;
            return drawTotals();
        };
        return g;
    };
    tui::Get& date = read.add(0, 50, Value(dr.date), "@D");
    date.valid = [&d](tui::Read&, tui::Get& g) { return g.value().isDate() && !(g.value().date() < d.today); };
    moneyGet(3, tx.chargeCol, dr.charges.verpack);
    tui::Get& skonto = read.add(3, 61, Value(dr.skonto, 1, 0), "9");
    if (ip.carbonShippingRow) moneyGet(4, tx.chargeCol, dr.charges.klneuVers);
    moneyGet(5, tx.chargeCol, dr.charges.versich);
    tui::Get* dv = nullptr;
    if (!credit && kind != DocKind::DepotSale) {
        dv = &read.add(tx.directRow, 63, Value(std::string(dr.directDispatch ? "J" : "N")), "@!");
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
                return false;
            };
    }
    if (!wayGet && !dr.versandart.empty()) s.say(6, tx.wayCol, xq::padr(dr.versandart, 20));
    moneyGet(7, tx.chargeCol, dr.charges.mindzuschl);
    moneyGet(8, tx.chargeCol, dr.charges.zuschl1);
    tui::Get& zustxt = read.add(8, 16, Value(xq::padr(dr.charges.zustxt1, 20)));
    zustxt.when = [&dr](tui::Read&, tui::Get&) { return dr.charges.zuschl1 != 0; };
    if (ip.printedInvoiceRow) moneyGet(12, 48, dr.charges.rechnAusg);
    if (taxField) {
        tui::Get& tax = read.add(16, 2, Value(dr.vatRate, 6, 3), "99.999");
        tax.valid = [&dr, &drawTotals](tui::Read&, tui::Get& self) {
            dr.vatRate = self.value().isNum() ? std::max(0.0, self.value().dbl()) : 0;
            return drawTotals();
        };
    }
    tui::Get& remark = read.add(19, 1, Value(std::string(57, ' ')));
    read.run({});
    bool escaped = read.escaped();
    if (!escaped) {
        dr.date = date.value().isDate() ? date.value().date() : d.today;
        dr.skonto = skonto.value().isNum() ? skonto.value().dbl() : dr.skonto;
        if (dv) dr.directDispatch = xq::alltrim(dv->value().str()) == "J";
        if (wayGet) dr.versandart = xq::alltrim(wayGet->value().str());
        dr.charges.zustxt1 = xq::alltrim(zustxt.value().str());
        dr.text = xq::alltrim(remark.value().str());
        drawTotals();
    }
    int ok = escaped ? 0 : desk::ABFRBOX(d.kit, {tx.confirm}, {en ? "yes" : "ja", en ? "Cancel" : "Abbruch"});
    if (ok == 1 && credit) {
        if (in.deduction && dr.totals.currMinus != 0)
            dr.deductionApplied = desk::ABFRBOX(d.kit, {tx.useDeduction}, {tx.yes, tx.no}) == 1;
        if (in.surcharge && dr.totals.currPlus != 0)
            dr.surchargeApplied = desk::ABFRBOX(d.kit, {tx.useSurcharge}, {tx.yes, tx.no}) == 1;
        if (!dr.deductionApplied) in.deduction = false;
        if (!dr.surchargeApplied) in.surcharge = false;
        dr.totals = COMPTOTAL(dr.goodsValue, dr.charges, in);
    } else if (ok == 1) {
        dr.deductionApplied = in.deduction && dr.totals.currMinus != 0;
        dr.surchargeApplied = !dr.deductionApplied && in.surcharge && dr.totals.currPlus != 0;
    }
    s.close();
    s.select(previous);
    if (ok != 1) return;   // nothing drawn, nothing written
    if (!dr.directDispatch) dr.dispatch.reset();
    dr.lines = std::move(marked);
    CommitResult r = commitInvoice(d, dr);
    if (r.booked && r.message.empty() && !ip.savedMessage.empty()) desk::NMYALERT(d.kit, ip.savedMessage, {"OK ┘"});
    if (!r.message.empty()) {
        std::string text = r.message;
        if (text.find("Druckpool") != std::string::npos)
            text = "Could not make entry into print pool !;Please inform " + d.settings.str(kPoolContact) + " !";
        desk::NMYALERT(d.kit, text, {"OK ┘"});
    }
}

void FAKTFUNCS(Desk& d, bool depot) {
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    const bool en = ip.english;
    tui::Screen& s = d.screen();
    Table& kd = d.session.area("KD");
    Table& auf = orderTable(d);
    const std::string kdnr = rec::text(kd, "KDNR");
    std::vector<RunLine> lines;
    {
        common::KeepPosition keep(auf);
        if (Table* tmp = d.session.find("TMP"); tmp && tmp->exclusive()) tmp->zap();
        // By seeking, not by a scope: the order screen's scope on this order stays as it is.
        auf.setOrder(common::orders::AUF_OPEN_BY_CUSTOMER);
        for (bool found = auf.seek(Value(kdnr), false); found && !auf.eof() && rec::text(auf, "KDNR") == kdnr; auf.skip())
            lines.push_back(AUF2TMP(d));
    }
    if (lines.empty()) {
        s.tone(1046, 1);
        s.tone(880, 1);
        desk::NMYALERT(d.kit, en ? "There are no Items in Backorder !;" : "Es sind keine Positionen;zum Fakturieren vorhanden !;",
                       {"OK ┘"});
        return;
    }
    auto run = startReservations(d);
    if (!run) return;
    InvoiceSelection sel;
    auto workLine = [](const RunLine& r) {
        WorkLine w;
        w.aufNr = r.draft.line.aufNr;
        w.artnr = r.draft.line.artnr;
        w.lfAdr = r.draft.lfAdr;
        w.anz = r.draft.line.anz;
        w.gesamt = r.draft.line.gesamt;
        w.marked = r.marked;
        return w;
    };
    auto markedSum = [&] {
        std::vector<WorkLine> w;
        for (const auto& l : lines) w.push_back(workLine(l));
        return NSUMSELECTED(sel, w);
    };

    int previous = s.selected();
    desk::MWIN(d.kit, {0, 0, s.rows() - 1, s.cols(), std::string(" "), std::string("w+/b"), false, std::string("N/W")});
    int outer = s.selected();
    desk::MWIN(d.kit, {6, 0, s.rows() - 8, 80, std::string(" "), std::string("n/w"), false, std::string("n/w*")});
    int inner = s.selected();
    size_t index = 0;
    tui::Browse browse(s, 0, 0, s.maxRow(), s.maxCol(), tui::arraySource(index, [&lines] { return lines.size(); }));
    browse.setColours("N/W,W+/B,N/G,W+/G,W+/R,W+/N");
    tui::BrowseColumn col;
    col.heading = en ? " Adr.  Product                Qty. Disc.    total     Deliv.    P1  P2  P3 ST %"
                     : " Adr.  Artikel                Anz. Rab.    gesamt     Termin    Z1  Z2  Z3 VK %";
    col.block = [&] {
        if (index >= lines.size()) return std::string(78, ' ');
        const RunLine& r = lines[index];
        const DraftLine& l = r.draft;
        WorkLine w = workLine(r);
        return " " + xq::padr(l.lfAdr, 2) + " │" + (r.marked ? "* " : "  ") + xq::padr(l.line.artnr, 20) + "│" +
               xq::str(LOOK4SPLIT(sel, w, 1), 5) + "│" +
               CZGR1R2(xq::val(rawField(l, "RABATT")), xq::val(rawField(l, "M_RABATT"))) + "│" +
               money(LOOK4SPLIT(sel, w, 2)) + " " + xq::padr(l.line.curr, 3) + "│" +
               xq::dtoc(xq::stod(rawField(l, "LFTERMIN")), d.kit.entry.dateFormat) + "│" + xq::str(l.line.zz1, 3) + "│" +
               xq::str(l.line.zz2, 3) + "│" + xq::str(l.line.zz3, 3) + "│" + xq::padr(xq::alltrim(rawField(l, "VKNR")), 2) +
               "│" + xq::str(l.line.skonto, 1);
    };
    col.colourBlock = [&](const std::string&) {
        if (index >= lines.size()) return std::vector<int>{1, 2};
        if (lines[index].marked) return std::vector<int>{5, 6};
        if (lines[index].stockCovers) return std::vector<int>{3, 4};
        return std::vector<int>{1, 2};
    };
    browse.addColumn(col);
    browse.onHitTop = browse.onHitBottom = [&s] { s.tone(125, 0); };

    std::vector<desk::MenItem> items;
    std::vector<std::string> helps;
    std::string hot;
    if (en) {
        items = {{0, 3, "elect"}, {0, 11, "nvoice"}, {0, 20, "ack"}};
        helps = {"", "Create Invoice from selected Positions", "Back to previous Screen"};
        hot = "SIB";
    } else {
        items = {{0, 3, "arkieren"}, {0, 14, "echnung"}, {0, 24, "urück"}};
        helps = {"", "Rechnung aus markierten Zeilen erstellen", "Zurück zur vorherigen Auswahl"};
        hot = "mRz";
    }
    int selected = 1;
    auto mark = [&] {
        if (index >= lines.size()) return;
        RunLine& r = lines[index];
        r.marked = LCHECKARTNR(d, *run, sel, workLine(r));
        if (const SplitEntry* sp = sel.split(r.draft.line.aufNr))
            r.draft.line.toInvoice = sp->now;
        else
            r.draft.line.toInvoice.reset();
        if (r.marked && LAUFISDV(d, r.draft.line.aufNr)) {
            if (Table* av = d.session.find("AV")) {
                common::KeepPosition keep(*av);
                av->setOrder(common::orders::AV_ORDER_NO);
                if (av->seek(Value(r.draft.line.aufNr)))
                    desk::NMYALERT(d.kit,
                                   (en ? "Attention ! Direct Shipment to; ;" : "Achtung Direktversand an; ;") +
                                       rec::trimmed(*av, "NAME") + " ; " + rec::trimmed(*av, "PLZ") + " " + rec::trimmed(*av, "ORT") + " !!!;",
                                   {"OK ┘"});
            }
        }
        browse.refreshCurrent();
    };
    auto invoice = [&]() -> bool {
        double sum = markedSum();
        bool bags = false;
        std::vector<DraftLine> marked;
        for (const auto& l : lines)
            if (l.marked) {
                marked.push_back(l.draft);
                bags = bags || l.draft.line.artgrp == "080";
            }
        if (auto why = invoiceRefusal(d, sum, bags)) {
            desk::NMYALERT(d.kit, *why, {"OK ┘"});
            return false;
        }
        if (bags && rec::logical(kd, "QK_DRUCK")) {
            int a = en ? desk::NMYALERT(d.kit,
                                        "This Customer gets all Bags with Printings !!;;Did you take care for the printing charges ?",
                                        {"Back", "Continue"})
                       : desk::NMYALERT(d.kit, "Dieser Kunde bekommt alle Taschen mit Druck !!;;Wurde an die Druckkosten gedacht ?",
                                        {"Zurück", "Weiter"});
            if (a != 2) return false;
        }
        s.select(outer);
        AUFAKT(d, depot, marked);
        return true;
    };
    for (;;) {
        desk::SHOWMEN(d.kit, hot, items, helps, selected);
        s.select(inner);
        desk::FORCESTABLE(browse);
        s.select(outer);
        DISPLMARKAU(d, index < lines.size() ? &lines[index] : nullptr);
        s.say(s.maxRow(), 0, xq::padr((en ? "total Value of Goods : " : "zu fakturierender Warenwert : ") + money(markedSum()), 80));
        s.select(inner);
        int k = s.inkey(0);
        if (desk::LVERTICALKEY(k)) {
            browse.applyKey(k);
            continue;
        }
        if (k == key::kEsc) break;
        if (desk::stepMenuSelection(k, selected, 3)) continue;
        int item = 0;
        if (k == ' ') item = 1;
        else if (k == key::kEnd) item = 2;
        else if (k == key::kEnter) item = selected;
        else if (k > 0 && k < 256) {
            size_t pos = xq::upper(hot).find(char(std::toupper(k)));
            if (pos != std::string::npos) item = selected = int(pos) + 1;
        }
        if (item == 1) mark();
        if (item == 2 && invoice()) break;
        if (item == 3) break;
    }
    // End of the run: marks go, reservations are given back.
    if (Table* tmp = d.session.find("TMP")) {
        const int m = LineFields(*tmp).MARKIERT;
        for (tmp->goTop(); !tmp->eof(); tmp->skip())
                if (tmp->logical(m) && tmp->lockRecord()) {
                    tmp->putLogical(m, false);
                    tmp->commit();
                    tmp->unlock();
                }
    }
    run->releaseAll();
    while (s.selected() != previous && s.selected() != 0) s.close();
    s.select(previous);
}

void invoicedStatistics(Desk& d, bool depotInvoice, std::string_view text) {
    Table& auf = orderTable(d);
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    const std::string kdnr = rec::text(auf, "KDNR"), artnr = rec::text(auf, "ARTNR"), grp = rec::text(auf, "ARTGRP");
    const double anz = rec::number(auf, "ANZ"), gesamt = rec::number(auf, "GESAMT");
    const std::string curr = rec::trimmed(auf, "CURR");
    double amount = depotInvoice ? 1.0 : gesamt;
    if (!depotInvoice && ip.convertToEuro) amount = documentEuro(d, gesamt, curr);
    Table& kd = d.session.area("KD");
    {
        common::KeepPosition keep(kd);
        kd.setOrder(common::orders::KD_NUMBER);
        if (kd.seek(Value(kdnr))) {
            while (!common::RECLOCK(0, kd)) {
            }
            kd.putNum(kd.field("UMSATZLFDJ"), rec::number(kd, "UMSATZLFDJ") - amount);
            kd.commit();
            kd.unlock();
        }
    }
    if (Table* art = d.session.find("ART")) {
        const common::ArticleFields af(*art);
        // The build's counter of sold pieces; a data set whose articles lack it counts nothing there.
        const int vk = ip.vkCounter.empty() ? -1 : common::FieldResolver(*art).optional(ip.vkCounter);
        common::KeepPosition keep(*art);
        Table::FilterLifted unfiltered(*art);   // a branch view hides articles it does not sell
        art->setOrder(common::orders::ART_CODE);
        if (art->seek(Value(artnr))) {
            while (!common::RECLOCK(0, *art)) {
            }
            double old = art->num(af.AKTBESTAND);
            if (vk >= 0) art->putNum(vk, art->num(vk) - anz);
            art->putNum(af.AKTBESTAND, old + anz);
            art->commit();
            common::ChangeProtocol prot = changeProtocol(d);
            prot.PROTSTOCK(old, anz, " UpdStatistik ( Proc: " + std::string(text) + " )", ip.journalProgram);
            art->unlock();
        }
    }
    if (Table* kdu = d.session.find("KDU")) {
        common::KeepPosition keep(*kdu);
        if (seekCustomerGroup(*kdu, kdnr, grp)) {
            while (!common::RECLOCK(0, *kdu)) {
            }
            kdu->putNum(kdu->field("UMS_LFDJ"), rec::number(*kdu, "UMS_LFDJ") - amount);
            kdu->commit();
            if (std::fabs(rec::number(*kdu, "UMS_LFDJ") + rec::number(*kdu, "UMS_VORJ") + rec::number(*kdu, "UMS_VVJ")) < 0.005)
                kdu->deleteRecord();
            kdu->unlock();
        }
    }
}

}  // namespace xq::orders

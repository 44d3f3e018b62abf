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
#include "console/orders/booking_fields.h"
#include "console/core/kit_box.h"
#include "console/core/kit_browse.h"
#include "console/core/kit_menu.h"
#include "console/customers/customer_desk.h"
#include "console/orders/deletion.h"
#include "console/orders/goods_issue.h"
#include "console/orders/invoice_journal.h"
#include "console/orders/invoice_profile.h"
#include "console/orders/invoice_rules.h"
#include "console/orders/invoice_window.h"
#include "console/orders/register_fields.h"
#include "console/orders/order_lines.h"
#include "console/orders/order_screen.h"
#include "console/orders/reservation.h"
#include "platform/textui/browse.h"
#include "platform/textui/colour.h"
#include "platform/textui/keys.h"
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

using common::trimmedAt;

// Whether an article group takes part in the currency adjustment (atgrpneu, one layout).
struct GroupAdjustFields {
    int CURR_AUSGL;
    explicit GroupAdjustFields(const common::FieldResolver& f) : CURR_AUSGL(f("CURR_AUSGL")) {}
};

// The dispatch ways: code and text in one field (vers_art, one layout).
struct WayFields {
    int VERS_ART;
    explicit WayFields(const common::FieldResolver& f) : VERS_ART(f("VERS_ART")) {}
};

// The tables of the invoicing run and their handles, resolved when the run takes them: a table
// lacking a field the run reads or writes stops it (common::UnknownFieldError, naming table and
// field) before a line is copied, stock reserved, a number drawn or anything written. Tables a
// data set does not have (the work table, the warehouses, the revenue per group) are left alone.
struct RunTables {
    Table& kd;
    const common::CustomerFields c;
    Table& auf;
    const LineFields l;
    Table* tmp;
    std::vector<std::pair<int, int>> tmpCopy;   // a field of the order line and the work table's of its name
    int tmpMarked = -1;
    Table* av;
    std::optional<DispatchFields> avf;
    const common::TableIfAny<common::ArticleFields> art;
    const common::TableIfAny<GroupAdjustFields> ag;
    const common::TableIfAny<WayFields> va;
    const common::TableIfAny<common::WarehouseFields> wh;   // branch and US data sets only
    // The register and the revenue per group the document is booked into: not read here, resolved
    // so that a table lacking a field stops the run before the user marks lines and reserves stock,
    // rather than when the document is booked (after its number is drawn).
    const common::TableIfAny<RegisterFields> fakt;
    const common::TableIfAny<GroupRevenueFields> kdu;

    explicit RunTables(Desk& d)
        : kd(d.session.area("KD")), c(kd), auf(orderTable(d)), l(auf), tmp(d.session.find("TMP")),
          av(d.session.find("AV")), art(d.session.find("ART")), ag(d.session.find("AG")), va(d.session.find("VA")),
          wh(d.session.find("WH")), fakt(d.session.find("FAKT")), kdu(d.session.find("KDU")) {
        if (tmp) {
            // The work table has the structure of the order lines (made from it at the desk's
            // start; memo fields left out): every other field of the line is copied.
            const common::FieldResolver f(*tmp);
            for (int i = 0; i < auf.fieldCount(); ++i)
                if (auf.fieldDef(i).type != 'M') tmpCopy.emplace_back(i, f(auf.fieldDef(i).name));
            tmpMarked = LineFields(*tmp).MARKIERT;
        }
        if (av) avf.emplace(*av, "AUFNR");
    }
};

bool inList(const Desk& d, const settings::Setting& s) {
    for (const auto& u : d.settings.list(s))
        if (xq::upper(u) == xq::upper(d.userCode)) return true;
    return false;
}

bool swissCustomer(const RunTables& t) {
    return xq::upper(trimmedAt(t.kd, t.c.NATION)) == "CH" || trimmedAt(t.kd, t.c.KDNR) == "025150";
}

// The depot state of a line's document number (unset call point: none can be told). The line's
// copy holds every field of the order line (FAKT_NR among the line handles resolved for it).
bool onDepotInvoice(Desk& d, const DraftLine& l) {
    std::string nr;
    for (const auto& f : l.image)
        if (f.field == "FAKT_NR") nr = xq::alltrim(f.raw);
    if (nr.empty()) return false;
    return invoiceHooks().LISDEPOT && invoiceHooks().LISDEPOT(d, nr);
}

// The direct-dispatch address of an order line (auf_dv), when it has one.
std::optional<DocumentAddress> GETAUDVDATA(const RunTables& t, std::string_view aufNr) {
    Table* av = t.av;
    if (!av) return std::nullopt;
    common::KeepPosition keep(*av);
    av->setOrder(common::orders::AV_ORDER_NO);
    if (!av->seek(Value(std::string(aufNr)))) return std::nullopt;
    const DispatchFields& f = *t.avf;
    auto field = [&](int h) { return xq::alltrim(av->str(h)); };
    // The street where the data set's table keeps it (STRASSE, or the first address line).
    return DocumentAddress{field(f.ANREDE), field(f.NAME), field(f.street()), field(f.PLZ), field(f.ORT), field(f.LAND)};
}

// The text of a line of the invoicing run (its order text).
std::string GETTMPTXT(Desk& d, const RunLine& line) { return CGETAUFTXT(d, line.kdnr, line.draft.line.aufNr); }

// Whether a marked line is of the bags group "080" (printed bags cost extra for some customers).
bool LCHK4RB(const std::vector<RunLine>& lines) {
    for (const auto& l : lines)
        if (l.marked && l.draft.line.artgrp == "080") return true;
    return false;
}

// The end of a run: the marks of the work table go.
void DELALLMARKS(const RunTables& t) {
    Table* tmp = t.tmp;
    if (!tmp) return;
    const int m = t.tmpMarked;
    for (tmp->goTop(); !tmp->eof(); tmp->skip())
        if (tmp->logical(m) && tmp->lockRecord()) {
            tmp->putLogical(m, false);
            tmp->commit();
            tmp->unlock();
        }
}

// The header of the current line.
void DISPLMARKAU(Desk& d, const RunTables& t, const RunLine* line) {
    tui::Screen& s = d.screen();
    auto row = [&](int r, const std::string& text) { s.say(r, 0, xq::padr(text, 80)); };
    row(1, xq::padr(trimmedAt(t.kd, t.c.NAME1), 25) + " " + trimmedAt(t.kd, t.c.ORT));
    if (!line) {
        for (int r = 2; r <= 4; ++r) row(r, "");
        return;
    }
    const MarkedLine& l = line->draft.line;
    const TotalsTexts& tx = totalsTexts(invoiceProfile(d.profile).english);
    row(2, kindLabel(d, l.aufArt) + " " + xq::dtoc(l.aufVom, d.kit.entry.dateFormat) + "  Nr. " + l.aufNr +
               tx.lineInvoice + line->faktNr + tx.lineSeller + line->vknr + "/" + line->bearb + tx.lineSkonto +
               xq::alltrim(xq::str(l.skonto, 1)) + "%");
    row(3, tx.lineRemark + xq::alltrim(GETTMPTXT(d, *line)));
}

// The current order line as the run keeps it, appended to the work table when the desk has one.
RunLine copyLine(Desk& d, const RunTables& t) {
    const Table& auf = t.auf;
    const LineFields& f = t.l;
    RunLine r;
    r.draft.image = common::recordImage(auf);
    MarkedLine& l = r.draft.line;
    l.aufNr = trimmedAt(auf, f.AUF_NR);
    l.artnr = auf.str(f.ARTNR);
    l.artgrp = trimmedAt(auf, f.ARTGRP);
    l.aufArt = trimmedAt(auf, f.AUF_ART);
    l.curr = trimmedAt(auf, f.CURR);
    l.aufVom = auf.date(f.AUF_VOM);
    l.anz = auf.num(f.ANZ);
    l.gesamt = auf.num(f.GESAMT);
    l.skonto = auf.num(f.SKONTO);
    l.zz1 = int(auf.num(f.ZZ1));
    l.zz2 = int(auf.num(f.ZZ2));
    l.zz3 = int(auf.num(f.ZZ3));
    r.draft.lfAdr = auf.str(f.LF_ADR);
    r.kdnr = auf.str(f.KDNR);
    r.faktNr = trimmedAt(auf, f.FAKT_NR);
    r.vknr = trimmedAt(auf, f.VKNR);
    r.bearb = trimmedAt(auf, f.BEARB);
    r.rabatt = auf.num(f.RABATT);
    r.mRabatt = auf.num(f.M_RABATT);
    r.lftermin = auf.date(f.LFTERMIN);
    r.stockCovers = CHECKARTMENGE(d, l.artnr, l.anz);
    // The work table starts unmarked: a mark found on disk is no selection.
    if (t.tmp && t.tmp->append()) {
        for (auto [from, to] : t.tmpCopy) t.tmp->putRaw(to, auf.raw(from));
        t.tmp->putLogical(t.tmpMarked, false);
        t.tmp->commit();
        t.tmp->unlock();
    }
    return r;
}

}  // namespace

RunLine AUF2TMP(Desk& d) { return copyLine(d, RunTables(d)); }

std::optional<std::string> invoiceRefusal(Desk& d, double markedSum, bool hasBags) {
    Table& kd = d.session.area("KD");
    const common::CustomerFields c(kd);
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    std::string zahlart = xq::upper(trimmedAt(kd, c.ZAHLART));
    bool cod = zahlart.rfind(ip.codPrefix, 0) == 0;
    if (cod && ip.codLimit && codLimitExceeded(markedSum))
        return std::string("Rechnungstellung nicht möglich, da Nachnahme;über 2.500,- Euro nicht erlaubt.");
    bool exempt = false;
    for (const auto& w : ip.limitExempt)
        if (zahlart.find(w) != std::string::npos) exempt = true;
    if ((!cod || !ip.codLimit) && !exempt) {
        double excess = limitExcess(common::numberAt(kd, c.SALDO), markedSum, common::numberAt(kd, c.LIMIT));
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
    // A credit note takes any line: the booking stores quantity and total negative. An invoice
    // takes no credit-note line.
    if (isCredit(kind)) return std::nullopt;
    for (const auto& l : marked) {
        if (l.line.anz > 0) continue;
        std::string code = xq::alltrim(l.line.artnr);
        if (english) return "The position " + l.line.aufNr + " (" + code + ");has a negative quantity !";
        return "Die Position " + l.line.aufNr + " (" + code + ");hat eine negative Menge !;Der Beleg wird nicht erstellt.";
    }
    return std::nullopt;
}

namespace {

// The address lines of the customer's warehouse, or nothing when the customer has none.
std::optional<std::string> warehouseAddress(Desk& d, const RunTables& t, std::string_view kdnr) {
    if (!t.wh || !LFINDWHOUSE(d, kdnr)) return std::nullopt;
    Table& wh = *t.wh.table;
    const common::WarehouseFields& f = *t.wh.f;
    common::KeepPosition keep(wh);
    wh.setOrder(std::min(1, wh.orderCount()));
    if (!wh.seek(Value(std::string(xq::alltrim(kdnr))), false)) return std::nullopt;
    std::string lines;
    auto add = [&lines](const std::string& text) {
        if (!text.empty()) lines += text + ";";
    };
    add(trimmedAt(wh, f.NAME1));
    add(trimmedAt(wh, f.NAME2));
    add(trimmedAt(wh, f.ADR1));
    add(trimmedAt(wh, f.ADR2));
    std::string nation = trimmedAt(wh, f.NATION);
    add(xq::alltrim((nation.empty() ? "" : nation + "-") + trimmedAt(wh, f.PLZ) + " " + trimmedAt(wh, f.ORT)));
    return lines;
}

// The document from the marked lines (AUFAKT).
void createDocument(Desk& d, const RunTables& t, bool depot, std::vector<DraftLine> marked) {
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    const bool en = ip.english;
    Table& kd = t.kd;
    const common::CustomerFields& cf = t.c;
    if (marked.empty()) {
        desk::NMYALERT(d.kit, en ? "No Orderpositions selected" : "Es wurden keine Auftragspositionen markiert", {"OK ┘"});
        return;
    }
    InvoiceDraft dr;
    dr.kdnr = kd.str(cf.KDNR);
    dr.customerName = trimmedAt(kd, cf.NAME1);
    dr.customerTown = trimmedAt(kd, cf.ORT);
    dr.zahlart = kd.str(cf.ZAHLART);
    dr.date = d.today;
    dr.lfAdr = marked.front().lfAdr;

    // Scan: direct dispatch, depot state, cash discount, VAT class, currency adjustment per group.
    int vatClass = 19;
    bool anyOnDepot = false, allOnDepot = true;
    for (auto& l : marked) {
        if (!dr.directDispatch && LAUFISDV(d, l.line.aufNr)) {
            if (auto address = GETAUDVDATA(t, l.line.aufNr)) {
                dr.directDispatch = true;
                dr.dispatch = *address;
            }
        }
        bool on = depot && onDepotInvoice(d, l);
        anyOnDepot = anyOnDepot || on;
        allOnDepot = allOnDepot && on;
        dr.skonto = l.line.skonto;
        if (Table* art = t.art.table) {
            common::KeepPosition keep(*art);
            art->setOrder(common::orders::ART_CODE);
            if (art->seek(Value(l.line.artnr))) vatClass = int(art->num(t.art.f->MWST_SATZ)) == 7 ? 7 : 19;
        }
        if (Table* ag = t.ag.table) {
            common::KeepPosition keep(*ag);
            ag->setOrder(common::orders::AG_GROUP);
            l.line.currAdjust = ag->seek(Value(l.line.artgrp)) && ag->logical(t.ag.f->CURR_AUSGL);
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
    const bool swiss = swissCustomer(t);
    bool withVat = true;
    if (ip.vat == InvoiceProfile::Vat::Asked) {
        std::string nation = xq::upper(trimmedAt(kd, cf.NATION));
        if ((!swiss && kdnr.size() > 1 && kdnr[1] == '3') || kdnr == "011624") {
            withVat = false;
        } else if (nation == "AT") {
            withVat = !common::LVALIDUSTID(trimmedAt(kd, cf.EUROID));
        } else {
            int a = desk::ABFRBOX(d.kit, {"Beleg mit MwSt ?"}, {"ja", "nein", "Abbruch"});
            if (a == 0 || a == 3) return;
            withVat = a == 1;
        }
        if (!kdnr.empty() && kdnr == d.profile.orders.vatFreeCustomer) withVat = false;
    } else if (ip.vat == InvoiceProfile::Vat::WithoutVatId) {
        withVat = !common::LVALIDUSTID(trimmedAt(kd, cf.EUROID));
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
    if (ip.currencyFromPriceList) {
        // The customer's price list sets it; a marked line of another currency is refused below.
        dr.currency = d.profile.customers.listCurrencies.of(int(common::numberAt(kd, cf.PREISLISTE)));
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
    if (d.profile.modules.warehouses && !credit && kind != DocKind::DepotSale && !dr.directDispatch) {
        std::optional<std::string> address = warehouseAddress(d, t, kdnr);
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
    in.cashOnDelivery = xq::upper(trimmedAt(kd, cf.ZAHLART)).rfind(ip.codPrefix, 0) == 0;
    in.codFee = ip.codFeeFor(dr.currency);
    in.codText = ip.codText;
    in.handlingFee = ip.handlingFee;
    in.handlingText = ip.handlingText;
    const desk::OrderProfile& op = d.profile.orders;
    in.noSmallOrder = op.isInternal(kdnr) || (!kdnr.empty() && kdnr == op.freeOfChargeCustomer);
    in.insured = common::flagAt(kd, cf.VERSICH);
    in.vatRate = dr.vatRate;
    applyChargeRules(in, ip, dr.currency, common::flagAt(kd, cf.VERPACK), exportRates(d));
    // PRINT_INV and KURS_KORR: customers of the home and branch data sets only (none elsewhere).
    if (ip.printedInvoiceFee && common::flagAt(kd, cf.PRINT_INV)) {
        // One euro in the document currency; francs of Swiss and Liechtenstein customers by the
        // statistics rate of the franc.
        std::string nation = xq::upper(trimmedAt(kd, cf.NATION));
        double e = documentEuro(d, 1.0, dr.currency, nation == "CH" || nation == "LI");
        in.printedInvoiceFee = e > 0 ? 1.0 / e : 1.0;
    }
    if ((dr.currency == "EUR" || dr.currency == "SFR") && common::flagAt(kd, cf.KURS_KORR)) {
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
    std::string way = trimmedAt(kd, cf.VERSANDPER);
    if (Table* va = t.va.table) {
        const int code = t.va.f->VERS_ART;
        common::KeepPosition keep(*va);
        va->setOrder(common::orders::NATURAL);
        for (va->goTop(); !va->eof(); va->skip())
            if (!way.empty() && trimmedAt(*va, code).rfind(way, 0) == 0) {
                way = trimmedAt(*va, code);
                break;
            }
    }
    dr.versandart = startWay(ip, kind, kd.str(cf.VERSANDPER), way);
    dr.totals = COMPTOTAL(dr.goodsValue, dr.charges, in);

    // The totals window; "Abbruch" leaves nothing drawn and nothing written.
    if (!totalsWindow(d, dr, in)) return;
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

}  // namespace

void AUFAKT(Desk& d, bool depot, std::vector<DraftLine> marked) {
    const RunTables t(d);
    createDocument(d, t, depot, std::move(marked));
}

void FAKTFUNCS(Desk& d, bool depot) {
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    const bool en = ip.english;
    tui::Screen& s = d.screen();
    const RunTables t(d);   // before anything is read or written
    Table& kd = t.kd;
    Table& auf = t.auf;
    const std::string kdnr = kd.str(t.c.KDNR);
    std::vector<RunLine> lines;
    {
        common::KeepPosition keep(auf);
        if (t.tmp && t.tmp->exclusive()) t.tmp->zap();
        // By seeking, not by a scope: the order screen's scope on this order stays as it is.
        auf.setOrder(common::orders::AUF_OPEN_BY_CUSTOMER);
        for (bool found = auf.seek(Value(kdnr), false); found && !auf.eof() && auf.str(t.l.KDNR) == kdnr; auf.skip())
            lines.push_back(copyLine(d, t));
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
               CZGR1R2(r.rabatt, r.mRabatt) + "│" +
               money(LOOK4SPLIT(sel, w, 2)) + " " + xq::padr(l.line.curr, 3) + "│" +
               xq::dtoc(r.lftermin, d.kit.entry.dateFormat) + "│" + xq::str(l.line.zz1, 3) + "│" +
               xq::str(l.line.zz2, 3) + "│" + xq::str(l.line.zz3, 3) + "│" + xq::padr(r.vknr, 2) +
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
            if (Table* av = t.av) {
                const DispatchFields& f = *t.avf;
                common::KeepPosition keep(*av);
                av->setOrder(common::orders::AV_ORDER_NO);
                if (av->seek(Value(r.draft.line.aufNr)))
                    desk::NMYALERT(d.kit,
                                   (en ? "Attention ! Direct Shipment to; ;" : "Achtung Direktversand an; ;") +
                                       trimmedAt(*av, f.NAME) + " ; " + trimmedAt(*av, f.PLZ) + " " + trimmedAt(*av, f.ORT) +
                                       " !!!;",
                                   {"OK ┘"});
            }
        }
        browse.refreshCurrent();
    };
    auto invoice = [&]() -> bool {
        double sum = markedSum();
        const bool bags = LCHK4RB(lines);
        std::vector<DraftLine> marked;
        for (const auto& l : lines)
            if (l.marked) marked.push_back(l.draft);
        if (auto why = invoiceRefusal(d, sum, bags)) {
            desk::NMYALERT(d.kit, *why, {"OK ┘"});
            return false;
        }
        // QK_DRUCK: not in the export customers (no bags printed for them).
        if (bags && common::flagAt(kd, t.c.QK_DRUCK)) {
            int a = en ? desk::NMYALERT(d.kit,
                                        "This Customer gets all Bags with Printings !!;;Did you take care for the printing charges ?",
                                        {"Back", "Continue"})
                       : desk::NMYALERT(d.kit, "Dieser Kunde bekommt alle Taschen mit Druck !!;;Wurde an die Druckkosten gedacht ?",
                                        {"Zurück", "Weiter"});
            if (a != 2) return false;
        }
        s.select(outer);
        createDocument(d, t, depot, marked);
        return true;
    };
    for (;;) {
        desk::SHOWMEN(d.kit, hot, items, helps, selected);
        s.select(inner);
        desk::FORCESTABLE(browse);
        s.select(outer);
        DISPLMARKAU(d, t, index < lines.size() ? &lines[index] : nullptr);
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
            // A hot letter only moves the highlight: Enter takes the item (a typed "r" must not
            // write an invoice).
            size_t pos = xq::upper(hot).find(char(std::toupper(k)));
            if (pos != std::string::npos) selected = int(pos) + 1;
        }
        if (item == 1) mark();
        if (item == 2 && invoice()) break;
        if (item == 3) break;
    }
    // End of the run: marks go, reservations are given back.
    DELALLMARKS(t);
    run->DELTMPSTOCK();
    while (s.selected() != previous && s.selected() != 0) s.close();
    s.select(previous);
}

void invoicedStatistics(Desk& d, bool depotInvoice, std::string_view text) {
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    // Every table's handles first: a table lacking a field stops the reversal before it writes.
    Table& auf = orderTable(d);
    const LineFields lf(auf);
    Table& kd = d.session.area("KD");
    const common::CustomerFields cf(kd);
    const common::TableIfAny<common::ArticleFields> art(d.session.find("ART"));
    // The build's counter of sold pieces; a data set whose articles lack it counts nothing there.
    const int vk = !art || ip.vkCounter.empty() ? -1 : common::FieldResolver(*art.table).optional(ip.vkCounter);
    const common::TableIfAny<GroupRevenueFields> kdu(d.session.find("KDU"));

    const std::string kdnr = auf.str(lf.KDNR), artnr = auf.str(lf.ARTNR), grp = auf.str(lf.ARTGRP);
    const double anz = common::numberAt(auf, lf.ANZ), gesamt = common::numberAt(auf, lf.GESAMT);
    const std::string curr = trimmedAt(auf, lf.CURR);
    double amount = depotInvoice ? 1.0 : gesamt;
    if (!depotInvoice && ip.convertToEuro) amount = documentEuro(d, gesamt, curr);
    {
        common::KeepPosition keep(kd);
        kd.setOrder(common::orders::KD_NUMBER);
        if (kd.seek(Value(kdnr))) {
            while (!common::RECLOCK(0, kd)) {
            }
            kd.putNum(cf.UMSATZLFDJ, kd.num(cf.UMSATZLFDJ) - amount);
            kd.commit();
            kd.unlock();
        }
    }
    if (art) {
        Table& a = *art.table;
        const int stock = art.f->AKTBESTAND;
        common::KeepPosition keep(a);
        Table::FilterLifted unfiltered(a);   // a branch view hides articles it does not sell
        a.setOrder(common::orders::ART_CODE);
        if (a.seek(Value(artnr))) {
            while (!common::RECLOCK(0, a)) {
            }
            double old = a.num(stock);
            if (vk >= 0) a.putNum(vk, a.num(vk) - anz);
            a.putNum(stock, old + anz);
            a.commit();
            common::ChangeProtocol prot = changeProtocol(d);
            prot.PROTSTOCK(old, anz, " UpdStatistik ( Proc: " + std::string(text) + " )", ip.journalProgram);
            a.unlock();
        }
    }
    if (kdu) {
        Table& u = *kdu.table;
        const GroupRevenueFields& g = *kdu.f;
        common::KeepPosition keep(u);
        if (seekCustomerGroup(u, kdnr, grp)) {
            while (!common::RECLOCK(0, u)) {
            }
            u.putNum(g.UMS_LFDJ, u.num(g.UMS_LFDJ) - amount);
            u.commit();
            if (std::fabs(u.num(g.UMS_LFDJ) + u.num(g.UMS_VORJ) + u.num(g.UMS_VVJ)) < 0.005) u.deleteRecord();
            u.unlock();
        }
    }
}

}  // namespace xq::orders

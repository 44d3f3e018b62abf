#include "console/orders/invoice_commit.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <ctime>
#include <map>

#include "common/catalogue.h"
#include "common/config.h"
#include "common/orders.h"
#include "common/protocol.h"
#include "common/rates.h"
#include "console/orders/export_money.h"
#include "console/orders/invoice_journal.h"
#include "console/orders/invoice_profile.h"
#include "console/orders/screen_helpers.h"
#include "console/orders/order_lines.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

using common::FieldChange;
using common::FieldRaw;
using common::JournalPlan;
using common::JournalStep;
using common::rawOf;
using common::rawValue;
using common::StepKind;
using xbase::Table;
namespace fs = std::filesystem;

namespace {

double money(double v) { return xq::round(v, 2); }


// A record image built field by field for one table (fields the table lacks are left out).
class Image {
public:
    explicit Image(const Table& t) : t_(t) {}
    Image& set(std::string_view field, const Value& v) {
        if (t_.fieldIndex(field) < 0) return *this;
        for (auto& f : fields_)
            if (f.field == field) {
                f = rawValue(t_, field, v);
                return *this;
            }
        fields_.push_back(rawValue(t_, field, v));
        return *this;
    }
    Image& num(std::string_view field, double v) { return set(field, Value(v, 12, 2)); }
    Image& raw(const FieldRaw& f) {
        if (t_.fieldIndex(f.field) >= 0) fields_.push_back(f);
        return *this;
    }
    const std::vector<FieldRaw>& fields() const { return fields_; }
    FieldRaw of(std::string_view field) const {
        for (const auto& f : fields_)
            if (f.field == field) return f;
        return rawValue(t_, field, Value(std::string()));
    }

private:
    const Table& t_;
    std::vector<FieldRaw> fields_;
};

JournalStep appendStep(std::string table, std::vector<FieldRaw> image, std::vector<FieldRaw> key, std::string label) {
    JournalStep s;
    s.kind = StepKind::Append;
    s.table = std::move(table);
    s.image = std::move(image);
    s.key = std::move(key);
    s.label = std::move(label);
    return s;
}

JournalStep updateStep(std::string table, uint32_t recno, std::vector<FieldRaw> key, std::vector<FieldChange> ch,
                       std::string label) {
    JournalStep s;
    s.kind = StepKind::Update;
    s.table = std::move(table);
    s.recno = recno;
    s.key = std::move(key);
    s.changes = std::move(ch);
    s.label = std::move(label);
    return s;
}

FieldChange add(std::string field, double delta) { return {std::move(field), true, delta, ""}; }
FieldChange setTo(const FieldRaw& f) { return {f.field, false, 0, f.raw}; }

std::string hhmmss() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char b[16];
    std::strftime(b, sizeof b, "%H:%M:%S", &tm);
    return b;
}

// The postcode after the last "-" ("D-50667" -> "50667") when a country is given.
std::string postcodeOf(std::string_view plz, bool country) {
    std::string p = xq::alltrim(plz);
    if (!country) return p;
    size_t dash = p.rfind('-');
    return dash == std::string::npos ? p : p.substr(dash + 1);
}

}  // namespace

bool movesStock(const InvoiceDraft& draft) {
    if (draft.kind == DocKind::DepotSale || isTrans(draft.kind)) return false;
    return !(!isCredit(draft.kind) && xq::alltrim(draft.versandart).substr(0, 2) == "07");
}

JournalPlan invoicePlan(Desk& d, const InvoiceDraft& dr) {
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    PlanTables tables(d);
    const bool credit = isCredit(dr.kind);
    const char type = docType(dr.kind);
    const bool sale = dr.kind == DocKind::DepotSale;
    const bool depotTable = dr.kind == DocKind::DepotInvoice || dr.kind == DocKind::DepotCredit || sale;
    const bool stock = movesStock(dr);
    // Trans documents are never shipped by us: nothing waits for goods issue.
    const bool bookedAtOnce = credit || sale || isTrans(dr.kind) || xq::alltrim(dr.versandart).substr(0, 2) == "07";
    const Date today = d.today;
    const std::string now = hhmmss();
    JournalPlan plan;
    plan.title = ip.kindWord(dr.kind) + " " + dr.number;

    Table& fakt = d.session.area("FAKT");
    Table* kd = d.session.find("KD");
    Table* art = d.session.find("ART");
    Table* kdu = d.session.find("KDU");
    Table* lines = tables(depotTable ? "au_depot" : "auftrag");
    Table* auf = tables("auftrag");
    if (!lines || !auf || !kd || !art) throw std::runtime_error("Tabellen für die Fakturierung nicht zugänglich");

    // The parcel record and its remark lines for the register.
    std::string gpBem1, gpBem2;
    std::optional<Image> parcel;
    // A build without the parcel-service table (deskusa) hands no parcel to the service.
    const bool parcelDue = !credit && stock && xq::alltrim(dr.versandart).substr(0, 2) == "01" &&
                           d.profile.catalogue.find("fakt2gls") != nullptr;
    kd->setOrder(common::orders::KD_NUMBER);
    if (!kd->seek(Value(dr.kdnr))) throw std::runtime_error("Kunde " + dr.kdnr + " nicht gefunden");
    if (parcelDue) {
        Table* gls = tables("fakt2gls");
        if (!gls) throw std::runtime_error("Paketdienst-Datei nicht zugänglich");
        parcel.emplace(*gls);
        parcel->set("FAKT_NR", Value(dr.number)).set("KDNR", Value(dr.kdnr));
        auto country = [](std::string_view land) { return xq::alltrim(land).substr(0, 3); };
        auto postcode = [&ip](std::string_view plz, std::string_view land) {
            return ip.ownCountryPrefix ? CGETPLZ(plz, land) : postcodeOf(plz, !xq::alltrim(land).empty());
        };
        if (dr.directDispatch && dr.dispatch) {
            const DocumentAddress& a = *dr.dispatch;
            parcel->set("NAME1", Value(a.anrede)).set("NAME2", Value(a.name)).set("STRASSE", Value(a.strasse));
            parcel->set("PLZ", Value(postcode(a.plz, a.land))).set("ORT", Value(a.ort));
            parcel->set("LKZ", Value(country(a.land))).set("SONDADR", Value(std::string("DVersand")));
        } else if (!xq::alltrim(dr.lfAdr).empty()) {
            Table* adr = d.session.find("ADR");
            bool found = false;
            if (adr) {
                adr->setOrder(common::orders::ADR_CUSTOMER);
                found = adr->seek(Value(dr.kdnr + xq::padr(dr.lfAdr, 2)));
            }
            // A delivery address that is gone stops the booking before anything is written.
            if (!found) throw std::runtime_error("Lieferadresse '" + dr.kdnr + "' / '" + dr.lfAdr + "' nicht gefunden !");
            std::string n1 = rec::text(*adr, "NAME1"), n2 = rec::text(*adr, "NAME2");
            parcel->set("NAME1", Value(n1)).set("NAME2", Value(n2)).set("STRASSE", Value(rec::text(*adr, "ADR1")));
            std::string zip = rec::text(*adr, "ZIP");
            if (ip.ownCountryPrefix) zip = CGETPLZ(zip, rec::text(*adr, "NAT"));
            parcel->set("PLZ", Value(zip)).set("ORT", Value(rec::text(*adr, "CITY")));
            parcel->set("LKZ", Value(rec::text(*adr, "NAT"))).set("SONDADR", Value(std::string("LF_Adr")));
            gpBem1 = "ADR " + dr.lfAdr + " OK   " + xq::alltrim(n1) + "; " + xq::alltrim(n2);
            gpBem2 = xq::alltrim(rec::text(*adr, "ADR1")) + "; " + xq::alltrim(rec::text(*adr, "ZIP")) + " " +
                     xq::alltrim(rec::text(*adr, "CITY"));
        } else {
            std::string nation = rec::text(*kd, "NATION");
            parcel->set("NAME1", Value(rec::text(*kd, "NAME1"))).set("NAME2", Value(rec::text(*kd, "NAME2")));
            parcel->set("STRASSE", Value(rec::text(*kd, "STRASSE")));
            parcel->set("PLZ", Value(postcode(rec::text(*kd, "PLZ"), nation))).set("ORT", Value(rec::text(*kd, "ORT")));
            parcel->set("LKZ", Value(country(nation)));
        }
        parcel->set("DISTRIB", Value(ip.code));
        parcel->set("TIMEST_ANG", Value(xq::dtoc(today, DateFormat{}) + " " + now + " " + d.xqName));
        parcel->set("GEWAEHLT", Value(false)).set("ANFORDERN", Value(false)).set("ANZ2GLS", Value(0.0, 3, 0));
    }

    // 0: the register record, not yet ready to print: the anchor of the booking.
    Image reg(fakt);
    const double warenwert = depotInv(dr.kind) == 1 ? 1.0 : dr.goodsValue;
    reg.set("BELEGNUM", Value(dr.number)).set("BELEGART", Value(std::string(1, type))).set("KDNR", Value(dr.kdnr));
    reg.set("DATUM", Value(dr.date)).set("CURRENCY", Value(dr.currency)).set("ZAHLART", Value(dr.zahlart.substr(0, 16)));
    reg.set("SKONTO", Value(dr.skonto, 1, 0)).set("ZZ1", Value(double(dr.terms.zz1), 3, 0));
    reg.set("ZZ2", Value(double(dr.terms.zz2), 3, 0)).set("ZZ3", Value(double(dr.terms.zz3), 3, 0));
    reg.set("TEILZAHLG", Value(dr.terms.zz2 > 0)).set("VERSANDART", Value(dr.versandart));
    reg.num("WARENWERT", warenwert).num("VERPACK", dr.charges.verpack).num("VERSICH", dr.charges.versich);
    reg.num("VERSAND", 0).num("RECHN_AUSG", dr.charges.rechnAusg).num("MINDZUSCHL", dr.charges.mindzuschl);
    reg.num("ZUSCHL1", dr.charges.zuschl1).set("ZUSTXT1", Value(dr.charges.zustxt1));
    reg.num("KLNEU_VERS", dr.charges.klneuVers);
    reg.num("KLNEU_INDE", dr.charges.inDe).num("KLNEU_PRDE", dr.charges.prDe);
    reg.num("KLNEU_INPS", dr.charges.inPs).num("KLNEU_PRPS", dr.charges.prPs);
    reg.num("KLNEU_INCN", dr.charges.inCn).num("KLNEU_PRCN", dr.charges.prCn);
    if (ip.instrumentRates.size() == 3) {
        // The rates as agreed in their own currencies; the charges above are converted.
        const char* rate[] = {"KLNEU_PRDE", "KLNEU_PRPS", "KLNEU_PRCN"};
        const char* curr[] = {"KLNEU_CUDE", "KLNEU_CUPS", "KLNEU_CUCN"};
        for (size_t i = 0; i < 3; ++i)
            reg.num(rate[i], ip.instrumentRates[i].rate).set(curr[i], Value(ip.instrumentRates[i].currency));
    }
    if (dr.deductionApplied) reg.num("CURR_MINUS", dr.totals.currMinus);
    if (dr.surchargeApplied) reg.num("CURR_PLUS", dr.totals.currPlus);
    reg.num("GESBETRAG", dr.totals.net).num("MWST_SATZ", dr.vatRate).num("MWST", dr.totals.vat).num("TOTAL", dr.totals.gross);
    reg.set("TEXT", Value(dr.text)).set("BEARBEITER", Value(d.userCode)).set("DEPOTINV", Value(double(ip.depotInvOf(dr.kind)), 1, 0));
    reg.set("DVERSAND", Value(dr.directDispatch)).set("LF_ADR", Value(dr.lfAdr));
    reg.set("WH_SHIP", Value(dr.warehouseShipment));   // the branch and US registers only
    if (bookedAtOnce) {
        reg.set("DFUE", Value(true)).set("RAUS_PER", Value(dr.versandart)).set("RAUS_VON", Value(std::string("CMP")));
        reg.set("RAUS_AM", Value(today));
    }
    reg.set("TIMESTAMP", Value(xq::dtoc(today, DateFormat{}) + " " + now.substr(0, 5) + " " + d.userCode));
    reg.set("GP_BEM1", Value(gpBem1)).set("GP_BEM2", Value(gpBem2));
    reg.set("RDY2PRINT", Value(false)).set("PRINTED", Value(false));
    const std::vector<FieldRaw> regKey = {reg.of("BELEGNUM"), reg.of("BELEGART"), reg.of("KDNR")};
    plan.steps.push_back(appendStep(fakt.path().stem().string(), reg.fields(), regKey, "Belegregister"));

    // The direct-dispatch address of the document.
    if (dr.directDispatch && dr.dispatch) {
        if (Table* dv = tables("fakt_dv")) {
            Image a(*dv);
            a.set("BELEGNUM", Value(dr.number)).set("KDNR", Value(dr.kdnr)).set("DATUM", Value(dr.date));
            a.set("ANREDE", Value(dr.dispatch->anrede)).set("NAME", Value(dr.dispatch->name));
            a.set("STRASSE", Value(dr.dispatch->strasse)).set("ADR1", Value(dr.dispatch->strasse));
            a.set("PLZ", Value(dr.dispatch->plz)).set("ORT", Value(dr.dispatch->ort)).set("LAND", Value(dr.dispatch->land));
            plan.steps.push_back(appendStep("fakt_dv", a.fields(), {a.of("BELEGNUM"), a.of("KDNR")}, "Direktversand"));
        }
    }

    // The order lines, the rest lines of split lines and their texts.
    const std::string lineTable = lines->path().stem().string();
    size_t rest = 0;
    std::vector<std::array<std::string, 3>> split;
    for (const DraftLine& dl : dr.lines) {
        const MarkedLine& l = dl.line;
        Image src(*lines);
        for (const auto& f : dl.image) src.raw(f);
        uint32_t recno = 0;
        lines->setOrder(depotTable ? common::orders::DEPOT_ORDER_NO : common::orders::AUF_ORDER_NO);
        if (lines->seek(Value(l.aufNr))) recno = lines->recno();
        const double q = quantityInvoiced(l);
        const double u = l.anz == 0 ? 0 : l.gesamt / l.anz;
        const double sign = credit ? -1.0 : 1.0;
        const double anz = l.toInvoice ? sign * std::fabs(q) : (credit ? -std::fabs(l.anz) : l.anz);
        const double ges = l.toInvoice ? sign * std::fabs(money(q * u)) : (credit ? -std::fabs(l.gesamt) : l.gesamt);
        if (sale) {
            // The sold depot line comes over to the order lines, invoiced, before it leaves the depot.
            Image copy(*auf);
            for (const auto& f : dl.image) copy.raw(f);
            copy.set("ANZ", Value(anz, 5, 0)).num("GESAMT", ges).set("MARKIERT", Value(false));
            copy.set("AN_MGR", Value(Date())).set("FAKT_DATUM", Value(dr.date)).set("FAKT_NR", Value(dr.number));
            copy.set("CURR", Value(dr.currency));
            copy.set("TIMESTAMP", Value(xq::right(xq::dtos(today), 6) + " " + now.substr(0, 2) + now.substr(3, 2) + now.substr(6, 2)));
            plan.steps.push_back(appendStep("auftrag", copy.fields(), {copy.of("AUF_NR"), copy.of("FAKT_NR")},
                                            "Auftragszeile " + l.aufNr));
            JournalStep del;
            del.kind = StepKind::Delete;
            del.table = lineTable;
            del.recno = recno;
            del.key = {src.of("AUF_NR"), src.of("KDNR")};
            del.label = "Depotzeile " + l.aufNr;
            plan.steps.push_back(del);
        } else {
            std::vector<FieldChange> ch = {setTo(rawValue(*lines, "FAKT_DATUM", Value(dr.date))),
                                           setTo(rawValue(*lines, "FAKT_NR", Value(dr.number))),
                                           setTo(rawValue(*lines, "CURR", Value(dr.currency))),
                                           setTo(rawValue(*lines, "ANZ", Value(anz, 5, 0))),
                                           setTo(rawValue(*lines, "GESAMT", Value(ges, 12, 2)))};
            if (dr.kind == DocKind::TransCredit && lines->fieldIndex("GSART") >= 0)
                ch.push_back(setTo(rawValue(*lines, "GSART", Value(9.0, 1, 0))));
            JournalStep st = updateStep(lineTable, recno, {src.of("AUF_NR")}, ch, "Auftragszeile " + l.aufNr);
            // The number goes only on a line still open (or already ours after a crash).
            st.expect = {rawValue(*lines, "FAKT_NR", Value(std::string()))};
            plan.steps.push_back(st);
        }
        if (l.toInvoice) {
            const double b = l.anz - q;
            const std::string nr = dr.restNumbers.at(rest++);
            split.push_back({l.aufNr, xq::alltrim(xq::str(q, 5)), xq::alltrim(xq::str(b, 5))});
            Image r(*lines);
            for (const char* f : {"KDNR", "AUF_VOM", "AUF_ART", "VKNR", "ARTNR", "RABATT", "M_RABATT", "CURR", "LFTERMIN",
                                  "VERTR", "PROVISION", "BEARB", "ARTGRP", "SKONTO", "GSART", "FAX", "EKNAME", "AUFNRKD",
                                  "PAKETBEARB", "REMIND", "AN_MGR", "RAB_ALARM", "TIMESTAMP", "LF_ADR", "PREIS", "NETTO"})
                r.raw(src.of(f));
            const bool adjusted = dr.deductionApplied || dr.surchargeApplied;
            r.set("AUF_NR", Value(nr)).set("ANZ", Value(sign * std::fabs(b), 5, 0)).num("GESAMT", sign * std::fabs(money(b * u)));
            r.set("ZZ1", Value(double(dr.terms.zz1), 3, 0));
            r.set("ZZ2", Value(adjusted ? 0.0 : double(l.zz2), 3, 0)).set("ZZ3", Value(adjusted ? 0.0 : double(l.zz3), 3, 0));
            r.set("MARKIERT", Value(false));
            plan.steps.push_back(appendStep(lineTable, r.fields(), {r.of("AUF_NR")}, "Restzeile " + nr));
            if (Table* txt = tables("auftxt")) {
                Image t(*txt);
                t.set("KDNR", Value(dr.kdnr)).set("AUF_NR", Value(nr));
                t.set("TEXT", Value(ip.restText + l.aufNr + ip.restDate + xq::dtoc(l.aufVom, d.kit.entry.dateFormat)));
                plan.steps.push_back(appendStep("auftxt", t.fields(), {t.of("KDNR"), t.of("AUF_NR")}, "Text " + nr));
            }
            // The rest keeps the line's direct-dispatch address.
            if (Table* av = tables("auf_dv")) {
                av->setOrder(common::orders::AV_ORDER_NO);
                if (av->seek(Value(l.aufNr))) {
                    Image a(*av);
                    for (const auto& f : common::recordImage(*av)) a.raw(f);
                    a.set("AUFNR", Value(nr));
                    plan.steps.push_back(appendStep("auf_dv", a.fields(), {a.of("AUFNR")}, "Direktversand " + nr));
                }
            }
        }
    }

    // The customer: revenue and balance, last sale.
    {
        double amount = 0;
        if (ip.customerPerLine) {
            for (const DraftLine& dl : dr.lines) amount += customerEuro(d, lineAmount(dl.line), dl.line.curr);
            amount = money(amount);
        } else {
            amount = customerEuro(d, warenwert, dr.currency);
        }
        double delta = credit ? -amount : amount;
        std::vector<FieldChange> ch = {add("UMSATZLFDJ", delta), add("SALDO", delta),
                                       setTo(rawValue(*kd, "LETZTVK", Value(dr.date)))};
        if (!dr.lines.empty() && dr.lines.front().line.anz > 0 && kd->fieldIndex("LETZTARTNR") >= 0)
            ch.push_back(setTo(rawValue(*kd, "LETZTARTNR", Value(dr.lines.front().line.artnr))));
        plan.steps.push_back(updateStep("kunden", kd->recno(), {rawOf(*kd, "KDNR")}, ch, "Kunde " + dr.kdnr));
    }

    // The articles: counters, stock and its journal, the run-out notice.
    const std::string text = (credit ? ip.creditText : ip.invoiceText) + dr.number + " ( Proc: MachStatistik )";
    std::map<std::string, std::pair<double, Date>> perGroup;
    // A branch desk's view hides the articles it does not sell; the booking reaches them all.
    Table::FilterLifted unfiltered(*art);
    for (const DraftLine& dl : dr.lines) {
        const MarkedLine& l = dl.line;
        const double q = quantityInvoiced(l);
        art->setOrder(common::orders::ART_CODE);
        if (art->seek(Value(l.artnr))) {
            std::vector<FieldChange> ch = {setTo(rawValue(*art, "LETZT_VK", Value(dr.date)))};
            if (!sale) {
                if (art->fieldIndex(ip.boCounter.c_str()) >= 0) ch.push_back(add(ip.boCounter, -q));
                if (art->fieldIndex(ip.vkCounter.c_str()) >= 0) ch.push_back(add(ip.vkCounter, q));
            }
            const double move = credit ? std::fabs(q) : -q;
            if (stock) ch.push_back(add("AKTBESTAND", move));
            int stepNo = int(plan.steps.size());
            plan.steps.push_back(updateStep("artikel", art->recno(), {rawOf(*art, "ARTCODE")}, ch, "Artikel " + xq::alltrim(l.artnr)));
            if (stock) {
                Table* skp = tables("sk_lager");
                if (skp) {
                    Image j(*skp);
                    j.set("ART_ID", Value(rec::text(*art, "ART_ID"))).set("ARTNR", Value(rec::text(*art, "ARTCODE")));
                    j.set("DATUM", Value(today)).set("ZEIT", Value(now)).set("BEARB", Value(d.userCode));
                    j.set("UPD_QTY", Value(move, 12, 2)).set("PROGRAM", Value(ip.journalProgram)).set("TEXT", Value(text));
                    JournalStep js = appendStep("sk_lager", j.fields(),
                                                {j.of("ARTNR"), j.of("DATUM"), j.of("ZEIT"), j.of("TEXT")},
                                                "Lagerprotokoll " + xq::alltrim(l.artnr));
                    js.derived = {{"STOCK_OLD", stepNo, "AKTBESTAND", false}, {"STOCK_NEW", stepNo, "AKTBESTAND", true}};
                    plan.steps.push_back(js);
                }
                int fa = art->fieldIndex("AUSLAUF");
                if (!credit && !ip.runOutCode.empty() && fa >= 0 && art->logical(fa) && q > 0 &&
                    std::fabs(art->num(art->field("AKTBESTAND")) - q) < 0.5) {
                    JournalStep m;
                    m.kind = StepKind::Action;
                    m.action = "runout";
                    m.image = {{"artnr", xq::alltrim(l.artnr)}, {"build", ip.runOutCode}};
                    m.label = "Auslaufmeldung " + xq::alltrim(l.artnr);
                    plan.steps.push_back(m);
                }
            }
        }
        if (depotInv(dr.kind) != 1 && ip.revenuePerGroup) perGroup[l.artgrp].first += customerEuro(d, amountInvoiced(l), l.curr);
    }
    // Revenue per group (not for depot invoices and depot credit notes).
    if (kdu) {
        for (const auto& [grp, amount] : perGroup) {
            std::vector<FieldRaw> k = {rawValue(*kdu, "KDNR", Value(dr.kdnr)), rawValue(*kdu, "ARTGRP", Value(grp))};
            if (seekCustomerGroup(*kdu, dr.kdnr, grp)) {
                plan.steps.push_back(updateStep("kdumsgrp", kdu->recno(), k,
                                                {add("UMS_LFDJ", money(amount.first)),
                                                 setTo(rawValue(*kdu, "ZULETZT", Value(dr.date)))},
                                                "Kundenumsatz " + grp));
            } else {
                Image u(*kdu);
                u.set("KDNR", Value(dr.kdnr)).set("ARTGRP", Value(grp)).num("UMS_LFDJ", money(amount.first));
                u.set("ZULETZT", Value(dr.date));
                plan.steps.push_back(appendStep("kdumsgrp", u.fields(), k, "Kundenumsatz " + grp));
            }
        }
    }

    if (parcel) plan.steps.push_back(appendStep("fakt2gls", parcel->fields(), {parcel->of("FAKT_NR"), parcel->of("KDNR")},
                                                "Paketdienst"));
    plan.steps.push_back(updateStep(fakt.path().stem().string(), 0, regKey,
                                    {setTo(rawValue(fakt, "RDY2PRINT", Value(true)))}, "Druckfreigabe"));
    if (!ip.poolNation.empty()) {
        // When the pool cannot be opened now, its record is still planned (on an empty table of its
        // layout) and the journal stays open until a later start can write it.
        Table* pool = tables("inv_pool");
        std::unique_ptr<Table> scratch;
        fs::path scratchFile;
        if (!pool) {
            scratchFile = fs::temp_directory_path() / ("xq_pool_" + std::to_string(::getpid()) + ".dbf");
            common::createTable(scratchFile, *common::tableLayout("inv_pool"));
            scratch = Table::open(scratchFile);
            pool = scratch.get();
        }
        {
            Image p(*pool);
            p.set("NATION", Value(ip.poolNation)).set("CUST_ID", Value(dr.kdnr)).set("DOCTYPE", Value(std::string(1, type)));
            p.set("DOCNO", Value(dr.number)).set("DATUM", Value(dr.date)).set("BEARB", Value(d.userCode.substr(0, 3)));
            p.set("ZEIT", Value(now)).set("KUNDE", Value(xq::alltrim(dr.customerName) + " " + xq::alltrim(dr.customerTown)));
            p.set("PRINTED", Value(false)).set("ZZ1", Value(double(dr.terms.zz1), 3, 0));
            plan.steps.push_back(appendStep("inv_pool", p.fields(), {p.of("NATION"), p.of("DOCTYPE"), p.of("DOCNO")},
                                            "Druckpool"));
        }
        if (scratch) {
            scratch->close();
            std::error_code ec;
            fs::remove(scratchFile, ec);
        }
    }
    if (!split.empty()) {
        JournalStep m;
        m.kind = StepKind::Action;
        m.action = "partial";
        m.image = {{"kdnr", dr.kdnr}};
        for (const auto& s : split) {
            m.image.push_back({"aufnr", s[0]});
            m.image.push_back({"q", s[1]});
            m.image.push_back({"b", s[2]});
        }
        m.label = "Teillieferungsmeldung";
        plan.steps.push_back(m);
    }
    JournalStep release;
    release.kind = StepKind::Action;
    release.action = "release";
    release.label = "Reservierungen";
    plan.steps.push_back(release);
    return plan;
}

std::optional<std::string> recheckLines(Desk& d, const InvoiceDraft& dr) {
    PlanTables tables(d);
    const bool depotTable = dr.kind == DocKind::DepotInvoice || dr.kind == DocKind::DepotCredit || dr.kind == DocKind::DepotSale;
    Table* t = tables(depotTable ? "au_depot" : "auftrag");
    if (!t) return std::string("Auftragsdatei nicht zugänglich !");
    for (const DraftLine& dl : dr.lines) {
        t->setOrder(depotTable ? common::orders::DEPOT_ORDER_NO : common::orders::AUF_ORDER_NO);
        std::string why;
        if (!t->seek(Value(dl.line.aufNr)))
            why = "gibt es nicht mehr";
        else if (!t->lockRecord())
            why = "wird gerade bearbeitet";
        else {
            t->skip(0);
            bool open = xq::alltrim(rec::text(*t, "FAKT_NR")).empty();
            bool same = std::fabs(t->num(t->field("ANZ")) - dl.line.anz) < 0.5 &&
                        std::fabs(t->num(t->field("GESAMT")) - dl.line.gesamt) < 0.005;
            t->unlock();
            if (!open) why = "wurde inzwischen fakturiert";
            else if (!same) why = "wurde inzwischen geändert";
        }
        if (!why.empty()) return "Die Position " + dl.line.aufNr + " (" + xq::alltrim(dl.line.artnr) + ");" + why + " !;Es wurde nichts gebucht.";
    }
    return std::nullopt;
}

CommitResult commitInvoice(Desk& d, InvoiceDraft& dr) {
    CommitResult out;
    if (auto why = recheckLines(d, dr)) {
        out.message = *why;
        return out;
    }
    Table& cnf = d.session.area("CNF");
    const bool credit = isCredit(dr.kind);
    try {
        // Numbers first: a crash from here on leaves a gap, never a number twice.
        const InvoiceProfile& ip = invoiceProfile(d.profile);
        auto n = common::advanceCounter(cnf, credit ? ip.creditCounter : ip.invoiceCounter);
        if (!n) {
            out.message = "Keine Belegnummer: es wurde nichts gebucht.";
            return out;
        }
        dr.number = xq::strZero(double(*n), 6);
        dr.restNumbers.clear();
        for (const auto& l : dr.lines) {
            if (!l.line.toInvoice) continue;
            auto r = NEUAUFNUM(d);
            if (!r) {
                out.message = "Keine Auftragsnummer für die Restzeile: es wurde nichts gebucht.";
                return out;
            }
            dr.restNumbers.push_back(*r);
        }
    } catch (const std::exception& e) {
        out.message = std::string(e.what()) + ";Es wurde nichts gebucht.";
        return out;
    }
    JournalPlan plan;
    try {
        plan = invoicePlan(d, dr);
    } catch (const std::exception& e) {
        out.message = std::string(e.what()) + ";Es wurde nichts gebucht.";
        return out;
    }
    PlanRun run = runDocumentPlan(d, documentJournalName(d, docType(dr.kind), dr.number), plan);
    out.booked = run.outcome != PlanOutcome::Refused;
    out.message = run.message;
    return out;
}

}  // namespace xq::orders

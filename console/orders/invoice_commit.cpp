#include "console/orders/invoice_commit.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <ctime>
#include <map>

#include "common/catalogue.h"
#include "common/config.h"
#include "common/desk_fields.h"
#include "common/drawnote.h"
#include "common/fields.h"
#include "common/orders.h"
#include "common/protocol.h"
#include "common/rates.h"
#include "console/orders/booking_fields.h"
#include "console/orders/export_money.h"
#include "console/orders/invoice_journal.h"
#include "console/orders/invoice_profile.h"
#include "console/orders/order_lines.h"
#include "console/orders/register_fields.h"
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


std::string nameOf(const Table& t, int field) { return t.fieldDef(field).name; }

// A record image built field by field for one table, by the table's field handles (resolved when
// the plan takes the table, so that a field the table lacks fails before anything is planned).
class Image {
public:
    explicit Image(const Table& t) : t_(t) {}
    Image& set(int field, const Value& v) {
        const std::string name = nameOf(t_, field);
        for (auto& f : fields_)
            if (f.field == name) {
                f = rawValue(t_, name, v);
                return *this;
            }
        fields_.push_back(rawValue(t_, name, v));
        return *this;
    }
    Image& num(int field, double v) { return set(field, Value(v, 12, 2)); }
    // A field of a copied record (another table's image): the fields of the source that this table
    // lacks stay behind (the export lines' dispatch day, fields of older order-line tables).
    Image& raw(const FieldRaw& f) {
        if (t_.fieldIndex(f.field) >= 0) fields_.push_back(f);
        return *this;
    }
    const std::vector<FieldRaw>& fields() const { return fields_; }
    FieldRaw of(int field) const {
        const std::string name = nameOf(t_, field);
        for (const auto& f : fields_)
            if (f.field == name) return f;
        return rawValue(t_, name, Value(std::string()));
    }

private:
    const Table& t_;
    std::vector<FieldRaw> fields_;
};

using common::TableIfAny;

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

FieldChange add(const Table& t, int field, double delta) { return {nameOf(t, field), true, delta, ""}; }
FieldChange setTo(const FieldRaw& f) { return {f.field, false, 0, f.raw}; }
FieldChange setTo(const Table& t, int field, const Value& v) { return setTo(rawValue(t, nameOf(t, field), v)); }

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

// The document number the line carried when the run copied it (trimmed; empty when open).
std::string copiedFaktNr(const DraftLine& dl) {
    for (const auto& f : dl.image)
        if (f.field == "FAKT_NR") return xq::alltrim(f.raw);
    return {};
}

// Documents whose lines may lie on a depot invoice already: the sale from the depot and the depot
// credit note.
bool onDepotDocument(DocKind k) { return k == DocKind::DepotSale || k == DocKind::DepotCredit; }

// The order-line tables of a document's plan and their handles.
struct LineTables {
    Table& lines;   // the lines the document takes (auftrag, or au_depot for depot documents)
    const LineFields& lf;
    Table& auf;     // the order lines a sale from the depot copies its lines to
    const LineFields& auff;
    const TableIfAny<OrderTextFields>& txt;
    Table* av;
    const std::optional<DispatchFields>& avf;
};

// The tables of a document's counters and their handles.
struct StatisticsTables {
    Table& kd;
    const common::CustomerFields& kf;
    Table& art;
    const common::ArticleFields& af;
    const TableIfAny<common::StockJournalFields>& skp;
    const TableIfAny<GroupRevenueFields>& kdu;
    int boCounter, vkCounter;   // the build's counters on the articles (-1: none)
};

// AUFABGLEICH: the order lines of the document. Each line gets the document's number, date and
// currency (a split line keeps the quantity invoiced and leaves an open rest line with a new
// number and its text); a credit note stores quantity and total negative whatever sign the line
// was entered with; a sale from the depot moves its lines, invoiced, from the depot to the order
// lines. Returns the split list {order number, invoiced, left} for the partial-delivery notice.
std::vector<std::array<std::string, 3>> AUFABGLEICH(Desk& d, const InvoiceDraft& dr, const LineTables& t,
                                                    const std::string& now, JournalPlan& plan) {
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    const bool credit = isCredit(dr.kind);
    const bool sale = dr.kind == DocKind::DepotSale;
    const bool depotTable = dr.kind == DocKind::DepotInvoice || dr.kind == DocKind::DepotCredit || sale;
    const Date today = d.today;
    Table* lines = &t.lines;
    Table* auf = &t.auf;
    const LineFields& lf = t.lf;
    const LineFields& auff = t.auff;
    const TableIfAny<OrderTextFields>& txt = t.txt;
    Table* av = t.av;
    const std::optional<DispatchFields>& avf = t.avf;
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
            copy.set(auff.ANZ, Value(anz, 5, 0)).num(auff.GESAMT, ges).set(auff.MARKIERT, Value(false));
            copy.set(auff.AN_MGR, Value(Date())).set(auff.FAKT_DATUM, Value(dr.date)).set(auff.FAKT_NR, Value(dr.number));
            copy.set(auff.CURR, Value(dr.currency));
            copy.set(auff.TIMESTAMP, Value(xq::right(xq::dtos(today), 6) + " " + now.substr(0, 2) + now.substr(3, 2) + now.substr(6, 2)));
            plan.steps.push_back(appendStep("auftrag", copy.fields(), {copy.of(auff.AUF_NR), copy.of(auff.FAKT_NR)},
                                            "Auftragszeile " + l.aufNr));
            JournalStep del;
            del.kind = StepKind::Delete;
            del.table = lineTable;
            del.recno = recno;
            del.key = {src.of(lf.AUF_NR), src.of(lf.KDNR)};
            del.label = "Depotzeile " + l.aufNr;
            plan.steps.push_back(del);
        } else {
            std::vector<FieldChange> ch = {setTo(*lines, lf.FAKT_DATUM, Value(dr.date)),
                                           setTo(*lines, lf.FAKT_NR, Value(dr.number)),
                                           setTo(*lines, lf.CURR, Value(dr.currency)),
                                           setTo(*lines, lf.ANZ, Value(anz, 5, 0)),
                                           setTo(*lines, lf.GESAMT, Value(ges, 12, 2))};
            if (dr.kind == DocKind::TransCredit) ch.push_back(setTo(*lines, lf.GSART, Value(9.0, 1, 0)));
            JournalStep st = updateStep(lineTable, recno, {src.of(lf.AUF_NR)}, ch, "Auftragszeile " + l.aufNr);
            // The number goes only on a line as the run copied it: open, or for a depot credit note
            // on its depot invoice (or already ours after a crash).
            const std::string carried = onDepotDocument(dr.kind) ? copiedFaktNr(dl) : std::string();
            st.expect = {rawValue(*lines, nameOf(*lines, lf.FAKT_NR), Value(carried))};
            plan.steps.push_back(st);
        }
        if (l.toInvoice) {
            const double b = l.anz - q;
            const std::string nr = dr.restNumbers.at(rest++);
            split.push_back({l.aufNr, xq::alltrim(xq::str(q, 5)), xq::alltrim(xq::str(b, 5))});
            Image r(*lines);
            for (int f : {lf.KDNR, lf.AUF_VOM, lf.AUF_ART, lf.VKNR, lf.ARTNR, lf.RABATT, lf.M_RABATT, lf.CURR, lf.LFTERMIN,
                          lf.VERTR, lf.PROVISION, lf.BEARB, lf.ARTGRP, lf.SKONTO, lf.GSART, lf.FAX, lf.EKNAME, lf.AUFNRKD,
                          lf.PAKETBEARB, lf.REMIND, lf.AN_MGR, lf.RAB_ALARM, lf.TIMESTAMP, lf.LF_ADR, lf.PREIS, lf.NETTO})
                if (f >= 0) r.raw(src.of(f));   // the unit prices where the table has them
            const bool adjusted = dr.deductionApplied || dr.surchargeApplied;
            r.set(lf.AUF_NR, Value(nr)).set(lf.ANZ, Value(sign * std::fabs(b), 5, 0)).num(lf.GESAMT, sign * std::fabs(money(b * u)));
            r.set(lf.ZZ1, Value(double(dr.terms.zz1), 3, 0));
            r.set(lf.ZZ2, Value(adjusted ? 0.0 : double(l.zz2), 3, 0)).set(lf.ZZ3, Value(adjusted ? 0.0 : double(l.zz3), 3, 0));
            r.set(lf.MARKIERT, Value(false));
            plan.steps.push_back(appendStep(lineTable, r.fields(), {r.of(lf.AUF_NR)}, "Restzeile " + nr));
            if (txt) {
                const OrderTextFields& tf = *txt.f;
                Image t(*txt.table);
                t.set(tf.KDNR, Value(dr.kdnr)).set(tf.AUF_NR, Value(nr));
                t.set(tf.TEXT, Value(ip.restText + l.aufNr + ip.restDate + xq::dtoc(l.aufVom, d.kit.entry.dateFormat)));
                plan.steps.push_back(appendStep("auftxt", t.fields(), {t.of(tf.KDNR), t.of(tf.AUF_NR)}, "Text " + nr));
            }
            // The rest keeps the line's direct-dispatch address.
            if (av) {
                av->setOrder(common::orders::AV_ORDER_NO);
                if (av->seek(Value(l.aufNr))) {
                    Image a(*av);
                    for (const auto& f : common::recordImage(*av)) a.raw(f);
                    a.set(avf->NUMBER, Value(nr));
                    plan.steps.push_back(appendStep("auf_dv", a.fields(), {a.of(avf->NUMBER)}, "Direktversand " + nr));
                }
            }
        }
    }
    return split;
}

// MACHSTATISTIK: what a document does to the counters: the customer's revenue, balance and last
// sale, each article's sales and backorder counters, its stock with the stock journal and the
// run-out notice, and the customer's revenue per article group.
void MACHSTATISTIK(Desk& d, const InvoiceDraft& dr, const StatisticsTables& st, bool stock, double warenwert,
                   const std::string& now, JournalPlan& plan) {
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    const bool credit = isCredit(dr.kind);
    const bool sale = dr.kind == DocKind::DepotSale;
    const Date today = d.today;
    Table* kd = &st.kd;
    Table* art = &st.art;
    const common::CustomerFields& kf = st.kf;
    const common::ArticleFields& af = st.af;
    const TableIfAny<common::StockJournalFields>& skp = st.skp;
    const TableIfAny<GroupRevenueFields>& kdu = st.kdu;
    const int boCounter = st.boCounter, vkCounter = st.vkCounter;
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
        std::vector<FieldChange> ch = {add(*kd, kf.UMSATZLFDJ, delta), add(*kd, kf.SALDO, delta),
                                       setTo(*kd, kf.LETZTVK, Value(dr.date))};
        if (!dr.lines.empty() && dr.lines.front().line.anz > 0)
            ch.push_back(setTo(*kd, kf.LETZTARTNR, Value(dr.lines.front().line.artnr)));
        plan.steps.push_back(updateStep("kunden", kd->recno(), {rawOf(*kd, nameOf(*kd, kf.KDNR))}, ch, "Kunde " + dr.kdnr));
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
            std::vector<FieldChange> ch = {setTo(*art, af.LETZT_VK, Value(dr.date))};
            if (!sale) {
                // The backorder counter takes back what entry added, with the line's own sign; a line
                // already on a depot invoice had it taken back by that invoice.
                if (boCounter >= 0 && copiedFaktNr(dl).empty()) ch.push_back(add(*art, boCounter, -q));
                // Sold pieces move in the document's direction whatever sign the line was entered
                // with: a credit note over an ordinary line takes them back.
                if (vkCounter >= 0) ch.push_back(add(*art, vkCounter, credit ? -std::fabs(q) : q));
            }
            const double move = credit ? std::fabs(q) : -q;
            if (stock) ch.push_back(add(*art, af.AKTBESTAND, move));
            int stepNo = int(plan.steps.size());
            plan.steps.push_back(updateStep("artikel", art->recno(), {rawOf(*art, nameOf(*art, af.ARTCODE))}, ch,
                                            "Artikel " + xq::alltrim(l.artnr)));
            if (stock) {
                if (skp) {
                    const common::StockJournalFields& jf = *skp.f;
                    Image j(*skp.table);
                    j.set(jf.ART_ID, Value(art->str(af.ART_ID))).set(jf.ARTNR, Value(art->str(af.ARTCODE)));
                    j.set(jf.DATUM, Value(today)).set(jf.ZEIT, Value(now)).set(jf.BEARB, Value(d.userCode));
                    j.set(jf.UPD_QTY, Value(move, 12, 2)).set(jf.PROGRAM, Value(ip.journalProgram)).set(jf.TEXT, Value(text));
                    JournalStep js = appendStep("sk_lager", j.fields(),
                                                {j.of(jf.ARTNR), j.of(jf.DATUM), j.of(jf.ZEIT), j.of(jf.TEXT)},
                                                "Lagerprotokoll " + xq::alltrim(l.artnr));
                    const std::string stockField = nameOf(*art, af.AKTBESTAND);
                    js.derived = {{nameOf(*skp.table, jf.STOCK_OLD), stepNo, stockField, false},
                                  {nameOf(*skp.table, jf.STOCK_NEW), stepNo, stockField, true}};
                    plan.steps.push_back(js);
                }
                if (!credit && !ip.runOutCode.empty() && art->logical(af.AUSLAUF) && q > 0 &&
                    std::fabs(art->num(af.AKTBESTAND) - q) < 0.5) {
                    JournalStep m;
                    m.kind = StepKind::Action;
                    m.action = "runout";
                    m.image = {{"artnr", xq::alltrim(l.artnr)}, {"build", ip.runOutCode}};
                    m.label = "Auslaufmeldung " + xq::alltrim(l.artnr);
                    plan.steps.push_back(m);
                }
            }
        }
        if (depotInv(dr.kind) != 1 && ip.revenuePerGroup) {
            // The revenue per group falls with a credit note whatever sign its lines carry.
            const double v = credit ? -std::fabs(amountInvoiced(l)) : amountInvoiced(l);
            perGroup[l.artgrp].first += customerEuro(d, v, l.curr);
        }
    }
    // Revenue per group (not for depot invoices and depot credit notes).
    if (kdu) {
        Table& t = *kdu.table;
        const GroupRevenueFields& g = *kdu.f;
        for (const auto& [grp, amount] : perGroup) {
            std::vector<FieldRaw> k = {rawValue(t, nameOf(t, g.KDNR), Value(dr.kdnr)), rawValue(t, nameOf(t, g.ARTGRP), Value(grp))};
            if (seekCustomerGroup(t, dr.kdnr, grp)) {
                plan.steps.push_back(updateStep("kdumsgrp", t.recno(), k,
                                                {add(t, g.UMS_LFDJ, money(amount.first)), setTo(t, g.ZULETZT, Value(dr.date))},
                                                "Kundenumsatz " + grp));
            } else {
                Image u(t);
                u.set(g.KDNR, Value(dr.kdnr)).set(g.ARTGRP, Value(grp)).num(g.UMS_LFDJ, money(amount.first));
                u.set(g.ZULETZT, Value(dr.date));
                plan.steps.push_back(appendStep("kdumsgrp", u.fields(), k, "Kundenumsatz " + grp));
            }
        }
    }
}

}  // namespace

bool movesStock(const InvoiceDraft& draft) {
    if (draft.kind == DocKind::DepotSale || isTrans(draft.kind)) return false;
    return !(!isCredit(draft.kind) && xq::alltrim(draft.versandart).substr(0, 2) == "07");
}

JournalPlan invoicePlan(Desk& d, const InvoiceDraft& dr, PlanTables* given) {
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    PlanTables own(d);
    PlanTables& tables = given ? *given : own;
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
    Table* lines = tables(depotTable ? "au_depot" : "auftrag");
    Table* auf = tables("auftrag");
    if (!lines || !auf || !kd || !art) throw std::runtime_error("Tabellen für die Fakturierung nicht zugänglich");
    // A build without the parcel-service table (deskusa) hands no parcel to the service.
    const bool parcelDue = !credit && stock && xq::alltrim(dr.versandart).substr(0, 2) == "01" &&
                           d.profile.catalogue.find("fakt2gls") != nullptr;

    // Every table's handles before anything is planned: a table lacking a field of the booking
    // stops it here, naming table and field.
    const RegisterFields rf{common::FieldResolver(fakt)};
    if (dr.warehouseShipment && rf.WH_SHIP < 0) common::FieldResolver{fakt}("WH_SHIP");
    if (ip.instrumentRates.size() == 3)   // the build keeps the rates with their currencies
        for (const char* f : {"KLNEU_CUDE", "KLNEU_CUPS", "KLNEU_CUCN"}) common::FieldResolver{fakt}(f);
    const common::CustomerFields kf(*kd);
    const common::ArticleFields af(*art);
    const LineFields lf(*lines);
    const LineFields auff(*auf);
    // The build's counters of sold and backordered pieces; a data set whose articles lack the
    // build's counter (or a build that keeps none) counts nothing there.
    const int boCounter = ip.boCounter.empty() ? -1 : common::FieldResolver(*art).optional(ip.boCounter);
    const int vkCounter = ip.vkCounter.empty() ? -1 : common::FieldResolver(*art).optional(ip.vkCounter);
    TableIfAny<ParcelFields> gls;
    if (parcelDue) {
        gls = TableIfAny<ParcelFields>(tables("fakt2gls"));
        if (!gls) throw std::runtime_error("Paketdienst-Datei nicht zugänglich");
    }
    TableIfAny<common::AddressFields> adr;
    if (parcelDue && !dr.directDispatch && !xq::alltrim(dr.lfAdr).empty()) adr = TableIfAny<common::AddressFields>(d.session.find("ADR"));
    Table* dv = dr.directDispatch && dr.dispatch ? tables("fakt_dv") : nullptr;
    std::optional<DispatchFields> dvf;
    if (dv) dvf.emplace(*dv, "BELEGNUM");
    bool anySplit = false;
    for (const DraftLine& dl : dr.lines) anySplit = anySplit || dl.line.toInvoice.has_value();
    TableIfAny<OrderTextFields> txt;
    Table* av = nullptr;
    std::optional<DispatchFields> avf;
    if (anySplit) {
        txt = TableIfAny<OrderTextFields>(tables("auftxt"));
        av = tables("auf_dv");
        if (av) avf.emplace(*av, "AUFNR");
    }
    TableIfAny<common::StockJournalFields> skp;
    if (stock) skp = TableIfAny<common::StockJournalFields>(tables("sk_lager"));
    const TableIfAny<GroupRevenueFields> kdu(d.session.find("KDU"));

    // The parcel record and its remark lines for the register.
    std::string gpBem1, gpBem2;
    std::optional<Image> parcel;
    kd->setOrder(common::orders::KD_NUMBER);
    if (!kd->seek(Value(dr.kdnr))) throw std::runtime_error("Kunde " + dr.kdnr + " nicht gefunden");
    if (parcelDue) {
        const ParcelFields& g = *gls.f;
        parcel.emplace(*gls.table);
        parcel->set(g.FAKT_NR, Value(dr.number)).set(g.KDNR, Value(dr.kdnr));
        auto country = [](std::string_view land) { return xq::alltrim(land).substr(0, 3); };
        auto postcode = [&ip](std::string_view plz, std::string_view land) {
            return ip.ownCountryPrefix ? CGETPLZ(plz, land) : postcodeOf(plz, !xq::alltrim(land).empty());
        };
        if (dr.directDispatch && dr.dispatch) {
            const DocumentAddress& a = *dr.dispatch;
            parcel->set(g.NAME1, Value(a.anrede)).set(g.NAME2, Value(a.name)).set(g.STRASSE, Value(a.strasse));
            parcel->set(g.PLZ, Value(postcode(a.plz, a.land))).set(g.ORT, Value(a.ort));
            parcel->set(g.LKZ, Value(country(a.land))).set(g.SONDADR, Value(std::string("DVersand")));
        } else if (!xq::alltrim(dr.lfAdr).empty()) {
            bool found = false;
            if (adr) {
                adr.table->setOrder(common::orders::ADR_CUSTOMER);
                found = adr.table->seek(Value(dr.kdnr + xq::padr(dr.lfAdr, 2)));
            }
            if (!found) {
                // A delivery address that is gone does not hold the invoice up: the parcel record
                // carries an address the parcel program cannot take for a real one, and the register
                // names the missing address, so that dispatch sorts it out by hand.
                const std::string x30(30, 'X');
                parcel->set(g.NAME1, Value(x30)).set(g.NAME2, Value(x30)).set(g.NAME3, Value(x30));
                parcel->set(g.STRASSE, Value(x30)).set(g.PLZ, Value(std::string("9999999999")));
                parcel->set(g.LKZ, Value(std::string("XXX"))).set(g.SONDADR, Value(std::string("LF_Adr")));
                gpBem1 = "ADR   '" + dr.kdnr + "' / '" + dr.lfAdr + "' nicht gefunden !!!";
                gpBem2 = std::string(128, 'X');
            } else {
                const Table& a = *adr.table;
                const common::AddressFields& af2 = *adr.f;
                std::string n1 = a.str(af2.NAME1), n2 = a.str(af2.NAME2);
                parcel->set(g.NAME1, Value(n1)).set(g.NAME2, Value(n2)).set(g.STRASSE, Value(a.str(af2.ADR1)));
                std::string zip = a.str(af2.ZIP);
                if (ip.ownCountryPrefix) zip = CGETPLZ(zip, a.str(af2.NAT));
                parcel->set(g.PLZ, Value(zip)).set(g.ORT, Value(a.str(af2.CITY)));
                parcel->set(g.LKZ, Value(a.str(af2.NAT))).set(g.SONDADR, Value(std::string("LF_Adr")));
                gpBem1 = "ADR " + dr.lfAdr + " OK   " + xq::alltrim(n1) + "; " + xq::alltrim(n2);
                gpBem2 = xq::alltrim(a.str(af2.ADR1)) + "; " + xq::alltrim(a.str(af2.ZIP)) + " " + xq::alltrim(a.str(af2.CITY));
            }
        } else {
            std::string nation = kd->str(kf.NATION);
            parcel->set(g.NAME1, Value(kd->str(kf.NAME1))).set(g.NAME2, Value(kd->str(kf.NAME2)));
            // The street where the customer table keeps it (STRASSE, or the first address line).
            parcel->set(g.STRASSE, Value(kd->str(kf.street())));
            parcel->set(g.PLZ, Value(postcode(kd->str(kf.PLZ), nation))).set(g.ORT, Value(kd->str(kf.ORT)));
            parcel->set(g.LKZ, Value(country(nation)));
        }
        parcel->set(g.DISTRIB, Value(ip.code));
        parcel->set(g.TIMEST_ANG, Value(xq::dtoc(today, DateFormat{}) + " " + now + " " + d.xqName));
        parcel->set(g.GEWAEHLT, Value(false)).set(g.ANFORDERN, Value(false)).set(g.ANZ2GLS, Value(0.0, 3, 0));
    }

    // 0: the register record, not yet ready to print: the anchor of the booking.
    Image reg(fakt);
    const double warenwert = depotInv(dr.kind) == 1 ? 1.0 : dr.goodsValue;
    reg.set(rf.BELEGNUM, Value(dr.number)).set(rf.BELEGART, Value(std::string(1, type))).set(rf.KDNR, Value(dr.kdnr));
    reg.set(rf.DATUM, Value(dr.date)).set(rf.CURRENCY, Value(dr.currency)).set(rf.ZAHLART, Value(dr.zahlart.substr(0, 16)));
    reg.set(rf.SKONTO, Value(dr.skonto, 1, 0)).set(rf.ZZ1, Value(double(dr.terms.zz1), 3, 0));
    reg.set(rf.ZZ2, Value(double(dr.terms.zz2), 3, 0)).set(rf.ZZ3, Value(double(dr.terms.zz3), 3, 0));
    reg.set(rf.TEILZAHLG, Value(dr.terms.zz2 > 0)).set(rf.VERSANDART, Value(dr.versandart));
    reg.num(rf.WARENWERT, warenwert).num(rf.VERPACK, dr.charges.verpack).num(rf.VERSICH, dr.charges.versich);
    reg.num(rf.VERSAND, 0).num(rf.RECHN_AUSG, dr.charges.rechnAusg).num(rf.MINDZUSCHL, dr.charges.mindzuschl);
    reg.num(rf.ZUSCHL1, dr.charges.zuschl1).set(rf.ZUSTXT1, Value(dr.charges.zustxt1));
    reg.num(rf.KLNEU_VERS, dr.charges.klneuVers);
    reg.num(rf.KLNEU_INDE, dr.charges.inDe).num(rf.KLNEU_PRDE, dr.charges.prDe);
    reg.num(rf.KLNEU_INPS, dr.charges.inPs).num(rf.KLNEU_PRPS, dr.charges.prPs);
    reg.num(rf.KLNEU_INCN, dr.charges.inCn).num(rf.KLNEU_PRCN, dr.charges.prCn);
    if (ip.instrumentRates.size() == 3) {
        // The rates as agreed in their own currencies; the charges above are converted.
        const int rate[] = {rf.KLNEU_PRDE, rf.KLNEU_PRPS, rf.KLNEU_PRCN};
        const int curr[] = {rf.KLNEU_CUDE, rf.KLNEU_CUPS, rf.KLNEU_CUCN};
        for (size_t i = 0; i < 3; ++i)
            reg.num(rate[i], ip.instrumentRates[i].rate).set(curr[i], Value(ip.instrumentRates[i].currency));
    }
    if (dr.deductionApplied) reg.num(rf.CURR_MINUS, dr.totals.currMinus);
    if (dr.surchargeApplied) reg.num(rf.CURR_PLUS, dr.totals.currPlus);
    reg.num(rf.GESBETRAG, dr.totals.net).num(rf.MWST_SATZ, dr.vatRate).num(rf.MWST, dr.totals.vat).num(rf.TOTAL, dr.totals.gross);
    reg.set(rf.TEXT, Value(dr.text)).set(rf.BEARBEITER, Value(d.userCode)).set(rf.DEPOTINV, Value(double(ip.depotInvOf(dr.kind)), 1, 0));
    reg.set(rf.DVERSAND, Value(dr.directDispatch)).set(rf.LF_ADR, Value(dr.lfAdr));
    // Only the branch and US registers know the warehouse shipment (checked above when it is one).
    if (rf.WH_SHIP >= 0) reg.set(rf.WH_SHIP, Value(dr.warehouseShipment));
    if (bookedAtOnce) {
        reg.set(rf.DFUE, Value(true)).set(rf.RAUS_PER, Value(dr.versandart)).set(rf.RAUS_VON, Value(std::string("CMP")));
        reg.set(rf.RAUS_AM, Value(today));
    }
    reg.set(rf.TIMESTAMP, Value(xq::dtoc(today, DateFormat{}) + " " + now.substr(0, 5) + " " + d.userCode));
    reg.set(rf.GP_BEM1, Value(gpBem1)).set(rf.GP_BEM2, Value(gpBem2));
    reg.set(rf.RDY2PRINT, Value(false)).set(rf.PRINTED, Value(false));
    const std::vector<FieldRaw> regKey = {reg.of(rf.BELEGNUM), reg.of(rf.BELEGART), reg.of(rf.KDNR)};
    plan.steps.push_back(appendStep(fakt.path().stem().string(), reg.fields(), regKey, "Belegregister"));

    // The direct-dispatch address of the document.
    if (dv) {
        const DispatchFields& f = *dvf;
        Image a(*dv);
        a.set(f.NUMBER, Value(dr.number)).set(f.KDNR, Value(dr.kdnr)).set(f.DATUM, Value(dr.date));
        a.set(f.ANREDE, Value(dr.dispatch->anrede)).set(f.NAME, Value(dr.dispatch->name));
        a.set(f.street(), Value(dr.dispatch->strasse));
        a.set(f.PLZ, Value(dr.dispatch->plz)).set(f.ORT, Value(dr.dispatch->ort)).set(f.LAND, Value(dr.dispatch->land));
        plan.steps.push_back(appendStep("fakt_dv", a.fields(), {a.of(f.NUMBER), a.of(f.KDNR)}, "Direktversand"));
    }

    // The order lines, the rest lines of split lines and their texts.
    const std::vector<std::array<std::string, 3>> split =
        AUFABGLEICH(d, dr, {*lines, lf, *auf, auff, txt, av, avf}, now, plan);

    MACHSTATISTIK(d, dr, {*kd, kf, *art, af, skp, kdu, boCounter, vkCounter}, stock, warenwert, now, plan);

    if (parcel) {
        const ParcelFields& g = *gls.f;
        plan.steps.push_back(appendStep("fakt2gls", parcel->fields(), {parcel->of(g.FAKT_NR), parcel->of(g.KDNR)}, "Paketdienst"));
    }
    plan.steps.push_back(updateStep(fakt.path().stem().string(), 0, regKey, {setTo(fakt, rf.RDY2PRINT, Value(true))},
                                    "Druckfreigabe"));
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
            const PoolFields pf{common::FieldResolver(*pool)};
            Image p(*pool);
            p.set(pf.NATION, Value(ip.poolNation)).set(pf.CUST_ID, Value(dr.kdnr)).set(pf.DOCTYPE, Value(std::string(1, type)));
            p.set(pf.DOCNO, Value(dr.number)).set(pf.DATUM, Value(dr.date)).set(pf.BEARB, Value(d.userCode.substr(0, 3)));
            p.set(pf.ZEIT, Value(now)).set(pf.KUNDE, Value(xq::alltrim(dr.customerName) + " " + xq::alltrim(dr.customerTown)));
            p.set(pf.PRINTED, Value(false)).set(pf.ZZ1, Value(double(dr.terms.zz1), 3, 0));
            plan.steps.push_back(appendStep("inv_pool", p.fields(), {p.of(pf.NATION), p.of(pf.DOCTYPE), p.of(pf.DOCNO)},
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

std::optional<std::string> recheckLines(Desk& d, const InvoiceDraft& dr, PlanTables* given) {
    PlanTables own(d);
    PlanTables& tables = given ? *given : own;
    const bool depotTable = dr.kind == DocKind::DepotInvoice || dr.kind == DocKind::DepotCredit || dr.kind == DocKind::DepotSale;
    Table* t = tables(depotTable ? "au_depot" : "auftrag");
    if (!t) return std::string("Auftragsdatei nicht zugänglich !");
    const LineFields f(*t);
    for (const DraftLine& dl : dr.lines) {
        t->setOrder(depotTable ? common::orders::DEPOT_ORDER_NO : common::orders::AUF_ORDER_NO);
        std::string why;
        if (!t->seek(Value(dl.line.aufNr)))
            why = "gibt es nicht mehr";
        else if (!t->lockRecord())
            why = "wird gerade bearbeitet";
        else {
            t->skip(0);
            // A sale from the depot and a depot credit note take lines that lie on a depot invoice:
            // such a line must still carry the number it had when the run copied it.
            const std::string expected = onDepotDocument(dr.kind) ? copiedFaktNr(dl) : std::string();
            bool open = xq::alltrim(t->str(f.FAKT_NR)) == expected;
            bool same = std::fabs(t->num(f.ANZ) - dl.line.anz) < 0.5 && std::fabs(t->num(f.GESAMT) - dl.line.gesamt) < 0.005;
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
    // The tables the booking opens (the print pool, the tables the desk has not open) stay open from
    // the check to the run: opened once, not for every plan.
    PlanTables tables(d);
    try {
        if (auto why = recheckLines(d, dr, &tables)) {
            out.message = *why;
            return out;
        }
    } catch (const std::exception& e) {   // a line table without a field of the lines
        out.message = std::string(e.what()) + ";Es wurde nichts gebucht.";
        return out;
    }
    // The whole booking is planned once with blank numbers before a number is drawn: every table it
    // writes is taken with its fields, the delivery address looked up, every record image made. A
    // refusal there leaves the counters as they were (no gap in the document or order numbers).
    try {
        InvoiceDraft trial = dr;
        trial.number.clear();
        trial.restNumbers.clear();
        for (const auto& l : dr.lines)
            if (l.line.toInvoice) trial.restNumbers.emplace_back();
        (void)invoicePlan(d, trial, &tables);
    } catch (const std::exception& e) {
        out.message = std::string(e.what()) + ";Es wurde nichts gebucht.";
        return out;
    }
    Table& cnf = d.session.area("CNF");
    const bool credit = isCredit(dr.kind);
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    const fs::path folder = invoiceJournalFolder(d);
    auto numberText = [](int64_t n) { return xq::strZero(double(n), 6); };
    common::DrawNote note;
    // A number drawn and not booked is given back while no one drew after it (the counter on the
    // disk before the note goes, so that a power cut cannot lose it silently); otherwise it is a gap,
    // written into the journal log with its number.
    auto gap = [&](const std::string& why) {
        const std::string head = documentJournalName(d, docType(dr.kind), dr.number) + ": " + ip.kindWord(dr.kind) + " " +
                                 dr.number + " nicht gebucht";
        bool givenBack = false;
        try {
            givenBack = common::DECRBELNUM(cnf, credit ? ip.creditCounter : ip.invoiceCounter, std::stoll(dr.number));
        } catch (const std::exception&) {
        }
        try {
            if (givenBack) common::flushToDisk(cnf);
        } catch (const std::exception&) {
        }
        common::writeJournalLog(folder, head + (givenBack ? ", Nummer zurückgegeben: " : " (Lücke): ") + why);
        note.remove();
    };
    try {
        // Numbers next: a crash from here on leaves a gap, never a number twice. The number is
        // noted in the journal folder before the counter moves, so that a desk that dies before
        // the booking's journal exists leaves its gap in the journal log (found at the next start).
        auto n = common::drawNoted(
            cnf, credit ? ip.creditCounter : ip.invoiceCounter, kLastDocumentNumber, folder,
            [&](int64_t v) { return documentJournalName(d, docType(dr.kind), numberText(v)); },
            [&](int64_t v) { return ip.kindWord(dr.kind) + " " + numberText(v); });
        if (!n) {
            out.message = "Keine Belegnummer: es wurde nichts gebucht.";
            return out;
        }
        note = std::move(n->note);
        dr.number = numberText(n->number);
        common::atJournalSeam(common::kSeamNumberDrawn);
        dr.restNumbers.clear();
        for (const auto& l : dr.lines) {
            if (!l.line.toInvoice) continue;
            auto r = NEUAUFNUM(d);
            if (!r) {
                out.message = "Keine Auftragsnummer für die Restzeile: es wurde nichts gebucht.";
                gap(out.message);
                return out;
            }
            dr.restNumbers.push_back(*r);
        }
        // The counters on the disk before the booking can be: a power cut must not hand out a
        // number of a booked document again.
        common::flushToDisk(cnf);
    } catch (const common::CounterExhausted&) {
        out.message = documentNumbersExhausted(ip, credit);
        return out;
    } catch (const std::exception& e) {
        out.message = std::string(e.what()) + ";Es wurde nichts gebucht.";
        if (!dr.number.empty()) gap(e.what());
        return out;
    }
    JournalPlan plan;
    try {
        plan = invoicePlan(d, dr, &tables);
    } catch (const std::exception& e) {
        out.message = std::string(e.what()) + ";Es wurde nichts gebucht.";
        gap(e.what());
        return out;
    }
    PlanRun run = runDocumentPlan(d, documentJournalName(d, docType(dr.kind), dr.number), plan, &tables);
    // The journal exists (and tells the rest), or its refusal wrote the gap into the log.
    note.remove();
    out.booked = run.outcome != PlanOutcome::Refused;
    out.message = run.message;
    return out;
}

std::string documentNumbersExhausted(const InvoiceProfile& ip, bool credit) {
    if (ip.english)
        return std::string(credit ? "All credit note numbers up to 999999 are used.;No credit note can be booked !;"
                                  : "All invoice numbers up to 999999 are used.;No invoice can be booked !;");
    return std::string(credit ? "Alle Gutschriftsnummern bis 999999 sind vergeben.;Es kann keine Gutschrift gebucht werden !;"
                              : "Alle Rechnungsnummern bis 999999 sind vergeben.;Es kann keine Rechnung gebucht werden !;");
}

}  // namespace xq::orders

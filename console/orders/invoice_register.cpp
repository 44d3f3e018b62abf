/*
 * Shows the register of booked documents, lets the user find and delete one, and lists a
 * customer's invoiced lines for the order screen. Deletion has two stages: deletionPlan() reads
 * the tables and collects steps without writing, then DELBELEG() passes them to runDocumentPlan()
 * under the document's journal name. The screens work on the shared FAKT, AUF and KD areas, so the
 * current record is the selection passed from one function to the next, and side lookups wrap the
 * table they move in KeepPosition. installInvoicing() connects the lists and the journal recovery
 * to the desk.
 */
#include "console/orders/invoice_register.h"

#include <cmath>
#include <map>
#include <optional>

#include "common/config.h"
#include "common/desk_fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "common/protocol.h"
#include "common/rates.h"
#include "console/core/kit_box.h"
#include "console/core/kit_browse.h"
#include "console/core/kit_menu.h"
#include "console/orders/booking_fields.h"
#include "console/orders/deletion.h"
#include "console/orders/invoice_journal.h"
#include "console/orders/invoice_profile.h"
#include "console/orders/screen_helpers.h"
#include "console/orders/invoicing.h"
#include "console/orders/order_lines.h"
#include "console/orders/order_screen.h"
#include "console/orders/orders.h"
#include "platform/textui/browse_table.h"
#include "platform/textui/colour.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

namespace key = tui::key;
using common::FieldChange;
using common::FieldRaw;
using common::JournalPlan;
using common::JournalStep;
using common::rawOf;
using common::StepKind;
using xbase::Table;

namespace {

using common::ArticleFields;
using common::CustomerFields;
using common::dateAt;
using common::flagAt;
using common::numberAt;
using common::textAt;
using common::trimmedAt;

// The European picture swaps point and comma, so 1234.5 shows as 1.234,50. The default picture is
// ten characters wide, the width the register list blanks at the end of the table.
std::string money(double v, std::string_view picture = "@E 999,999.99") {
    return xq::transform(Value(v, 12, 2), picture);
}

// A character field of the current record as stored (padded), and without blanks at either end;
// "" at the end of the table.
std::string stored(const Table& t, int f) { return t.eof() ? std::string() : t.str(f); }

// The name of a field, for the steps of a plan (which name their fields).
std::string nameOf(const Table& t, int f) { return t.fieldDef(f).name; }

// A field of the current record as stored, for the key of a step.
FieldRaw rawAt(const Table& t, int f) { return {nameOf(t, f), std::string(t.raw(f))}; }

// The stored form of a number in a field of the table (as putNum writes it).
std::string numRaw(const Table& t, int f, double v) {
    // Width and decimals come from the field's definition: in a field five wide without decimals,
    // 3 becomes four blanks and the digit.
    const auto& def = t.fieldDef(f);
    return xq::str(v, def.length, def.decimals);
}

// The step takes the record number from the table's current position, so the caller must stand on
// the record to be changed. The key adds stored values that identify the same record.
JournalStep update(std::string table, const Table& t, std::vector<FieldRaw> key, std::vector<FieldChange> ch,
                   std::string label) {
    JournalStep s;
    s.kind = StepKind::Update;
    s.table = std::move(table);
    s.recno = t.recno();
    s.key = std::move(key);
    s.changes = std::move(ch);
    s.label = std::move(label);
    return s;
}

// Like update(), this needs the table to stand on the record concerned. The caller may still add
// zeroFields to make the removal conditional, as the group revenue does.
JournalStep removal(std::string table, const Table& t, std::vector<FieldRaw> key, std::string label) {
    JournalStep s;
    s.kind = StepKind::Delete;
    s.table = std::move(table);
    s.recno = t.recno();
    s.key = std::move(key);
    s.label = std::move(label);
    return s;
}

// The change is a difference to the value in the record, not a new value, so the plan need not
// know the present stock or revenue.
FieldChange add(const Table& t, int f, double delta) { return {nameOf(t, f), true, delta, ""}; }

// Whether the document booked stock: not a depot sale or trans document, not an invoice whose
// way begins "07".
bool stockMoved(const RegisterDoc& doc, RegisterKind kind) {
    // The "07" rule is tied to type 'R': a credit note with that way still counts as having moved
    // stock. Home depot documents are not excluded here either, since those goods left the store
    // when they were placed.
    if (kind == RegisterKind::DepotSale || kind == RegisterKind::Trans) return false;
    return !(doc.belegart == 'R' && xq::alltrim(doc.versandart).substr(0, 2) == "07");
}

}  // namespace

// Resolves the field handles on each call; a caller that already holds them passes them to the
// overload below.
RegisterDoc readRegisterDoc(const Table& fakt) { return readRegisterDoc(fakt, RegisterFields(fakt)); }

// Copies the current record into a plain value, so later moves in the register do not change it.
// KDNR keeps its padding because deletionPlan() compares it with stored fields and seeks with it,
// while the number is trimmed for comparison with trimmed ones.
RegisterDoc readRegisterDoc(const Table& fakt, const RegisterFields& rf) {
    RegisterDoc r;
    r.belegnum = trimmedAt(fakt, rf.BELEGNUM);
    std::string art = trimmedAt(fakt, rf.BELEGART);
    // An empty type becomes a blank, which registerWord() shows as "- ? -"; art[0] is thus not
    // read from an empty text.
    r.belegart = art.empty() ? ' ' : art[0];
    r.kdnr = stored(fakt, rf.KDNR);
    r.datum = dateAt(fakt, rf.DATUM);
    r.currency = trimmedAt(fakt, rf.CURRENCY);
    r.warenwert = numberAt(fakt, rf.WARENWERT);
    r.depotinv = int(numberAt(fakt, rf.DEPOTINV));
    r.versandart = stored(fakt, rf.VERSANDART);
    r.recno = fakt.recno();
    return r;
}

// Builds the reversal as an ordered list: for each line the log, the line's removal, the article
// and the stock journal, then revenue, print pool, parcel record and register record. Record
// numbers and keys are taken from the tables as they stand now, so the plan is meant to run
// straight after it is built. Throws when a needed table or field is missing.
JournalPlan deletionPlan(Desk& d, const RegisterDoc& doc) {
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    PlanTables tables(d);
    JournalPlan plan;
    // From here on a type other than 'G' is handled as an invoice.
    const bool credit = doc.belegart == 'G';
    plan.title = ip.registerWord(doc.belegart, doc.depotinv) + " " + doc.belegnum + " löschen";
    // What DEPOTINV means depends on the build: the home build's depot documents, the export
    // build's ordinary (1) and trans (2) documents.
    const RegisterKind rk = ip.registerKind(doc.depotinv);
    const bool depot = rk == RegisterKind::Depot;
    const bool stock = stockMoved(doc, rk);
    // The choice follows the kind, not the bare number: DEPOTINV 1 leads to au_depot at home, but
    // to auftrag in the export build, where 1 is ordinary.
    const std::string lineTable = depot ? "au_depot" : "auftrag";
    Table& fakt = d.session.area("FAKT");
    Table* auf = tables(lineTable);
    Table* art = d.session.find("ART");
    Table* kd = d.session.find("KD");
    Table* kdu = d.session.find("KDU");
    // The line table is indispensable, as without it the document's lines could not be found. Null
    // pointers for the other tables skip their part or are tested further down.
    if (!auf) throw std::runtime_error(lineTable + " nicht zugänglich");
    Table* pool = ip.poolNation.empty() ? nullptr : tables("inv_pool");
    // Parcel records are looked up for invoices alone, so a credit note leaves them untouched.
    Table* gls = credit ? nullptr : d.session.find("GLS");
    Table* logTable = tables("logaudel");
    // The stock journal is opened just when stock will be given back; otherwise its absence does
    // not hinder the deletion.
    Table* skp = stock && art ? tables("sk_lager") : nullptr;

    // Every table's handles before anything is read: a table lacking a field the deletion reads
    // or writes stops it here, naming table and field. Customers, articles, revenue, pool and
    // parcel records the desk does not hold are left alone; the logs are checked below, once it
    // is known whether the deletion writes them.
    const RegisterFields rf(fakt);
    const LineFields lf(*auf);
    std::optional<ArticleFields> af;
    if (art) af.emplace(*art);
    std::optional<CustomerFields> kf;
    if (kd) kf.emplace(*kd);
    std::optional<GroupRevenueFields> gf;
    if (kdu) gf.emplace(*kdu);
    std::optional<PoolFields> pf;
    if (pool) pf.emplace(*pool);
    std::optional<ParcelFields> glsf;
    if (gls) glsf.emplace(*gls);
    std::optional<DeletionLogFields> logf;
    if (logTable) logf.emplace(*logTable);
    std::optional<common::StockJournalFields> sf;
    if (skp) sf.emplace(common::FieldResolver(*skp));
    // The build's counter of sold pieces; a data set whose articles lack it counts nothing there.
    const int vk = !art || ip.vkCounter.empty() ? -1 : common::FieldResolver(*art).optional(ip.vkCounter);
    // Goes into the deletion log's nation below; it stays empty when the customer is not found.
    std::string customerNation;
    if (kd) {
        common::KeepPosition keep(*kd);
        kd->setOrder(common::orders::KD_NUMBER);
        if (kd->seek(Value(doc.kdnr))) customerNation = kd->str(kf->NATION);
    }
    // One stamp serves the whole plan. Date and time are part of the log and stock journal keys,
    // so reading the clock again for each line would scatter one deletion over several times.
    common::Stamp now = common::stampNow();
    const std::string text = " UpdStatistik ( Proc: DelBeleg, BelegNr. " + doc.belegnum + " )";

    // The document's lines: number, customer, date and the sign of the quantity.
    struct Line {
        uint32_t recno;
        std::vector<FieldRaw> image;
        std::string aufNr, artnr, artgrp, curr, vknr;
        Date anprod;
        double anz, gesamt;
    };
    // The matching lines are copied out first, so the steps below work from values that do not
    // depend on where the line table stands.
    std::vector<Line> lines;
    {
        common::KeepPosition keep(*auf);
        // Goes through the table by record number, so no index order has to be set; deleted
        // records are still reached this way and are skipped by hand.
        for (uint32_t r = 1; r <= auf->lastRec(); ++r) {
            auf->goTo(r);
            if (auf->deleted()) continue;
            // Number, customer and date must all agree. The customer number is compared with its
            // padding on both sides, the document number trimmed on both.
            if (trimmedAt(*auf, lf.FAKT_NR) != doc.belegnum || stored(*auf, lf.KDNR) != doc.kdnr) continue;
            if (dateAt(*auf, lf.FAKT_DATUM) != doc.datum) continue;
            double anz = numberAt(*auf, lf.ANZ);
            // The sign separates an invoice from a credit note of the same number: a line of -3
            // belongs to the credit note, lines of 3 and of 0 to the invoice.
            if (credit ? anz >= 0 : anz < 0) continue;
            lines.push_back({r, common::recordImage(*auf), trimmedAt(*auf, lf.AUF_NR), stored(*auf, lf.ARTNR),
                             stored(*auf, lf.ARTGRP), trimmedAt(*auf, lf.CURR), stored(*auf, lf.VKNR),
                             dateAt(*auf, lf.ANPROD), anz, numberAt(*auf, lf.GESAMT)});
        }
    }

    // A line is never deleted without its log record, nor its stock given back without the stock
    // journal's: a log table that cannot be opened stops the deletion before anything is written.
    if (!lines.empty() && !logTable) throw std::runtime_error("logaudel nicht zugänglich");
    // Both checks apply when lines exist; a document without lines writes no log and can go
    // without these tables.
    if (!lines.empty() && stock && art && !skp) throw std::runtime_error("sk_lager nicht zugänglich");

    // Amounts are summed by article group, so several lines of one group lead to a single revenue
    // step.
    std::map<std::string, double> perGroup;
    const std::string lineNr = nameOf(*auf, lf.AUF_NR), lineFaktNr = nameOf(*auf, lf.FAKT_NR);
    for (const Line& l : lines) {
        // The deletion log first: a line is never gone without its log record.
        JournalStep log;
        log.kind = StepKind::Append;
        log.table = "logaudel";
        // The log record starts as a full copy of the line; the calls of set below then replace or
        // add the fields that belong to the log.
        log.image = l.image;
        // One value per field: a journal's recovery compares the appended record with the image.
        auto set = [&log](const std::string& field, const std::string& raw) {
            // Field names are compared without regard to case. A field the line already has, such
            // as ANPROD, is overwritten in place, and one it lacks is appended.
            for (auto& f : log.image)
                if (xq::upper(f.field) == xq::upper(field)) {
                    f.raw = raw;
                    return;
                }
            log.image.push_back({field, raw});
        };
        set(nameOf(*logTable, logf->DEL_BY), d.userCode);
        set(nameOf(*logTable, logf->DELDATE), xq::dtos(now.date));
        set(nameOf(*logTable, logf->DELTIME), now.time);
        set(nameOf(*logTable, logf->NAT), deletionLogNation(d.profile.orders, l.vknr, customerNation));
        // As the order screen's delete logs a line: a line never handed to production carries
        // the deletion date, and the date production never sets is left empty.
        set(nameOf(*logTable, logf->ANPROD), xq::dtos(l.anprod.empty() ? now.date : l.anprod));
        set(nameOf(*logTable, logf->AN_MGR), xq::dtos(Date()));
        // These four values identify the log record after it has been appended: order number,
        // document number, and the date and time of this plan.
        log.key = {{nameOf(*logTable, logf->AUF_NR), l.aufNr},
                   {nameOf(*logTable, logf->FAKT_NR), doc.belegnum},
                   {nameOf(*logTable, logf->DELDATE), xq::dtos(now.date)},
                   {nameOf(*logTable, logf->DELTIME), now.time}};
        log.label = "Löschprotokoll " + l.aufNr;
        plan.steps.push_back(log);
        // removal() takes the record number from the table's position, so the line table has to
        // return to this line first.
        auf->goTo(l.recno);
        plan.steps.push_back(removal(lineTable, *auf, {{lineNr, l.aufNr}, {lineFaktNr, doc.belegnum}},
                                     "Auftragszeile " + l.aufNr));
        // An article that is not found, or a missing article table, drops the counter, the stock
        // and its journal for this line; the log and the line's removal remain in the plan.
        if (art) {
            common::KeepPosition keep(*art);
            Table::FilterLifted unfiltered(*art);   // a branch view hides articles it does not sell
            art->setOrder(common::orders::ART_CODE);
            if (art->seek(Value(l.artnr))) {
                std::vector<FieldChange> ch;
                // The quantity carries its sign, so one formula serves both types: an invoiced 3
                // lowers the counter by 3 and raises the stock by 3, and a credited -3 does the
                // opposite.
                if (rk != RegisterKind::DepotSale && vk >= 0) ch.push_back(add(*art, vk, -l.anz));
                if (stock) ch.push_back(add(*art, af->AKTBESTAND, l.anz));
                // A depot sale changes neither counter nor stock, so its list stays empty and no
                // article step is made.
                if (!ch.empty()) {
                    // The index is taken before the push, so it is the position the article step
                    // is about to get; the stock journal refers to that step by it.
                    int stepNo = int(plan.steps.size());
                    plan.steps.push_back(update("artikel", *art, {rawAt(*art, af->ARTCODE)}, ch, "Artikel " + xq::alltrim(l.artnr)));
                    if (stock) {
                        const std::string artcode = stored(*art, af->ARTCODE);
                        // The quantity in the stock journal's own width (right-aligned there).
                        const std::string qty = numRaw(*skp, sf->UPD_QTY, l.anz);
                        const std::string stockField = nameOf(*art, af->AKTBESTAND);
                        JournalStep j;
                        j.kind = StepKind::Append;
                        j.table = "sk_lager";
                        j.image = {{nameOf(*skp, sf->ART_ID), stored(*art, af->ART_ID)},
                                   {nameOf(*skp, sf->ARTNR), artcode},
                                   {nameOf(*skp, sf->DATUM), xq::dtos(now.date)},
                                   {nameOf(*skp, sf->ZEIT), now.time},
                                   {nameOf(*skp, sf->BEARB), d.userCode},
                                   {nameOf(*skp, sf->UPD_QTY), qty},
                                   {nameOf(*skp, sf->PROGRAM), ip.journalProgram},
                                   {nameOf(*skp, sf->TEXT), text}};
                        // The plan's stock records share date, time and text, so article and
                        // quantity are what can tell them apart.
                        j.key = {{nameOf(*skp, sf->ARTNR), artcode},
                                 {nameOf(*skp, sf->DATUM), xq::dtos(now.date)},
                                 {nameOf(*skp, sf->ZEIT), now.time},
                                 {nameOf(*skp, sf->TEXT), text},
                                 {nameOf(*skp, sf->UPD_QTY), qty}};
                        // Old and new stock are not known while planning, so they are tied to the
                        // article step: false stands for the value before its change, true for the
                        // one after. With 20 in stock and 3 given back, they are 20 and 23.
                        j.derived = {{nameOf(*skp, sf->STOCK_OLD), stepNo, stockField, false},
                                     {nameOf(*skp, sf->STOCK_NEW), stepNo, stockField, true}};
                        j.label = "Lagerprotokoll " + xq::alltrim(l.artnr);
                        plan.steps.push_back(j);
                    }
                }
            }
        }
        // The amount is converted from the line's own currency. Depot documents and builds without
        // group revenue add nothing, which leaves the loop below without work.
        if (!depot && ip.revenuePerGroup) perGroup[l.artgrp] += customerEuro(d, l.gesamt, l.curr);
    }

    // Revenue per group where the booking added it; a record left at 0 in all three years goes.
    if (kdu) {
        common::KeepPosition keep(*kdu);
        for (const auto& [grp, amount] : perGroup) {
            // Without a revenue record for this customer and group there is nothing to take back,
            // and none is created.
            if (!seekCustomerGroup(*kdu, doc.kdnr, grp)) continue;
            std::vector<FieldRaw> k = {{nameOf(*kdu, gf->KDNR), doc.kdnr}, {nameOf(*kdu, gf->ARTGRP), grp}};
            plan.steps.push_back(update("kdumsgrp", *kdu, k, {add(*kdu, gf->UMS_LFDJ, -amount)}, "Kundenumsatz " + grp));
            // This must follow the subtraction above, since the removal depends on its result. If
            // this year's 500 falls to 0 and both earlier years are 0, the record goes; with 120
            // in an earlier year it stays.
            JournalStep z = removal("kdumsgrp", *kdu, k, "Kundenumsatz " + grp + " leer");
            z.zeroFields = {nameOf(*kdu, gf->UMS_VVJ), nameOf(*kdu, gf->UMS_VORJ), nameOf(*kdu, gf->UMS_LFDJ)};
            plan.steps.push_back(z);
        }
    }

    // The customer's revenue, once per document as it was booked (depot documents 1). SALDO is
    // accounting's, which books the reversal itself.
    if (kd) {
        common::KeepPosition keep(*kd);
        kd->setOrder(common::orders::KD_NUMBER);
        if (kd->seek(Value(doc.kdnr))) {
            // Taken from the document's goods value, not from the sum of its lines. For a booked
            // value of 200, deleting an invoice takes 200 off the customer and deleting a credit
            // note adds 200; a depot document counts as 1 either way.
            double booked = depot ? 1.0 : customerEuro(d, doc.warenwert, doc.currency);
            double delta = credit ? booked : -booked;
            plan.steps.push_back(update("kunden", *kd, {rawAt(*kd, kf->KDNR)}, {add(*kd, kf->UMSATZLFDJ, delta)},
                                        "Kunde " + doc.kdnr));
        }
    }

    // The print pool's entry of this document.
    if (pool) {
        common::KeepPosition keep(*pool);
        pool->setOrder(common::orders::NATURAL);
        const std::string type(1, doc.belegart);
        // Searches from the end, so the entry with the highest record number is taken when several
        // match, and the break leaves older ones alone. An empty table gives 0 records and the
        // loop does not start.
        for (uint32_t r = pool->lastRec(); r >= 1; --r) {
            pool->goTo(r);
            if (pool->deleted()) continue;
            // The type is compared as well, because an invoice and a credit note may carry the
            // same number.
            if (trimmedAt(*pool, pf->NATION) == ip.poolNation && trimmedAt(*pool, pf->DOCNO) == doc.belegnum &&
                trimmedAt(*pool, pf->DOCTYPE) == type) {
                plan.steps.push_back(removal("inv_pool", *pool,
                                             {{nameOf(*pool, pf->NATION), ip.poolNation},
                                              {nameOf(*pool, pf->DOCNO), doc.belegnum},
                                              {nameOf(*pool, pf->DOCTYPE), type}},
                                             "Druckpool"));
                break;
            }
        }
    }
    // A parcel record the parcel program has not taken yet.
    if (gls) {
        common::KeepPosition keep(*gls);
        gls->setOrder(common::orders::NATURAL);
        for (uint32_t r = gls->lastRec(); r >= 1; --r) {
            gls->goTo(r);
            if (gls->deleted()) continue;
            if (trimmedAt(*gls, glsf->FAKT_NR) == doc.belegnum && stored(*gls, glsf->KDNR) == doc.kdnr &&
                trimmedAt(*gls, glsf->TIMEST_GLS).empty()) {
                // The empty time stamp is part of the key, so the step describes a record that is
                // still waiting and not one stamped after the plan was built.
                plan.steps.push_back(removal("fakt2gls", *gls,
                                             {{nameOf(*gls, glsf->FAKT_NR), doc.belegnum},
                                              {nameOf(*gls, glsf->KDNR), doc.kdnr},
                                              {nameOf(*gls, glsf->TIMEST_GLS), ""}},
                                             "Paketdienst"));
                break;
            }
        }
    }
    // The register record last.
    {
        common::KeepPosition keep(fakt);
        // Back to the record read at the start, whatever the register's position has become since.
        fakt.goTo(doc.recno);
        // The table name comes from the open file itself, so the step names the file this build
        // really uses.
        plan.steps.push_back(removal(fakt.path().stem().string(), fakt,
                                     {{nameOf(fakt, rf.BELEGNUM), doc.belegnum},
                                      {nameOf(fakt, rf.BELEGART), std::string(1, doc.belegart)}},
                                     "Belegregister"));
    }
    // The first step must be one whose effect can be seen: with no line to log, the register's
    // record is the anchor (a document without lines deletes pool entry and record only).
    return plan;
}

// Works on the register's current record and leaves quietly when there is none or it has no
// number. The order matters: confirmation, the check for an open journal, the plan, then its run,
// so that nothing is written before the last step.
void DELBELEG(Desk& d) {
    Table& fakt = d.session.area("FAKT");
    const RegisterFields rf(fakt);
    if (fakt.eof()) return;
    RegisterDoc doc = readRegisterDoc(fakt, rf);
    if (doc.belegnum.empty()) return;
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    const std::string word = ip.registerWord(doc.belegart, doc.depotinv);
    std::vector<std::string> q;
    if (ip.english)
        q = {"Delete " + word, std::string(1, doc.belegart) + doc.belegnum, "?"};
    else
        q = {"Soll die " + word, std::string(1, doc.belegart) + doc.belegnum, "gelöscht werden ??"};
    // Answers count from 1, so 2 is the yes in both languages; any other result ends the deletion.
    // The no stands first in the list.
    int answer = desk::ABFRBOX(d.kit, q, ip.english ? std::vector<std::string>{" no ", " yes "}
                                                    : std::vector<std::string>{" nein ", " ja "});
    if (answer != 2) return;
    // Checked before planning, because a document with an open journal may have just part of its
    // records written, and a plan built from them would reverse the wrong amounts.
    if (hasOpenJournal(d, doc.belegart, doc.belegnum)) {
        desk::NMYALERT(d.kit, word + " " + doc.belegnum + " ist noch nicht fertig gebucht;und kann jetzt nicht gelöscht werden !",
                       {"OK ┘"});
        return;
    }
    JournalPlan plan;
    try {
        // Errors caught here come from building the plan, which writes nothing, so the message
        // that the document is not deleted holds.
        plan = deletionPlan(d, doc);
    } catch (const std::exception& e) {
        desk::NMYALERT(d.kit, std::string(e.what()) + ";Beleg wird nicht gelöscht !", {"OK ┘"});
        return;
    }
    PlanRun run = runDocumentPlan(d, documentJournalName(d, doc.belegart, doc.belegnum), plan);
    // A run that did not finish is reported, but the function goes on, since the register has to
    // be positioned again in either case.
    if (run.outcome != PlanOutcome::Done) desk::NMYALERT(d.kit, run.message, {"OK ┘"});
    fakt.setOrder(common::orders::FAKT_NUMBER);
    common::SKIPPER(fakt, 0);
    // The deleted document is not shown again (nor offered for a second deletion): the register
    // stands on the next document, at the end on the last one.
    if (!fakt.eof() && fakt.deleted()) {
        fakt.skip(1);
        // After the last document the skip ends behind the table, so the register steps back to
        // the new last one.
        if (fakt.eof()) fakt.goBottom();
    }
}

// Returns true with the register on the document found, and false with it back on the earlier
// record. The order by number stays set in both cases once the search has begun.
bool FAKTSUCH(Desk& d) {
    Table& fakt = d.session.area("FAKT");
    const RegisterFields rf(fakt);
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    tui::Screen& s = d.screen();
    // The position is saved by hand because it must be restored on a miss or on Esc alone; a
    // KeepPosition would also undo a hit.
    uint32_t rec = fakt.recno();
    bool wasEof = fakt.eof();
    auto restore = [&] {
        if (wasEof) {
            // A position behind the last record cannot be reached by its number, so it is made
            // again by going to the bottom and one step further.
            fakt.goBottom();
            fakt.skip(1);
        } else {
            fakt.goTo(rec);
        }
    };
    int previous = s.selected();
    desk::MWIN(d.kit, {10, 20, 5, 40, std::string(ip.english ? "Please enter Document Number" : "Bitte Beleg-Nr. eingeben"),
                       std::string("w+/b,n/w*,,,w+/b"), true, std::nullopt});
    tui::Read read(s, d.kit.entry);
    // Six characters, turned to capitals as they are typed.
    tui::Get& g = read.add(2, 16, Value(std::string(6, ' ')), "@K!");
    read.run({});
    std::string entry = xq::alltrim(g.value().str());
    s.close();
    s.select(previous);
    if (read.escaped()) {
        restore();
        return false;
    }
    fakt.setOrder(common::orders::FAKT_NUMBER);
    // The soft seek stops at the next higher key when there is no exact one, so the beginning must
    // be compared afterwards. "0123" may land on "012300" and counts as found; landing on "012400"
    // does not. An empty entry passes the comparison.
    fakt.seek(Value(entry), true);
    if (fakt.eof() || trimmedAt(fakt, rf.BELEGNUM).substr(0, entry.size()) != entry) {
        if (ip.english)
            desk::NMYALERT(d.kit, "Document Number " + entry + " was not found !", {desk::OKWORDS(d.kit, true)});
        else
            desk::NMYALERT(d.kit, "Beleg mit Nr. ;" + entry + "; nicht gefunden !!!", {desk::OKWORDS(d.kit, true)});
        restore();
        return false;
    }
    return true;
}

// Writes into the window that is selected at the moment, so the caller chooses the upper one
// first. The four rows are padded to 60 characters to wipe the previous customer's text, also when
// no customer or document is found.
void DISPLFAKTAU(Desk& d) {
    Table& fakt = d.session.area("FAKT");
    const RegisterFields rf(fakt);
    Table* kd = d.session.find("KD");
    std::optional<CustomerFields> c;
    if (kd) c.emplace(*kd);
    tui::Screen& s = d.screen();
    std::string name, street, town;
    if (kd && !fakt.eof()) {
        // The customer table is shared with the other screens, so its record and order are kept
        // around this lookup.
        common::KeepPosition keep(*kd);
        kd->setOrder(common::orders::KD_NUMBER);
        if (kd->seek(Value(stored(fakt, rf.KDNR)))) {
            name = trimmedAt(*kd, c->NAME1);
            // The street where the customer table keeps it (STRASSE, or the first address line).
            street = trimmedAt(*kd, c->street());
            town = trimmedAt(*kd, c->PLZ) + " " + trimmedAt(*kd, c->ORT);
        }
    }
    std::string date = fakt.eof() ? "" : xq::dtoc(dateAt(fakt, rf.DATUM), d.kit.entry.dateFormat);
    s.say(2, 2, xq::padr(name, 60));
    s.say(3, 2, xq::padr(street, 60));
    s.say(4, 2, xq::padr(town, 60));
    s.say(5, 2, xq::padr(fakt.eof() ? "" : "Auftrag vom " + date, 60));
}

// Blanks are removed and the number is filled with zeros to six places, so "123" is sought as
// "000123R". The search is exact, and a credit note of the same number does not count.
bool LCHKBELNUM(Desk& d, std::string_view number) {
    Table& fakt = d.session.area("FAKT");
    common::KeepPosition keep(fakt);
    fakt.setOrder(common::orders::FAKT_NUMBER);
    // An invoice number: the register's key is number + "R".
    if (fakt.seek(Value(xq::padl(xq::alltrim(number), 6, '0') + "R"), false)) return true;
    desk::NMYALERT(d.kit, "Diese Rechnungs-Nr. gibt es nicht !", {"OK ┘"});
    return false;
}

// Runs two windows at once: the upper shows the customer of the current document, the lower the
// list with the menu. Each pass of the loop redraws both before waiting for a key, so a search or
// deletion needs no drawing of its own beyond refreshing the list.
void FAKTLISTE(Desk& d) {
    tui::Screen& s = d.screen();
    Table& fakt = d.session.area("FAKT");
    // The register's handles before the screen opens; the customer's are taken by the upper
    // window (DISPLFAKTAU) before it shows anything.
    const RegisterFields rf(fakt);
    if (Table* kd = d.session.find("KD")) (void)CustomerFields(*kd);
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    int previous = s.selected();
    int outer = desk::MWIN(d.kit, {0, 0, s.rows() - 1, s.cols(), std::string(" "), std::string("w/n"), false, std::string("N/W")});
    (void)outer;
    desk::MWIN(d.kit, {0, 0, 7, 80, std::string(" "), std::string("w+/b"), false, std::string("n/w*")});
    int upper = s.selected();
    desk::MWIN(d.kit, {8, 0, s.rows() - 9, 80, std::string(ip.english ? "Invoices" : "Rechnungen / Gutschriften"),
                       std::string("w+/b,n/w*"), false, std::string("n/w*")});
    int lower = s.selected();
    fakt.setOrder(common::orders::FAKT_NUMBER);
    fakt.goTop();
    tui::Browse browse(s, 1, 0, s.maxRow(), s.maxCol(), tui::tableSource(fakt, [&fakt](long n) { return common::SKIPPER(fakt, n); }));
    browse.setHeadSep("─┬─");
    browse.setColSep(" │ ");
    auto col = [&](std::string head, std::function<std::string()> block) {
        tui::BrowseColumn c;
        c.heading = std::move(head);
        c.block = std::move(block);
        browse.addColumn(c);
    };
    // At the end of the table a column gives blanks of its own width, so an empty register does
    // not read fields and the columns keep their size.
    auto blankIfEof = [&fakt](std::function<std::string()> f, int width) {
        return [&fakt, f, width] { return fakt.eof() ? std::string(size_t(width), ' ') : f(); };
    };
    col(ip.english ? "Doc-Type" : "Belegart", blankIfEof([&fakt, rf] {
            // The letter follows the bare DEPOTINV, not the build's meaning of it: 1 shows as "R
            // D" or "G D", 2 with an "A".
            int dep = int(numberAt(fakt, rf.DEPOTINV));
            return xq::padr(stored(fakt, rf.BELEGART) + " " + (dep == 1 ? "D" : dep == 2 ? "A" : " "), 8);
        }, 8));
    col(ip.english ? "Doc-No." : "Beleg-Nr.", blankIfEof([&fakt, rf] { return xq::padr(stored(fakt, rf.BELEGNUM), 9); }, 9));
    col(ip.english ? "Date" : "Datum",
        blankIfEof([&fakt, &d, rf] { return xq::dtoc(dateAt(fakt, rf.DATUM), d.kit.entry.dateFormat); }, 8));
    col("Curr.", blankIfEof([&fakt, rf] { return xq::padr(stored(fakt, rf.CURRENCY), 5); }, 5));
    col(ip.english ? "Value Goods" : "Warenwert", blankIfEof([&fakt, rf] { return money(numberAt(fakt, rf.WARENWERT)); }, 10));
    col(ip.english ? "Total" : "Gesamt", blankIfEof([&fakt, rf] { return money(numberAt(fakt, rf.TOTAL)); }, 10));
    col(ip.english ? "printed" : "gedruckt", blankIfEof([&fakt, rf] {
            return xq::padr(flagAt(fakt, rf.PRINTED) ? "   *" : "   -", 8);
        }, 8));
    rec::endTones(browse, s);
    std::vector<desk::MenItem> items;
    std::vector<std::string> helps;
    // The letters stand in the order of the menu items, because a letter's position in this text
    // becomes the item's number. The item texts lack their first letter for the same reason: "S"
    // and "earch" make one word.
    std::string hot;
    if (ip.english) {
        items = {{0, 3, "earch"}, {0, 12, "elete"}, {0, 21, "ack"}};
        helps = {"Search an Invoice", "Delete selected Document", "Back to previous Screen"};
        hot = "SDB";
    } else {
        items = {{0, 3, "uchen"}, {0, 12, "öschen"}, {0, 22, "urück"}};
        helps = {"Suchen eines Auftrages", "Löschen des angezeigten Beleges", "Zurück zur vorherigen Auswahl"};
        hot = "SLZ";
    }
    std::string shown = ip.english ? hot : "slz";
    int selected = 1;
    // Handles items 1 and 2; item 3 ends the loop and is dealt with by the callers, as a lambda
    // cannot break out of it.
    auto runItem = [&](int item) {
        if (item == 1) {
            if (FAKTSUCH(d)) browse.refreshAll();
        } else if (item == 2) {
            // The rights are read at the moment of deletion, not when the list opens. Without a
            // SEC area the default rights apply, and without the right to delete the choice has no
            // effect and shows no message.
            auto rights = d.session.find("SEC") ? common::readUserRights(d.session.area("SEC")) : common::UserRights{};
            if (!rights.fkDelete || fakt.eof()) return;
            DELBELEG(d);
            browse.refreshAll();
        }
    };
    for (;;) {
        desk::SHOWMEN(d.kit, shown, items, helps, selected);
        s.select(lower);
        desk::FORCESTABLE(browse);
        // The upper window is selected just for the customer display; the lower one must be
        // current again before keys are handled, since the browse belongs to it.
        s.select(upper);
        DISPLFAKTAU(d);
        s.select(lower);
        int k = s.inkey(0);
        // Movement keys go to the list first; what is left may move the menu, confirm it or be one
        // of its letters.
        if (desk::LVERTICALKEY(k)) {
            browse.applyKey(k);
            continue;
        }
        if (k == key::kEsc) break;
        if (desk::stepMenuSelection(k, selected, 3)) continue;
        if (k == key::kEnter) {
            if (selected == 3) break;
            runItem(selected);
            continue;
        }
        // The range check keeps special keys outside the single-byte codes from being cut down to
        // a char and mistaken for a menu letter.
        if (k > 0 && k < 256) {
            char c = char(std::toupper(k));
            size_t pos = hot.find(c);
            if (pos != std::string::npos) {
                selected = int(pos) + 1;
                if (selected == 3) break;
                runItem(selected);
            }
        }
    }
    while (s.selected() != previous && s.selected() != 0) s.close();
    // The loop above closes the windows opened here until the earlier one is selected again; this
    // makes sure of it when the loop stopped at 0.
    s.select(previous);
}

// Shows the current line of AUF under the current customer of KD and moves neither, so both must
// be placed by the caller and the target window selected.
void DISPKDAUFK(Desk& d) {
    Table& auf = d.session.area("AUF");
    Table& kd = d.session.area("KD");
    const LineFields lf(auf);
    const CustomerFields c(kd);
    tui::Screen& s = d.screen();
    // Padding to the full 80 columns wipes what the previous line left in the row.
    auto line = [&](int row, const std::string& text) { s.say(row, 0, xq::padr(text, 80)); };
    line(0, xq::padr(trimmedAt(kd, c.NAME1), 25) + " " + trimmedAt(kd, c.ORT));
    // A customer without invoiced lines still gets the heading, while the detail rows are cleared.
    if (auf.eof()) {
        for (int r = 2; r <= 5; ++r) line(r, "");
        return;
    }
    const TotalsTexts& tx = totalsTexts(invoiceProfile(d.profile).english);
    std::string date = xq::dtoc(dateAt(auf, lf.AUF_VOM), d.kit.entry.dateFormat);
    line(2, kindLabel(d, trimmedAt(auf, lf.AUF_ART)) + " " + date + "  Nr. " + stored(auf, lf.AUF_NR) + tx.lineInvoice +
                stored(auf, lf.FAKT_NR) + "  ZZ " + xq::str(numberAt(auf, lf.ZZ1), 3) + "," +
                xq::str(numberAt(auf, lf.ZZ2), 3) + "," + xq::str(numberAt(auf, lf.ZZ3), 3) + "  Sk " +
                xq::str(numberAt(auf, lf.SKONTO), 1));
    line(3, tx.lineBuyer + stored(auf, lf.EKNAME) + tx.lineCustomerOrder + stored(auf, lf.AUFNRKD));
    line(4, "");
    // Rows 4 and 5 are cleared first, so no old remark or address shows through where the call
    // below writes less.
    line(5, "");
    showRemarkAndDelivery(d, 4, stored(auf, lf.KDNR), s.colours().standard());
}

// Limits the line table to the current customer and shows the invoiced lines with their document's
// goods issue. The scope has to be lifted before the function returns, as AUF is shared with the
// order screen.
void KDAUFAKTBROW(Desk& d) {
    tui::Screen& s = d.screen();
    Table& auf = d.session.area("AUF");
    Table& kd = d.session.area("KD");
    Table& fakt = d.session.area("FAKT");
    // Every table's handles before the scope is set: the lines, the customer and the register.
    const LineFields lf(auf);
    const CustomerFields c(kd);
    const RegisterFields rf(fakt);
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    common::KeepPosition keep(auf);
    const std::string kdnr = stored(kd, c.KDNR);
    auf.setOrder(common::orders::AUF_INVOICED_BY_CUSTOMER);
    // Lower and upper bound are the same customer number, taken with its padding so that it fits
    // the stored key.
    auf.setScope(std::optional<std::string>(kdnr), std::optional<std::string>(kdnr));
    // Starts on the last line in this order, not on the first.
    auf.goBottom();
    int previous = s.selected();
    desk::MWIN(d.kit, {1, 0, 7, 80, std::string(" "), std::string("w+/b"), false, std::string("n/w*")});
    int upper = s.selected();
    desk::MWIN(d.kit, {8, 0, s.rows() - 9, 80, std::string(" "), std::string("w+/b,n/w*"), false, std::string("n/w*")});
    int lower = s.selected();
    tui::Browse browse(s, 1, 0, s.maxRow(), s.maxCol(), tui::tableSource(auf, [&auf](long n) { return common::SKIPPER(auf, n); }));
    browse.setHeadSep("─┬─");
    browse.setColSep("│");
    auto col = [&](std::string head, int width, std::function<std::string()> block) {
        tui::BrowseColumn c;
        c.heading = std::move(head);
        c.block = [&auf, width, block] { return auf.eof() ? std::string(size_t(width), ' ') : block(); };
        browse.addColumn(c);
    };
    col(ip.english ? "  Item" : "  Artikel", 20, [&auf, lf] { return xq::padr(stored(auf, lf.ARTNR), 20); });
    col(ip.english ? "Qty." : "Anz.", 5, [&auf, lf] { return xq::str(numberAt(auf, lf.ANZ), 5); });
    col(ip.english ? "Disc" : "Rab.", 4, [&auf, lf] {
        double r1 = numberAt(auf, lf.RABATT), r2 = numberAt(auf, lf.M_RABATT);
        // The two discounts follow one another and are not added: 10 and 5 percent leave 90 times
        // 0.95, that is 85.5, so the column shows 14,5 and not 15.
        double c = 100 - (100 - r1) / 100 * (100 - r2) / 100 * 100;
        return xq::transform(Value(c, 5, 1), "@E 99.9");
    });
    col(ip.english ? "total" : "gesamt", 9, [&auf, lf] { return money(numberAt(auf, lf.GESAMT), "@E 99,999.99"); });
    col(ip.english ? "Staff#" : "Vk-Nr.", 6, [&auf, lf] { return stored(auf, lf.VKNR) + "/" + stored(auf, lf.BEARB); });
    col(ip.english ? "Invce." : "Faktur", 8,
        [&auf, &d, lf] { return xq::dtoc(dateAt(auf, lf.FAKT_DATUM), d.kit.entry.dateFormat); });
    // Goods issue of the line's document: its date and the first 13 characters of its way.
    auto issued = [&auf, &fakt, lf, rf]() -> std::pair<Date, std::string> {
        // This runs while rows are being drawn, so the register's record and order are kept; the
        // register list works on the same area.
        common::KeepPosition keep(fakt);
        fakt.setOrder(common::orders::FAKT_NUMBER);
        // The line does not store its document's type, so the sign of the quantity supplies it: a
        // line of -2 with number 000123 seeks "000123G".
        std::string type = numberAt(auf, lf.ANZ) < 0 ? "G" : "R";
        // A line without a register record yields an empty date and an empty way instead of the
        // data of some other document.
        if (!fakt.seek(Value(stored(auf, lf.FAKT_NR) + type))) return {};
        return {dateAt(fakt, rf.RAUS_AM), stored(fakt, rf.RAUS_PER)};
    };
    // This column and the next each look the document up for themselves, so a drawn row costs two
    // seeks in the register.
    col(ip.english ? "Shipped" : "raus am", 8, [&d, issued] { return xq::padr(xq::dtoc(issued().first, d.kit.entry.dateFormat), 8); });
    col(ip.english ? "via" : "per", 13, [issued] { return xq::padr(xq::left(issued().second, 13), 13); });
    rec::endTones(browse, s);
    std::vector<desk::MenItem> items = {{0, 3, ip.english ? "ack" : "urück"}};
    std::vector<std::string> helps = {ip.english ? "Back to Order Screen" : "zurück zum Auftrags-Hauptbildschirm"};
    for (;;) {
        desk::SHOWMEN(d.kit, ip.english ? "B" : "z", items, helps, 1);
        s.select(lower);
        desk::FORCESTABLE(browse);
        s.select(upper);
        DISPKDAUFK(d);
        s.select(lower);
        int k = s.inkey(0);
        if (desk::LVERTICALKEY(k)) {
            browse.applyKey(k);
            continue;
        }
        // Back is the sole menu item, so Enter leaves the list just as Esc does; "z" works in the
        // English builds too, "b" in those alone.
        if (k == key::kEsc || k == key::kEnter || k == 'z' || k == 'Z' || (ip.english && (k == 'b' || k == 'B'))) break;
    }
    // Done before the function ends, so that keep, whose destructor runs last, puts the order
    // screen's position back in an unlimited table.
    auf.clearScope();
    while (s.selected() != previous && s.selected() != 0) s.close();
    s.select(previous);
}

// Registers the entry points as callbacks, so the desk and the order screen can start them without
// calling this code directly. It is meant to run once per desk: the assignments could be repeated,
// but a second call would add the journal check again.
void installInvoicing(Desk& d) {
    d.targets[3] = [](Desk& desk) { FAKTLISTE(desk); };
    OrderHooks& h = orderHooks();
    h.FAKTFUNCS = [](Desk& desk, bool depot) { FAKTFUNCS(desk, depot); };
    h.KDAUFAKTBROW = [](Desk& desk) { KDAUFAKTBROW(desk); };
    h.invoicedStatistics = [](Desk& desk, bool depot, std::string_view text) { invoicedStatistics(desk, depot, text); };
    // The recovery belongs to the desk's open checks because DELBELEG() refuses a document as long
    // as its journal is open.
    d.openChecks.push_back([](Desk& desk) { recoverInvoiceJournals(desk); });
}

}  // namespace xq::orders

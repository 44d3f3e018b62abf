/*
 * Adds up what each article of a group sold and hands the sums to the print program as a work
 * table. PRARTSTHITLIST leads the way: homeHits or exportHits fills a map, writeHitTable turns it
 * into a table with an index, and startPrintHub gets their names before both are removed. The
 * articles are read before the order lines, because a line counts only if its article already has
 * a row. The session's article and order tables are read in natural order and then put back on
 * their earlier order and record.
 */
#include "console/lists/hitlist.h"

#include <filesystem>
#include <memory>
#include <unordered_map>

#include "common/config.h"
#include "common/fields.h"
#include "common/handover.h"
#include "common/orders.h"
#include "common/rates.h"
#include "common/valuehelpers.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/printhub_start.h"
#include "platform/launch/launch.h"
#include "platform/values/text.h"

namespace fs = std::filesystem;

namespace xq::lists {

using desk::Desk;
using xbase::Table;
namespace ho = common::handover;

const settings::Setting kSpreadsheetProgram{"lists", "spreadsheet_program", "",
                                            "the spreadsheet program that shows a copy of the hit table"};

namespace {

// A field's text without its padding, so that codes compare equal whatever the width of their
// fields.
std::string code(const Table& t, int f) { return xq::trim(t.raw(f)); }

// The conversion rates from the CNF table. homeHits converts with `statistics`, exportHits with
// `all`; cnf stays null when the session has no such table.
struct Rates {
    Table* cnf = nullptr;
    common::EuroRates statistics;
    common::EuroRates all;
};

Rates ratesOf(Desk& d) {
    Rates r;
    r.cnf = d.session.find("CNF");
    if (r.cnf) {
        // The current record is remembered and put back even if no configuration could be read;
        // the rates then keep their defaults.
        uint32_t rec = r.cnf->recno();
        if (auto c = common::readConfigRecord(*r.cnf)) {
            r.statistics = common::statisticsRatesOf(*c);
            r.all = common::euroRatesOf(*c);
        }
        r.cnf->goTo(rec);
    }
    return r;
}

// Adds the invoiced lines of the articles in `rows` from an order table. One sequential pass over
// the table: the same lines as visiting each article in the article order, at the cost of reading
// the table once instead of a seek and a scattered read per line.
void addMarket(Table& auf, HitRows& rows, int market, bool sfr, const Rates& rates) {
    // Resolved once before the loop; a missing field stops the count here, before anything has
    // been added.
    const common::FieldResolver f(auf);
    const int fArt = f("ARTNR"), fDate = f("FAKT_DATUM"), fAnz = f("ANZ"), fSum = f("GESAMT"), fCurr = f("CURR");
    // A hash of the codes: one probe per line instead of a walk down the tree.
    std::unordered_map<std::string_view, HitRow*> byCode;
    // The views and pointers refer to the map's own nodes, so they hold only as long as no row is
    // removed from `rows`. This function adds and removes none.
    for (auto& [code, row] : rows) byCode.emplace(code, &row);
    auf.setOrder(common::orders::NATURAL);
    for (auf.goTop(); !auf.eof(); auf.skip(1)) {
        // The field is padded with blanks and the keys are trimmed, so the view is shortened to
        // match without copying the text.
        std::string_view artnr = auf.raw(fArt);
        while (!artnr.empty() && artnr.back() == ' ') artnr.remove_suffix(1);
        auto it = byCode.find(artnr);
        // The invoice date decides, not the invoice number: a line without a date is still open
        // and counts nothing.
        if (it == byCode.end() || auf.date(fDate).empty()) continue;
        std::string curr(auf.raw(fCurr));
        double amount = auf.num(fSum);
        it->second->qty[market] += auf.num(fAnz);
        // With `sfr` set, francs are converted: 100 SFR at a rate of 2 add 50. Without it the same
        // line adds 100. Without a CNF table the amount is added as it stands.
        it->second->ums[market] += rates.cnf ? common::NCOMPEURO(amount, curr, sfr, *rates.cnf, rates.statistics) : amount;
    }
}

// Shows progress in the bottom row of window 0 and then selects the earlier window again. The 30
// blanks wipe what a longer text before it left behind.
void say(Desk& d, std::string_view text) {
    tui::Screen& s = d.screen();
    int previous = s.selected();
    s.select(0);
    s.say(s.rows() - 1, 0, std::string(text) + std::string(30, ' '));
    s.select(previous);
}

}  // namespace

HitRows homeHits(Desk& d, std::string_view group) {
    HitRows rows;
    Table& art = d.session.area("ART");
    {
        uint32_t rec = art.recno();
        int order = art.order();
        art.setOrder(common::orders::NATURAL);
        const common::FieldResolver f(art);
        const int fCode = f("ARTCODE"), fGrp = f("ARTGRP");
        for (art.goTop(); !art.eof(); art.skip(1)) {
            if (code(art, fGrp) != group) continue;
            std::string c = code(art, fCode);
            // rfind with position 0 matches only at the start of the code, so an "SP" further
            // inside does not drop an article.
            if (c.rfind("OEM", 0) == 0 || c.rfind("SP", 0) == 0) continue;
            // Creates the row with zeros, so an article without any sale still appears in the hit
            // list.
            rows[c];
        }
        art.setOrder(order);
        art.goTo(rec);
    }
    Rates rates = ratesOf(d);
    Table& auf = d.session.area("AUF");
    // addMarket switches the order and runs to the end of the table, so both order and record are
    // saved for the desk.
    int order = auf.order();
    uint32_t rec = auf.recno();
    say(d, "searching DE-sales");
    // Column 0 is the home market, and only its lines are counted with the franc flag; the
    // branches below pass false.
    addMarket(auf, rows, 0, true, rates);
    auf.setOrder(order);
    auf.goTo(rec);
    struct Branch {
        const char* folder;
        const char* searching;
        const char* missing;
    };
    const Branch branches[] = {{"xq_eng", "searching UK-sales", "uk-auftrag nicht zugänglich;"},
                               {"xq_cz", "searching CZ-sales", "cz-auftrag nicht zugänglich;"},
                               {"xq_pl", "searching PL-sales", "pl-auftrag nicht zugänglich;"}};
    for (int m = 0; m < 3; ++m) {
        say(d, branches[m].searching);
        std::unique_ptr<Table> t;
        try {
            // The folder is found in whatever case its name is written.
            fs::path folder = settings::findNoCase(d.dataDir, branches[m].folder);
            xbase::TableOptions ro;
            ro.readOnly = true;   // read only: a branch's order lines are written by its own desk
            t = Table::open(folder / "auftrag.dbf", ro);
            // The count itself reads in natural order, but an index that fails to attach also
            // leaves the market at 0 and brings up its message.
            t->attachIndex(folder / "aufart.ntx");
        } catch (const std::exception&) {
            // The market keeps 0 in its columns.
            desk::NMYALERT(d.kit, branches[m].missing, {"OK"});
            continue;
        }
        // Stands outside the try: a branch table that opens but lacks a field stops the whole list
        // and is not reported as unreachable.
        addMarket(*t, rows, m + 1, false, rates);
    }
    return rows;
}

HitRows exportHits(Desk& d, std::string_view group) {
    HitRows rows;
    Table& art = d.session.area("ART");
    {
        uint32_t rec = art.recno();
        int order = art.order();
        art.setOrder(common::orders::NATURAL);
        const common::FieldResolver f(art);
        const int fCode = f("ARTCODE"), fGrp = f("ARTGRP");
        // Unlike in homeHits, codes beginning with "OEM" or "SP" are kept.
        for (art.goTop(); !art.eof(); art.skip(1))
            if (code(art, fGrp) == group) rows[code(art, fCode)];
        art.setOrder(order);
        art.goTo(rec);
    }
    Rates rates = ratesOf(d);
    Table& auf = d.session.area("AUF");
    int order = auf.order();
    uint32_t rec = auf.recno();
    {
        const common::FieldResolver f(auf);
        const int fArt = f("ARTNR"), fDate = f("FAKT_DATUM"), fAnz = f("ANZ"), fSum = f("GESAMT"), fCurr = f("CURR");
        auf.setOrder(common::orders::NATURAL);
        for (auf.goTop(); !auf.eof(); auf.skip(1)) {
            auto it = rows.find(code(auf, fArt));
            if (it == rows.end() || auf.date(fDate).empty()) continue;
            it->second.qty[0] += auf.num(fAnz);
            // Lines are converted by their own currency with the full set of rates: 100 USD at a
            // rate of 0.5 add 50.
            it->second.ums[0] +=
                common::MACHEURO(auf.num(fSum), std::string(auf.raw(fCurr)), rates.all);
        }
    }
    auf.setOrder(order);
    auf.goTo(rec);
    fs::path fx = d.dataDir / "fx_pos.dbf";
    // Without the file the second column stays 0 and no message appears.
    if (Table::exists(fx)) {
        try {
            xbase::TableOptions ro;
            ro.readOnly = true;
            auto t = Table::open(fx, ro);
            const common::FieldResolver f(*t);
            const int fArt = f("ARTNR"), fGrp = f("ARTGRP"), fDate = f("INV_DATE"), fQty = f("ORDER_QTY"),
                      fSum = f("N_TOTAL"), fCurr = f("CURRENCY");
            int year = d.today.year();
            for (t->goTop(); !t->eof(); t->skip(1)) {
                // Only the desk's current year counts; the export order lines above have no such
                // limit.
                if (t->date(fDate).year() != year) continue;
                // The position's own group has to match as well, besides its article having a row.
                if (code(*t, fGrp) != group) continue;
                auto it = rows.find(code(*t, fArt));
                if (it == rows.end()) continue;
                it->second.qty[1] += t->num(fQty);
                it->second.ums[1] +=
                    common::MACHEURO(t->num(fSum), std::string(t->raw(fCurr)), rates.all);
            }
        } catch (const common::UnknownFieldError&) {
            throw;   // a chain-sales table without a field of its layout is a fault, not a missing table
        } catch (const std::exception&) {
            // What was added before the failure stays in the rows, and the list goes on.
            desk::NMYALERT(d.kit, "fx_pos nicht zugänglich;", {"OK"});
        }
    }
    return rows;
}

namespace {

// Writes one record per article and builds the index. Failures are thrown; the caller removes the
// files and shows the text.
void writeHitTable(const ho::WorkTableName& w, const HitRows& rows, bool home, int sort) {
    const auto& layout = home ? ho::homeHitTable() : ho::exportHitTable();
    Table::create(w.table, layout.fields, layout.memo);
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    auto t = Table::open(w.table, o);
    const char* const homeFields[4][2] = {{"QTY_GER", "UMS_GER"}, {"QTY_UK", "UMS_UK"}, {"QTY_CZ", "UMS_CZ"},
                                          {"QTY_PL", "UMS_PL"}};
    const char* const exportFields[2][2] = {{"XP_QTY_GES", "XP_UMS_GES"}, {"FX_QTY_GES", "FX_UMS_GES"}};
    int markets = home ? 4 : 2;
    // The work table's fields, resolved before the first record.
    const common::FieldResolver f(*t);
    const int fArtnr = f("ARTNR"), fQty = f("QTY_GES"), fUms = f("UMS_GES");
    // Only the first `markets` pairs are filled, two in the export form. The loops below keep to
    // the same limit.
    int fMarket[4][2];
    for (int m = 0; m < markets; ++m)
        for (int k = 0; k < 2; ++k) fMarket[m][k] = f(home ? homeFields[m][k] : exportFields[m][k]);
    for (const auto& [artnr, row] : rows) {
        if (!t->append()) throw std::runtime_error("append refused");
        t->putStr(fArtnr, artnr);
        // The totals are added up from the market values just written, so they always agree with
        // them: 3 at home and 4 in the UK give 7.
        double qty = 0, ums = 0;
        for (int m = 0; m < markets; ++m) {
            t->putNum(fMarket[m][0], row.qty[m]);
            t->putNum(fMarket[m][1], row.ums[m]);
            qty += row.qty[m];
            ums += row.ums[m];
        }
        t->putNum(fQty, qty);
        t->putNum(fUms, ums);
        t->commit();
    }
    // Built once all records are in. The home key is 999999 minus the chosen quantity, which puts
    // the best seller first in an ascending index: 4 sold gives 999995 and comes before 0 sold
    // with 999999. The export form sorts by article code.
    t->createIndex(xbase::IndexSpec{w.index, "", home ? ho::hitIndexKey(sort) : "artnr", "", false, false});
    // The table was opened exclusively, so it has to be closed before the copy is made and the
    // print program opens it.
    t->close();
}

// A copy of the hit table for the spreadsheet program, opened there and waited for.
void showInSpreadsheet(Desk& d, const ho::WorkTableName& w) {
    launch::Command c = launch::configured(d.settings, kSpreadsheetProgram);
    // With no program set, or none at that path, this step is skipped without a message and
    // printing goes on.
    if (c.program.empty() || !fs::exists(c.program)) return;
    // The spreadsheet works on a copy under its own reserved name, so nothing done there changes
    // the table that is printed.
    ho::WorkTableName copy = ho::reserveWorkTable(d.dataDir);
    if (copy.table.empty()) return;
    std::error_code ec;
    fs::copy_file(w.table, copy.table, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        c.args = {copy.table.string()};
        launch::run(c);
        // Keys pressed while the spreadsheet was open must not answer the desk's next question.
        d.screen().clearKeys();
    }
    // Also reached when copying failed, so the reserved name does not stay behind.
    ho::removeWorkTable(copy);
}

}  // namespace

void PRARTSTHITLIST(Desk& d, std::string_view group) {
    const bool home = !d.profile.modules.exportHitList;
    // Total quantity. The export form does not ask, and its index does not use the value.
    int sort = 5;
    if (home) {
        sort = desk::ABFRBOX(d.kit, {" Bitte die Sortierung der", "Verkaufsanzahlen festlegen"},
                             {"Ger", "Eng", "CZ", "PL", "Gesamt", "Abbruch"});
        // 1 to 4 are the markets and 5 the total, as on the buttons; 6 is "Abbruch". Leaving here
        // is free of cleanup, since no table has been reserved yet.
        if (sort < 1 || sort > 5) return;
    }
    ho::WorkTableName w;
    {
        tui::Screen& s = d.screen();
        int previous = s.selected();
        desk::MSGWAIT(d.kit, "please wait ...");
        std::string error;
        w = ho::reserveWorkTable(d.dataDir, -1, &error);
        HitRows rows;
        // Without a reserved name nothing is counted; the message follows once the wait box is
        // closed.
        if (!w.table.empty()) rows = home ? homeHits(d, group) : exportHits(d, group);
        s.close();
        s.select(previous);
        if (w.table.empty()) {
            desk::NMYALERT(d.kit, "Die Hitliste kann nicht angelegt werden;" + error + ";", {"OK"});
            return;
        }
        // Only the export form stops here. The home form prints a list without rows as well.
        if (!home && rows.empty()) {
            ho::removeWorkTable(w);
            desk::NMYALERT(d.kit, "HitListe Export  -  Keine Daten", {"OK"});
            return;
        }
        try {
            writeHitTable(w, rows, home, sort);
        } catch (const std::exception& e) {
            // The table may exist half written at this point, so it goes before the message is
            // shown.
            ho::removeWorkTable(w);
            desk::NMYALERT(d.kit, "Die Hitliste kann nicht angelegt werden;" + std::string(e.what()) + ";", {"OK"});
            return;
        }
    }
    if (home) showInSpreadsheet(d, w);
    desk::startPrintHub(d, home ? ho::hitList(d.profile.printCode, w.tableName(), w.indexName(), sort, group)
                                : ho::hitListExport(d.profile.printCode, w.tableName(), w.indexName(), group));
    // The files disappear as soon as startPrintHub returns, so the print program has to be done
    // with them by then.
    ho::removeWorkTable(w);
}

}  // namespace xq::lists

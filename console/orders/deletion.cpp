/*
 * Deletes an order line together with what hangs on it. AUPOSDEL decides whether the user may
 * delete the line and asks for confirmation; removeOrderLine then does the work under a record
 * lock. The line is first copied to the deletion log by AUDELPROT, and without that copy it stays.
 * Only after the change protocol and the statistics does the record go, followed by its text, the
 * backorder quantity and the production date. All of them work on the current record of the order
 * table, and the log's nation also depends on KD's.
 */
#include "console/orders/deletion.h"
#include "common/orders.h"

#include <algorithm>

#include "common/config.h"
#include "common/desk_fields.h"
#include "common/keepposition.h"
#include "common/protocol.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_desk.h"
#include "console/orders/booking_fields.h"
#include "console/orders/order_lines.h"
#include "platform/settings/settings.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

std::string CGETKDNAT(std::string_view nation) {
    std::string n = xq::upper(xq::alltrim(nation));
    // A search for an empty string succeeds at position 0, so without the first test a blank
    // nation would count as Austrian. With it, blank and unknown nations end up as DE, while "A"
    // and "AT" give AU.
    auto in = [&](std::string_view list) { return !n.empty() && list.find(n) != std::string_view::npos; };
    if (n == "CH") return "CH";
    if (in("A,AT")) return "AU";
    return "DE";
}

// The build's special seller comes first, then the build's fixed nation, and only then the
// customer's own. An empty setting switches its rule off.
std::string deletionLogNation(const desk::OrderProfile& o, std::string_view vknr, std::string_view nation) {
    if (!o.protocolSeller.empty() && xq::alltrim(vknr) == o.protocolSeller) return o.protocolSellerNation;
    if (!o.protocolNation.empty()) return o.protocolNation;
    return CGETKDNAT(nation);
}

namespace {

std::string logNation(Desk& d, const LineFields& f) {
    xbase::Table& auf = orderTable(d);
    xbase::Table& kd = d.session.area("KD");
    const common::CustomerFields c(kd);
    // At the end of KD there is no customer to read; the nation is then passed as blank, which
    // gives DE unless one of the build's rules applies.
    return deletionLogNation(d.profile.orders, auf.str(f.VKNR), kd.eof() ? std::string() : kd.str(c.NATION));
}

void deleteProductionDate(Desk& d, std::string_view aufNr) {
    const common::TableDef* def = d.profile.catalogue.find("prodterm");
    if (!def) return;
    common::Place place{d.dataDir, &d.paths};
    if (!std::filesystem::exists(common::tableFile(place, *def))) return;
    try {
        xbase::Table& t = common::openTable(d.session, place, *def);
        // Closes the table on each way out of the try block, also when the seek or the deletion
        // throws.
        struct Close {
            Desk& d;
            std::string alias;
            ~Close() { d.session.close(alias); }
        } close{d, def->alias};
        t.setOrder(common::orders::PRODTERM_ORDER_NO);
        // The lock is tried only after a hit, so an order without a production date costs no
        // waiting. If the lock is not obtained, the record stays and the caller is not told.
        if (t.seek(xq::Value(std::string(aufNr)), false) && common::waitRecordLock(t)) {
            t.deleteRecord();
            t.commit();
            t.unlock();
        }
    } catch (const common::OpenError&) {
        // a production-date table that cannot be opened is skipped like a missing one
    }
}

}  // namespace

common::ChangeProtocol changeProtocol(Desk& d) {
    switch (d.profile.stockJournal) {
        case desk::StockJournal::Home: return common::ChangeProtocol(d.session, common::ProtocolSetup::home(d.userCode));
        case desk::StockJournal::Export:
            return common::ChangeProtocol(d.session, common::ProtocolSetup::exportBuild(d.userCode, d.xqName));
        case desk::StockJournal::PerRecordProgram: {
            // The branch builds journal into the data root's table, the US build into its own:
            // where the build's catalogue puts it (every catalogue of these builds has it).
            const common::TableDef* def = d.profile.catalogue.find("sk_lager");
            auto setup = common::ProtocolSetup::branch(d.userCode);
            // Replaces the journal file of the branch setup only when the catalogue has the table;
            // otherwise the setup keeps its own.
            if (def) setup.journalFile = common::tableFile({d.dataDir, &d.paths}, *def);
            return common::ChangeProtocol(d.session, setup);
        }
    }
    // Reached only by a value outside the cases above, which is then treated like Home.
    return common::ChangeProtocol(d.session, common::ProtocolSetup::home(d.userCode));
}

bool AUDELPROT(Desk& d, common::LockUi& ui) {
    xbase::Table& auf = orderTable(d);
    xbase::Table& log = d.session.area("AUDEL");
    const LineFields f(auf);
    const DeletionLogFields lf(log);   // its own fields, beside those of the order line it copies
    // Worked out before the append, so an error while reading the nation leaves no half-filled log
    // record behind.
    const std::string nation = logNation(d, f);
    common::TableLock lock = common::heldAppend(log, ui);
    if (!lock) return false;
    // The line as it stands, field by field of the same name and type: a log made before a field
    // of the order lines existed keeps the fields it has.
    for (int i = 0; i < auf.fieldCount(); ++i) {
        int to = log.fieldIndex(auf.fieldDef(i).name);
        if (to >= 0 && log.fieldDef(to).type == auf.fieldDef(i).type) log.put(to, auf.value(i));
    }
    // These values are written after the copy because they replace copied ones: an empty ANPROD
    // becomes today's date and AN_MGR is cleared. DELDATE uses the desk's date, while the time
    // comes from the clock stamp.
    Date anprod = auf.date(f.ANPROD);
    common::Stamp now = common::stampNow();
    log.putDate(lf.ANPROD, anprod.empty() ? d.today : anprod);
    log.putDate(lf.AN_MGR, Date());
    log.putStr(lf.DEL_BY, d.userCode);
    log.putDate(lf.DELDATE, d.today);
    log.putStr(lf.DELTIME, now.time);
    log.putStr(lf.NAT, nation);
    lock.release();
    return true;
}

// Returns false only while the line is still untouched, when its lock or the log entry cannot be
// had. Once the line is deleted the result is true, even if its text could not be locked. The
// optional afterStep is called with 1 to 6 as the stages pass.
bool removeOrderLine(Desk& d, bool depot, std::string_view text, common::LockUi& ui,
                     const std::function<void(int)>& afterStep) {
    auto step = [&](int n) {
        if (afterStep) afterStep(n);
    };
    xbase::Table& auf = orderTable(d);
    LineFields f(auf);
    bool en = desk::englishTexts(d);
    if (!common::waitRecordLock(auf, ui)) return false;
    step(1);
    // Copied now because the text, the backorder and the production date need them after the
    // record has been deleted and unlocked.
    std::string kdnr = auf.str(f.KDNR), nr = auf.str(f.AUF_NR), artnr = auf.str(f.ARTNR);
    double quantity = auf.num(f.ANZ);
    bool invoiced = !xq::alltrim(auf.str(f.FAKT_NR)).empty();
    bool logged = false;
    try {
        logged = AUDELPROT(d, ui);
    } catch (...) {
        auf.unlock();   // a log table without a field of the line's log: nothing was written
        throw;
    }
    if (!logged) {
        auf.unlock();
        desk::NMYALERT(d.kit,
                       en ? "The deletion log could not be written.;The order line was not deleted !;"
                          : "Das Löschprotokoll konnte nicht geschrieben werden.;Die Auftragsposition wurde nicht gelöscht !;",
                       {"OK"});
        return false;
    }
    step(2);
    changeProtocol(d).UPDPROT(true, kdnr + artnr, " ");
    step(3);
    // for an invoiced line the counters are reversed by invoicing while the line is still there
    if (invoiced && orderHooks().invoicedStatistics) orderHooks().invoicedStatistics(d, depot, text);
    auf.deleteRecord();
    // Written out before the lock is released, so another desk cannot lock the record while the
    // deletion is still pending.
    auf.commit();
    auf.unlock();
    // The text table may not be open in this session, hence find and a null test. The key joins
    // customer and order number untrimmed, in their full field widths.
    if (xbase::Table* tx = d.session.find("AUTXT")) {
        common::KeepPosition keep(*tx);
        tx->setOrder(common::orders::AUTXT_LINE);
        if (tx->seek(xq::Value(kdnr + nr), false) && common::waitRecordLock(*tx, ui)) {
            tx->deleteRecord();
            tx->commit();
            tx->unlock();
        }
    }
    step(4);
    // Takes the quantity back out: a line of 3 pieces adds -3. An invoiced line is left out here;
    // its counters were handled by the hook above.
    if (!invoiced) addToBackorder(d, artnr, kdnr, -quantity);
    step(5);
    deleteProductionDate(d, nr);
    step(6);
    return true;
}

bool AUPOSDEL(Desk& d, OrderVisit& v) {
    xbase::Table& auf = orderTable(d);
    if (auf.eof()) return false;
    LineFields f(auf);
    bool en = desk::englishTexts(d);
    auto rights = desk::currentRights(d);
    // Users without the general delete right may still delete lines that carry their own seller
    // number; others hear two tones and nothing changes.
    if (!rights.auDelete && xq::alltrim(rights.vknr) != xq::alltrim(auf.str(f.VKNR))) {
        d.screen().tone(880, 1);
        d.screen().tone(440, 1);
        return false;
    }
    std::string nr = auf.str(f.AUF_NR);
    auto& h = orderHooks();
    // The plan is asked only when the build keeps production status, the article is in an
    // instrument group and the hook is set; the order of the tests keeps an unset hook from being
    // called.
    if (d.profile.orders.productionStatus && isInstrumentGroup(auf.str(f.ARTGRP)) && h.LISINPROD &&
        h.LISINPROD(d, nr, v.depot)) {
        desk::NMYALERT(d.kit,
                       en ? "This Instrument already appears; ;on the production plan; ;and can not be deleted!; ;"
                          : "Der Auftrag kann nicht gelöscht werden,; ;da das Instrument bereits auf dem; ;Produktionsplan ist!; ;",
                       {"OK"});
        return false;
    }
    std::string what = xq::alltrim(xq::str(auf.num(f.ANZ), 5)) + " x " + xq::trim(auf.str(f.ARTNR));
    int answer = en ? desk::ABFRBOX(d.kit, {"Really delete Order of", what, "Please confirm"}, {" No ", " Yes "})
                    : desk::ABFRBOX(d.kit, {"Soll die Position", what, "gelöscht werden ??"}, {" nein ", " ja "});
    // 2 is the second button, yes; any other answer leaves the line alone.
    if (answer != 2) return false;
    // Takes out each occurrence of the order number and does nothing if it is not in the list.
    v.confirmation.erase(std::remove(v.confirmation.begin(), v.confirmation.end(), nr), v.confirmation.end());
    return removeOrderLine(d, v.depot, "");
}

}  // namespace xq::orders

// The order proposal's analysis and its table work.
#include "orderpad/proposal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "common/fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "orderpad/formats.h"
#include "orderpad/fields.h"
#include "orderpad/tables.h"
#include "platform/settings/pathmap.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;

namespace xq::orderpad {

namespace {

// One order-line table of a data set, opened for the whole analysis with its article order and
// its field handles.
struct LineTable {
    std::unique_ptr<xbase::Table> t;
    std::optional<common::OrderLineFields> f;
};

LineTable openLineTable(const fs::path& dir, const std::string& table, const std::string& index) {
    fs::path file = settings::findNoCase(dir, table + ".dbf");
    LineTable lt;
    try {
        xbase::TableOptions o;
        o.readOnly = true;
        lt.t = xbase::Table::open(file, o);
        lt.t->setDeletedHidden(true);
        int added = lt.t->attachIndex(settings::findNoCase(dir, index + ".ntx"));
        // Orders count from 1 and attachIndex() returns how many it added: with 3 orders after
        // adding 2, 3 + 1 - 2 = 2 is the first new one. countLines() needs this article order to
        // be active.
        lt.t->setOrder(lt.t->orderCount() + 1 - added);   // the first order of that file
    } catch (const std::exception& e) {
        throw std::runtime_error("Die Datei " + file.string() + " kann nicht geöffnet werden.\r\n" + e.what());
    }
    lt.f.emplace(*lt.t);   // a table lacking a field stops the analysis before the proposal is emptied
    return lt;
}

// The sums of one article over the chosen tables, in pieces. months follows the key list handed to
// countLines(), backorders follows the DataSet values. A fresh, zeroed instance per article keeps
// the sums from running into the next one.
struct Figures {
    double months[13] = {};
    double backorders[5] = {};
    double ownPeriod = 0;
};

// Adds one article's lines of one table to f without clearing it, so several tables can be counted
// into the same figures. It walks from the first line of the article until another number appears,
// which relies on the article order. An article without lines leaves f as it was.
void countLines(LineTable& lt, const std::string& artnr, int set, bool skipGsart9, double unit,
                const std::vector<std::string>& keys, Date from, Date to, Figures& f) {
    xbase::Table& t = *lt.t;
    const common::OrderLineFields& h = *lt.f;
    if (!t.seek(xq::Value(artnr), false)) return;
    for (; !t.eof(); t.skip()) {
        if (xq::trim(t.str(h.ARTNR)) != artnr) break;
        if (skipGsart9 && t.num(h.GSART) == 9) continue;
        double q = t.num(h.ANZ) * unit;
        // A line without an invoice number is an open customer order. It counts as a backorder of
        // its data set and must not reach the sales sums below.
        if (xq::trim(t.str(h.FAKT_NR)).empty()) {
            f.backorders[set] += q;
            continue;
        }
        Date d = t.date(h.FAKT_DATUM);
        std::string key = CYEARMONTH(d);
        // A month outside the list adds to no slot. The list may hold at most 13 keys, the size of
        // f.months.
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) {
                f.months[i] += q;
                break;
            }
        // Both ends of the period count. This sum is independent of the months, so a sale may be
        // in both, or here alone when its month is older than the list.
        if (!d.empty() && d >= from && d <= to) f.ownPeriod += q;
    }
}

// The proposal and its removed lines are made with one layout: a line moves field by field.
void copyRecord(const xbase::Table& from, xbase::Table& to) {
    for (int i = 0; i < from.fieldCount(); ++i) to.put(i, from.value(i));
}

}  // namespace

std::vector<std::string> AGETLFAGRP(OrderPad& p, std::string_view supplierCode) {
    xbase::Table& art = p.area("ART");
    common::KeepPosition keep(art);
    art.setOrder("artlf");
    const common::ArticleFields& a = p.fields.art();
    std::set<std::string> groups;
    std::string code(supplierCode);
    if (art.seek(xq::Value(code), false))
        for (; !art.eof() && common::textAt(art, a.LIEFERANT) == code; art.skip())
            groups.insert(common::textAt(art, a.ARTGRP));
    std::vector<std::string> out;
    xbase::Table& ag = p.area("AG");
    common::KeepPosition keepAg(ag);
    for (const auto& g : groups) {
        std::string name;
        if (ag.seek(xq::Value(g), false)) name = common::textAt(ag, p.fields.ag().NAME);
        out.push_back(g + " - " + name);
    }
    if (out.empty()) out.push_back("keine Produkte gefunden");
    return out;
}

// The minimum is tested first, so a stock below both limits shows MIN_BEST. With minimum 10 and
// alarm 20, a stock of 5 gives MIN_BEST, 15 MELD_BEST and 25 NIX; stock 0 with minimum 0 still
// gives MIN_BEST.
StockPicture stockPicture(double stock, double minStock, double alertStock) {
    if (stock <= minStock) return StockPicture::MIN_BEST;
    if (stock <= alertStock) return StockPicture::MELD_BEST;
    return StockPicture::NIX;
}

// ekSingle is divided by the unit because qty is in pieces: 24 pieces at 6.00 with unit 12 add 24
// * 6 / 12 = 12. A unit below 1 counts as 1, which also prevents a division by zero.
void addToTotals(Totals& t, double qty, double ekSingle, double unit, double mbVolume, double mbContent) {
    t.value += qty * ekSingle / std::max(1.0, unit);
    // 24 pieces in master boxes of 12 with volume 0.05 add 0.1. Without a box content the volume
    // is added once for a line with a quantity, whatever the quantity is.
    if (mbContent > 0)
        t.volume += qty * mbVolume / mbContent;
    else if (qty > 0)
        t.volume += mbVolume;
    t.quantity += qty;
}

// Works in two passes over TMP: the first fills it from the article master, the second adds sales,
// backorders and the proposed quantity line by line. The source tables are opened before TMP is
// emptied, so a failure there leaves the former lines in place.
void GETDATA(OrderPad& p, std::string_view supplierCode, std::string_view group, const DataSetChoice& sets, Date from,
             Date to, const Progress& progress) {
    xbase::Table& art = p.area("ART");
    xbase::Table& tmp = p.area("TMP");
    xbase::Table& bck = p.area("BCK");
    xbase::Table& bp = p.area("BP");
    const common::ArticleFields& a = p.fields.art();
    const ProposalFields& f = p.fields.tmp();
    const common::SupplierLineFields& l = p.fields.bp();
    f.requireMonths(tmp);
    p.totals = {};
    const bool special = group == kSpecialGroup;
    const std::string code(supplierCode);

    // The tables of the chosen data sets, previous-period lines before current lines.
    struct Source {
        int set;
        const char* folder;
        const char* prev;
        const char* prevIndex;
        const char* cur;
        const char* curIndex;
    };
    const Source sources[5] = {{kExport, "", "xposvorj", "xposvjat", "xauftrag", "xaufart"},
                               {kHome, "", "posvorj", "posvjat", "auftrag", "aufart"},
                               {kUk, "xq_eng", "posvorj", "posvjat", "auftrag", "aufart"},
                               {kCz, "xq_cz", "posvorj", "posvjat", "auftrag", "aufart"},
                               {kPl, "xq_pl", "posvorj", "posvjat", "auftrag", "aufart"}};
    struct Opened {
        int set;
        LineTable table;
    };
    std::vector<Opened> tables;
    fs::path root = p.dataRoot();
    for (const auto& s : sources) {
        // The special group reads the home set even when its box is unchecked. With no set chosen
        // the sums stay 0 and the need rests on minimum stock, stock and open supplier orders.
        if (special ? s.set != kHome : !sets[size_t(s.set)]) continue;
        fs::path dir = *s.folder ? settings::findNoCase(root, s.folder) : root;
        tables.push_back({s.set, openLineTable(dir, s.prev, s.prevIndex)});
        tables.push_back({s.set, openLineTable(dir, s.cur, s.curIndex)});
    }

    // The articles of the proposal.
    tmp.zap();
    {
        common::KeepPosition keep(art);
        art.setOrder("artlf");
        if (art.seek(xq::Value(code), false))
            for (; !art.eof() && common::textAt(art, a.LIEFERANT) == code; art.skip()) {
                std::string artcode = common::textAt(art, a.ARTCODE);
                if (common::textAt(art, a.ARTGRP) != group || artcode.empty() || artcode[0] == '.' ||
                    common::flagAt(art, a.AUSLAUF) || common::flagAt(art, a.VKLOCKGER))
                    continue;
                double unit = std::max(1.0, common::numberAt(art, a.LF_UNIT));
                if (!tmp.append()) throw std::runtime_error("cannot append to the proposal");
                tmp.putStr(f.ARTNR, artcode);
                tmp.putStr(f.LFBESTNR, common::textAt(art, a.LFBESTNR));
                tmp.putNum(f.QTY_STOCK, common::numberAt(art, a.AKTBESTAND) * unit);
                tmp.putNum(f.LANDED_EUR, common::numberAt(art, a.LANDED_EUR));
                tmp.putNum(f.MB_CONTENT, common::numberAt(art, a.PACKSIZE));
                tmp.putNum(f.MB_VOLUME, common::numberAt(art, a.SINGLEVOL));
                tmp.putNum(f.MIN_STOCK, common::numberAt(art, a.MIN_BEST));
                tmp.putNum(f.MIN_ORD, common::numberAt(art, a.MIN_ORD));
                tmp.putNum(f.MAX_ORD, common::numberAt(art, a.MAX_ORD));
                tmp.putNum(f.LF_UNIT, unit);
                tmp.putNum(f.ALERTSTOCK, common::numberAt(art, a.MELD_BEST));
                tmp.putStr(f.ART_DESCR, xq::left(common::textAt(art, a.BEZ), 35));
                tmp.putNum(f.EK_SINGLE, common::numberAt(art, a.IMPPREISLW));
                tmp.putStr(f.EK_CURR, common::textAt(art, a.IMPCURR));
                tmp.commit();
            }
    }

    const std::vector<std::string> keys = ALAST13MONTH(p.today(), false);
    common::KeepPosition keepBp(bp);
    bp.setOrder("bestart");
    // The order of all lines is needed here: the new lines have no quantity yet, and the quantity
    // is written during the walk.
    tmp.setOrder("artnr");
    const int total = int(tmp.lastRec());
    int done = 0;
    for (tmp.goTop(); !tmp.eof(); tmp.skip()) {
        const std::string artnr = common::textAt(tmp, f.ARTNR);
        const double unit = std::max(1.0, common::numberAt(tmp, f.LF_UNIT));
        Figures fig;
        for (auto& o : tables) countLines(o.table, artnr, o.set, o.set == kExport, unit, keys, from, to, fig);
        double boTotal = 0, vkTotal = 0;
        for (int i = 0; i < 13; ++i) {
            tmp.putNum(f.VK[i], fig.months[i]);
            vkTotal += fig.months[i];
        }
        for (int i = 0; i < 5; ++i) {
            tmp.putNum(f.BO[i], fig.backorders[i]);
            boTotal += fig.backorders[i];
        }
        tmp.putNum(f.BO_TOTAL, boTotal);
        tmp.putNum(f.VK_QTY_X, fig.ownPeriod);
        tmp.putNum(f.VK_TOTAL, vkTotal);
        // Slot 0, shown as the current month, is left out of both averages. Slots 1 to 3 with 30,
        // 60 and 30 give 40; a total of 130 with 10 in slot 0 gives 120 / 12 = 10.
        double avg3 = (fig.months[1] + fig.months[2] + fig.months[3]) / 3;
        tmp.putNum(f.VK_AVG_3, avg3);
        tmp.putNum(f.VK_AVG_12, (vkTotal - fig.months[0]) / 12);
        double suppbo = 0;
        if (bp.seek(xq::Value(artnr), false))
            for (; !bp.eof() && common::textAt(bp, l.ARTNR) == artnr; bp.skip())
                if (common::dateAt(bp, l.ERLEDIGTAM).empty()) suppbo += common::numberAt(bp, l.BESTANZ);
        tmp.putNum(f.SUPPBO, suppbo);
        // The stored average: the figure the buyer sees is the one the need is computed from.
        double need = common::numberAt(tmp, f.VK_AVG_3) + common::numberAt(tmp, f.MIN_STOCK) + boTotal -
                      common::numberAt(tmp, f.QTY_STOCK) - suppbo;
        long qty = proposedQuantity(need, {unit, common::numberAt(tmp, f.MIN_ORD), common::numberAt(tmp, f.MAX_ORD)});
        tmp.putNum(f.QTY_2ORDER, double(qty));
        tmp.commit();
        addToTotals(p.totals, double(qty), common::numberAt(tmp, f.EK_SINGLE), unit, common::numberAt(tmp, f.MB_VOLUME),
                    common::numberAt(tmp, f.MB_CONTENT));
        if (progress) progress(++done, total);
    }
    // The removed lines belong to the former proposal; if they stayed, takeBackLine() could bring
    // them into the new one.
    bck.zap();
    NULLFILTER(p, true);
}

// Lines with quantity 0 add nothing to value, volume or quantity, so the totals agree in both
// views of NULLFILTER().
void UPDGLOBALVALS(OrderPad& p) {
    p.totals = {};
    xbase::Table& tmp = p.area("TMP");
    const ProposalFields& f = p.fields.tmp();
    common::KeepPosition keep(tmp);
    for (tmp.goTop(); !tmp.eof(); tmp.skip())
        addToTotals(p.totals, common::numberAt(tmp, f.QTY_2ORDER), common::numberAt(tmp, f.EK_SINGLE),
                    common::numberAt(tmp, f.LF_UNIT), common::numberAt(tmp, f.MB_VOLUME),
                    common::numberAt(tmp, f.MB_CONTENT));
}

void NULLFILTER(OrderPad& p, bool all) {
    xbase::Table& tmp = p.area("TMP");
    // The view is chosen by the active order, so later walks over TMP that set no order of their
    // own, such as UPDGLOBALVALS(), follow it.
    tmp.setOrder(all ? "artnr" : "nozero");
    tmp.goTop();
}

uint32_t NRECTOBCK(OrderPad& p, uint32_t recno, bool remove) {
    xbase::Table& tmp = p.area("TMP");
    xbase::Table& bck = p.area("BCK");
    if (tmp.lastRec() == 0 || recno == 0 || !tmp.goTo(recno) || tmp.deleted()) return 0;
    // The copy is made and committed before the original is deleted, so a failed append leaves the
    // proposal as it was.
    if (!bck.append()) return 0;
    copyRecord(tmp, bck);
    bck.commit();
    if (remove) {
        tmp.deleteRecord();
        tmp.commit();
    }
    return bck.recno();
}

uint32_t takeBackLine(OrderPad& p, uint32_t bckRecno) {
    xbase::Table& tmp = p.area("TMP");
    xbase::Table& bck = p.area("BCK");
    if (bckRecno == 0 || !bck.goTo(bckRecno) || bck.deleted()) return 0;
    if (!tmp.append()) return 0;
    // The whole record comes back, so the line has the figures and the quantity it had when it was
    // removed.
    copyRecord(bck, tmp);
    tmp.commit();
    uint32_t r = tmp.recno();
    bck.deleteRecord();
    bck.commit();
    tmp.goTo(r);
    return r;
}

void proposalToWork(OrderPad& p, std::string_view lfnr) {
    xbase::Table& tmp = p.area("TMP");
    xbase::Table& wrk = p.area("WRK");
    wrk.zap();
    const ProposalFields& f = p.fields.tmp();
    const common::SupplierLineFields& w = p.fields.wrk();
    common::KeepPosition keep(tmp);
    // Set so that the result does not depend on the view shown; the check below picks the lines to
    // send.
    tmp.setOrder("artnr");
    for (tmp.goTop(); !tmp.eof(); tmp.skip()) {
        if (common::numberAt(tmp, f.QTY_2ORDER) <= 0) continue;
        if (!wrk.append()) throw std::runtime_error("cannot append to the order work table");
        wrk.putStr(w.ARTNR, common::textAt(tmp, f.ARTNR));
        wrk.putNum(w.BESTANZ, common::numberAt(tmp, f.QTY_2ORDER));
        wrk.putStr(w.LFNR, lfnr);
        wrk.putStr(w.LFBESTNR, common::textAt(tmp, f.LFBESTNR));
        wrk.putNum(w.EK_SINGLE, common::numberAt(tmp, f.EK_SINGLE));
        wrk.putStr(w.EK_CURR, common::textAt(tmp, f.EK_CURR));
        wrk.commit();
    }
}

void clearProposal(OrderPad& p) {
    p.area("TMP").zap();
    p.area("BCK").zap();
}

bool LDOBESTELL(OrderPad& p, bool again, const std::function<bool()>& compose) {
    xbase::Table& wrk = p.area("WRK");
    wrk.goTop();
    // The totals belong to the proposal, so they are not asked when an order is sent again. An
    // empty work table is refused in both cases.
    if ((!again && p.totals.quantity < 1) || wrk.eof()) {
        winui::msgOk(winui::messageText(std::string("Es wurden keine Produkte für die Bestellung ausgewählt!")),
                     QStringLiteral(" ACHTUNG"), p.window);
        return false;
    }
    if (!p.mayOrder()) return false;
    return compose();
}

}  // namespace xq::orderpad

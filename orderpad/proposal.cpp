// The order proposal's analysis and its table work.
#include "orderpad/proposal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>

#include "common/keepposition.h"
#include "common/orders.h"
#include "orderpad/formats.h"
#include "orderpad/tables.h"
#include "platform/settings/pathmap.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;

namespace xq::orderpad {

namespace {

const char* kMonthFields[13] = {"VK00M", "VK01M", "VK02M", "VK03M", "VK04M", "VK05M", "VK06M",
                                "VK07M", "VK08M", "VK09M", "VK10M", "VK11M", "VK12M"};
const char* kBackorderFields[5] = {"BO_XP", "BO_DE", "BO_UK", "BO_CZ", "BO_PL"};

// One order-line table of a data set, opened for the whole analysis with its article order.
struct LineTable {
    std::unique_ptr<xbase::Table> t;
    int artnr = -1, faktNr = -1, faktDatum = -1, anz = -1, gsart = -1;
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
        lt.t->setOrder(lt.t->orderCount() + 1 - added);   // the first order of that file
    } catch (const std::exception& e) {
        throw std::runtime_error("Die Datei " + file.string() + " kann nicht geöffnet werden.\r\n" + e.what());
    }
    lt.artnr = lt.t->field("ARTNR");
    lt.faktNr = lt.t->field("FAKT_NR");
    lt.faktDatum = lt.t->field("FAKT_DATUM");
    lt.anz = lt.t->field("ANZ");
    lt.gsart = lt.t->fieldIndex("GSART");
    return lt;
}

struct Figures {
    double months[13] = {};
    double backorders[5] = {};
    double ownPeriod = 0;
};

void countLines(LineTable& lt, const std::string& artnr, int set, bool skipGsart9, double unit,
                const std::vector<std::string>& keys, Date from, Date to, Figures& f) {
    xbase::Table& t = *lt.t;
    if (!t.seek(xq::Value(artnr), false)) return;
    for (; !t.eof(); t.skip()) {
        if (xq::trim(t.str(lt.artnr)) != artnr) break;
        if (skipGsart9 && lt.gsart >= 0 && t.num(lt.gsart) == 9) continue;
        double q = t.num(lt.anz) * unit;
        if (xq::trim(t.str(lt.faktNr)).empty()) {
            f.backorders[set] += q;
            continue;
        }
        Date d = t.date(lt.faktDatum);
        std::string key = CYEARMONTH(d);
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) {
                f.months[i] += q;
                break;
            }
        if (!d.empty() && d >= from && d <= to) f.ownPeriod += q;
    }
}

void copyRecord(const xbase::Table& from, xbase::Table& to) {
    for (const auto& fd : from.fields()) {
        int t = to.fieldIndex(fd.name);
        if (t >= 0) to.put(t, from.value(from.fieldIndex(fd.name)));
    }
}

}  // namespace

std::vector<std::string> AGETLFAGRP(OrderPad& p, std::string_view supplierCode) {
    xbase::Table& art = p.area("ART");
    common::KeepPosition keep(art);
    art.setOrder("artlf");
    std::set<std::string> groups;
    std::string code(supplierCode);
    if (art.seek(xq::Value(code), false))
        for (; !art.eof() && text(art, "LIEFERANT") == code; art.skip()) groups.insert(text(art, "ARTGRP"));
    std::vector<std::string> out;
    xbase::Table& ag = p.area("AG");
    common::KeepPosition keepAg(ag);
    for (const auto& g : groups) {
        std::string name;
        if (ag.seek(xq::Value(g), false)) name = text(ag, "NAME");
        out.push_back(g + " - " + name);
    }
    if (out.empty()) out.push_back("keine Produkte gefunden");
    return out;
}

void addToTotals(Totals& t, double qty, double ekSingle, double unit, double mbVolume, double mbContent) {
    t.value += qty * ekSingle / std::max(1.0, unit);
    if (mbContent > 0)
        t.volume += qty * mbVolume / mbContent;
    else if (qty > 0)
        t.volume += mbVolume;
    t.quantity += qty;
}

void GETDATA(OrderPad& p, std::string_view supplierCode, std::string_view group, const DataSetChoice& sets, Date from,
             Date to, const Progress& progress) {
    p.totals = {};
    xbase::Table& art = p.area("ART");
    xbase::Table& tmp = p.area("TMP");
    xbase::Table& bck = p.area("BCK");
    xbase::Table& bp = p.area("BP");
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
            for (; !art.eof() && text(art, "LIEFERANT") == code; art.skip()) {
                std::string artcode = text(art, "ARTCODE");
                if (text(art, "ARTGRP") != group || artcode.empty() || artcode[0] == '.' || logical(art, "AUSLAUF") ||
                    logical(art, "VKLOCKGER"))
                    continue;
                double unit = std::max(1.0, number(art, "LF_UNIT"));
                if (!tmp.append()) throw std::runtime_error("cannot append to the proposal");
                put(tmp, "ARTNR", artcode);
                put(tmp, "LFBESTNR", text(art, "LFBESTNR"));
                put(tmp, "QTY_STOCK", number(art, "AKTBESTAND") * unit);
                put(tmp, "LANDED_EUR", number(art, "LANDED_EUR"));
                put(tmp, "MB_CONTENT", number(art, "PACKSIZE"));
                put(tmp, "MB_VOLUME", number(art, "SINGLEVOL"));
                put(tmp, "MIN_STOCK", number(art, "MIN_BEST"));
                put(tmp, "MIN_ORD", number(art, "MIN_ORD"));
                put(tmp, "MAX_ORD", number(art, "MAX_ORD"));
                put(tmp, "LF_UNIT", unit);
                put(tmp, "ALERTSTOCK", number(art, "MELD_BEST"));
                put(tmp, "ART_DESCR", xq::left(text(art, "BEZ"), 35));
                put(tmp, "EK_SINGLE", number(art, "IMPPREISLW"));
                put(tmp, "EK_CURR", text(art, "IMPCURR"));
                tmp.commit();
            }
    }

    const std::vector<std::string> keys = ALAST13MONTH(p.today(), false);
    common::KeepPosition keepBp(bp);
    bp.setOrder("bestart");
    tmp.setOrder("artnr");
    const int total = int(tmp.lastRec());
    int done = 0;
    for (tmp.goTop(); !tmp.eof(); tmp.skip()) {
        const std::string artnr = text(tmp, "ARTNR");
        const double unit = std::max(1.0, number(tmp, "LF_UNIT"));
        Figures f;
        for (auto& o : tables) countLines(o.table, artnr, o.set, o.set == kExport, unit, keys, from, to, f);
        double boTotal = 0, vkTotal = 0;
        for (int i = 0; i < 13; ++i) {
            put(tmp, kMonthFields[i], f.months[i]);
            vkTotal += f.months[i];
        }
        for (int i = 0; i < 5; ++i) {
            put(tmp, kBackorderFields[i], f.backorders[i]);
            boTotal += f.backorders[i];
        }
        put(tmp, "BO_TOTAL", boTotal);
        put(tmp, "VK_QTY_X", f.ownPeriod);
        put(tmp, "VK_TOTAL", vkTotal);
        double avg3 = (f.months[1] + f.months[2] + f.months[3]) / 3;
        put(tmp, "VK_AVG_3", avg3);
        put(tmp, "VK_AVG_12", (vkTotal - f.months[0]) / 12);
        double suppbo = 0;
        if (bp.seek(xq::Value(artnr), false))
            for (; !bp.eof() && text(bp, "ARTNR") == artnr; bp.skip())
                if (date(bp, "ERLEDIGTAM").empty()) suppbo += number(bp, "BESTANZ");
        put(tmp, "SUPPBO", suppbo);
        // The stored average: the figure the buyer sees is the one the need is computed from.
        double need = number(tmp, "VK_AVG_3") + number(tmp, "MIN_STOCK") + boTotal - number(tmp, "QTY_STOCK") - suppbo;
        long qty = proposedQuantity(need, {unit, number(tmp, "MIN_ORD"), number(tmp, "MAX_ORD")});
        put(tmp, "QTY_2ORDER", double(qty));
        tmp.commit();
        addToTotals(p.totals, double(qty), number(tmp, "EK_SINGLE"), unit, number(tmp, "MB_VOLUME"),
                    number(tmp, "MB_CONTENT"));
        if (progress) progress(++done, total);
    }
    bck.zap();
    NULLFILTER(p, true);
}

void UPDGLOBALVALS(OrderPad& p) {
    p.totals = {};
    xbase::Table& tmp = p.area("TMP");
    common::KeepPosition keep(tmp);
    for (tmp.goTop(); !tmp.eof(); tmp.skip())
        addToTotals(p.totals, number(tmp, "QTY_2ORDER"), number(tmp, "EK_SINGLE"), number(tmp, "LF_UNIT"),
                    number(tmp, "MB_VOLUME"), number(tmp, "MB_CONTENT"));
}

void NULLFILTER(OrderPad& p, bool all) {
    xbase::Table& tmp = p.area("TMP");
    tmp.setOrder(all ? "artnr" : "nozero");
    tmp.goTop();
}

uint32_t NRECTOBCK(OrderPad& p, uint32_t recno, bool remove) {
    xbase::Table& tmp = p.area("TMP");
    xbase::Table& bck = p.area("BCK");
    if (tmp.lastRec() == 0 || recno == 0 || !tmp.goTo(recno) || tmp.deleted()) return 0;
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
    common::KeepPosition keep(tmp);
    tmp.setOrder("artnr");
    for (tmp.goTop(); !tmp.eof(); tmp.skip()) {
        if (number(tmp, "QTY_2ORDER") <= 0) continue;
        if (!wrk.append()) throw std::runtime_error("cannot append to the order work table");
        put(wrk, "ARTNR", text(tmp, "ARTNR"));
        put(wrk, "BESTANZ", number(tmp, "QTY_2ORDER"));
        put(wrk, "LFNR", lfnr);
        put(wrk, "LFBESTNR", text(tmp, "LFBESTNR"));
        put(wrk, "EK_SINGLE", number(tmp, "EK_SINGLE"));
        put(wrk, "EK_CURR", text(tmp, "EK_CURR"));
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
    if ((!again && p.totals.quantity < 1) || wrk.eof()) {
        winui::msgOk(winui::messageText(std::string("Es wurden keine Produkte für die Bestellung ausgewählt!")),
                     QStringLiteral(" ACHTUNG"), p.window);
        return false;
    }
    if (!p.mayOrder()) return false;
    return compose();
}

}  // namespace xq::orderpad

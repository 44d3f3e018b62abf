/*
 * Creates and fills the four parts-list tables, then adds a chain order and supplier-order lines
 * for the same articles. instruments() picks up to three article codes, and the first six
 * characters of a code form the model that ties the parts-list records together. The work runs in
 * three stages: a session on the new tables, a second session on the chain order tables, then
 * bestpos opened by itself. Without a matching article it stops after the first stage, leaving
 * part types and suppliers but no models.
 */
#include "tools/xqdemo/demo_partslists.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "platform/settings/pathmap.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"
#include "tools/xqdemo/demo_records.h"

namespace fs = std::filesystem;

namespace xq::demo {

namespace {

using xbase::Table;
using rec::put;

// Throws on a failed append, so that the put calls that follow cannot write into some other
// record.
void append(Table& t) {
    if (!t.append()) throw std::runtime_error("cannot append to " + t.path().string());
}

// The first articles of the instrument group "002" with distinct models (first six characters).
std::vector<std::string> instruments(const fs::path& root, size_t n) {
    std::vector<std::string> out, models;
    auto art = Table::open(settings::findNoCase(root, "artikel.dbf"));
    // Stops at n codes or at the end of the table, so callers must cope with fewer than n, or
    // none.
    for (art->goTop(); !art->eof() && out.size() < n; art->skip()) {
        if (xq::trim(art->str(art->field("ARTGRP"))) != "002") continue;
        std::string code = xq::trim(art->str(art->field("ARTCODE")));
        // Codes "ABC123-RD" and "ABC123-BK" share the model "ABC123"; only the first in table
        // order is kept.
        std::string model = xq::left(code, 6);
        bool seen = false;
        for (const auto& m : models) seen = seen || m == model;
        if (seen) continue;
        models.push_back(model);
        out.push_back(code);
    }
    return out;
}

struct PartType {
    const char* no;
    const char* descr;
};
// The order counts: the parts-list loop picks quantities, suppliers and left-hand versions by
// position here (3 is the pickups, 5 the tuners), not by part number.
const PartType kParts[] = {{"001", "Body"},    {"002", "Neck"},   {"003", "Fretboard"},
                           {"004", "Pickups"}, {"005", "Bridge"}, {"006", "Tuners"}};

struct Supplier {
    const char* no;
    const char* name1;
    const char* name2;
};
// The parts-list loop repeats these numbers as literals, so a changed number must be changed there
// too.
const Supplier kSuppliers[] = {{"Q01", "Pearl River Woodworks", "Guangzhou"},
                               {"Q02", "Ningbo Metal Parts Co.", "Ningbo"},
                               {"Q03", "Shenzhen Pickup Factory", ""}};

}  // namespace

void addDemoPartsLists(const fs::path& rootIn, Date today) {
    fs::path root = fs::absolute(rootIn).lexically_normal();
    const std::vector<std::string> arts = instruments(root, 3);
    const common::Catalogue& cat = common::catalogueOf("bomkeeper");
    xbase::Session s;
    for (const char* t : {"qk_model", "qk_parts", "qk_plst", "qk_supl"}) {
        const common::TableDef& def = cat.table(t);
        common::createTable(root / (def.table + ".dbf"), *common::tableLayout(def.layoutName()));
        common::openTable(s, {root}, def);
    }
    Table& inst = s.area("INST");
    Table& parts = s.area("PARTS");
    Table& lst = s.area("LST");
    Table& supl = s.area("SUPL");
    for (const auto& p : kParts) {
        append(parts);
        put(parts, "PART", p.no);
        put(parts, "DESCR", p.descr);
        parts.unlock();
    }
    for (const auto& sp : kSuppliers) {
        append(supl);
        put(supl, "LFNR", sp.no);
        put(supl, "NAME1", sp.name1);
        put(supl, "NAME2", sp.name2);
        supl.unlock();
    }
    // One name for each model; asking instruments() for more than three articles needs more names
    // here.
    const char* names[] = {"Vintage Standard", "Modern Custom", "Jazz Deluxe"};
    for (size_t m = 0; m < arts.size(); ++m) {
        const std::string model = xq::left(arts[m], 6);
        append(inst);
        put(inst, "MODEL", model);
        put(inst, "DESCR", std::string(names[m]) + " " + model);
        inst.unlock();
        for (size_t p = 0; p < std::size(kParts); ++p) {
            // The third model has no pickups of its own (an acoustic), the others a left-hand body
            // and bridge; tuners come six to an instrument.
            if (m == 2 && p == 3) continue;
            // Model "ABC123" with part "005" gives "ABC123-005", stored as "QK-ABC123-005", and as
            // "QK-ABC123-005L" for the left-hand version.
            std::string part = model + "-" + kParts[p].no;
            bool leftBody = m < 2 && (p == 0 || p == 4);
            append(lst);
            put(lst, "MODEL", model);
            put(lst, "PART", kParts[p].no);
            put(lst, "ARTNR", "QK-" + part);
            put(lst, "QTY", p == 5 ? 6 : p == 3 ? 2 : 1);
            // Positions 0 to 2 (the wooden parts) come from Q01, the pickups from Q03, bridge and
            // tuners from Q02.
            put(lst, "SUP_NO", p < 3 ? "Q01" : p == 3 ? "Q03" : "Q02");
            put(lst, "ARTNR_L", leftBody ? "QK-" + part + "L" : std::string());
            put(lst, "QTY_L", leftBody ? 1 : 0);
            // The left-hand bridge has a supplier of its own, Q03 instead of Q02; a left-hand body
            // leaves this field empty.
            put(lst, "SUP_NO_L", p == 4 && leftBody ? "Q03" : "");
            lst.unlock();
        }
    }
    s.closeAll();
    // Leaves before the counters are touched; otherwise an order head without positions would be
    // written.
    if (arts.empty()) return;

    // An open chain order of the export customer 600001 with the three models, the second
    // position for the left-hand model.
    const common::Catalogue& chain = common::catalogueOf("chainbill");
    xbase::Session c;
    common::Place place{root};
    Table& head = common::openTable(c, place, chain.table("fx_head"));
    Table& pos = common::openTable(c, place, chain.table("fx_pos"));
    Table& cnf = common::openTable(c, place, chain.table("exp_cnf"));
    cnf.goTop();
    // The first record of exp_cnf holds the number counters. Its lock is held until both are
    // written back, so that nobody else draws the same numbers. Without the record or the lock,
    // the supplier-order lines below are left out as well.
    if (cnf.eof() || !cnf.lockRecord()) return;
    int orderNo = int(cnf.num(cnf.field("FX_HEAD"))) + 1;
    // Both counters hold the last number used. The order number is raised at once, the position
    // number before each use: from 100, four positions get 101 to 104, and 104 is stored.
    int posNo = int(cnf.num(cnf.field("FX_POS")));
    const std::string poNo = xq::strZero(orderNo, 6);
    struct Pos {
        size_t art;
        bool left;
        int qty;
    };
    const Pos positions[] = {{0, false, 12}, {0, true, 3}, {1, false, 8}, {2, false, 5}};
    double value = 0;
    for (const auto& p : positions) {
        // With fewer than three models, the positions of the missing ones are dropped and the
        // order value shrinks with them.
        if (p.art >= arts.size()) continue;
        // Prices are 180, 220 and 260. With all three models the order is worth 12*180 + 3*180 +
        // 8*220 + 5*260 = 5760.
        double price = 180 + 40 * double(p.art);
        append(pos);
        put(pos, "CUST_ID", "600001");
        put(pos, "PO_NO", poNo);
        put(pos, "REC_ID", xq::strZero(++posNo, 8));
        put(pos, "SUB_DATE", today - 5);
        put(pos, "ARTNR", arts[p.art] + (p.left ? "L" : ""));
        put(pos, "ORDER_QTY", p.qty);
        put(pos, "CURRENCY", "EUR");
        put(pos, "EXCHG_RATE", 1.0);
        put(pos, "B_PRICE", price);
        put(pos, "N_PRICE", price);
        put(pos, "N_TOTAL", price * p.qty);
        put(pos, "VAL_EURO", price * p.qty);
        put(pos, "LFNR", "001");
        put(pos, "ARTGRP", "002");
        put(pos, "SALES_AREA", "3");
        pos.unlock();
        value += price * p.qty;
    }
    // The head comes after the positions because it carries their summed value.
    append(head);
    put(head, "CUST_ID", "600001");
    put(head, "PO_NO", poNo);
    put(head, "PO_NO_CUST", "FR-4800");
    put(head, "PO_DATE", today - 5);
    put(head, "EMPL_XQ", "DEM");
    put(head, "DELIV_DATE", today + 30);
    put(head, "DESCR1", "Chain order " + poNo + " (instruments)");
    put(head, "CURRENCY", "EUR");
    put(head, "EXCHG_RATE", 1.0);
    put(head, "VAL_GOODS", value);
    put(head, "VAL_EURO", value);
    put(head, "ZZ1", 30);
    head.unlock();
    put(cnf, "FX_HEAD", orderNo);
    put(cnf, "FX_POS", posNo);
    cnf.unlock();
    c.closeAll();

    // Open supplier-order lines of two models in the open order H11996.
    xbase::TableOptions o;
    o.structuralIndex = true;
    // Exclusive use needs no record locks, so the loop only commits its lines.
    o.mode = xbase::OpenMode::Exclusive;
    auto bp = Table::open(settings::findNoCase(root, "bestpos.dbf"), o);
    // Starts at 1, so the first model has no supplier order; the second gets 10 pieces, the third
    // 20. The missing quantity equals the ordered one: nothing has arrived yet.
    for (size_t i = 1; i < arts.size(); ++i) {
        append(*bp);
        put(*bp, "BESTNR", "H11996");
        put(*bp, "ARTNR", arts[i]);
        put(*bp, "LFNR", "002");
        put(*bp, "BESTAM", today - 30);
        put(*bp, "BESTANZ", int(10 * i));
        put(*bp, "QTY_MISS", int(10 * i));
        put(*bp, "CONF_DATE", today + 25);
        put(*bp, "TIMESTAMP", xq::dtos(today - 30) + "0930");
        put(*bp, "HANDLE_BY", "DEM");
        bp->commit();
    }
}

}  // namespace xq::demo

/*
 * Adds records around the existing articles of a demo data root, so that stock, depot, purchase,
 * storage and discount views have something to show for the same few articles. The first part must
 * come first: it collects article codes and groups, and the later parts use them by position. Each
 * part opens its tables in a session of its own, and an exception ends only that part. Within a
 * part a record is appended, given its remaining fields and then released with done().
 */
#include "tools/xqdemo/demo_article_side.h"

#include <string>
#include <vector>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "platform/settings/pathmap.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/session.h"

namespace xq::demo {

namespace fs = std::filesystem;

namespace {

// A table of a build's catalogue in `folder`, created from its layout when missing.
xbase::Table& open(xbase::Session& s, const fs::path& folder, const char* program, const char* table) {
    // The catalogue of the named program decides the table's file and layout. The table is opened
    // in the caller's session, so the reference is meant for use only while that session lives.
    const common::TableDef& def = common::catalogueOf(program).table(table);
    if (!fs::exists(common::tableFile({folder, nullptr}, def))) {
        // A subfolder such as xq_cz may not exist yet; for an existing folder this does nothing.
        fs::create_directories(folder);
        common::createTable(folder / (def.table + ".dbf"), *common::tableLayout(def.layoutName()));
    }
    return common::openTable(s, {folder, nullptr}, def);
}

void put(xbase::Table& t, const char* f, const std::string& v) { t.putStr(t.field(f), v); }

// Leaves the new record unreleased, because dates, logicals and memos have no place in the two
// lists and are set by the caller before done().
void append(xbase::Table& t, const std::vector<std::pair<const char*, std::string>>& texts,
            const std::vector<std::pair<const char*, double>>& numbers = {}) {
    if (!t.append()) return;
    for (const auto& [f, v] : texts) put(t, f, v);
    for (const auto& [f, v] : numbers) t.putNum(t.field(f), v);
}

// Appends, then releases the record (after the fields the caller still sets).
void done(xbase::Table& t) { t.unlock(); }

// Runs one part; a part whose table is missing or cannot be opened is left out.
template <class F>
void part(F&& f) {
    // The session is a local of the function passed in, so it is destroyed while the exception
    // unwinds and no table stays open for the next part. What the part had already written is not
    // taken back.
    try {
        f();
    } catch (const std::exception&) {
    }
}

}  // namespace

void addDemoArticleSide(const fs::path& root, Date today) {
    std::vector<std::string> codes;
    std::vector<std::string> groups;   // of the articles, each order line carries its article's group
    part([&] {
        xbase::Session s;
        xbase::Table& art = open(s, root, "deskhome", "artikel");
        // Order 0 is the plain record order in xBase. The walk then can't be thrown off by the
        // fields written on the way, as it could be under an index on one of them.
        art.setOrder(0);
        int n = 0;
        for (art.goTop(); !art.eof() && n < 40; art.skip(), ++n) {
            // Both lists grow before the lock is tried, so codes[i] and groups[i] belong to the
            // same article even when its record is locked and gets no new values.
            codes.push_back(xq::trim(art.str(art.field("ARTCODE"))));
            groups.push_back(art.str(art.field("ARTGRP")));
            if (!art.lockRecord()) continue;
            // The first three articles get stock in all four fields, with 20, 21 and 22 in
            // AKTBESTAND to tell them apart.
            if (n < 3) {
                art.putNum(art.field("AKTBESTAND"), 20 + n);
                art.putNum(art.field("EXPSTOCK"), 5);
                art.putNum(art.field("STOCK2"), 3);
                art.putNum(art.field("STOCK3"), 2);
            }
            // n from 10 to 26 makes seventeen articles, numbered XQPO-010 to XQPO-026.
            if (n >= 10 && n < 27) put(art, "LFBESTNR", kDemoSupplierNumberPrefix + xq::strZero(n, 3));
            art.unlock();
        }
    });
    // The parts below use positions up to 6. The test also covers a first part that failed before
    // it had read enough articles.
    if (codes.size() < 8) return;
    part([&] {
        xbase::Session s;
        xbase::Table& t = open(s, root / "xq_cz", "deskczech", "au_depot");
        append(t, {{"KDNR", "200001"}, {"AUF_NR", "00CZ1"}, {"AUF_ART", "FOC"}, {"ARTNR", codes[4]}, {"ARTGRP", groups[4]}}, {{"ANZ", 2}});
        t.putDate(t.field("AUF_VOM"), today);
        done(t);
    });
    part([&] {
        xbase::Session s;
        xbase::Table& t = open(s, root, "deskhome", "fx_pos");
        // Two positions of one order: the first has no invoice number and stays open, the second
        // carries number and date and counts as invoiced.
        append(t, {{"CUST_ID", "600001"}, {"PO_NO", "FX0001"}, {"ARTNR", codes[5]}, {"ARTGRP", groups[5]}},
               {{"ORDER_QTY", 10}});
        done(t);
        append(t, {{"CUST_ID", "600001"}, {"PO_NO", "FX0001"}, {"ARTNR", codes[6]}, {"ARTGRP", groups[6]},
                   {"INV_NO", "900001"}},
               {{"ORDER_QTY", 5}});
        t.putDate(t.field("INV_DATE"), today);
        done(t);
    });
    part([&] {
        xbase::Session s;
        xbase::Table& t = open(s, root, "deskhome", "bestpos");
        // Three orders for the same article, one in each state: H09001 has its goods entry done,
        // H09002 has a completion date, and H09003 is still open with a confirmed date thirty days
        // ahead.
        append(t, {{"BESTNR", "H09001"}, {"ARTNR", codes[0]}, {"LFNR", "001"}}, {{"BESTANZ", 40}});
        t.putDate(t.field("BESTAM"), today);
        t.putLogical(t.field("ENTREEDONE"), true);
        done(t);
        append(t, {{"BESTNR", "H09002"}, {"ARTNR", codes[0]}, {"LFNR", "001"}}, {{"BESTANZ", 60}});
        t.putDate(t.field("BESTAM"), today);
        t.putDate(t.field("ERLEDIGTAM"), today);
        done(t);
        append(t, {{"BESTNR", "H09003"}, {"ARTNR", codes[0]}, {"LFNR", "001"}}, {{"BESTANZ", 24}});
        t.putDate(t.field("BESTAM"), today);
        t.putDate(t.field("CONF_DATE"), today + 30);
        done(t);
    });
    part([&] {
        // Every supplier order line has its order head, as the purchase-order program writes them.
        xbase::Session s;
        xbase::Table& t = open(s, root, "orderpad", "bestsys");
        // The numbers must match the order lines written in the part before; a line added there
        // needs its number here too.
        for (const char* nr : {"H09001", "H09002", "H09003"}) {
            append(t, {{"BESTNR", nr}, {"LFNR", "001"}}, {});
            t.putDate(t.field("BESTAM"), today);
            done(t);
        }
    });
    part([&] {
        xbase::Session s;
        // The production department's order table, with every index file the department keeps.
        common::Located at = common::entryIn(common::catalogueOf("deskexport@prod").table("auftrag"), root / "prod");
        if (!fs::exists(common::tableFile(at.where, at.def)))
            common::createTable(root / "prod" / "auftrag.dbf", *common::tableLayout(at.def.layoutName()));
        common::OpenOptions o;
        // A table created just above has no index files yet, so the opening has to build them.
        o.buildMissing = true;
        xbase::Table& t = common::openTable(s, at.where, at.def, o);
        append(t, {{"KDNR", "100001"}, {"AUF_NR", "P0001"}, {"AUF_ART", "TEL"}, {"ARTNR", codes[0]}, {"ARTGRP", "001"}}, {{"ANZ", 1}});
        done(t);
    });
    part([&] {
        // The plan table is not created here: if it can't be opened, the part ends without a tag.
        // It is opened directly, without a session, and the local pointer keeps it.
        auto plan = xbase::Table::open(settings::findNoCase(root / "prod", "bassplan.dbf"));
        plan->ensureIndex({"bassplan.cdx", "artnr", "artnr", "", false, false});
    });
    part([&] {
        xbase::Session s;
        xbase::Table& t = open(s, root, "deskhome", "xqlager");
        // The first article lies in two places, once in ARTIKEL1 and once in ARTIKEL2, so a search
        // for it has to look at both fields to find them all.
        append(t, {{"HALLE", "1"}, {"REIHE", "03"}, {"REGAL", "12"}, {"FACH", "02"}, {"ARTIKEL1", codes[0]}, {"ARTIKEL2", codes[1]}});
        done(t);
        append(t, {{"HALLE", "1"}, {"REIHE", "04"}, {"REGAL", "01"}, {"FACH", "01"}, {"ARTIKEL1", codes[2]}, {"ARTIKEL2", codes[0]}});
        done(t);
    });
    part([&] {
        xbase::Session s;
        xbase::Table& t = open(s, root, "deskhome", "art_memo");
        // UPD_QTY and the number in the memo text describe the same transfer; change them
        // together.
        append(t, {{"ARTNR", codes[0]}, {"ART_ID", "00000010000"}, {"ZEIT", "09:30:00"}, {"BEARB", "DEM"}}, {{"UPD_QTY", 3}});
        t.putDate(t.field("DATUM"), today);
        t.putMemo(t.field("TEXT"), "3 Stück vom XQ-Lager auf Messe-Lager gebucht.");
        done(t);
    });
    part([&] {
        xbase::Session s;
        xbase::Table& t = open(s, root, "deskhome", "cuatdis");
        // The customer is the one of the production order line above, and the article is the same
        // too.
        append(t, {{"CUST_ID", "100001"}, {"ARTNR", codes[0]}}, {{"DISCOUNT1", 5}});
        done(t);
    });
}

}  // namespace xq::demo

/*
 * Builds the two sales-target tables in the data root and then gives the article groups their sort
 * numbers. The layouts come from the catalogue "targets", and one session holds both tables while
 * the group map and the customers' targets are appended. The members noted while the map is
 * written decide what goes into BUY_SORT of atgrpneu.dbf afterwards, so that table must exist and
 * hold its groups before the call.
 */
#include "tools/xqdemo/demo_targets.h"
#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "platform/settings/pathmap.h"
#include "platform/values/text.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"
#include "tools/xqdemo/demo_records.h"

namespace fs = std::filesystem;

namespace xq::demo {

void addDemoTargets(const fs::path& rootIn, Date) {
    using rec::put;
    fs::path root = fs::absolute(rootIn).lexically_normal();
    const common::Catalogue& cat = common::catalogueOf("targets");
    xbase::Session s;
    for (const char* t : {"xtargets", "buy_map"}) {
        const common::TableDef& def = cat.table(t);
        common::createTable(root / (def.table + ".dbf"), *common::tableLayout(def.layoutName()));
        common::openTable(s, {root}, def);
    }
    xbase::Table& map = s.area("MAP");
    xbase::Table& tgt = s.area("TGT");
    struct Master {
        const char* no;
        const char* descr;
        const char* sfeld;
        std::vector<const char*> members;
    };
    const Master masters[] = {{"A01", "Gitarren & Bässe", "001", {"001", "002", "005"}},
                              {"A02", "Verstärker & PA", "002", {"030", "055"}}};
    std::vector<std::pair<std::string, std::string>> sorts;
    for (const auto& m : masters) {
        // The master has a row of its own with its code in both ARTGRP and MASTER_GRP, so that A01
        // is found by ARTGRP just as its member 001 is.
        for (std::string g : std::vector<std::string>{m.no}) {
            if (!map.append()) return;
            put(map, "ARTGRP", g);
            put(map, "MASTER_GRP", m.no);
            put(map, "DESCR", m.descr);
            put(map, "SFELD", m.sfeld);
            map.unlock();
        }
        for (const char* g : m.members) {
            if (!map.append()) return;
            put(map, "ARTGRP", g);
            put(map, "MASTER_GRP", m.no);
            put(map, "DESCR", m.descr);
            put(map, "SFELD", m.sfeld);
            map.unlock();
            // Only members are noted here, not the master codes: 030 and 055 are kept with 002 for
            // the pass over the article groups.
            sorts.emplace_back(g, m.sfeld);
        }
    }
    struct Target {
        const char* kdnr;
        const char* group;
        int target;
    };
    const Target targets[] = {{"690001", "A01", 20000}, {"690001", "020", 5000}, {"690001", "080", 2500},
                              {"690004", "A02", 15000}, {"690004", "070", 4000}};
    for (const auto& t : targets) {
        if (!tgt.append()) return;
        put(tgt, "KDNR", t.kdnr);
        put(tgt, "ARTGRP", t.group);
        put(tgt, "TARGET", t.target);
        tgt.unlock();
    }
    s.closeAll();
    // The members' sort numbers in the article groups, as closing the grouping writes them.
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    auto ag = xbase::Table::open(settings::findNoCase(root, "atgrpneu.dbf"), o);
    const int f = ag->field("ARTGRP");
    // 001 and 002 belong to the two masters, so the remaining groups count from 003 in table
    // order; from 999 on they share that number, which keeps the text at three digits.
    int next = 3;
    for (ag->goTop(); !ag->eof(); ag->skip()) {
        std::string g = xq::trim(ag->str(f));
        std::string sort;
        for (const auto& [group, sfeld] : sorts)
            if (group == g) sort = sfeld;
        if (sort.empty()) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%03d", std::min(next++, 999));
            sort = buf;
        }
        put(*ag, "BUY_SORT", sort);
        ag->commit();
    }
}

}  // namespace xq::demo

/*
 * Adds up open order quantities by article file, article code and counter field in a first pass
 * over the build profiles, then writes the sums into the article tables in a second pass. The
 * passes are separate because several order tables can feed one article file, and writing at once
 * would let a later table's sums replace an earlier one's. Articles without open lines get zeros,
 * so a second run over the same orders gives the same counters.
 */
#include "tools/xqdemo/demo_counters.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "console/core/buildprofile.h"
#include "console/orders/order_lines.h"
#include "platform/settings/pathmap.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace xq::demo {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

// A field name that backorderField returns but this list lacks would be summed and then not
// written.
const char* const kCounters[] = {"ANZ_BO_GER", "ANZ_BO_EXP", "ANZ_BO_PL", "ANZ_BO_BE", "ANZ_BO_UK", "ANZ_BO_CZ"};

// Normalised and lower-cased, so that one file reached through ".." or in other letter case gives
// one map key.
std::string key(const fs::path& p) { return xq::lower(p.lexically_normal().string()); }

}  // namespace

void countDemoBackorders(const fs::path& root) {
    // article table -> article code -> counter field -> open quantity
    std::map<std::string, std::map<std::string, std::map<std::string, double>>> open;
    std::map<std::string, fs::path> articleFiles;
    std::set<std::string> orderFilesSeen;
    for (const auto& p : desk::allBuildProfiles()) {
        fs::path dir = (root / p.dataFolder).lexically_normal();
        const common::TableDef* ordersDef = nullptr;
        const common::TableDef* articlesDef = p.catalogue.find("artikel");
        // The first name whose definition is not a work table wins, so auftrag goes before
        // xauftrag.
        for (const char* name : {"auftrag", "xauftrag"})
            if (const common::TableDef* def = p.catalogue.find(name); def && def->role != common::TableRole::WorkTable) {
                ordersDef = def;
                break;
            }
        if (!ordersDef || !articlesDef) continue;
        fs::path orders = settings::findNoCase(ordersDef->folder == ".." ? dir.parent_path() : dir,
                                               ordersDef->table + ".dbf");
        fs::path articles = settings::findNoCase(articlesDef->folder == ".." ? dir.parent_path() : dir, "artikel.dbf");
        if (!Table::exists(orders) || !Table::exists(articles)) continue;
        // Profiles can share an order table. Only the first to reach it reads it, or its lines
        // would count twice, and that profile's program name picks the counter fields.
        if (!orderFilesSeen.insert(key(orders)).second) continue;
        articleFiles[key(articles)] = articles;
        auto& counts = open[key(articles)];
        auto t = Table::open(orders);
        int kdnr = t->field("KDNR"), artnr = t->field("ARTNR"), anz = t->field("ANZ"), fakt = t->field("FAKT_NR");
        for (t->goTop(); !t->eof(); t->skip()) {
            // A line is open while it has no invoice number and a quantity above zero; open lines
            // of 3 and 4 for one article and field make 7.
            if (!xq::trim(t->str(fakt)).empty() || t->num(anz) <= 0) continue;
            std::string field = orders::backorderField(p.program, t->str(kdnr));
            if (!field.empty()) counts[xq::trim(t->str(artnr))][field] += t->num(anz);
        }
    }
    for (const auto& [k, file] : articleFiles) {
        const auto& counts = open[k];
        auto art = Table::open(file);
        int code = art->field("ARTCODE");
        std::map<std::string, int> fields;
        for (const char* f : kCounters)
            if (int i = art->fieldIndex(f); i >= 0) fields[f] = i;
        for (art->goTop(); !art->eof(); art->skip()) {
            auto it = counts.find(xq::trim(art->str(code)));
            if (!art->lockRecord()) throw std::runtime_error("cannot lock a demo article");
            for (const auto& [name, index] : fields) {
                double n = 0;
                if (it != counts.end())
                    if (auto f = it->second.find(name); f != it->second.end()) n = f->second;
                art->put(index, xq::Value(n, int(art->fieldDef(index).length), 0));
            }
            art->commit();
            art->unlock();
        }
    }
}

}  // namespace xq::demo

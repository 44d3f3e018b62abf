#include "tools/xqdemo/demo_maintenance.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "common/catalogue.h"
#include "console/core/buildprofile.h"
#include "platform/settings/pathmap.h"
#include "platform/xbase/table.h"

namespace xq::demo {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::unique_ptr<Table> openExclusive(const fs::path& p) {
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    return Table::open(p, o);
}

// The definition of a table in the order desk's catalogues (the home build's first).
const common::TableDef* deskDef(const std::string& table) {
    for (const auto& p : desk::allBuildProfiles())
        for (const auto& def : p.catalogue.tables)
            if (def.role != common::TableRole::WorkTable && lower(def.table) == table) return &def;
    return nullptr;
}

// Tables a data set of the production or LNY kind gets when it lacks them: what the maintenance
// steps and a backup (at least ten files) need.
void completeSmallDataSet(const fs::path& dir) {
    fs::create_directories(dir);
    for (const char* t : {"xq_cnf", "kunden", "auftrag", "au_depot", "posvorj", "auvvj", "artikel", "faktsys", "liefer"}) {
        if (Table::exists(dir / (std::string(t) + ".dbf"))) continue;
        common::createTable(dir / (std::string(t) + ".dbf"), *common::tableLayout(t));
        const common::TableDef* def = deskDef(t);
        if (!def || def->driver != common::Driver::Ntx) continue;
        auto tab = openExclusive(dir / (std::string(t) + ".dbf"));
        for (const auto& i : def->indexes)
            tab->ensureIndex(xbase::IndexSpec{i.name + ".ntx", "", i.key, i.condition, i.unique, i.descending});
    }
}

struct IdxRow {
    std::string name, key, condition;
    bool unique;
};

struct DbfRow {
    std::string file;   // stem as on disk
    bool cdx;
    bool memo;
    std::vector<IdxRow> indexes;
};

// Opens a table with the indexes the dictionary lists for it: the tags of its compound index, or
// the NTX files the catalogue names for it that lie beside it.
std::unique_ptr<Table> openWithIndexes(const fs::path& dbf, xbase::TableOptions o) {
    const std::string stem = dbf.stem().string();
    const common::TableDef* def = deskDef(lower(stem));
    const fs::path cdx = settings::findNoCase(dbf.parent_path(), stem + ".cdx");
    const bool compound = fs::exists(cdx) || (def && def->driver == common::Driver::Cdx);
    // Some keys name the table by the alias the programs give it ("sec->usr_name").
    if (def) o.alias = def->alias;
    auto t = Table::open(dbf, o);
    if (compound) {
        if (fs::exists(cdx)) t->attachIndex(cdx);
    } else if (def) {
        for (const auto& i : def->indexes) {
            fs::path ntx = settings::findNoCase(dbf.parent_path(), i.name + ".ntx");
            if (fs::exists(ntx)) t->attachIndex(ntx);
        }
    }
    return t;
}

// What the dictionary says of one table, from its files: the tags of its compound index, or the
// NTX files the catalogue names for it that lie beside it. Nothing when the dictionary cannot
// describe it (a descending order, an expression longer than its field).
std::optional<DbfRow> describe(const fs::path& dbf) {
    const std::string stem = dbf.stem().string();
    const common::TableDef* def = deskDef(lower(stem));
    const fs::path cdx = settings::findNoCase(dbf.parent_path(), stem + ".cdx");
    DbfRow row{stem, fs::exists(cdx) || (def && def->driver == common::Driver::Cdx), false, {}};
    xbase::TableOptions o;
    o.readOnly = true;
    auto t = openWithIndexes(dbf, o);
    row.memo = t->memoKind() != xbase::MemoKind::None;
    // The backup takes the memo file by the driver (.DBT for NTX, .FPT for CDX).
    if (row.memo && (t->memoKind() == xbase::MemoKind::Fpt) != row.cdx) return std::nullopt;
    for (int n = 1; n <= t->orderCount(); ++n) {
        const xbase::IndexInfo& info = t->orderAt(n).info();
        if (info.descending || info.keyExpr.size() > 120 || info.forExpr.size() > 120) return std::nullopt;
        std::string name = row.cdx ? info.name : t->orderAt(n).file().stem().string();
        // The maintenance program opens the table under its file name: the own alias goes.
        std::string own = def ? lower(def->alias) + "->" : std::string();
        auto plain = [&](std::string e) {
            if (own.size() > 2)
                for (size_t at = lower(e).find(own); at != std::string::npos; at = lower(e).find(own, at))
                    e.erase(at, own.size());
            return e;
        };
        row.indexes.push_back({name, plain(info.keyExpr), plain(info.forExpr), info.unique});
    }
    return row;
}

}  // namespace

void writeDemoDictionary(const fs::path& dir, Date today) {
    std::vector<fs::path> tables;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string n = lower(e.path().filename().string());
        if (n.size() > 4 && n.substr(n.size() - 4) == ".dbf" && n != "xq_dbf.dbf" && n != "xq_idx.dbf")
            tables.push_back(e.path());
    }
    std::sort(tables.begin(), tables.end());
    std::vector<DbfRow> rows;
    for (const fs::path& t : tables)
        if (auto r = describe(t)) rows.push_back(std::move(*r));

    const fs::path dbfFile = settings::findNoCase(dir, "xq_dbf.dbf");
    const fs::path idxFile = settings::findNoCase(dir, "xq_idx.dbf");
    common::createTable(dbfFile, *common::tableLayout("xq_dbf"));
    common::createTable(idxFile, *common::tableLayout("xq_idx"));
    auto d = openExclusive(dbfFile);
    auto x = openExclusive(idxFile);
    for (const DbfRow& r : rows) {
        d->append();
        d->putStr(d->field("FILENAME"), r.file);
        d->putStr(d->field("RDDNAME"), r.cdx ? "DBFCDX" : "DBFNTX");
        d->putLogical(d->field("HAS_MEMO"), r.memo);
        d->putDate(d->field("SAVE_DATE"), today);
        d->putStr(d->field("SAVE_TIME"), "03:00:00");
        d->commit();
        for (const IdxRow& i : r.indexes) {
            x->append();
            x->putStr(x->field("FILENAME"), r.file);
            x->putStr(x->field("IDX_NAME"), i.name);
            x->putStr(x->field("IDX_BLOCK"), i.key);
            x->putStr(x->field("FOR_BLOCK"), i.condition);
            x->putLogical(x->field("IS_UNIQUE"), i.unique);
            // The first record carries the reorganisation date the order desk checks at start.
            x->putDate(x->field("IDX_DATE"), today);
            x->putStr(x->field("IDX_TIME"), "03:00:00");
            x->commit();
        }
    }
}

namespace {

// Appends a copy of the table's first record and marks it deleted (nothing when it is empty). The
// indexes the dictionary lists take the record too: a deleted record stays in every index.
void addDeletedCopy(const fs::path& table) {
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    auto t = openWithIndexes(table, o);
    t->setOrder(0);
    t->goTop();
    if (t->eof()) return;
    std::vector<std::string> values;
    for (int f = 0; f < t->fieldCount(); ++f) values.emplace_back(t->raw(f));
    t->append();
    for (int f = 0; f < t->fieldCount(); ++f)
        if (t->fieldDef(f).type != 'M') t->putRaw(f, values[size_t(f)]);
    t->deleteRecord();
    t->commit();
}

void callTable(const fs::path& root, Date today) {
    const fs::path dir = root / "Telefonliste";
    fs::create_directories(dir);
    Table::create(dir / "TAUSW_JJ.DBF", "ID,C,10;KDNR,C,6;DATUM,D,8;XQ_NAME,C,3", xbase::MemoKind::Fpt);
    auto t = openExclusive(dir / "TAUSW_JJ.DBF");
    int id = 0;
    auto call = [&](const std::string& kdnr, Date day, const char* user) {
        t->append();
        t->putStr(t->field("ID"), std::to_string(++id));
        t->putStr(t->field("KDNR"), kdnr);
        t->putDate(t->field("DATUM"), day);
        t->putStr(t->field("XQ_NAME"), user);
        t->commit();
    };
    const char* users[] = {"DEM", "VKA", "BOS"};
    for (int i = 1; i <= 12; ++i) {
        call(std::to_string(100000 + i), today - 3 * i, users[i % 3]);
        call(std::to_string(100000 + i), today - 40 * i, users[(i + 1) % 3]);
    }
    for (const char* kdnr : {"200001", "300001", "400001", "500001"}) call(kdnr, today - 2, "DEM");
    // A call before the cut-off of 1 April 2015 leaves the customer without a last call.
    call("100013", Date::fromYmd(2015, 3, 20), "VKA");
}

// A purchase-order line of the US data set whose order head is missing: its run ends with a notice.
void orphanUsLine(const fs::path& us) {
    if (!Table::exists(us / "bestsys.dbf")) common::createTable(us / "bestsys.dbf", *common::tableLayout("bestsys"));
    std::string article;
    {
        xbase::TableOptions o;
        o.readOnly = true;
        auto a = Table::open(settings::findNoCase(us, "artikel.dbf"), o);
        a->goTop();
        if (!a->eof()) article = a->str(a->field("ARTCODE"));
    }
    if (article.empty()) return;
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    o.structuralIndex = true;
    auto p = Table::open(settings::findNoCase(us, "bestpos.dbf"), o);
    p->append();
    p->putStr(p->field("BESTNR"), "H09999");
    p->putStr(p->field("ARTNR"), article);
    p->putNum(p->field("BESTANZ"), 24);
    p->commit();
}

}  // namespace

std::string demoMaintenancePaths(const std::string& r) {
    std::string s;
    s += "\\Brelton\\FRISCH\\ = " + r + "/FRISCH\n";
    s += "\\Brelton\\Frisch_LOG\\ = " + r + "/Frisch_LOG\n";
    s += "\\Brelton\\Telefonliste\\ = " + r + "/Telefonliste\n";
    s += "\\Brelton\\PROD\\ = " + r + "/prod\n";
    s += "\\Brelton\\XQ_LNY\\ = " + r + "/xq_lny\n";
    return s;
}

std::string demoMaintenanceSettings() {
    std::string s = "\n[caretaker]\n";
    s += "program_folder = G:\\BRELTON\\\n";
    // The demo is a test installation: its result mails go to the test recipient.
    s += "live_program_folder = L:\\BRELTON\\\n";
    s += "live_recipients = edv@brelton.example, geschaeftsleitung@brelton.example\n";
    s += "test_recipient = edv@brelton.example\n";
    s += "sender = reorg@brelton.example\n";
    return s;
}

void addDemoMaintenance(const fs::path& root, Date today) {
    for (const char* sub : {"FRISCH", "Frisch_LOG"}) fs::create_directories(root / sub);
    completeSmallDataSet(root / "prod");
    completeSmallDataSet(root / "xq_lny");
    addDeletedCopy(settings::findNoCase(root, "auvvj.dbf"));
    addDeletedCopy(settings::findNoCase(root / "xq_bn", "kunden.dbf"));
    addDeletedCopy(settings::findNoCase(root / "prod", "auftrag.dbf"));
    callTable(root, today);
    orphanUsLine(root / "xq_us");
    for (const char* set : {"", "xq_bn", "xq_cz", "xq_eng", "xq_pl", "xq_us", "prod", "xq_lny"})
        writeDemoDictionary(set[0] ? root / set : root, today);
}

}  // namespace xq::demo

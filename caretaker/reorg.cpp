#include "caretaker/reorg.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "caretaker/fields.h"
#include "common/catalogue.h"
#include "common/fields.h"
#include "common/timehelpers.h"
#include "platform/settings/pathmap.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace xq::caretaker {

namespace {

namespace fs = std::filesystem;
using xbase::Table;

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return xq::upper(std::string(s.substr(0, prefix.size()))) == prefix;
}

// A file name from the dictionary that stays inside the data folder.
bool plainName(std::string_view name) {
    if (name.empty()) return false;
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
    if (name.find(':') != std::string_view::npos) return false;
    return name.find("..") == std::string_view::npos;
}

struct DbfRow {
    uint32_t recno;
    std::string fileName;   // as stored, padded
    std::string path;
    std::string rdd;
    bool notToPack = false;
};

struct IdxRow {
    uint32_t recno;
    std::string fileName;   // as stored, padded
    std::string idxName;
    std::string key;
    std::string forText;
    bool unique = false;
};

enum class Driver { Ntx, Cdx, Unknown };

Driver driverOf(std::string_view rdd) {
    std::string r = xq::alltrim(rdd);
    if (startsWithNoCase(r, "COMIX") || startsWithNoCase(r, "DBFCDX")) return Driver::Cdx;
    if (startsWithNoCase(r, "DBFNTX")) return Driver::Ntx;
    return Driver::Unknown;
}

std::unique_ptr<Table> openExclusive(const fs::path& file) {
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    return Table::open(file, o);
}

Result dictionaryError(std::string_view table, std::string_view code, bool missing, const std::exception* e = nullptr) {
    std::string t = "Tabelle '" + std::string(table) + "' / " + std::string(code);
    if (missing) return {1, t + "  nicht gefunden !"};
    return {1, t + "  -  " + (e ? openFailure(*e, "NetError !") : std::string("NetError !"))};
}

// Deletes a file; true when it is gone.
bool removeFile(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
    return !fs::exists(p, ec);
}

struct Stamp {
    Date day;
    std::string time;
};

Stamp now(const ReorgClock& c) {
    return {c.today.empty() ? Date::today() : c.today, c.time.empty() ? common::timeOfDay() : c.time};
}

void stampIdx(Table& idx, const DictionaryIndexFields& f, uint32_t recno, const Stamp& s) {
    idx.goTo(recno);
    idx.putDate(f.IDX_DATE, s.day);
    idx.putStr(f.IDX_TIME, s.time);
    idx.commit();
}

// What one table's reorganisation leaves for the run: its log texts in order (written to the file
// or only shown), its result and when it was done. Tables are reorganised side by side; the run
// then writes their texts and stamps the dictionary one table after the other, in its order.
struct TableRun {
    std::vector<std::pair<bool, std::string>> texts;   // true: logged, false: shown only
    Result result;
    Stamp done;
    void log(std::string text) { texts.emplace_back(true, std::move(text)); }
    void show(std::string text) { texts.emplace_back(false, std::move(text)); }
};

// One table of the dictionary: checks, pack, indexes under temporary names renamed into place.
Result reorgTable(const RunContext& ctx, const fs::path& dataFolder, std::string_view code, const DbfRow& row,
                  const std::vector<IdxRow>& indexes, TableRun& out, const ReorgClock& clock,
                  const common::TableDef* known) {
    const std::string name = xq::alltrim(row.fileName);
    const std::string shown = xq::upper(name);
    const std::string prefix = "Tabelle '" + shown + "' / " + std::string(code) + "  -  ";
    const Driver driver = driverOf(row.rdd);
    if (driver == Driver::Unknown) return {1, prefix + "Treiber '" + xq::alltrim(row.rdd) + "' unbekannt !"};
    const std::string path = xq::alltrim(row.path);
    if (!plainName(name) || path.find("..") != std::string::npos)
        return {1, prefix + "Dateiname ungültig !"};
    for (const IdxRow& ix : indexes)
        if (!plainName(xq::alltrim(ix.idxName)))
            return {1, prefix + "Indexname '" + xq::alltrim(ix.idxName) + "' ungültig !"};

    fs::path file = path.empty() ? dataFolder / name : settings::findNoCase(dataFolder, path + name);
    std::unique_ptr<Table> t;
    try {
        t = openExclusive(file);
    } catch (const std::exception& e) {
        // A table whose header contradicts its file is neither packed nor indexed: it is named
        // with the contradiction and the run ends here, the tables before it packed.
        return {1, prefix + openFailure(e, "NetError / Exclusive !")};
    }

    // What each index becomes, checked on the open table before anything is deleted.
    const fs::path cdxFinal = t->indexPath(fs::path(name + ".cdx"));
    const fs::path cdxTemp = cdxFinal.parent_path() / (std::string(kTempIndexPrefix) + cdxFinal.filename().string());
    std::vector<xbase::IndexSpec> wanted;
    std::vector<std::pair<fs::path, fs::path>> renames;   // temporary -> final
    for (const IdxRow& ix : indexes) {
        xbase::IndexSpec want;
        want.key = xq::alltrim(ix.key);
        want.forCondition = xq::alltrim(ix.forText);
        want.unique = ix.unique;
        if (driver == Driver::Ntx) {
            std::string n = xq::alltrim(ix.idxName);
            fs::path final = t->indexPath(fs::path(n).has_extension() ? fs::path(n) : fs::path(n + ".ntx"));
            want.file = final.parent_path() / (std::string(kTempIndexPrefix) + final.filename().string());
            renames.push_back({want.file, final});
        } else {
            want.file = cdxTemp;
            want.tag = xq::alltrim(ix.idxName);
        }
        try {
            t->indexInfo(want);
        } catch (const std::exception& e) {
            return {1, prefix + "Index " + xq::alltrim(ix.idxName) + ": " + e.what()};
        }
        wanted.push_back(want);
    }
    std::vector<std::string> names;   // of the indexes built, for the log
    for (const IdxRow& ix : indexes) names.push_back(ix.idxName);
    // An index file the catalogue lists for the table but the dictionary does not would no longer
    // fit the packed table: it is built afresh from the catalogue's definition, or removed when
    // that does not fit this table's fields (the program that keeps it builds it again).
    std::vector<fs::path> dropped;
    if (known && driver == Driver::Ntx)
        for (const common::IndexDef& i : known->indexes) {
            bool listed = std::any_of(indexes.begin(), indexes.end(), [&](const IdxRow& ix) {
                return xq::lower(fs::path(xq::alltrim(ix.idxName)).stem().string()) == xq::lower(i.name);
            });
            fs::path final = t->indexPath(fs::path(i.name + ".ntx"));
            if (listed || !fs::exists(final)) continue;
            xbase::IndexSpec want{final.parent_path() / (std::string(kTempIndexPrefix) + final.filename().string()), "",
                                  i.key, i.condition, i.unique, i.descending};
            try {
                t->indexInfo(want);
            } catch (const std::exception&) {
                dropped.push_back(final);
                continue;
            }
            wanted.push_back(want);
            names.push_back(i.name);
            renames.push_back({want.file, final});
        }
    if (driver == Driver::Cdx && !wanted.empty()) renames.push_back({cdxTemp, cdxFinal});

    // The old index files go first: from here on an index is either built afresh or absent.
    std::vector<fs::path> old;
    if (driver == Driver::Cdx) old.push_back(cdxFinal);
    old.insert(old.end(), dropped.begin(), dropped.end());
    for (const auto& [tmp, final] : renames) {
        old.push_back(tmp);
        if (driver == Driver::Ntx) old.push_back(final);
    }
    for (const fs::path& p : old)
        if (!removeFile(p)) return {1, prefix + "Index '" + p.filename().string() + "' nicht löschbar !"};

    try {
        if (!row.notToPack) {
            if (ctx.pauses) common::WAITINGSEC(0.3);
            out.log("\r\n " + row.fileName + " wird gepackt ...\r\n");
            t->pack();
        } else {
            out.show("\r\n");
        }
        // Every index of the table from one pass over its records.
        for (size_t i = 0; i < wanted.size(); ++i)
            out.log("    " + row.fileName + " Index " + names[i] + " wird erstellt ...\r\n");
        t->createIndexes(wanted);
        t->closeIndexes();
        for (const auto& [tmp, final] : renames) {
            std::error_code ec;
            fs::rename(tmp, final, ec);
            if (ec) return {1, prefix + "Index '" + final.filename().string() + "' nicht umbenannt !"};
        }
        t->commit();
        t->close();
        out.done = now(clock);
    } catch (const std::exception& e) {
        return {1, prefix + e.what()};
    }
    return {0, ""};
}

}  // namespace

Result AREORG_DATA(RunContext& ctx, const fs::path& dataFolder, std::string_view code, const ReorgClock& clock) {
    // The tables the catalogue knows in this data set, with the index files their programs keep.
    std::vector<common::TableDef> known;
    if (const Branch* b = branchOf(code)) known = common::dataSetEntries(dataSetOf(*b));
    // Both dictionary tables are taken and their fields resolved before either is packed: a
    // dictionary that lacks a field stops the step with nothing changed.
    std::unique_ptr<Table> dbf, idx;
    for (auto [name, slot] : {std::pair{"XQ_DBF.DBF", &dbf}, std::pair{"XQ_IDX.DBF", &idx}}) {
        fs::path file = dataFolder / name;
        if (!Table::exists(file)) return dictionaryError(name, code, true);
        try {
            *slot = openExclusive(file);
        } catch (const std::exception& e) {
            return dictionaryError(name, code, false, &e);
        }
    }
    std::optional<DictionaryTableFields> df;
    std::optional<DictionaryIndexFields> xf;
    try {
        df.emplace(*dbf);
        xf.emplace(*idx);
    } catch (const common::UnknownFieldError& e) {
        return {1, "Tabelle '" + std::string(df ? "XQ_IDX.DBF" : "XQ_DBF.DBF") + "' / " + std::string(code) + "  -  " +
                       e.what() + " !"};
    }
    for (auto [name, t] : {std::pair{"XQ_DBF.DBF", dbf.get()}, std::pair{"XQ_IDX.DBF", idx.get()}}) {
        try {
            t->pack();
        } catch (const std::exception&) {
            return dictionaryError(name, code, false);
        }
    }

    std::vector<DbfRow> tables;
    {
        const DictionaryTableFields& f = *df;
        for (dbf->goTop(); !dbf->eof(); dbf->skip()) {
            DbfRow r{dbf->recno(), dbf->str(f.FILENAME), dbf->str(f.PATH), dbf->str(f.RDDNAME), false};
            r.notToPack = common::flagAt(*dbf, f.NOT2PACK);   // without the field every table is packed
            tables.push_back(r);
        }
    }
    std::vector<IdxRow> rows;
    {
        const DictionaryIndexFields& f = *xf;
        for (idx->goTop(); !idx->eof(); idx->skip())
            rows.push_back({idx->recno(), idx->str(f.FILENAME), idx->str(f.IDX_NAME), idx->str(f.IDX_BLOCK),
                            idx->str(f.FOR_BLOCK), idx->logical(f.IS_UNIQUE)});
    }
    // The dictionary's own index on the table name, built beside and renamed into place.
    try {
        fs::path final = idx->indexPath("xq_idx.ntx");
        fs::path tmp = final.parent_path() / (std::string(kTempIndexPrefix) + "xq_idx.ntx");
        removeFile(tmp);
        idx->createIndex({tmp, "", "filename", "", false, false});
        idx->closeIndexes();
        std::error_code ec;
        fs::rename(tmp, final, ec);
    } catch (const std::exception& e) {
        return {1, "Tabelle 'XQ_IDX.DBF' / " + std::string(code) + "  -  " + e.what()};
    }
    const uint32_t firstIdx = rows.empty() ? 0 : rows.front().recno;

    const std::string skipped = "XQ_DBF,XQ_IDX,XQ_CNF";
    struct Job {
        const DbfRow* row;
        std::vector<IdxRow> indexes;
        const common::TableDef* entry = nullptr;
        TableRun run;
    };
    std::vector<Job> jobs;
    std::set<std::string> files;
    bool twice = false;   // a table listed twice is reorganised one after the other
    for (const DbfRow& row : tables) {
        std::string key = xq::upper(xq::alltrim(row.fileName));
        if (key.empty() || skipped.find(key) != std::string::npos) continue;
        twice = !files.insert(xq::upper(xq::alltrim(row.path)) + key).second || twice;
        Job j{&row, {}, nullptr, {}};
        for (const IdxRow& r : rows)
            if (r.fileName == row.fileName) j.indexes.push_back(r);
        for (const auto& t : known)
            if (xq::lower(t.table) == xq::lower(fs::path(xq::alltrim(row.fileName)).stem().string())) j.entry = &t;
        jobs.push_back(std::move(j));
    }
    // The tables do not depend on each other: each is packed and indexed on a worker, the largest
    // first, so that the longest job starts at once. After the first failure no job starts.
    std::vector<size_t> order(jobs.size());
    std::vector<uint64_t> sizes(jobs.size(), 0);
    for (size_t i = 0; i < jobs.size(); ++i) {
        order[i] = i;
        std::error_code ec;
        const std::string path = xq::alltrim(jobs[i].row->path), name = xq::alltrim(jobs[i].row->fileName);
        const uintmax_t n = fs::file_size(settings::findNoCase(dataFolder, path + name + ".dbf"), ec);
        sizes[i] = ec ? 0 : uint64_t(n);
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (size_t k; !failed && (k = next++) < order.size();) {
            Job& j = jobs[order[k]];
            try {
                j.run.result = reorgTable(ctx, dataFolder, code, *j.row, j.indexes, j.run, clock, j.entry);
            } catch (const std::exception& e) {
                j.run.result = {1, "Tabelle '" + xq::upper(xq::alltrim(j.row->fileName)) + "' / " + std::string(code) +
                                       "  -  " + e.what()};
            }
            if (j.run.result.code != 0) failed = true;
        }
    };
    const size_t workers = twice ? 1 : std::min<size_t>(jobs.size(), std::max(1u, std::thread::hardware_concurrency()));
    {
        std::vector<std::thread> threads;
        for (size_t w = 1; w < workers; ++w) threads.emplace_back(work);
        work();
        for (auto& t : threads) t.join();
    }
    // The run's texts and stamps as one table after the other would have left them, up to the
    // first table that failed (the texts of the one that failed included).
    const Job* firstFailed = nullptr;
    for (const Job& j : jobs)
        if (!firstFailed && j.run.result.code != 0) firstFailed = &j;
    for (Job& j : jobs) {
        if (firstFailed && j.run.done.day.empty() && &j != firstFailed) continue;   // not started
        for (const auto& [logged, text] : j.run.texts) logged ? ctx.log.log(text) : ctx.log.show(text);
        if (&j == firstFailed) return j.run.result;
        for (const IdxRow& ix : j.indexes)
            if (ix.recno != firstIdx) stampIdx(*idx, *xf, ix.recno, j.run.done);
        dbf->goTo(j.row->recno);
        dbf->putDate(df->SAVE_DATE, j.run.done.day);
        dbf->putStr(df->SAVE_TIME, j.run.done.time);
        dbf->commit();
    }
    if (firstIdx) stampIdx(*idx, *xf, firstIdx, now(clock));
    dbf->close();
    idx->close();
    return {0, ""};
}

}  // namespace xq::caretaker

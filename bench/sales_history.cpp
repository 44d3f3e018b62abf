/*
 * Builds throwaway data folders and fills them with order lines or chain positions for benchmarks.
 * Field values are derived from the row number by remainders, so the same parameters give the same
 * rows as long as a caller's own customer function does too. A ScratchRoot supplies the folder;
 * the two writers then create a table in it, append and commit row by row, and build the indexes
 * after the last row. The list of live roots is shared by the constructor, the destructor and the
 * signal handler.
 */
#include "bench/sales_history.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/values/date.h"
#include "platform/values/number.h"

namespace xq::bench {

namespace fs = std::filesystem;

namespace {

// The roots alive in this process, for the exit and signal handlers.
std::vector<std::string>& liveRoots() {
    static std::vector<std::string> roots;
    return roots;
}

void removeLiveRoots() {
    for (const auto& r : liveRoots()) {
        std::error_code ec;
        fs::remove_all(r, ec);
    }
    liveRoots().clear();
}

// A benchmark stopped with Ctrl-C or a kill would leave gigabytes behind. Removing files is not
// strictly allowed in a signal handler, but the process ends right after and nothing else runs.
extern "C" void onSignal(int sig) {
    removeLiveRoots();
    // With the default action back in place, the raised signal ends the process as that signal, so
    // the caller sees the real cause. Otherwise it could come back to this handler.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(removeLiveRoots);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, onSignal);
    });
}

// Sets a field the table has; a layout without it is left alone.
struct Fields {
    explicit Fields(xbase::Table& t) : t_(t) {}
    // Only looks up the position; writeLines takes a negative one as a missing field and skips it.
    int operator()(const char* name) const { return t_.fieldIndex(name); }
    xbase::Table& t_;
};

}  // namespace

ScratchRoot::ScratchRoot(const std::string& name) {
    installHandlers();
    dir_ = fs::temp_directory_path() / ("xq_" + name + "_bench_" + std::to_string(::getpid()));
    std::error_code ec;
    // Clears what an earlier process with the same id may have left. Two live roots in one process
    // need different names, or the second empties the first's folder.
    fs::remove_all(dir_, ec);
    fs::create_directories(dir_);
    liveRoots().push_back(dir_.string());
}

ScratchRoot::~ScratchRoot() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    auto& roots = liveRoots();
    for (size_t i = 0; i < roots.size(); ++i)
        if (roots[i] == dir_.string()) {
            roots.erase(roots.begin() + long(i));
            break;
        }
}

std::unique_ptr<xbase::Table> createTable(const common::Place& root, const common::TableDef& def) {
    const fs::path file = common::tableFile(root, def);
    fs::create_directories(file.parent_path());
    common::createTable(file, *common::tableLayout(def.layoutName()));
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    return xbase::Table::open(file, o);
}

// Called once the rows are in, so the appends have no index to keep up.
void buildIndexes(xbase::Table& t, const common::TableDef& def) {
    for (const auto& i : def.indexes) {
        if (def.driver == common::Driver::Cdx)
            t.createIndex({def.table + ".cdx", i.name, i.key, i.condition, i.unique, i.descending});
        else
            t.createIndex({i.name + ".ntx", "", i.key, i.condition, i.unique, i.descending});
    }
}

std::string articleCode(int64_t i) { return "A" + strZero(double(i), 6); }

// The salesperson, article and group counts of the mix are divisors and must not be zero.
void writeLines(const common::Place& root, const common::TableDef& def, int lines, const LineMix& mix) {
    auto t = createTable(root, def);
    const Fields f(*t);
    const int kd = f("KDNR"), vk = f("VKNR"), art = f("ARTNR"), ag = f("ARTGRP"), anz = f("ANZ"), ges = f("GESAMT"),
              cur = f("CURR"), prov = f("PROVISION"), vom = f("AUF_VOM"), nr = f("FAKT_NR"), fakt = f("FAKT_DATUM");
    static const char* const currencies[] = {"EUR", "EUR", "USD", "SFR", "GBP"};
    const Date first = Date::fromYmd(mix.year, 1, 1);
    for (int64_t i = 0; i < lines; ++i) {
        t->append();
        // 64-bit arithmetic throughout: i * 7919 passes the range of an int at 271,000 lines.
        t->putStr(kd, mix.customer ? mix.customer(i) : strZero(double(11001 + (i * 7) % 60000), 6));
        if (vk >= 0) t->putStr(vk, strZero(double(i % mix.salespersons), 2));
        if (art >= 0) t->putStr(art, articleCode((i * 7919 + mix.seed) % mix.articles));
        if (ag >= 0) t->putStr(ag, strZero(double(i % mix.groups), 3));
        if (anz >= 0) t->putNum(anz, double(1 + i % 5));
        if (ges >= 0) t->putNum(ges, double(10 + i % 1000));
        if (cur >= 0) t->putStr(cur, currencies[i % 5]);
        if (prov >= 0) t->putLogical(prov, i % 4 != 0);
        const Date d = first + int(i % 365);
        if (vom >= 0) t->putDate(vom, d);
        // Every tenth line stays open. The invoice date is three days after the order, so an order
        // of 31 December is invoiced on 3 January of the next year.
        if (i % 10) {
            if (nr >= 0) t->putStr(nr, strZero(double(i % 100000), 6));
            if (fakt >= 0) t->putDate(fakt, d + 3);
        }
        t->commit();
    }
    if (mix.indexes) buildIndexes(*t, def);
}

// Unlike writeLines, this expects the layout to have all six fields, and days must be at least 1.
// The dates may run past firstYear: 730 days from 2025 end on 31 December 2026.
void writeChainPositions(const common::Place& root, const common::TableDef& def, int lines, int firstYear, int days) {
    auto t = createTable(root, def);
    const int cust = t->field("CUST_ID"), ag = t->field("ARTGRP"), val = t->field("VAL_EURO"),
              inv = t->field("INV_DATE"), sub = t->field("SUB_DATE"), area = t->field("SALES_AREA");
    const Date first = Date::fromYmd(firstYear, 1, 1);
    for (int64_t i = 0; i < lines; ++i) {
        t->append();
        t->putStr(cust, strZero(double(690001 + i % 400), 6));
        // Customers repeat after 400 rows and groups after 60, so a customer meets just three
        // groups: 690001 gets 000, 040 and 020.
        t->putStr(ag, strZero(double(i % 60), 3));
        t->putNum(val, 100);
        const Date d = first + int(i % days);
        t->putDate(inv, d);
        t->putDate(sub, d);
        t->putStr(area, "5");
        t->commit();
    }
    buildIndexes(*t, def);
}

}  // namespace xq::bench

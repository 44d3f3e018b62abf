// The order proposal's sales analysis: 200 articles of one supplier's group over five data sets of
// 100,000 order lines each (previous-period and current lines), the way the buyer starts it. The
// figure to watch is the time of one analysis (the buyer waits for it; it should stay below 1 s).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/catalogue.h"
#include "common/fields.h"
#include "orderpad/proposal.h"
#include "orderpad/tables.h"
#include "platform/values/number.h"

namespace {

namespace fs = std::filesystem;
using namespace xq;

constexpr int kArticles = 200;      // of the proposal
constexpr int kOthers = 1800;       // other suppliers' articles in the same tables
// Half of these go into a set's previous-period table and half into its current one. The 2,000
// articles take turns, so each gets 25 lines per table.
constexpr int kLinesPerSet = 100'000;

struct Root {
    fs::path dir;
    std::unique_ptr<orderpad::OrderPad> p;

    static std::string code(int i) { return "BN-" + strZero(i, 5); }

    // Writes one data set into the folder. n runs on from the first table to the second, so the
    // current table starts at 50,000.
    void lines(const fs::path& folder, const std::string& prev, const std::string& prevIndex, const std::string& cur,
               const std::string& curIndex) {
        fs::create_directories(folder);
        const common::TableLayout& layout = *common::tableLayout("auftrag");
        int n = 0;
        for (const auto& [table, index] : {std::pair{prev, prevIndex}, std::pair{cur, curIndex}}) {
            common::createTable(folder / (table + ".dbf"), layout);
            xbase::TableOptions o;
            o.mode = xbase::OpenMode::Exclusive;
            auto t = xbase::Table::open(folder / (table + ".dbf"), o);
            int artnr = t->field("ARTNR"), anz = t->field("ANZ"), nr = t->field("FAKT_NR"), dat = t->field("FAKT_DATUM");
            for (int i = 0; i < kLinesPerSet / 2; ++i, ++n) {
                t->append();
                t->putStr(artnr, code(n % (kArticles + kOthers)));
                t->putNum(anz, 1 + n % 7);
                // Every fifth line stays open, without invoice number and date. Since 5 and 400
                // both divide 2,000, an article has the same remainders in all its lines: BN-00005
                // is never invoiced, and BN-00007 always carries 10 December 2026. The 200
                // proposal articles reach back 199 days at most, to 1 June, inside the period
                // analysed below.
                if (n % 5) {
                    t->putStr(nr, strZero(n, 6));
                    t->putDate(dat, Date::fromYmd(2026, 12, 17) - n % 400);
                }
                t->commit();
            }
            t->createIndex({index + ".ntx", "", "artnr", "", false, false});
        }
    }

    Root() {
        dir = fs::temp_directory_path() / ("xq_proposal_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        for (const auto& def : common::catalogueOf("orderpad").tables)
            if (def.role != common::TableRole::WorkTable)
                common::createTable(dir / (def.table + ".dbf"), *common::tableLayout(def.layoutName()));
        {
            xbase::TableOptions o;
            o.mode = xbase::OpenMode::Exclusive;
            auto cnf = xbase::Table::open(dir / "xq_cnf.dbf", o);
            cnf->append();
            cnf->commit();
            auto art = xbase::Table::open(dir / "artikel.dbf", o);
            for (int i = 0; i < kArticles + kOthers; ++i) {
                art->append();
                common::putText(*art, "ARTCODE", code(i));
                // Only the supplier separates the proposal's articles from the others, as all of
                // them share group 001.
                common::putText(*art, "LIEFERANT", i < kArticles ? "01" : "02");
                common::putText(*art, "ARTGRP", "001");
                common::putNumber(*art, "LF_UNIT", 1.0 + i % 3);
                common::putNumber(*art, "MIN_BEST", double(i % 20));
                art->commit();
            }
        }
        // Every index file the program's list names, as the other programs keep them.
        for (const auto& def : common::catalogueOf("orderpad").tables) {
            if (def.role == common::TableRole::WorkTable || def.indexes.empty()) continue;
            xbase::TableOptions o;
            o.mode = xbase::OpenMode::Exclusive;
            auto t = xbase::Table::open(dir / (def.table + ".dbf"), o);
            // A Cdx table keeps its indexes as named tags in one file called after the table;
            // otherwise each index has its own .ntx file and an empty tag.
            for (const auto& i : def.indexes)
                t->ensureIndex(def.driver == common::Driver::Cdx
                                   ? xbase::IndexSpec{def.table + ".cdx", i.name, i.key, i.condition, i.unique, i.descending}
                                   : xbase::IndexSpec{i.name + ".ntx", "", i.key, i.condition, i.unique, i.descending});
        }
        // Two sets can share the root folder because their table and index names differ. The three
        // branch sets reuse the second set's names in folders of their own.
        lines(dir, "xposvorj", "xposvjat", "xauftrag", "xaufart");
        lines(dir, "posvorj", "posvjat", "auftrag", "aufart");
        for (const char* b : {"xq_eng", "xq_cz", "xq_pl"}) lines(dir / b, "posvorj", "posvjat", "auftrag", "aufart");
        p = std::make_unique<orderpad::OrderPad>();
        p->workDir = dir;
        p->paths.add("\\Brelton\\xq93\\", dir);
        // Fixed to the day the line dates count back from, so that the result does not depend on
        // when the benchmark runs.
        p->today = [] { return Date::fromYmd(2026, 12, 17); };
        orderpad::StartResult r = orderpad::OPENDBF(*p, "BEN");
        if (!r.ok) throw std::runtime_error(r.message);
    }
    ~Root() {
        // Must come before the folder is removed: as a member, p would otherwise be destroyed only
        // after this body, with its files already gone.
        p.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_ProposalAnalysis(benchmark::State& state) {
    // Static, so the tables are built once, ahead of the timed loop, even when the library calls
    // this function again to settle the iteration count.
    static Root root;
    const orderpad::DataSetChoice all{true, true, true, true, true};
    for (auto _ : state) {
        orderpad::GETDATA(*root.p, "01", "001", all, Date::fromYmd(2026, 1, 1), Date::fromYmd(2026, 12, 17));
        benchmark::DoNotOptimize(root.p->totals.quantity);
    }
    state.counters["articles"] = kArticles;
    // Worked out from the mix, not counted: 500,000 lines * 200 / 2,000 articles gives 50,000
    // lines per iteration.
    state.counters["lines_read_per_s"] =
        benchmark::Counter(double(5 * kLinesPerSet) * kArticles / (kArticles + kOthers), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ProposalAnalysis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

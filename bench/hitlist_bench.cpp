// The hit list of an article group: 300 articles of the group among 3,000, and four order tables
// (the home data set and the three branch data sets) of 500,000 lines each. The hit list seeks
// each article of the group in each table's article index and reads its lines; it is reported
// beside a plain sequential scan of the same four tables, which it should cost little more than.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "common/catalogue.h"
#include "console/core/buildprofile.h"
#include "console/core/desk.h"
#include "console/lists/hitlist.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/screen.h"
#include "platform/xbase/table.h"

namespace {

namespace fs = std::filesystem;
using namespace xq;

constexpr int kArticles = 3000;      // every tenth is in group 001
constexpr int kLines = 500'000;      // per order table

fs::path benchDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("xq_hitlist_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

struct DirCleanup {
    fs::path dir = benchDir();
    ~DirCleanup() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
} cleanup;

std::string article(int i) { return "ART-" + std::to_string(100000 + i); }

void orderTable(const fs::path& dir, unsigned seed) {
    fs::create_directories(dir);
    common::createTable(dir / "auftrag.dbf", *common::tableLayout("auftrag"));
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    auto t = xbase::Table::open(dir / "auftrag.dbf", o);
    std::mt19937 rng(seed);
    int fArt = t->field("ARTNR"), fAnz = t->field("ANZ"), fSum = t->field("GESAMT"), fDate = t->field("FAKT_DATUM"),
        fCurr = t->field("CURR");
    for (int i = 0; i < kLines; ++i) {
        t->append();
        t->putStr(fArt, article(int(rng() % kArticles)));
        t->putNum(fAnz, 1 + rng() % 9);
        t->putNum(fSum, 10.0 * (1 + rng() % 90));
        t->putStr(fCurr, "EUR");
        if (rng() % 4 != 0) t->putDate(fDate, Date::fromYmd(2026, 1 + int(rng() % 12), 1 + int(rng() % 28)));
    }
    t->commit();
    t->createIndex(xbase::IndexSpec{dir / "aufart.ntx", "", "artnr", "", false, false});
}

struct World {
    tui::MemoryBackend backend{43, 80};
    tui::Screen screen{backend};
    std::unique_ptr<desk::Desk> d;

    World() {
        fs::path root = benchDir();
        common::createTable(root / "artikel.dbf", *common::tableLayout("artikel"));
        {
            auto art = xbase::Table::open(root / "artikel.dbf");
            for (int i = 0; i < kArticles; ++i) {
                art->append();
                art->putStr(art->field("ARTCODE"), article(i));
                art->putStr(art->field("ARTGRP"), i % 10 == 0 ? "001" : "002");
                art->commit();
            }
        }
        orderTable(root, 1);
        orderTable(root / "xq_eng", 2);
        orderTable(root / "xq_cz", 3);
        orderTable(root / "xq_pl", 4);
        d = std::make_unique<desk::Desk>(*desk::buildProfile("deskhome"), screen);
        d->dataDir = root;
        xbase::TableOptions a;
        a.alias = "ART";
        d->session.open(root / "artikel.dbf", a);
        xbase::TableOptions o;
        o.alias = "AUF";
        xbase::Table& auf = d->session.open(root / "auftrag.dbf", o);
        // The article index stands at the position the desk's order table has it.
        for (int i = 0; i < 4; ++i) auf.attachIndex(root / "aufart.ntx");
    }
};

World& world() {
    static World w;
    return w;
}

void BM_HitList(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        auto rows = lists::homeHits(*w.d, "001");
        benchmark::DoNotOptimize(rows);
    }
    state.counters["lines"] = benchmark::Counter(4.0 * kLines, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlainScan(benchmark::State& state) {
    World& w = world();
    fs::path root = w.d->dataDir;
    for (auto _ : state) {
        double sum = 0;
        for (const fs::path& dir : {root, root / "xq_eng", root / "xq_cz", root / "xq_pl"}) {
            auto t = xbase::Table::open(dir / "auftrag.dbf");
            int fAnz = t->field("ANZ");
            for (t->goTop(); !t->eof(); t->skip(1)) sum += t->num(fAnz);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["lines"] = benchmark::Counter(4.0 * kLines, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_HitList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

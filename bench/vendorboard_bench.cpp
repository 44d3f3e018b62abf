// The supplier statistics over a large history: 1,000,000 order lines this year and 1,000,000 last
// year in the home data set, 100,000 each in the branch and export data sets, 20,000 articles of
// which the ticked groups and suppliers select 5,000, all seven markets with the comparison. The
// figure to watch is the time of one run (the user waits for it; it should stay below 1 s).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "platform/values/number.h"
#include "stats/vendorboard/vendorstat.h"

namespace {

namespace fs = std::filesystem;
using namespace xq;

constexpr int kHomeLines = 1'000'000;
constexpr int kOtherLines = 100'000;
constexpr int kArticles = 20'000;

std::string articleCode(int i) { return "A" + strZero(i, 6); }

struct Root {
    fs::path dir;
    xbase::Session session;
    std::vector<vendorboard::GroupRow> groups;
    std::vector<vendorboard::SupplierRow> suppliers;

    std::unique_ptr<xbase::Table> create(const common::TableDef& def) {
        fs::path file = common::tableFile({dir, nullptr}, def);
        fs::create_directories(file.parent_path());
        common::createTable(file, *common::tableLayout(def.layoutName()));
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        return xbase::Table::open(file, o);
    }
    void index(xbase::Table& t, const common::TableDef& def) {
        for (const auto& i : def.indexes)
            t.createIndex({i.name + ".ntx", "", i.key, i.condition, i.unique, false});
    }

    void lines(const common::TableDef& def, int n, int year, int seed) {
        auto t = create(def);
        const int art = t->field("ARTNR"), kd = t->field("KDNR"), anz = t->field("ANZ"), nr = t->field("FAKT_NR"),
                  fakt = t->field("FAKT_DATUM");
        for (int i = 0; i < n; ++i) {
            t->append();
            t->putStr(art, articleCode((i * 7919 + seed) % kArticles));
            // Home customers of the three domestic markets.
            static const char* prefixes[] = {"011", "012", "021", "024", "025"};
            t->putStr(kd, std::string(prefixes[i % 5]) + strZero(i % 1000, 3));
            t->putNum(anz, 1 + i % 5);
            if (i % 10) {
                t->putStr(nr, strZero(i % 100000, 6));
                t->putDate(fakt, Date::fromYmd(year, 1, 1) + (i % 365));
            }
            t->commit();
        }
        index(*t, def);
    }

    Root() {
        dir = fs::temp_directory_path() / ("xq_vendorboard_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const common::Catalogue& cat = common::catalogueOf("vendorboard");
        lines(*cat.findAlias("AUF"), kHomeLines, 2026, 1);
        lines(*cat.findAlias("POS"), kHomeLines, 2025, 2);
        int seed = 3;
        for (const char* alias : {"AUFUK", "AUFCZ", "AUFPL", "XAUF"}) lines(*cat.findAlias(alias), kOtherLines, 2026, seed++);
        for (const char* alias : {"POSUK", "POSCZ", "POSPL", "XPOS"}) lines(*cat.findAlias(alias), kOtherLines, 2025, seed++);
        {
            // 20 groups of 1,000 articles, 10 suppliers; groups 0..9 and suppliers 0..4 ticked: 5,000.
            const common::TableDef& def = *cat.findAlias("ART");
            auto t = create(def);
            for (int i = 0; i < kArticles; ++i) {
                t->append();
                t->putStr(t->field("ARTCODE"), articleCode(i));
                t->putStr(t->field("ARTGRP"), strZero(i / 1000, 3));
                t->putStr(t->field("LIEFERANT"), strZero(i % 10, 2));
                t->putStr(t->field("LFBESTNR"), "REF" + strZero(i, 6));
                t->putNum(t->field("IMPPREISLW"), 1 + (i % 100) * 0.25);
                t->putStr(t->field("IMPCURR"), i % 3 ? "EUR" : "USD");
                t->putNum(t->field("LF_UNIT"), 1 + i % 3);
                t->commit();
            }
            index(*t, def);
        }
        for (int g = 0; g < 20; ++g) groups.push_back({g < 10, strZero(g, 3), "Gruppe"});
        for (int s = 0; s < 10; ++s) suppliers.push_back({s < 5, "Lieferant", strZero(s, 2), ""});
    }
    ~Root() {
        session.closeAll();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Root& root() {
    static Root r;
    return r;
}

void AllMarketsWithComparison(benchmark::State& state) {
    Root& r = root();
    vendorboard::Criteria c;
    c.markets.fill(true);
    c.compare = true;
    c.from = Date::fromYmd(2026, 1, 1);
    c.to = Date::fromYmd(2026, 12, 31);
    c.lyFrom = Date::fromYmd(2025, 1, 1);
    c.lyTo = Date::fromYmd(2025, 12, 31);
    vendorboard::StatContext ctx;
    ctx.session = &r.session;
    ctx.place = {r.dir, nullptr};
    ctx.seekRatio = state.range(0);
    for (auto _ : state) {
        auto out = vendorboard::DOSTAT(ctx, r.groups, r.suppliers, c);
        if (out.error || out.lines.size() != 5000) state.SkipWithError("no run");
        benchmark::DoNotOptimize(out);
    }
}
// The program's ratio, and each way of reading forced.
BENCHMARK(AllMarketsWithComparison)->Arg(64)->Arg(0)->Arg(1'000'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The supplier statistics over a large history: 1,000,000 order lines this year and 1,000,000 last
// year in the home data set, 100,000 each in the branch and export data sets, 20,000 articles of
// which the ticked groups and suppliers select 5,000, all seven markets with the comparison. The
// figure to watch is the time of one run (the user waits for it; it should stay below 1 s).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/sales_history.h"
#include "common/catalogue.h"
#include "platform/values/number.h"
#include "stats/vendorboard/vendorstat.h"

namespace {

using namespace xq;

constexpr int kHomeLines = 1'000'000;
constexpr int kOtherLines = 100'000;
constexpr int kArticles = 20'000;

struct Root {
    bench::ScratchRoot scratch{"vendorboard"};
    xbase::Session session;
    std::vector<vendorboard::GroupRow> groups;
    std::vector<vendorboard::SupplierRow> suppliers;

    Root() {
        const common::Catalogue& cat = common::catalogueOf("vendorboard");
        const common::Place root = scratch.place();
        // Home customers of the three domestic markets.
        bench::LineMix mix;
        mix.customer = [](int64_t i) {
            static const char* const prefixes[] = {"011", "012", "021", "024", "025"};
            return std::string(prefixes[i % 5]) + strZero(double(i % 1000), 3);
        };
        mix.articles = kArticles;
        mix.year = 2026;
        mix.seed = 1;
        bench::writeLines(root, *cat.findAlias("AUF"), kHomeLines, mix);
        mix.year = 2025;
        mix.seed = 2;
        bench::writeLines(root, *cat.findAlias("POS"), kHomeLines, mix);
        mix.seed = 3;
        for (const char* alias : {"AUFUK", "AUFCZ", "AUFPL", "XAUF"}) {
            mix.year = 2026;
            bench::writeLines(root, *cat.findAlias(alias), kOtherLines, mix);
            ++mix.seed;
        }
        for (const char* alias : {"POSUK", "POSCZ", "POSPL", "XPOS"}) {
            mix.year = 2025;
            bench::writeLines(root, *cat.findAlias(alias), kOtherLines, mix);
            ++mix.seed;
        }
        {
            // 20 groups of 1,000 articles, 10 suppliers; groups 0..9 and suppliers 0..4 ticked: 5,000.
            const common::TableDef& def = *cat.findAlias("ART");
            auto t = bench::createTable(root, def);
            for (int i = 0; i < kArticles; ++i) {
                t->append();
                t->putStr(t->field("ARTCODE"), bench::articleCode(i));
                t->putStr(t->field("ARTGRP"), strZero(i / 1000, 3));
                t->putStr(t->field("LIEFERANT"), strZero(i % 10, 2));
                t->putStr(t->field("LFBESTNR"), "REF" + strZero(i, 6));
                t->putNum(t->field("IMPPREISLW"), 1 + (i % 100) * 0.25);
                t->putStr(t->field("IMPCURR"), i % 3 ? "EUR" : "USD");
                t->putNum(t->field("LF_UNIT"), 1 + i % 3);
                t->commit();
            }
            bench::buildIndexes(*t, def);
        }
        for (int g = 0; g < 20; ++g) groups.push_back({g < 10, strZero(g, 3), "Gruppe"});
        for (int s = 0; s < 10; ++s) suppliers.push_back({s < 5, "Lieferant", strZero(s, 2), ""});
    }
    ~Root() { session.closeAll(); }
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
    ctx.place = r.scratch.place();
    ctx.seekRatio = state.range(0);
    for (auto _ : state) {
        auto out = vendorboard::DOSTAT(ctx, r.groups, r.suppliers, c);
        if (out.error || out.lines.size() != 5000) state.SkipWithError("no run");
        benchmark::DoNotOptimize(out);
    }
}
// The program's ratio, and each way of reading forced.
BENCHMARK(AllMarketsWithComparison)->Arg(32)->Arg(0)->Arg(1'000'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

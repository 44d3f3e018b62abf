// The sales statistics over a large history: 1,000,000 order lines this year and 1,000,000 last
// year, for the home market (invoice date, the whole year, with the comparison) and for the export
// (all customers together, with chain sales). The figure to watch is the time of one run (the user
// waits for it; it should stay below 0.5 s).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/sales_history.h"
#include "common/catalogue.h"
#include "platform/values/number.h"
#include "stats/salesboard/building.h"

namespace {

using namespace xq;

constexpr int kLines = 1'000'000;

struct Root {
    bench::ScratchRoot scratch{"salesboard"};
    xbase::Session session;
    common::GroupLookups groups;
    common::StatisticsRates rates{1.05, 25.3, 4.35, 1.08, 0.86, 7.8};

    Root() {
        const common::Catalogue& cat = common::catalogueOf("salesboard");
        const common::Place root = scratch.place();
        bench::LineMix home, exportSet;
        home.customer = [](int64_t i) { return strZero(double(11001 + i % 3000), 6); };
        exportSet.customer = [](int64_t i) { return strZero(double(690001 + i % 400), 6); };
        home.year = exportSet.year = 2026;
        bench::writeLines(root, cat.table("auftrag"), kLines, home);
        bench::writeLines(root, *cat.findAlias("XAUF"), kLines, exportSet);
        home.year = exportSet.year = 2025;
        bench::writeLines(root, cat.table("posvorj"), kLines, home);
        bench::writeLines(root, *cat.findAlias("XPOVJ"), kLines, exportSet);
        bench::writeChainPositions(root, cat.table("fx_pos"), 20'000, 2026, 365);
        for (int g = 0; g < 60; ++g) groups.addMap(strZero(g, 3), strZero(g / 3, 3), "Gruppe", strZero(g / 3, 3));
    }
    ~Root() { session.closeAll(); }

    salesboard::RunContext context() {
        salesboard::RunContext c;
        c.session = &session;
        c.place = scratch.place();
        c.groups = &groups;
        c.rates = &rates;
        c.ownCustomers = "100000";
        return c;
    }
};

Root& root() {
    static Root r;
    return r;
}

salesboard::Criteria wholeYear() {
    salesboard::Criteria c;
    c.from = Date::fromYmd(2026, 1, 1);
    c.to = Date::fromYmd(2026, 12, 31);
    c.kind = salesboard::DateKind::Invoice;
    c.comparison = true;
    return c;
}

void HomeMarketWholeYearWithComparison(benchmark::State& state) {
    Root& r = root();
    std::vector<salesboard::Salesperson> list;
    for (int v = 0; v < 19; v += 3) list.push_back({true, strZero(v, 2), "VK", ""});
    for (auto _ : state) {
        auto out = salesboard::STAT_EU(r.context(), list, "DE", wholeYear());
        if (!out.run) state.SkipWithError("no run");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(HomeMarketWholeYearWithComparison)->Unit(benchmark::kMillisecond);

void ExportAllCustomersWithChainSales(benchmark::State& state) {
    Root& r = root();
    salesboard::Criteria c = wholeYear();
    c.allCustomers = true;
    for (auto _ : state) {
        auto out = salesboard::STAT_XP(r.context(), "999999", salesboard::ChainMode::With, c);
        if (!out.sums) state.SkipWithError("no run");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(ExportAllCustomersWithChainSales)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The overall statistics over a large history: 1,000,000 home-market order lines this year and
// 1,000,000 last year, and 100,000 lines in every table of the six other sources (the four branch
// data sets and the export, each this year and last year, and the chain-sales positions over both
// years). The figure to watch is the time of one run with the comparison, read and merged into
// master groups (the user waits for it; it should stay below 1 s).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/sales_history.h"
#include "common/catalogue.h"
#include "platform/values/number.h"
#include "stats/grandtally/tally.h"

namespace {

using namespace xq;

constexpr int kHomeLines = 1'000'000;
constexpr int kOtherLines = 100'000;

struct Root {
    bench::ScratchRoot scratch{"grandtally"};
    xbase::Session session;
    common::GroupLookups groups;
    common::StatisticsRates rates{1.05, 25.3, 4.35, 1.08, 0.86, 7.8};

    Root() {
        const common::Catalogue& cat = common::catalogueOf("grandtally");
        // Customers across Germany, Austria (021..023), Switzerland (024..025) and the UK's Irish ones.
        bench::LineMix ty, ly;
        ty.year = 2026;
        ly.year = 2025;
        const common::Place root = scratch.place();
        bench::writeLines(root, *cat.findAlias("AUF"), kHomeLines, ty);
        bench::writeLines(root, *cat.findAlias("POVJ"), kHomeLines, ly);
        for (const char* b : {"UK", "CZ", "PL", "BN"}) {
            bench::writeLines(root, *cat.findAlias(std::string("AUF") + b), kOtherLines, ty);
            bench::writeLines(root, *cat.findAlias(std::string("POVJ") + b), kOtherLines, ly);
        }
        bench::writeLines(root, *cat.findAlias("XAUF"), kOtherLines, ty);
        bench::writeLines(root, *cat.findAlias("XPOVJ"), kOtherLines, ly);
        bench::writeChainPositions(root, *cat.findAlias("FXP"), kOtherLines, 2025, 730);
        for (int g = 0; g < 60; ++g) groups.addMap(strZero(g, 3), strZero(g / 3, 3), "Gruppe", strZero(g / 3, 3));
    }
    ~Root() { session.closeAll(); }
};

Root& root() {
    static Root r;
    return r;
}

void WholeYearWithComparison(benchmark::State& state) {
    Root& r = root();
    grandtally::TallyContext ctx;
    ctx.session = &r.session;
    ctx.place = r.scratch.place();
    ctx.rates = &r.rates;
    ctx.ownCustomers = "100000,100001";
    grandtally::Criteria c;
    c.from = Date::fromYmd(2026, 1, 1);
    c.to = Date::fromYmd(2026, 12, 31);
    c.kind = grandtally::DateKind::Invoice;
    c.comparison = true;
    for (auto _ : state) {
        auto out = grandtally::MAKESTAT(ctx, c);
        if (!out.sums) {
            state.SkipWithError(out.error ? out.error->message.c_str() : "no run");
            break;
        }
        auto rows = grandtally::COMPSTAT(*out.sums, r.groups);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(WholeYearWithComparison)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

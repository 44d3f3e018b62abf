// The customer statistics of the home market over the grown data root (bench/grown_root.h): all
// customers, all product groups, this year to date against the same part of last year, as the
// market window's first display does (2,000,000 order lines read). Goal: under 0.5 s. The limit
// beside it is a plain read of the two order-line tables.
//
//   repboard_bench [--runs N]     (median of N runs, default 5)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/grown_root.h"
#include "platform/values/date.h"
#include "stats/repboard/repstats.h"

using namespace xq;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 5);
    const fs::path root = bench::grownRoot();
    xbase::Session session;
    common::GroupLookups groups;
    repboard::Models models;
    common::StatisticsRates rates{1.05, 25.3, 4.35, 1.08, 0.86, 7.8};
    repboard::RepContext ctx;
    ctx.session = &session;
    ctx.place = {root, nullptr};
    ctx.groups = &groups;
    ctx.models = &models;
    ctx.rates = &rates;
    const Date today = Date::today();
    repboard::RepQuery q;
    q.market = 1;
    q.tyFrom = Date::fromYmd(today.year(), 1, 1);
    q.tyTo = today;
    q.lyFrom = Date::fromYmd(today.year() - 1, 1, 1);
    q.lyTo = Date::fromYmd(today.year() - 1, today.month(), std::min(today.day(), 28));
    size_t rows = 0;
    const double ours = bench::medianMs(runs, [&] {
        repboard::RepOutcome out = repboard::GETDATA(ctx, q);
        if (out.error) {
            std::fprintf(stderr, "run: %s\n", out.error->c_str());
            std::exit(1);
        }
        rows = out.rows.size();
    });
    std::vector<fs::path> read;
    for (const char* f : {"auftrag.dbf", "posvorj.dbf"})
        if (fs::exists(root / f)) read.push_back(root / f);
    bench::plainReadMs(read);
    const double limit = bench::plainReadMs(read);
    std::printf("customer statistics, home market, all customers and groups: %zu rows, %.0f MB of order lines\n",
                rows, double(bench::bytesOf(read)) / 1e6);
    bench::printFigure("repboard, home market, this year against last", ours, 500, "plain read", limit);
    session.closeAll();
    return 0;
}

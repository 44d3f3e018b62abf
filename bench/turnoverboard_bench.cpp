// The revenue list over one year of the grown data root (bench/grown_root.h): every register and
// the chain sales, the whole year, into the work table, as the window's "Start" does. Goal: under
// 0.5 s. The limit beside it is a plain read of the files the run reads (the registers and the
// customer tables it looks customers up in).
//
//   turnoverboard_bench [--runs N]     (median of N runs, default 5)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/grown_root.h"
#include "platform/settings/settings.h"
#include "stats/turnoverboard/revenue.h"

using namespace xq;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 5);
    const fs::path root = bench::grownRoot();
    turnoverboard::RevenueList list;
    list.place.folder = root;
    if (std::string bad = turnoverboard::GETKURSE(list); !bad.empty()) {
        std::fprintf(stderr, "rates: %s\n", bad.c_str());
        return 1;
    }
    if (std::string bad = turnoverboard::openWorkTable(list, "BEN"); !bad.empty()) {
        std::fprintf(stderr, "work table: %s\n", bad.c_str());
        return 1;
    }
    turnoverboard::RunInput in;
    const int year = Date::today().year();
    in.from = Date::fromYmd(year, 1, 1);
    in.to = Date::fromYmd(year, 12, 31);
    size_t rows = 0;
    const double ours = bench::medianMs(runs, [&] {
        turnoverboard::RunResult r = turnoverboard::NGETFKTVALS(list, in);
        if (!r.ok()) {
            std::fprintf(stderr, "run: %s\n", r.error.c_str());
            std::exit(1);
        }
        rows = list.work()->lastRec();
    });
    std::vector<fs::path> read;
    for (const char* dir : {"", "xq_cz", "xq_pl", "xq_eng", "xq_bn"})
        for (const char* f : {"faktsys.dbf", "kunden.dbf"})
            if (fs::exists(root / dir / f)) read.push_back(root / dir / f);
    for (const char* f : {"xfaktsys.dbf", "xkd.dbf", "fx_head.dbf"})
        if (fs::exists(root / f)) read.push_back(root / f);
    bench::plainReadMs(read);   // into the page cache, as the runs found them
    const double limit = bench::plainReadMs(read);
    std::printf("revenue list of %d over the grown root: %zu rows, %.0f MB of registers and customers\n", year, rows,
                double(bench::bytesOf(read)) / 1e6);
    bench::printFigure("turnoverboard, one year, every area", ours, 500, "plain read", limit);
    list.session.closeAll();
    std::error_code ec;
    fs::remove(turnoverboard::workTablePath(root, "BEN"), ec);
    fs::remove(fs::path(turnoverboard::workTablePath(root, "BEN")).replace_extension(".cdx"), ec);
    return 0;
}

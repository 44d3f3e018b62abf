// The overall statistics over a large history: 1,000,000 home-market order lines this year and
// 1,000,000 last year, and 100,000 lines in every table of the six other sources (the four branch
// data sets and the export, each this year and last year, and the chain-sales positions over both
// years). The figure to watch is the time of one run with the comparison, read and merged into
// master groups (the user waits for it; it should stay below 1 s).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "platform/values/number.h"
#include "stats/grandtally/tally.h"

namespace {

namespace fs = std::filesystem;
using namespace xq;

constexpr int kHomeLines = 1'000'000;
constexpr int kOtherLines = 100'000;

struct Root {
    fs::path dir;
    xbase::Session session;
    common::GroupLookups groups;
    common::StatisticsRates rates{1.05, 25.3, 4.35, 1.08, 0.86, 7.8};

    xbase::Table* create(const common::TableDef& def, std::unique_ptr<xbase::Table>& keep) {
        fs::path file = common::tableFile({dir, nullptr}, def);
        fs::create_directories(file.parent_path());
        common::createTable(file, *common::tableLayout(def.layoutName()));
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        keep = xbase::Table::open(file, o);
        return keep.get();
    }

    void lines(const common::TableDef& def, int lines, int year) {
        std::unique_ptr<xbase::Table> keep;
        xbase::Table* t = create(def, keep);
        const int kd = t->field("KDNR"), ag = t->field("ARTGRP"), ges = t->field("GESAMT"), cur = t->field("CURR"),
                  vom = t->field("AUF_VOM"), fakt = t->field("FAKT_DATUM");
        static const char* currencies[] = {"EUR", "EUR", "USD", "SFR", "GBP"};
        for (int i = 0; i < lines; ++i) {
            t->append();
            // Customers across Germany, Austria (021..023), Switzerland (024..025) and the UK's Irish ones.
            t->putStr(kd, strZero(11001 + (i * 7) % 60000, 6));
            t->putStr(ag, strZero(i % 60, 3));
            t->putNum(ges, 10 + i % 1000);
            t->putStr(cur, currencies[i % 5]);
            Date d = Date::fromYmd(year, 1, 1) + (i % 365);
            t->putDate(vom, d);
            if (i % 10) t->putDate(fakt, d + 3);
            t->commit();
        }
    }

    void chain(const common::TableDef& def, int lines) {
        std::unique_ptr<xbase::Table> keep;
        xbase::Table* t = create(def, keep);
        for (int i = 0; i < lines; ++i) {
            t->append();
            t->putStr(t->field("CUST_ID"), strZero(690001 + i % 400, 6));
            t->putStr(t->field("ARTGRP"), strZero(i % 60, 3));
            t->putNum(t->field("VAL_EURO"), 100);
            const Date d = Date::fromYmd(2025, 1, 1) + i % 730;
            t->putDate(t->field("INV_DATE"), d);
            t->putDate(t->field("SUB_DATE"), d);
            t->commit();
        }
        t->createIndex({def.table + ".cdx", "cust_id", "cust_id", "", false, false});
    }

    Root() {
        dir = fs::temp_directory_path() / ("xq_grandtally_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const common::Catalogue& cat = common::catalogueOf("grandtally");
        lines(*cat.findAlias("AUF"), kHomeLines, 2026);
        lines(*cat.findAlias("POVJ"), kHomeLines, 2025);
        for (const char* b : {"UK", "CZ", "PL", "BN"}) {
            lines(*cat.findAlias(std::string("AUF") + b), kOtherLines, 2026);
            lines(*cat.findAlias(std::string("POVJ") + b), kOtherLines, 2025);
        }
        lines(*cat.findAlias("XAUF"), kOtherLines, 2026);
        lines(*cat.findAlias("XPOVJ"), kOtherLines, 2025);
        chain(*cat.findAlias("FXP"), kOtherLines);
        for (int g = 0; g < 60; ++g) groups.addMap(strZero(g, 3), strZero(g / 3, 3), "Gruppe", strZero(g / 3, 3));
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

void WholeYearWithComparison(benchmark::State& state) {
    Root& r = root();
    grandtally::TallyContext ctx;
    ctx.session = &r.session;
    ctx.place = {r.dir, nullptr};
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

// The sales statistics over a large history: 1,000,000 order lines this year and 1,000,000 last
// year, for the home market (invoice date, the whole year, with the comparison) and for the export
// (all customers together, with chain sales). The figure to watch is the time of one run (the user
// waits for it; it should stay below 0.5 s).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "platform/values/number.h"
#include "stats/salesboard/building.h"

namespace {

namespace fs = std::filesystem;
using namespace xq;

constexpr int kLines = 1'000'000;

struct Root {
    fs::path dir;
    xbase::Session session;
    common::GroupLookups groups;
    common::StatisticsRates rates{1.05, 25.3, 4.35, 1.08, 0.86, 7.8};

    void table(const common::TableDef& def, int lines, int year, bool exportSet) {
        fs::path file = common::tableFile({dir, nullptr}, def);
        fs::create_directories(file.parent_path());
        common::createTable(file, *common::tableLayout(def.layoutName()));
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        auto t = xbase::Table::open(file, o);
        const int kd = t->field("KDNR"), vk = t->field("VKNR"), ag = t->field("ARTGRP"), ges = t->field("GESAMT"),
                  cur = t->field("CURR"), prov = t->field("PROVISION"), vom = t->field("AUF_VOM"),
                  fakt = t->field("FAKT_DATUM"), anz = t->field("ANZ");
        static const char* currencies[] = {"EUR", "EUR", "USD", "SFR", "GBP"};
        for (int i = 0; i < lines; ++i) {
            t->append();
            t->putStr(kd, exportSet ? strZero(690001 + i % 400, 6) : strZero(11001 + i % 3000, 6));
            t->putStr(vk, strZero(i % 19, 2));
            t->putStr(ag, strZero(i % 60, 3));
            t->putNum(ges, 10 + i % 1000);
            t->putStr(cur, currencies[i % 5]);
            t->putLogical(prov, i % 4 != 0);
            Date d = Date::fromYmd(year, 1, 1) + (i % 365);
            t->putDate(vom, d);
            if (i % 10) t->putDate(fakt, d + 3);
            t->putNum(anz, 1 + i % 5);
            t->commit();
        }
        for (const auto& i : def.indexes)
            t->createIndex({i.name + (def.driver == common::Driver::Cdx ? "" : ".ntx"), "", i.key, i.condition, false, false});
    }

    Root() {
        dir = fs::temp_directory_path() / ("xq_salesboard_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const common::Catalogue& cat = common::catalogueOf("salesboard");
        table(cat.table("auftrag"), kLines, 2026, false);
        table(cat.table("posvorj"), kLines, 2025, false);
        table(*cat.findAlias("XAUF"), kLines, 2026, true);
        table(*cat.findAlias("XPOVJ"), kLines, 2025, true);
        const common::TableDef& fx = cat.table("fx_pos");
        fs::path fxFile = common::tableFile({dir, nullptr}, fx);
        common::createTable(fxFile, *common::tableLayout("fx_pos"));
        {
            xbase::TableOptions o;
            o.mode = xbase::OpenMode::Exclusive;
            auto t = xbase::Table::open(fxFile, o);
            for (int i = 0; i < 20000; ++i) {
                t->append();
                t->putStr(t->field("CUST_ID"), strZero(690001 + i % 400, 6));
                t->putStr(t->field("ARTGRP"), strZero(i % 60, 3));
                t->putNum(t->field("VAL_EURO"), 100);
                t->putDate(t->field("INV_DATE"), Date::fromYmd(2026, 1, 1) + i % 365);
                t->putDate(t->field("SUB_DATE"), Date::fromYmd(2026, 1, 1) + i % 365);
                t->putStr(t->field("SALES_AREA"), "5");
                t->commit();
            }
            t->createIndex({fx.table + ".cdx", "cust_id", "cust_id", "", false, false});
        }
        for (int g = 0; g < 60; ++g) groups.addMap(strZero(g, 3), strZero(g / 3, 3), "Gruppe", strZero(g / 3, 3));
    }
    ~Root() {
        session.closeAll();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    salesboard::RunContext context() {
        salesboard::RunContext c;
        c.session = &session;
        c.place = {dir, nullptr};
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

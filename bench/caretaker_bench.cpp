// The nightly maintenance steps over data sets of the size of the home data set: the article
// statistics over 1,000,000 order lines, 30,000 articles and 50,000 purchase-order lines (should
// stay below 1 s), the customer revenue per group over 1,000,000 order lines of the three years
// (below 1 s; in the US data set, whose lines the article statistics of the home set do not read),
// and the pack and index rebuild of a 1,000,000-record order table (below 2 s). The order desk's
// indexes exist before the first run, as on a site; before each run (untimed) a counter of every
// article and the revenue of every customer are cleared, so that each run writes them all. Sizes
// scale with XQ_BENCH_SCALE (a fraction, for a quick look).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "caretaker/artstats.h"
#include "caretaker/custrevenue.h"
#include "caretaker/reorg.h"
#include "common/catalogue.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "platform/values/number.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"

namespace {

namespace fs = std::filesystem;
using namespace xq;
using xbase::Table;

int scaled(int n) {
    const char* s = std::getenv("XQ_BENCH_SCALE");
    double f = s ? std::atof(s) : 1.0;
    return std::max(10, int(n * (f > 0 ? f : 1.0)));
}

std::unique_ptr<Table> exclusive(const fs::path& p) {
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    return Table::open(p, o);
}

void create(const fs::path& p, const char* layout) { common::createTable(p, *common::tableLayout(layout)); }

std::string article(int i) { return "A" + strZero(i, 7); }
std::string customer(int i) { return strZero(100000 + i, 6); }

// `n` order lines of `customers` customers over `articles` articles into the table `p`; every
// third line not invoiced.
void fillOrderLines(const fs::path& p, int n, int customers, int articles) {
    auto o = exclusive(p);
    int kd = o->field("KDNR"), art = o->field("ARTNR"), grp = o->field("ARTGRP"), anz = o->field("ANZ"),
        tot = o->field("GESAMT"), cur = o->field("CURR"), fn = o->field("FAKT_NR"), fd = o->field("FAKT_DATUM");
    for (int i = 0; i < n; ++i) {
        o->append();
        o->putStr(kd, customer(i % customers));
        o->putStr(art, article(i % articles));
        o->putStr(grp, strZero(i % 40, 3));
        o->putNum(anz, 1 + i % 9);
        o->putNum(tot, 10 + i % 500);
        o->putStr(cur, i % 7 ? "EUR" : "USD");
        if (i % 3) {
            o->putStr(fn, strZero(i % 999999, 6));
            o->putDate(fd, Date::fromYmd(2026, 1, 1) + i % 300);
        }
        o->commit();
    }
}

void fillCustomers(const fs::path& p, int n) {
    auto k = exclusive(p);
    int nr = k->field("KDNR");
    for (int i = 0; i < n; ++i) {
        k->append();
        k->putStr(nr, customer(i));
        k->commit();
    }
}

// A program folder: the home data set with its articles, order lines, purchase orders and
// customers, the US data set with customers and the order lines of three years, the branch data
// sets empty, and a dictionary over the home order table.
struct Folder {
    fs::path root = fs::temp_directory_path() / ("xq_caretaker_bench_" + std::to_string(::getpid()));
    fs::path home = root / "XQ93";
    fs::path us = home / "XQ_US";
    int articles = scaled(30'000), lines = scaled(1'000'000), purchase = scaled(50'000), customers = scaled(20'000);

    Folder() {
        for (fs::path d : {home, home / "XQ_ENG", home / "XQ_CZ", home / "XQ_PL", home / "XQ_BN"}) {
            fs::create_directories(d);
            create(d / "AUFTRAG.DBF", "auftrag");
            create(d / "AU_DEPOT.DBF", "au_depot");
        }
        for (const char* t : {"XAUFTRAG.DBF", "AUVVJ.DBF", "POSVORJ.DBF"}) create(home / t, "auftrag");
        create(home / "FX_POS.DBF", "fx_pos");
        create(home / "XQ_CNF.DBF", "xq_cnf");
        create(home / "BESTSYS.DBF", "bestsys");
        create(home / "BESTPOS.DBF", "bestpos");
        create(home / "ARTIKEL.DBF", "artikel");
        create(home / "KUNDEN.DBF", "kunden");
        exclusive(home / "XQ_CNF.DBF")->append();
        {
            auto a = exclusive(home / "ARTIKEL.DBF");
            int code = a->field("ARTCODE"), lf = a->field("LF_UNIT");
            for (int i = 0; i < articles; ++i) {
                a->append();
                a->putStr(code, article(i));
                a->putNum(lf, 1 + i % 12);
                a->commit();
            }
        }
        fillCustomers(home / "KUNDEN.DBF", customers);
        fillOrderLines(home / "AUFTRAG.DBF", lines, customers, articles);
        {
            // A deleted record for the pack to remove.
            auto o = exclusive(home / "AUFTRAG.DBF");
            o->goBottom();
            o->deleteRecord();
            o->commit();
        }
        // The US revenue: the year before last, the previous and the current year, a third each.
        fs::create_directories(us);
        create(us / "KUNDEN.DBF", "kunden");
        fillCustomers(us / "KUNDEN.DBF", customers);
        for (const char* t : {"AUVVJ.DBF", "POSVORJ.DBF", "AUFTRAG.DBF"}) {
            create(us / t, "auftrag");
            fillOrderLines(us / t, lines / 3 + (std::string(t) == "AUFTRAG.DBF" ? lines % 3 : 0), customers,
                           articles);
        }
        {
            auto s = exclusive(home / "BESTSYS.DBF");
            auto p = exclusive(home / "BESTPOS.DBF");
            int snr = s->field("BESTNR"), pnr = p->field("BESTNR"), art = p->field("ARTNR"), anz = p->field("BESTANZ"),
                conf = p->field("CONF_DATE");
            for (int i = 0; i < purchase / 10; ++i) {
                s->append();
                s->putStr(snr, "H" + strZero(i, 5));
                s->commit();
            }
            for (int i = 0; i < purchase; ++i) {
                p->append();
                p->putStr(pnr, "H" + strZero(i / 10, 5));
                p->putStr(art, article((i * 7) % articles));
                p->putNum(anz, 12 + i % 100);
                p->putDate(conf, Date::fromYmd(2027, 1, 1) + i % 90);
                p->commit();
            }
        }
        // The dictionary: the order table with two NTX indexes.
        create(home / "XQ_DBF.DBF", "xq_dbf");
        create(home / "XQ_IDX.DBF", "xq_idx");
        auto d = exclusive(home / "XQ_DBF.DBF");
        d->append();
        d->putStr(d->field("FILENAME"), "AUFTRAG");
        d->putStr(d->field("RDDNAME"), "DBFNTX");
        d->commit();
        auto x = exclusive(home / "XQ_IDX.DBF");
        for (const auto& [name, key] : {std::pair{"aukd", "kdnr+auf_nr"}, std::pair{"aufaktnr", "fakt_nr"}}) {
            x->append();
            x->putStr(x->field("FILENAME"), "AUFTRAG");
            x->putStr(x->field("IDX_NAME"), name);
            x->putStr(x->field("IDX_BLOCK"), key);
            x->commit();
        }
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    caretaker::RunContext context() const {
        caretaker::RunContext ctx;
        ctx.programFolder = "G:\\BRELTON\\";
        ctx.paths.add("G:\\BRELTON\\", root);
        return ctx;
    }
};

// Opens a table of the home data set exclusive with every index the order desk keeps on it (built
// when missing, as on a site the indexes are there before the night).
template <typename F>
void withDeskTable(const Folder& f, const char* table, F&& use) {
    xbase::Session s;
    const common::TableDef& def = common::catalogueOf("deskhome").table(table);
    common::OpenOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    use(common::openTable(s, common::Place{f.home, nullptr}, def, o));
}

// Clears one counter of every article, so that the next run writes every article again.
void clearArticleCounters(const Folder& f) {
    withDeskTable(f, "artikel", [](Table& t) {
        t.setOrder(common::orders::NATURAL);
        const int bo = t.field("ANZ_BO_GER");
        for (t.goTop(); !t.eof(); t.skip()) {
            t.putNum(bo, 0);
            t.commit();
        }
    });
}

// Clears the current-year revenue of every customer of the US data set, so that the next run
// writes every customer again.
void clearCustomerRevenue(const Folder& f) {
    auto k = exclusive(f.us / "KUNDEN.DBF");
    const int ums = k->field("UMSATZLFDJ");
    for (k->goTop(); !k->eof(); k->skip()) {
        k->putNum(ums, 0);
        k->commit();
    }
}

Folder& folder() {
    static Folder f;
    static const bool indexed = [] {
        withDeskTable(f, "artikel", [](Table&) {});
        withDeskTable(f, "bestpos", [](Table&) {});
        return true;
    }();
    (void)indexed;
    return f;
}

void BM_ArticleStatistics(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        state.PauseTiming();
        clearArticleCounters(f);
        state.ResumeTiming();
        caretaker::RunContext ctx = f.context();
        caretaker::Result r = caretaker::AUPDARTDATA_GER(ctx);
        if (r.code == 1) state.SkipWithError(r.text.c_str());
    }
    state.counters["lines"] = f.lines;
}

void BM_CustomerRevenue(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        state.PauseTiming();
        clearCustomerRevenue(f);
        state.ResumeTiming();
        caretaker::RunContext ctx = f.context();
        caretaker::Result r = caretaker::ACREATE_KDGRPUMS(ctx, 6);
        if (r.code != 0) state.SkipWithError(r.text.c_str());
    }
    state.counters["lines"] = f.lines;
}

void BM_PackAndReindex(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        caretaker::RunContext ctx = f.context();
        caretaker::Result r = caretaker::AREORG_DATA(ctx, f.home, "XQ");
        if (r.code != 0) state.SkipWithError(r.text.c_str());
    }
    state.counters["records"] = f.lines;
}

BENCHMARK(BM_ArticleStatistics)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CustomerRevenue)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PackAndReindex)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

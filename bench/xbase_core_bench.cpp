// The table engine's own speed: a sequential scan with a C++ filter over a million order lines,
// appends under locks on a shared table, and random positioning with a field read.
// Goal of the scan: at least 5 million records per second from the page cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "platform/xbase/osfile.h"
#include "platform/xbase/record.h"
#include "bench/order_lines.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;
using namespace xq::xbase;

namespace {

using xq::bench::kAuftrag;

struct Folder {
    fs::path path = fs::temp_directory_path() / ("xq_core_bench_" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

// A table of n order lines, written in one go (the engine's append path is measured separately).
fs::path bigTable(uint32_t n) {
    fs::path p = folder().path / ("auftrag_" + std::to_string(n) + ".dbf");
    if (fs::exists(p)) return p;
    Table::create(p, kAuftrag);
    DbfFile d = DbfFile::open(p, true);
    const auto& f = d.fields();
    auto at = [&](const char* name) -> const FieldDef& {
        for (const auto& x : f)
            if (x.name == name) return x;
        throw XbaseError(name);
    };
    const FieldDef &kdnr = at("KDNR"), &aufnr = at("AUF_NR"), &artnr = at("ARTNR"), &anz = at("ANZ"),
                   &gesamt = at("GESAMT"), &fakt = at("FAKT_NR"), &vom = at("AUF_VOM");
    const size_t rl = d.recordLength();
    const uint32_t chunk = 8192;
    std::vector<char> buf(rl * chunk);
    char tmp[32];
    for (uint32_t first = 1; first <= n; first += chunk) {
        uint32_t cnt = std::min(chunk, n - first + 1);
        std::memset(buf.data(), ' ', buf.size());
        for (uint32_t i = 0; i < cnt; ++i) {
            uint32_t r = first + i;
            char* rec = buf.data() + i * rl;
            std::snprintf(tmp, sizeof tmp, "%06u", (r * 7) % 100000);
            encodeText(tmp, kdnr, rec);
            std::snprintf(tmp, sizeof tmp, "%05u", r % 100000);
            encodeText(tmp, aufnr, rec);
            std::snprintf(tmp, sizeof tmp, "ART-%06u", (r * 13) % 1000000);
            encodeText(tmp, artnr, rec);
            encodeNumber(double(r % 50 + 1), anz, rec);
            encodeNumber((r % 50 + 1) * 9.95, gesamt, rec);
            if (r % 3 == 0) {
                std::snprintf(tmp, sizeof tmp, "%06u", r % 1000000);
                encodeText(tmp, fakt, rec);
            }
            encodeDate(xq::Date::fromJulian(2460311 + int(r % 700)), vom, rec);
        }
        d.file().writeAt(d.headerLength() + uint64_t(first - 1) * rl, buf.data(), cnt * rl);
    }
    d.writeCount(n);
    d.writeEof(n);
    return p;
}

void BM_ScanWithFilter(benchmark::State& state) {
    fs::path p = bigTable(1'000'000);
    auto t = Table::open(p, {});
    const int fakt = t->field("FAKT_NR"), kdnr = t->field("KDNR");
    // Open lines of customers whose number ends in 7: the kind of filter the lists use.
    t->setFilter([fakt, kdnr](const Table& x) {
        return x.raw(fakt)[0] == ' ' && x.raw(kdnr)[5] == '7';
    });
    uint64_t seen = 0, hits = 0;
    for (auto _ : state) {
        for (t->goTop(); !t->eof(); t->skip()) ++hits;
        seen += t->lastRec();
    }
    benchmark::DoNotOptimize(hits);
    state.counters["records/s"] = benchmark::Counter(double(seen), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanWithFilter)->Unit(benchmark::kMillisecond);

void BM_ScanNoFilter(benchmark::State& state) {
    fs::path p = bigTable(1'000'000);
    auto t = Table::open(p, {});
    uint64_t seen = 0;
    for (auto _ : state) {
        for (t->goTop(); !t->eof(); t->skip()) ++seen;
    }
    state.counters["records/s"] = benchmark::Counter(double(seen), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanNoFilter)->Unit(benchmark::kMillisecond);

void BM_AppendSharedWithLocks(benchmark::State& state) {
    const int n = 100'000;
    uint64_t done = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path p = folder().path / ("append_" + std::to_string(round++) + ".dbf");
        Table::create(p, kAuftrag);
        auto t = Table::open(p, {});
        const int kdnr = t->field("KDNR"), anz = t->field("ANZ"), gesamt = t->field("GESAMT");
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            if (!t->append()) continue;
            t->putRaw(kdnr, "000042");
            t->putNum(anz, i % 50);
            t->putNum(gesamt, i * 1.25);
            t->unlock();
        }
        done += n;
        state.PauseTiming();
        t.reset();
        fs::remove(p);
        state.ResumeTiming();
    }
    state.counters["records/s"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AppendSharedWithLocks)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RandomGotoAndRead(benchmark::State& state) {
    fs::path p = bigTable(1'000'000);
    auto t = Table::open(p, {});
    const int gesamt = t->field("GESAMT");
    std::mt19937 rng(7);
    double sum = 0;
    uint64_t done = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            t->goTo(1 + rng() % 1'000'000);
            sum += t->num(gesamt);
        }
        done += 10000;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["gotos/s"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RandomGotoAndRead)->Unit(benchmark::kMillisecond);

void BM_SkipInIndexOrder(benchmark::State& state) {
    fs::path p = bigTable(100'000);
    auto t = Table::open(p, {});
    t->ensureIndex({folder().path / "aufkd.ntx", "", "kdnr", "", false, false});
    t->setOrder(1);
    uint64_t seen = 0;
    for (auto _ : state) {
        for (t->goTop(); !t->eof(); t->skip()) ++seen;
    }
    state.counters["records/s"] = benchmark::Counter(double(seen), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkipInIndexOrder)->Unit(benchmark::kMillisecond);

void BM_SeekAndRead(benchmark::State& state) {
    fs::path p = bigTable(100'000);
    auto t = Table::open(p, {});
    t->ensureIndex({folder().path / "aufkd.ntx", "", "kdnr", "", false, false});
    t->setOrder(1);
    const int gesamt = t->field("GESAMT");
    std::mt19937 rng(3);
    char key[16];
    uint64_t done = 0;
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            std::snprintf(key, sizeof key, "%06u", unsigned((rng() % 100000) * 7 % 100000));
            if (t->seek(xq::Value(key))) sum += t->num(gesamt);
        }
        done += 10000;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["seeks/s"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SeekAndRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

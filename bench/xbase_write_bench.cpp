// The write-speed benchmark of the table engine: the same steps on the order-line layout,
// 1,000,000 records, once with NTX files and once with a CDX file.
//
//   append 1M, exclusive          a new table opened exclusive, 1,000,000 appends with five fields
//                                 put (no index attached)
//   scan with a filter            the 1,000,000 records read through the record API (goTop, skip)
//                                 under a C++ filter, table opened shared
//   build one index, C20 key      ARTNR (20 characters): artnr.ntx, or tag ARTNR of auftrag.cdx
//   1M exact seeks                1,000,000 seeks of existing ARTNR keys in a scrambled order
//   append 100k shared, 7 indexes a new table opened shared with seven orders (seven NTX files, or
//                                 seven tags of one CDX file), 100,000 appends each under the append
//                                 and record locks, five fields put, unlocked
//
// Each figure is the median of --runs runs (default 1) in milliseconds, beside a limit measured in
// the same run on the same files, and ours / limit:
//   append      a plain write of the table's bytes in 1 MB writes
//   scan        a plain read of the table file
//   build       a plain read of the table file and a plain write of the index file's bytes
//   seeks       as many binary searches among the keys sorted in memory
//   shared      one plain write of a record per append (the least a shared append costs)
// The goal for the build is about 300 ms on the 8-core machine of the goals (twice as fast as the
// classic engine there). The private (anonymous) memory of the process is sampled all the time;
// its peak is printed per step and overall, the overall one being the highest of the steps' (the
// limits' own work is not charged; file mappings and the page cache do not count). Not a
// test: run it by hand on a quiet machine (cmake --preset bench && cmake --build --preset bench
// --target xbase_write_bench).
//
// For profiling a part: --format ntx|cdx runs one format, --steps 5 (a list such as 1,3) runs only
// those steps (steps 2 to 4 read the table of step 1, which then runs as well), --appends <n> sets
// the appends of step 5. Steps not run print as "-". The default run is all of them.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/grown_root.h"
#include "bench/order_lines.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;
using namespace xq::xbase;

namespace {

using xq::bench::kAuftrag;

constexpr uint32_t kRecords = 1'000'000;
uint32_t sharedAppends = 100'000;

struct Selection {
    bool step[5] = {true, true, true, true, true};
    bool format[2] = {true, true};
};

// The goals (ms) of the steps that have one; 0: none.
constexpr double kGoal[5] = {0, 0, 300, 0, 0};
const char* const kSteps[5] = {"append 1M, exclusive", "scan with a filter through the record API",
                               "build one index, C20 key", "1M exact seeks",
                               "append 100k shared, 7 indexes, locks"};

// Private anonymous memory of this process in kB, sampled by a thread of its own. Counted from the
// page tables (smaps_rollup), not taken from RssAnon of /proc/self/status: that one sums counters
// each core keeps and hands on in batches, and read while the sort's threads run it was seen up to
// 8 MB above what the mappings held.
long rssAnonKb() {
    std::ifstream in("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Anonymous:", 0) == 0) return std::stol(line.substr(10));
    return 0;
}

class MemorySampler {
public:
    MemorySampler() : thread_([this] {
        while (!stop_) {
            long kb = rssAnonKb();
            long seen = peak_.load();
            while (kb > seen && !peak_.compare_exchange_weak(seen, kb)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }) {}
    ~MemorySampler() {
        stop_ = true;
        thread_.join();
    }
    // The peak since the last call, and starts a new period (with what the allocator keeps
    // handed back, so that a step is not charged with the free memory of the one before).
    long takePeak() {
        ::malloc_trim(0);
        long kb = std::max(peak_.exchange(rssAnonKb()), rssAnonKb());
        overall_ = std::max(overall_, kb);
        return kb;
    }
    // Starts a new period without charging the steps with what came before it (the limits'
    // own work, such as the reference search's million keys in memory).
    void startPeriod() {
        ::malloc_trim(0);
        peak_.exchange(rssAnonKb());
    }
    long overall() const { return overall_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    long overall_ = 0;
    std::thread thread_;
};

std::string artnrOf(uint32_t r) {
    char b[24];
    std::snprintf(b, sizeof b, "ART-%06u", (r * 13) % 1'000'000);
    return b;
}

// Puts the five fields of order line r.
struct Line {
    int kdnr, aufnr, artnr, anz, gesamt;
    explicit Line(const Table& t)
        : kdnr(t.field("KDNR")), aufnr(t.field("AUF_NR")), artnr(t.field("ARTNR")), anz(t.field("ANZ")),
          gesamt(t.field("GESAMT")) {}
    void put(Table& t, uint32_t r) const {
        char b[16];
        std::snprintf(b, sizeof b, "%06u", (r * 7) % 100'000);
        t.putRaw(kdnr, b);
        std::snprintf(b, sizeof b, "%05u", r % 100'000);
        t.putRaw(aufnr, b);
        t.putRaw(artnr, artnrOf(r));
        t.putNum(anz, double(r % 50 + 1));
        t.putNum(gesamt, (r % 50 + 1) * 9.95);
    }
};

double timed(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct Result {
    double ms[5] = {};
    double limit[5] = {};
    long peakKb[5] = {};
};

// ---- the limits: plain system calls on the same bytes

double plainWrite(const fs::path& p, uint64_t bytes) {
    std::vector<char> buf(1 << 20, 'x');
    const double ms = timed([&] {
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (uint64_t done = 0; done < bytes; done += buf.size())
            (void)!::write(fd, buf.data(), size_t(std::min<uint64_t>(buf.size(), bytes - done)));
        ::close(fd);
    });
    fs::remove(p);
    return ms;
}

double plainRead(const fs::path& p) {
    std::vector<char> buf(1 << 20);
    return timed([&] {
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        while (::read(fd, buf.data(), buf.size()) > 0) {
        }
        ::close(fd);
    });
}

uint64_t sizeOf(const fs::path& p) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(p, ec);
    return ec ? 0 : uint64_t(n);
}

double sortedSearches() {
    std::vector<std::string> keys;
    keys.reserve(kRecords);
    for (uint32_t r = 1; r <= kRecords; ++r) keys.push_back(artnrOf(r) + std::string(20 - artnrOf(r).size(), ' '));
    std::sort(keys.begin(), keys.end());
    uint32_t found = 0;
    const double ms = timed([&] {
        for (uint32_t i = 0; i < kRecords; ++i) {
            char k[24];
            std::snprintf(k, sizeof k, "ART-%06u", unsigned(((uint64_t(i) * 7919) % kRecords + 1) * 13 % 1'000'000));
            std::string want = std::string(k) + std::string(20 - std::strlen(k), ' ');
            found += std::binary_search(keys.begin(), keys.end(), want) ? 1 : 0;
        }
    });
    if (found != kRecords) std::fprintf(stderr, "warning: the plain search found %u keys\n", found);
    return ms;
}

double plainRecordWrites(const fs::path& p, size_t recordLength, uint32_t n) {
    std::vector<char> rec(recordLength, ' ');
    const double ms = timed([&] {
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (uint32_t r = 0; r < n; ++r) (void)!::pwrite(fd, rec.data(), rec.size(), off_t(uint64_t(r) * recordLength));
        ::close(fd);
    });
    fs::remove(p);
    return ms;
}

Result runFormat(const fs::path& dir, bool cdx, MemorySampler& mem, const Selection& sel) {
    Result res;
    for (double& ms : res.ms) ms = -1;
    const MemoKind memo = cdx ? MemoKind::Fpt : MemoKind::Dbt;
    const fs::path table = dir / "auftrag.dbf";
    fs::remove_all(dir);
    fs::create_directories(dir);
    Table::create(table, kAuftrag, memo);
    mem.startPeriod();

    TableOptions exclusive;
    exclusive.mode = OpenMode::Exclusive;
    uint64_t hits = 1;
    if (sel.step[0] || sel.step[1] || sel.step[2] || sel.step[3]) {
        res.ms[0] = timed([&] {
            auto t = Table::open(table, exclusive);
            Line l(*t);
            for (uint32_t r = 1; r <= kRecords; ++r) {
                t->append();
                l.put(*t, r);
            }
            t->close();
        });
        res.peakKb[0] = mem.takePeak();
        res.limit[0] = plainWrite(dir / "plain.tmp", sizeOf(table));
    }

    if (sel.step[1]) {
        hits = 0;
        mem.startPeriod();
        res.ms[1] = timed([&] {
            auto t = Table::open(table, {});
            const int fakt = t->field("FAKT_NR"), kdnr = t->field("KDNR");
            t->setFilter([fakt, kdnr](const Table& x) { return x.raw(fakt)[0] == ' ' && x.raw(kdnr)[5] == '7'; });
            for (t->goTop(); !t->eof(); t->skip()) ++hits;
        });
        res.peakKb[1] = mem.takePeak();
        res.limit[1] = plainRead(table);
    }

    const IndexSpec byArtnr{cdx ? dir / "auftrag.cdx" : dir / "artnr.ntx", cdx ? "ARTNR" : "", "ARTNR", "", false, false};
    if (sel.step[2] || sel.step[3]) {
        mem.startPeriod();
        res.ms[2] = timed([&] {
            auto t = Table::open(table, exclusive);
            t->createIndex(byArtnr);
        });
        res.peakKb[2] = mem.takePeak();
        res.limit[2] = plainRead(table) + plainWrite(dir / "plain.tmp", sizeOf(byArtnr.file));
    }

    if (sel.step[3]) {
        uint32_t found = 0;
        {
            auto t = Table::open(table, {});
            t->attachIndex(byArtnr.file);
            t->setOrder(1);
            mem.startPeriod();
            res.ms[3] = timed([&] {
                for (uint32_t i = 0; i < kRecords; ++i) {
                    char k[24];
                    std::snprintf(k, sizeof k, "ART-%06u", unsigned(((uint64_t(i) * 7919) % kRecords + 1) * 13 % 1'000'000));
                    found += t->seekRaw(k, false) ? 1 : 0;
                }
            });
        }
        res.peakKb[3] = mem.takePeak();
        res.limit[3] = sortedSearches();
        if (found != kRecords) std::fprintf(stderr, "warning: %u of %u seeks found their key\n", found, kRecords);
    }
    if (hits == 0) std::fprintf(stderr, "warning: the filter found nothing\n");
    if (!sel.step[4]) return res;

    const fs::path shared = dir / "auf7.dbf";
    Table::create(shared, kAuftrag, memo);
    {
        auto t = Table::open(shared, exclusive);
        const char* keys[7][2] = {{"aufkd", "KDNR"},       {"aufnr", "AUF_NR"},         {"aufart", "ARTNR"},
                                  {"aufkdnr", "KDNR+AUF_NR"}, {"aufvom", "DTOS(AUF_VOM)"}, {"auffakt", "FAKT_NR"},
                                  {"aufgrp", "ARTGRP+ARTNR"}};
        for (auto& k : keys) {
            IndexSpec s{cdx ? dir / "auf7.cdx" : dir / (std::string(k[0]) + ".ntx"), cdx ? k[0] : "", k[1], "", false, false};
            t->createIndex(s);
        }
    }
    mem.startPeriod();
    res.ms[4] = timed([&] {
        auto t = Table::open(shared, {});
        if (cdx) {
            t->attachIndex(dir / "auf7.cdx");
        } else {
            for (const char* n : {"aufkd", "aufnr", "aufart", "aufkdnr", "aufvom", "auffakt", "aufgrp"})
                t->attachIndex(dir / (std::string(n) + ".ntx"));
        }
        Line l(*t);
        for (uint32_t r = 1; r <= sharedAppends; ++r) {
            if (!t->append()) {
                --r;
                continue;
            }
            l.put(*t, r);
            t->unlock();
        }
    });
    res.peakKb[4] = mem.takePeak();
    {
        auto t = Table::open(shared, {});
        res.limit[4] = plainRecordWrites(dir / "plain.tmp", t->dbf().recordLength(), sharedAppends);
    }
    return res;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = xq::bench::runsOption(argc, argv, 1);
    fs::path base = fs::temp_directory_path();
    Selection sel;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc) base = argv[++i];
        else if (a == "--format" && i + 1 < argc && (std::string(argv[i + 1]) == "ntx" || std::string(argv[i + 1]) == "cdx")) {
            const bool cdx = std::string(argv[++i]) == "cdx";
            sel.format[0] = !cdx;
            sel.format[1] = cdx;
        } else if (a == "--steps" && i + 1 < argc) {
            std::fill(std::begin(sel.step), std::end(sel.step), false);
            for (const char* p = argv[++i]; *p; ++p)
                if (*p >= '1' && *p <= '5') sel.step[*p - '1'] = true;
        } else if (a == "--appends" && i + 1 < argc) {
            sharedAppends = uint32_t(std::max(1, std::atoi(argv[++i])));
        } else {
            std::fprintf(stderr,
                         "usage: xbase_write_bench [--runs <n>] [--dir <folder>] [--format ntx|cdx] [--steps <1-5,...>] "
                         "[--appends <n>]\n");
            return 2;
        }
    }
    const fs::path dir = base / ("xq_write_bench_" + std::to_string(::getpid()));
    MemorySampler mem;
    std::vector<Result> results[2];
    for (int run = 0; run < runs; ++run)
        for (int f = 0; f < 2; ++f)
            results[f].push_back(sel.format[f] ? runFormat(dir / (f ? "cdx" : "ntx"), f == 1, mem, sel) : Result{{-1, -1, -1, -1, -1}, {}});
    std::error_code ec;
    fs::remove_all(dir, ec);

    auto median = [&](int f, int step) {
        std::vector<double> v;
        for (const Result& r : results[f]) v.push_back(r.ms[step]);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto peak = [&](int f, int step) {
        long kb = 0;
        for (const Result& r : results[f]) kb = std::max(kb, r.peakKb[step]);
        return kb;
    };
    auto medianLimit = [&](int f, int step) {
        std::vector<double> v;
        for (const Result& r : results[f]) v.push_back(r.limit[step]);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("%-42s %6s %9s %9s %7s %9s %9s %7s %9s %9s\n", "figure (ms, median of runs)", "goal", "ours NTX",
                "limit", "ratio", "ours CDX", "limit", "ratio", "anon NTX", "anon CDX");
    auto figure = [](double ms, double limit) {
        char b[48];
        if (ms < 0) std::snprintf(b, sizeof b, "%9s %9s %7s", "-", "-", "-");
        else std::snprintf(b, sizeof b, "%9.0f %9.0f %7.2f", ms, limit, limit > 0 ? ms / limit : 0.0);
        return std::string(b);
    };
    for (int s = 0; s < 5; ++s) {
        char goal[16] = "-";
        if (kGoal[s] > 0) std::snprintf(goal, sizeof goal, "%.0f", kGoal[s]);
        std::printf("%-42s %6s %s %s %7ldMB %7ldMB\n", kSteps[s], goal, figure(median(0, s), medianLimit(0, s)).c_str(),
                    figure(median(1, s), medianLimit(1, s)).c_str(), peak(0, s) / 1024, peak(1, s) / 1024);
    }
    std::printf("ratio: ours / limit (the limit: plain system calls or an in-memory search on the same bytes)\n");
    std::printf("peak private (anonymous) memory of the steps: %ld MB (goal: under 32 MB)\n", mem.overall() / 1024);
    return 0;
}

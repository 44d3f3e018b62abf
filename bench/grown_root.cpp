#include "bench/grown_root.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "tools/xqdemo/demodata.h"

namespace xq::bench {

namespace fs = std::filesystem;

GrownSize grownSize() {
    GrownSize g;
    const char* s = std::getenv("XQ_BENCH_SCALE");
    const double f = s ? std::atof(s) : 1.0;
    if (f > 0 && f != 1.0) {
        g.lines = std::max(20'000, int(g.lines * f));
        g.customers = std::max(500, int(g.customers * f));
    }
    return g;
}

fs::path grownRoot() {
    if (const char* r = std::getenv("XQ_BENCH_ROOT"); r && *r) {
        if (!fs::exists(fs::path(r) / ".xqdemo")) {
            std::fprintf(stderr, "XQ_BENCH_ROOT %s is no complete demo root (xqdemo ROOT --lines 1000000 --customers 50000)\n", r);
            std::exit(2);
        }
        return r;
    }
    const GrownSize g = grownSize();
    const fs::path root = fs::temp_directory_path() /
                          ("xq_grown_root_" + std::to_string(g.lines) + "_" + std::to_string(g.customers));
    if (!fs::exists(root / ".xqdemo")) {
        std::fprintf(stderr, "making the grown data root %s (%d lines, %d customers) ...\n", root.c_str(), g.lines,
                     g.customers);
        demo::DemoOptions o;
        o.lines = g.lines;
        o.customers = g.customers;
        o.birthdaysSoon = false;
        const double ms = timeMs([&] { demo::createDemoRoot(root, o); });
        std::fprintf(stderr, "made in %.1f s\n", ms / 1000);
    }
    return root;
}

double timeMs(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

int runsOption(int& argc, char** argv, int defaultRuns) {
    int runs = defaultRuns;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--runs") {
            argv[out++] = argv[i];
            continue;
        }
        char* end = nullptr;
        const long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
        if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || n < 1 || n > 10000) {
            std::fprintf(stderr, "%s: --runs needs a number of runs from 1 to 10000\n", argv[0]);
            std::exit(2);
        }
        runs = int(n);
        ++i;
    }
    argc = out;
    argv[argc] = nullptr;
    return runs;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double medianMs(int runs, const std::function<void()>& f) {
    std::vector<double> v;
    for (int i = 0; i < std::max(1, runs); ++i) v.push_back(timeMs(f));
    return median(v);
}

double plainReadMs(const std::vector<fs::path>& files) {
    std::unique_ptr<char[]> buf(new char[1 << 20]);
    return timeMs([&] {
        for (const fs::path& p : files) {
            const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            while (::read(fd, buf.get(), 1 << 20) > 0) {
            }
            ::close(fd);
        }
    });
}

uint64_t bytesOf(const std::vector<fs::path>& files) {
    uint64_t n = 0;
    for (const fs::path& p : files) {
        std::error_code ec;
        const uintmax_t s = fs::file_size(p, ec);
        if (!ec) n += s;
    }
    return n;
}

std::vector<fs::path> filesIn(const fs::path& dir, const std::vector<std::string>& exts) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::string x = e.path().extension().string();
        std::transform(x.begin(), x.end(), x.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (std::find(exts.begin(), exts.end(), x) != exts.end()) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

void printFigure(const std::string& name, double oursMs, double goalMs, const std::string& limitName, double limitMs) {
    char goal[32] = "-";
    if (goalMs > 0) std::snprintf(goal, sizeof goal, "%.0f", goalMs);
    std::printf("%-48s ours %9.1f ms  goal %6s ms  %s %9.1f ms  ours/limit %7.2f%s\n", name.c_str(), oursMs, goal,
                limitName.c_str(), limitMs, limitMs > 0 ? oursMs / limitMs : 0.0,
                goalMs > 0 ? (oursMs <= goalMs ? "  (goal met)" : "  (goal missed)") : "");
    std::fflush(stdout);
}

}  // namespace xq::bench

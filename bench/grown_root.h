#pragma once
// The data root grown to a company's volume that the desk, revenue-list and nightly-run benchmarks
// run on: 1,000,000 order lines this year (one open order of 10,000 lines among them), 1,000,000
// last year, 500,000 the year before, 50,000 customers and about 76,000 invoices in the register.
//
// It is the root named by XQ_BENCH_ROOT when set; build it once with
//     xqdemo ROOT --lines 1000000 --customers 50000
// Without XQ_BENCH_ROOT the benchmark makes it in the temporary folder (xq_grown_root_<lines>_
// <customers>, a few minutes) and keeps it for the next run. XQ_BENCH_SCALE (a fraction) scales
// the lines and customers for a quick look.
//
// Beside it: the small helpers the harnesses share (the --runs option, a median of runs, a plain
// read of files as the limit a figure is compared with).
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace xq::bench {

struct GrownSize {
    int lines = 1'000'000;
    int customers = 50'000;
};
GrownSize grownSize();
std::filesystem::path grownRoot();

// The number of runs asked for by "--runs N" among the arguments (defaultRuns without it). The two
// arguments are taken out of argv (argc counts what is left), so that a harness reads its own
// options from the rest. A "--runs" without a number of at least 1 ends the program with a message.
int runsOption(int& argc, char** argv, int defaultRuns);

// The milliseconds `f` takes.
double timeMs(const std::function<void()>& f);
// The median of `runs` timings of `f`.
double medianMs(int runs, const std::function<void()>& f);
double median(std::vector<double> v);
// The milliseconds a plain sequential read of the files takes (1 MB reads; what the page cache
// holds is read from it, as the programs read).
double plainReadMs(const std::vector<std::filesystem::path>& files);
// Their bytes.
uint64_t bytesOf(const std::vector<std::filesystem::path>& files);
// The files directly in a folder whose extension is one of `exts` (lower case, with the dot).
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir, const std::vector<std::string>& exts);
// One line of a figure: name, ours, the goal, the limit and ours / limit.
void printFigure(const std::string& name, double oursMs, double goalMs, const std::string& limitName, double limitMs);

}  // namespace xq::bench

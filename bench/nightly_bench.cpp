// The nightly run over the home data set of the grown data root (bench/grown_root.h), as the timer
// starts it: `caretaker XQ x` (customer revenue per group and last call, pack and index rebuild of
// every table, article statistics) and `caretaker XQ` (the same after the backup zip). Goals:
// under 10 s without backup, under 30 s with it. Each run is timed whole (the command line's own
// code), then once step by step (the steps' own functions in the run's order) to show where the
// time goes. The limit beside each is a plain read of the data set's files.
//
//   nightly_bench [--runs N] [--no-backup]     (median of N whole runs, default 3)
//
// The data root is changed as the nightly run changes it (packed, reindexed, statistics written);
// the archives the backup runs write are removed again.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/grown_root.h"
#include "caretaker/artstats.h"
#include "caretaker/backup.h"
#include "caretaker/custrevenue.h"
#include "caretaker/frame.h"
#include "caretaker/reorg.h"
#include "platform/settings/inifile.h"
#include "platform/settings/settings.h"

using namespace xq;
namespace fs = std::filesystem;

namespace {

settings::Settings settingsOf(const fs::path& root) {
    std::ifstream f(root / "xq.ini", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), {});
    return settings::Settings(settings::IniFile::parse(text, settings::Charset::Utf8, root / "xq.ini"));
}

void removeArchives(const fs::path& root) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root / "FRISCH", ec)) fs::remove_all(e.path(), ec);
}

void check(const caretaker::Result& r, const char* step) {
    if (r.code == 1) {
        std::fprintf(stderr, "%s: %s\n", step, r.text.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 3);
    bool withBackup = true;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--no-backup") withBackup = false;
    const fs::path root = bench::grownRoot();
    const settings::Settings s = settingsOf(root);
    caretaker::Ui ui;
    ui.waits = false;
    ui.box = [](const std::string&, const std::string&) {};

    const std::vector<fs::path> files = bench::filesIn(root, {".dbf", ".ntx", ".cdx", ".dbt", ".fpt"});
    bench::plainReadMs(files);
    const double limit = bench::plainReadMs(files);
    std::printf("home data set of the grown root: %zu files, %.0f MB\n", files.size(), double(bench::bytesOf(files)) / 1e6);

    for (bool backup : {false, true}) {
        if (backup && !withBackup) continue;
        const std::vector<std::string> args = backup ? std::vector<std::string>{"XQ"} : std::vector<std::string>{"XQ", "x"};
        int exit = 0;
        const double whole = bench::medianMs(runs, [&] {
            exit = caretaker::runCommandLine(args, s, ui);
            removeArchives(root);
        });
        if (exit == caretaker::kAborted || exit == caretaker::kRefused) {
            std::fprintf(stderr, "the run ended with exit code %d\n", exit);
            return 1;
        }
        bench::printFigure(backup ? "nightly run with backup (caretaker XQ)" : "nightly run without backup (caretaker XQ x)",
                           whole, backup ? 30'000 : 10'000, "plain read", limit);

        // Step by step, once.
        caretaker::RunContext ctx;
        std::string why;
        if (!caretaker::startContext(ctx, s, &why)) {
            std::fprintf(stderr, "start: %s\n", why.c_str());
            return 1;
        }
        ctx.backup = backup;
        const caretaker::Branch* b = caretaker::branchOf("XQ");
        const fs::path folder = ctx.local(b->folder);
        ctx.log.setFile(root / "Frisch_LOG" / ("bench_" + ctx.stamp + ".log"));
        ctx.archiveName = ctx.programFolder + "FRISCH\\" + b->code + "_" + ctx.stamp + ".RAR";
        if (backup) {
            fs::path archive;
            const double ms = bench::timeMs([&] { check(caretaker::ABACKUP_DATA(ctx, folder, b->code, &archive), "backup"); });
            std::error_code ec;
            std::printf("  step backup                %9.1f ms  (archive %.0f MB)\n", ms,
                        double(fs::file_size(archive, ec)) / 1e6);
            removeArchives(root);
        }
        std::printf("  step customer revenue      %9.1f ms\n",
                    bench::timeMs([&] { check(caretaker::ACREATE_KDGRPUMS(ctx, b->row), "revenue"); }));
        std::printf("  step last call             %9.1f ms\n",
                    bench::timeMs([&] { check(caretaker::ACREATE_LASTCALL(ctx, b->row), "last call"); }));
        std::printf("  step pack and reindex      %9.1f ms\n",
                    bench::timeMs([&] { check(caretaker::AREORG_DATA(ctx, folder, b->code), "reorg"); }));
        std::printf("  step article statistics    %9.1f ms\n",
                    bench::timeMs([&] { check(caretaker::AUPDARTDATA_GER(ctx), "articles"); }));
        std::fflush(stdout);
    }
    return 0;
}

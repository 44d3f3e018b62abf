// The order desk's screens on the grown data root (bench/grown_root.h), in process on the in-memory
// screen, as deskhome runs them for user DEM:
//   start              from the start of the program to the main menu drawn (waiting for a key)
//   browse PgDn        a page down in the customer browse (50,000 customers)
//   name search        the search window's last Enter: seek by search word among 50,000
//                      customers and the screen drawn again
//   order screen open  "Aufträge" on the customer with the open order of 10,000 lines
//   order screen PgDn  a page down in that order's lines
// Each key is timed from the moment the program takes it to the moment it asks for the next key
// (the screen is drawn by then). Goals: start under 100 ms, every key under 8 ms. The limit beside
// each is a plain read of the bytes of one screen page of records (40 customer records) at the
// same place, which no screen can beat.
//
//   desk_bench [--runs N] [--show]     (median of N runs, default 7; --show prints each last screen)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/grown_root.h"
#include "console/builds/subsystems.h"
#include "console/core/buildprofile.h"
#include "console/core/desk.h"
#include "console/core/startup.h"
#include "platform/settings/inifile.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/screen.h"
#include "tools/xqdemo/demo_volume.h"

using namespace xq;
namespace fs = std::filesystem;
namespace key = xq::tui::key;

namespace {

using Clock = std::chrono::steady_clock;

// The in-memory screen with a stop watch: when the program asks for a key, the time since it took
// the last one is that key's lap.
class TimedBackend : public tui::MemoryBackend {
public:
    TimedBackend() : MemoryBackend(43, 80) {}
    std::optional<int> readKey(int timeoutMs) override {
        const auto now = Clock::now();
        if (firstRead_) {
            firstRead_ = false;
            startMs = std::chrono::duration<double, std::milli>(now - started_).count();
        } else if (pending_) {
            laps.push_back(std::chrono::duration<double, std::milli>(now - given_).count());
            pending_ = false;
        }
        std::optional<int> k = MemoryBackend::readKey(timeoutMs);
        if (k) {
            given_ = Clock::now();
            pending_ = true;
        }
        return k;
    }
    void start() { started_ = Clock::now(); }
    double startMs = 0;
    std::vector<double> laps;   // one per key taken, in order

private:
    Clock::time_point started_, given_;
    bool firstRead_ = true, pending_ = false;
};

struct Run {
    TimedBackend backend;
    tui::Screen screen{backend};
    std::unique_ptr<desk::Desk> d;
    std::string last;

    Run(const fs::path& root, const std::string& ini, const std::vector<int>& keys) {
        const desk::BuildProfile* p = desk::buildProfile("deskhome");
        for (int k : keys) backend.feed(k);
        backend.start();
        d = std::make_unique<desk::Desk>(*p, screen);
        desk::prepareDesk(*d, settings::Settings(settings::IniFile::parse(ini, settings::Charset::Utf8, root / "xq.ini")), root);
        d->login = "bench";
        d->env = [](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "XQ_NAME") return std::string("DEM");
            return std::nullopt;
        };
        desk::installHomeSubsystems(*d);
        try {
            desk::MAIN(*d);
        } catch (const desk::DeskEnded&) {
        } catch (const tui::ScriptExhausted&) {
        }
        last = screen.dump();
    }
};

std::vector<int> typed(const std::string& text) {
    std::vector<int> k;
    for (char c : text) k.push_back(static_cast<unsigned char>(c));
    return k;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The plain read of 40 records of the customer table at record `at`.
double pageReadMs(const fs::path& table, uint32_t at) {
    const int fd = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    unsigned char h[12] = {};
    (void)!::pread(fd, h, sizeof h, 0);
    const size_t header = size_t(h[8] | (h[9] << 8)), record = size_t(h[10] | (h[11] << 8));
    std::vector<char> buf(record * 40);
    const double ms = bench::medianMs(101, [&] {
        (void)!::pread(fd, buf.data(), buf.size(), off_t(header + size_t(at) * record));
    });
    ::close(fd);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 7);
    bool show = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--show") show = true;
    const fs::path root = bench::grownRoot();
    std::string ini;
    {
        std::ifstream f(root / "xq.ini", std::ios::binary);
        ini.assign(std::istreambuf_iterator<char>(f), {});
    }
    const double limit = pageReadMs(root / "kunden.dbf", 25'000);

    struct Figure {
        const char* name;
        std::vector<int> keys;
        size_t from, count;   // the laps timed: keys[from .. from + count)
        double goal;
    };
    const int enter = key::kEnter, pgdn = key::kPgDn;
    const std::vector<int> toCustomers = {enter};
    // The search window: search word, customer number, postcode; the last Enter searches.
    const std::vector<int> byName = std::vector<int>{enter} + typed("MUSIKHAUS W") + std::vector<int>{enter, enter, enter};
    const std::vector<int> byNumber = std::vector<int>{enter, enter} + typed(demo::kBigOrderCustomer) + std::vector<int>{enter, enter};
    const std::vector<Figure> figures = {
        {"browse PgDn (50,000 customers)", toCustomers + std::vector<int>{pgdn, pgdn, pgdn, pgdn, pgdn}, 1, 5, 8},
        {"name search (50,000 customers)", toCustomers + byName, byName.size(), 1, 8},
        {"order screen open (10,000 lines)", toCustomers + byNumber + std::vector<int>{'A', enter}, byNumber.size() + 2, 1, 8},
        {"order screen PgDn (10,000 lines)",
         toCustomers + byNumber + std::vector<int>{'A', enter, pgdn, pgdn, pgdn, pgdn}, byNumber.size() + 3, 4, 8},
    };

    std::vector<double> starts;
    for (int r = 0; r < runs; ++r) {
        Run run(root, ini, {});
        starts.push_back(run.backend.startMs);
        if (show && r == 0) std::printf("%s\n", run.last.c_str());
    }
    bench::printFigure("desk start to the main menu", bench::median(starts), 100, "page read", limit);
    for (const Figure& f : figures) {
        std::vector<double> laps;
        for (int r = 0; r < runs; ++r) {
            Run run(root, ini, f.keys);
            if (run.backend.laps.size() < f.from + f.count) {
                std::fprintf(stderr, "%s: the program took %zu of %zu keys\n%s\n", f.name, run.backend.laps.size(),
                             f.keys.size(), run.last.c_str());
                return 1;
            }
            for (size_t i = f.from; i < f.from + f.count; ++i) laps.push_back(run.backend.laps[i]);
            if (show && r == 0) std::printf("%s\n", run.last.c_str());
        }
        bench::printFigure(std::string("desk ") + f.name, bench::median(laps), f.goal, "page read", limit);
    }
    return 0;
}

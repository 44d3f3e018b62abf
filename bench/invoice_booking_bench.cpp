// Booking an invoice of 1, 10 and 100 lines, journal and all, as the order desk does on
// "Eingaben OK ?": each line its own article, revenue per group, stock journal, parcel record and
// print pool. Reported: the time of one booking and the flushes to disk it makes (journal,
// folder, table files), which must not grow with the lines, beside the time of one flush of a
// small file measured in the same run (what the flushes cost on this disk).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "common/catalogue.h"
#include "common/intentjournal.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/core/desk.h"
#include "console/orders/invoice_commit.h"
#include "console/orders/invoice_journal.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/screen.h"
#include "platform/values/number.h"
#include "platform/xbase/table.h"

namespace {

namespace fs = std::filesystem;
using namespace xq;
using orders::DocKind;

constexpr int kArticles = 100;

// The bench's folder, removed at exit. The name and its removal live in one object: made before
// the world's tables (which are opened in it), it is destroyed after them, and its name is still
// there when it is removed.
struct BenchDir {
    fs::path path = fs::temp_directory_path() / ("xq_invoice_bench_" + std::to_string(::getpid()));
    BenchDir() { fs::create_directories(path); }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& benchDir() {
    static const BenchDir dir;
    return dir.path;
}

std::string article(int i) { return "ART-" + std::to_string(1000 + i); }

void put(xbase::Table& t, const char* field, const Value& v) { t.put(t.field(field), v); }

// The home desk on a data folder of its tables (the catalogue's layouts and indexes), one
// customer, the articles, and the counters.
struct World {
    tui::MemoryBackend backend{43, 80};
    tui::Screen screen{backend};
    std::unique_ptr<desk::Desk> d;
    int nextOrder = 1;

    World() {
        const fs::path root = benchDir();
        const desk::BuildProfile* p = desk::buildProfile("deskhome");
        d = std::make_unique<desk::Desk>(*p, screen);
        d->userCode = "DEM";
        d->xqName = "DEM";
        d->branchCode = p->branchCode;
        d->dataDir = root;
        d->today = Date::fromYmd(2026, 12, 16);
        d->kit.entry.dateFormat = p->dateFormat;
        d->session.setDateFormat(p->dateFormat);
        fs::create_directories(root / "pickup");
        d->paths.add("g:\\david\\fax\\", root / "pickup");
        const std::pair<const char*, const char*> tables[] = {
            {"xq_cnf", "CNF"},   {"kunden", "KD"},      {"artikel", "ART"}, {"auftrag", "AUF"},  {"faktsys", "FAKT"},
            {"fakt_dv", "DV"},   {"fakt2gls", "GLS"},   {"kdumsgrp", "KDU"}, {"sk_lager", "SKP"}, {"auftxt", "AUTXT"},
            {"lf_adr", "ADR"},   {"auf_dv", "AV"},      {"inv_pool", ""},
        };
        for (const auto& [name, alias] : tables) {
            common::createTable(root / (std::string(name) + ".dbf"), *common::tableLayout(name));
            if (!*alias) continue;
            if (const common::TableDef* def = p->catalogue.find(name)) common::openTable(d->session, {root, &d->paths}, *def);
        }
        {
            auto pool = xbase::Table::open(root / "inv_pool");
            for (const auto& i : common::catalogueOf("deskhome").table("inv_pool").indexes)
                pool->ensureIndex({i.name + ".ntx", "", i.key, i.condition, i.unique, i.descending});
        }
        xbase::Table& cnf = d->session.area("CNF");
        cnf.append();
        put(cnf, "LASTRECHNG", Value(3000.0, 8, 0));
        put(cnf, "LASTUNIQUE", Value(1.0, 8, 0));
        put(cnf, "FAX_PFAD", Value(std::string("g:\\david\\fax\\")));
        cnf.unlock();
        xbase::Table& kd = d->session.area("KD");
        kd.append();
        put(kd, "KDNR", Value(std::string("100001")));
        put(kd, "NAME1", Value(std::string("Musikhaus Demo")));
        put(kd, "ORT", Value(std::string("Köln")));
        put(kd, "PLZ", Value(std::string("50667")));
        put(kd, "NATION", Value(std::string("D")));
        kd.unlock();
        xbase::Table& art = d->session.area("ART");
        for (int i = 0; i < kArticles; ++i) {
            art.append();
            put(art, "ARTCODE", Value(article(i)));
            put(art, "ARTGRP", Value(std::string(i % 2 ? "050" : "051")));
            put(art, "AKTBESTAND", Value(99999.0, 6, 0));
            art.unlock();
        }
    }

    // `lines` open order lines of the customer, one article each, and the draft of their invoice.
    orders::InvoiceDraft draft(int lines) {
        xbase::Table& auf = d->session.area("AUF");
        orders::InvoiceDraft dr;
        dr.kind = DocKind::Invoice;
        dr.date = d->today;
        dr.kdnr = "100001";
        dr.customerName = "Musikhaus Demo";
        dr.customerTown = "Köln";
        dr.zahlart = "Rechnung";
        dr.versandart = "01 Paketdienst";
        for (int i = 0; i < lines; ++i) {
            std::string nr = xq::strZero(double(nextOrder++), 5);
            auf.append();
            put(auf, "KDNR", Value(std::string("100001")));
            put(auf, "AUF_NR", Value(nr));
            put(auf, "ARTNR", Value(article(i)));
            put(auf, "ARTGRP", Value(std::string(i % 2 ? "050" : "051")));
            put(auf, "ANZ", Value(1.0, 5, 0));
            put(auf, "GESAMT", Value(10.0, 12, 2));
            put(auf, "CURR", Value(std::string("EUR")));
            auf.unlock();
            orders::DraftLine dl;
            dl.image = common::recordImage(auf);
            dl.line.aufNr = nr;
            dl.line.artnr = article(i);
            dl.line.artgrp = i % 2 ? "050" : "051";
            dl.line.curr = "EUR";
            dl.line.anz = 1;
            dl.line.gesamt = 10;
            dr.lines.push_back(dl);
            dr.goodsValue += 10;
        }
        return dr;
    }
};

World& world() {
    static World w;
    return w;
}

void BM_BookInvoice(benchmark::State& state) {
    World& w = world();
    const int lines = int(state.range(0));
    long flushes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        orders::InvoiceDraft dr = w.draft(lines);
        long before = common::journalSyncCount();
        state.ResumeTiming();
        orders::CommitResult r = orders::commitInvoice(*w.d, dr);
        state.PauseTiming();
        if (!r.booked) state.SkipWithError(r.message.c_str());
        flushes = common::journalSyncCount() - before;
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
    state.counters["flushes"] = double(flushes);
}

// One write and flush of a small file: what a flush costs on this disk.
void BM_OneFlush(benchmark::State& state) {
    fs::path f = benchDir() / "flush";
    int fd = ::open(f.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    for (auto _ : state) {
        if (::write(fd, "x\n", 2) != 2) state.SkipWithError("write");
        ::fdatasync(fd);
    }
    ::close(fd);
}

BENCHMARK(BM_BookInvoice)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OneFlush)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

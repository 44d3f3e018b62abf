#include "tools/xqdemo/demo_dispatch.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/core/buildprofile.h"
#include "tools/xqdemo/demo_records.h"
#include "platform/settings/pathmap.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace xq::demo {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

using rec::put;

struct DemoInvoice {
    const char* number;
    const char* kind;      // "R" / "G"
    const char* kdnr;
    const char* way;       // planned way
    int daysAgo;
    bool shipped;
    int lines;
};

// Invoices of the home data set, below the configuration record's last invoice number.
const DemoInvoice kHome[] = {
    {"023995", "R", "100001", "01-Paketdienst", 6, true, 2},
    {"023996", "R", "100002", "01-Paketdienst", 3, false, 3},
    {"023997", "R", "100003", "08-Dachser", 2, false, 2},
    {"023998", "R", "100004", "02-Spedition", 1, false, 1},
    {"002998", "G", "100005", "97-Gutschrift", 1, false, 1},
    {"023999", "R", "100006", "01-Paketdienst", 0, false, 4},
};

// The Polish data set's, below its own counter (the branch sets count from 25000): the next invoice
// the desk writes never takes a number the demo already used.
const DemoInvoice kPoland[] = {
    {"024995", "R", "400001", "08-Dachser", 1, false, 2},
    {"024996", "R", "400002", "01-Paketdienst", 0, false, 1},
};

// Article codes of the demo's article table (every 37th, so that the lines differ).
// An article of the demo's invoice lines: its number and its article group, which every order line
// carries (the statistics sum the lines by group).
struct SomeArticle {
    std::string code, group;
};

std::vector<SomeArticle> someArticles(const fs::path& articleTable, size_t n) {
    std::vector<SomeArticle> out;
    xbase::TableOptions o;
    o.readOnly = true;
    auto art = Table::open(articleTable, o);
    const int f = art->field("ARTCODE"), g = art->field("ARTGRP");
    for (art->goTop(); !art->eof() && out.size() < n; art->skip(37)) out.push_back({art->str(f), art->str(g)});
    if (out.empty()) throw std::runtime_error("the demo has no articles");
    return out;
}

std::pair<const DemoInvoice*, const DemoInvoice*> invoicesOf(std::string_view set) {
    if (set.empty()) return {std::begin(kHome), std::end(kHome)};
    if (set == "PL") return {std::begin(kPoland), std::end(kPoland)};
    return {nullptr, nullptr};
}

double linePrice(size_t a) { return 49.5 + 10 * double(a % 7); }
double lineQuantity(bool credit, int i) { return credit ? -1 : 1 + (i % 3); }

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

}  // namespace

std::string demoDispatchSettings(const fs::path& root) {
    (void)root;
    std::string s;
    s += "\n[shipping_label]\n";
    s += "printer = file:./labels.prn\n";
    s += "phone = Tel. +49 123 4567-0\n";
    s += "sender1 = Brelton Musikinstrumente\n";
    s += "sender2 = GmbH\n";
    s += "sender3 = Musterstraße 1\n";
    s += "sender4 = D-12345 Musterstadt\n";
    s += "sender5 = Germany\n";
    s += "\n[goods_issue]\n";
    s += "carrier_folder = Dachser\n";
    s += "sscc_extension = 3\n";
    // The data sets share the demo's ILN: each numbers its labels with a digit of its own.
    s += "sscc_extension_deskexport = 8\n";
    s += "sscc_extension_deskbritain = 4\n";
    s += "sscc_extension_deskczech = 5\n";
    s += "sscc_extension_deskpoland = 6\n";
    s += "sscc_extension_deskbenelux = 7\n";
    return s;
}

void addDemoInvoices(Table& fakt, std::string_view set, Date today) {
    auto [first, last] = invoicesOf(set);
    size_t a = 0;
    for (const DemoInvoice* inv = first; inv != last; ++inv) {
        bool credit = std::string(inv->kind) == "G";
        Date date = today - inv->daysAgo;
        double value = 0;
        for (int i = 0; i < inv->lines; ++i, ++a) value += lineQuantity(credit, i) * linePrice(a);
        // The register keeps a credit note's amounts positive, as invoicing books them; its lines carry the sign.
        value = std::abs(value);
        if (!fakt.append()) throw std::runtime_error("cannot append an invoice");
        put(fakt, "BELEGNUM", inv->number);
        put(fakt, "BELEGART", inv->kind);
        put(fakt, "KDNR", inv->kdnr);
        put(fakt, "DATUM", date);
        put(fakt, "CURRENCY", "EUR");
        put(fakt, "VERSANDART", xq::padr(inv->way, 20));
        put(fakt, "WARENWERT", value);
        put(fakt, "GESBETRAG", value);
        put(fakt, "MWST_SATZ", 19.0);
        put(fakt, "MWST", xq::round(value * 0.19, 2));
        put(fakt, "TOTAL", value + xq::round(value * 0.19, 2));
        put(fakt, "BEARBEITER", "DEM");
        put(fakt, "RDY2PRINT", true);
        put(fakt, "PRINTED", inv->daysAgo > 1);
        put(fakt, "TIMESTAMP", dtoc(date, DateFormat{"dd.mm.yy", 1924}) + " 09:30 DEM");
        if (inv->shipped) {
            put(fakt, "DFUE", true);
            put(fakt, "RAUS_AM", date + 1);
            put(fakt, "RAUS_PER", xq::padr(inv->way, 20));
            put(fakt, "RAUS_VON", "LAG");
        }
        fakt.commit();
    }
}

void addDemoInvoiceLines(Table& auf, std::string_view set, Date today, const fs::path& articleTable) {
    auto [first, last] = invoicesOf(set);
    if (first == last) return;
    std::vector<SomeArticle> articles = someArticles(articleTable, 40);
    size_t a = 0;
    int order = 0;
    for (const DemoInvoice* inv = first; inv != last; ++inv) {
        bool credit = std::string(inv->kind) == "G";
        Date date = today - inv->daysAgo;
        for (int i = 0; i < inv->lines; ++i, ++a) {
            double anz = lineQuantity(credit, i), price = linePrice(a);
            if (!auf.append()) throw std::runtime_error("cannot append an order line");
            put(auf, "KDNR", inv->kdnr);
            put(auf, "AUF_NR", "V" + xq::strZero(++order, 4));
            put(auf, "AUF_VOM", date - 10);
            put(auf, "AUF_ART", rec::orderKind(set));   // a credit note keeps its lines' kind
            put(auf, "ARTNR", articles[a % articles.size()].code);
            put(auf, "ARTGRP", articles[a % articles.size()].group);
            put(auf, "ANZ", anz);
            put(auf, "PREIS", price);
            put(auf, "NETTO", price);
            put(auf, "GESAMT", anz * price);
            put(auf, "CURR", "EUR");
            put(auf, "LFTERMIN", date - 2);
            put(auf, "FAKT_NR", inv->number);
            put(auf, "FAKT_DATUM", date);
            put(auf, "BEARB", "DEM");
            auf.commit();
        }
    }
}

void addDemoDispatchFiles(const fs::path& root) {
    fs::create_directories(root / "Dachser" / "LOG");
    // The label printer's prepared file belongs to the installation; the demo's is a placeholder
    // that only names itself, in each data folder that prints labels.
    const std::string placeholder = "; xq1.bin placeholder of the demo data root\r\n";
    for (const auto& p : desk::allBuildProfiles()) writeFile((root / p.dataFolder).lexically_normal() / "xq1.bin", placeholder);
}

}  // namespace xq::demo

/*
 * Writes open order lines, supplier-order lines and the production plan that refers to some of
 * those orders. Articles are chosen by a small index into the list from demoInstruments(), so all
 * three agree on an article as long as they read the same article table. Plan records repeat order
 * number, customer and index of their order lines, and nothing checks that they match. An empty
 * article table gives no lines and an empty plan, but the production tables are still created.
 */
#include "tools/xqdemo/demo_production.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/catalogue.h"
#include "tools/xqdemo/demo_records.h"
#include "platform/settings/pathmap.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::demo {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

// One open order line. The set decides which call of addDemoOpenLines writes it; the empty set is
// the home data.
struct OpenLine {
    const char* set;
    const char* kdnr;
    const char* aufNr;
    int instrument;     // index into the demo instruments
    int anz;
    const char* kind;
    const char* curr = "EUR";   // the customer's price-list currency (UK list 1: pounds)
};

// Index 0 of the demo articles is the article order entry finds without stock; 1 and 2 are
// instruments (the British lines take one: the UK desk does not sell the first article's group).
// Home order numbers "P0001" .. are planned: see kPlan.
const OpenLine kLines[] = {
    {"", "100007", "P0001", 1, 1, "TEL"}, {"", "100008", "P0002", 1, 2, "TEL"}, {"", "100009", "P0003", 2, 1, "TEL"},
    {"", "100010", "P0004", 0, 3, "DIS"}, {"EXP", "600001", "X0001", 0, 4, "EML"}, {"EXP", "600002", "X0002", 1, 2, "FAX"},
    {"UK", "300001", "E0001", 1, 2, "EML", "GBP"}, {"UK", "300002", "E0002", 1, 1, "DIS"}, {"BN", "500001", "B0001", 0, 5, "EML"},
};

struct Plan {
    const char* origin;
    const char* aufNr;
    const char* kdnr;
    int instrument;
    bool finished;
};
// Each entry repeats order number, customer and instrument of a line in kLines and must be changed
// along with it. Origin "01" goes with the home orders, "05" with the export order.
const Plan kPlan[] = {
    {"01", "P0001", "100007", 1, false},
    {"01", "P0002", "100008", 1, true},
    {"05", "X0002", "600002", 1, false},
};

}  // namespace

// Returns up to three codes: first the article without stock, then the first two others of group
// "001" in table order. With group "001" in records 1, 2, 4 and 5, the result is the codes of
// records 4, 1 and 2. The list may be shorter, and is empty for an empty table.
std::vector<std::string> demoInstruments(const fs::path& articleTable) {
    std::vector<std::string> out;
    xbase::TableOptions o;
    o.readOnly = true;
    auto art = Table::open(articleTable, o);
    int code = art->field("ARTCODE"), group = art->field("ARTGRP");
    // The fourth article: the order demo gives it no stock. A smaller table gives its last one.
    art->goTo(4);
    if (art->eof()) art->goBottom();
    if (art->eof()) return out;
    // Remembered so that the loop below does not take the same article a second time.
    const auto noStock = art->recno();
    out.push_back(art->str(code));
    for (art->goTop(); !art->eof() && out.size() < 3; art->skip(1))
        if (art->str(group) == "001" && art->recno() != noStock) out.push_back(art->str(code));
    return out;
}

namespace {

// The instrument of a line; a small demo with fewer instruments gives its last one instead.
const std::string& instrument(const std::vector<std::string>& instruments, int i) {
    // The list must not be empty: size() - 1 would wrap round to a huge index. The callers test
    // for that first. With two instruments, index 2 gives the second one.
    return instruments[std::min(size_t(i), instruments.size() - 1)];
}

}  // namespace

void addDemoOpenLines(Table& auf, std::string_view set, Date today, const fs::path& articleTable) {
    std::vector<std::string> instruments;
    for (const auto& l : kLines) {
        if (set != l.set) continue;
        // Read at the first matching line only, so a set without lines never opens the article
        // table.
        if (instruments.empty()) instruments = demoInstruments(articleTable);
        if (instruments.empty()) return;
        // The line carries its article's group and list price, as order entry stores them.
        const std::string& code = instrument(instruments, l.instrument);
        std::string group;
        double price = 0;
        {
            xbase::TableOptions o;
            o.readOnly = true;
            auto art = Table::open(articleTable, o);
            // Pound customers take the British price field, the others the German euro price. If
            // the table lacks the field, the price stays 0 and the line is still written.
            const char* priceField = std::string_view(l.curr) == "GBP" ? "GBP_ENGL" : "EURO_GER";
            // A plain search from the top, which needs no index file; it ends at the first record
            // with the code.
            for (art->goTop(); !art->eof(); art->skip(1))
                if (art->str(art->field("ARTCODE")) == code) {
                    group = art->str(art->field("ARTGRP"));
                    if (art->fieldIndex(priceField) >= 0) price = art->num(art->field(priceField));
                    break;
                }
        }
        if (!auf.append()) throw std::runtime_error("cannot append an order line");
        rec::put(auf, "KDNR", l.kdnr);
        rec::put(auf, "AUF_NR", l.aufNr);
        rec::put(auf, "AUF_VOM", today - 20);
        rec::put(auf, "AUF_ART", l.kind);
        rec::put(auf, "ARTNR", code);
        rec::put(auf, "ARTGRP", group);
        rec::put(auf, "ANZ", l.anz);
        rec::put(auf, "PREIS", price);
        rec::put(auf, "NETTO", price);
        // No discount is taken, so net equals list price: two pieces at 100 give 200.
        rec::put(auf, "GESAMT", price * l.anz);
        rec::put(auf, "CURR", l.curr);
        rec::put(auf, "LFTERMIN", today + 30);
        rec::put(auf, "BEARB", "DEM");
        auf.commit();
    }
}

void addDemoSupplierLines(Table& bs, Date today, const fs::path& articleTable) {
    std::vector<std::string> instruments = demoInstruments(articleTable);
    if (instruments.empty()) return;
    struct Line {
        int instrument;
        int anz;
        bool forExport;
    };
    // The first two lines order the same article, once for general stock and once for export, so
    // the two kinds can be told apart.
    const Line lines[] = {{0, 24, false}, {0, 12, true}, {2, 36, false}};
    int n = 0;
    for (const auto& l : lines) {
        if (!bs.append()) throw std::runtime_error("cannot append a supplier order");
        // The numbers run downwards: n is raised first, so the lines get H11999, H11998 and
        // H11997. The parts-list demo uses H11996, the next one down; a fourth line here would
        // share its number.
        rec::put(bs, "BESTNR", "H" + xq::strZero(12000 - ++n, 5));
        rec::put(bs, "ARTNR", instrument(instruments, l.instrument));
        rec::put(bs, "LFNR", "001");
        rec::put(bs, "BESTAM", today - 40);
        rec::put(bs, "BESTANZ", l.anz);
        rec::put(bs, "CONF_DATE", today + 25);
        rec::put(bs, "FOR_EXP", l.forExport);
        bs.commit();
    }
}

void addDemoProduction(const fs::path& root, Date today) {
    fs::create_directories(root / "prod");
    const common::TableLayout* plan = common::tableLayout("bassplan");
    const common::TableLayout* complaints = common::tableLayout("reklamat");
    // Both layouts are checked before either table is created, so a missing one leaves no
    // half-made pair.
    if (!plan || !complaints) throw std::runtime_error("no layout of the production tables");
    std::vector<std::string> instruments = demoInstruments(settings::findNoCase(root, "artikel.dbf"));
    fs::path planFile = root / "prod" / "bassplan.dbf";
    common::createTable(planFile, *plan);
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    {
        // The inner block closes the plan table before the complaints table is made.
        auto t = Table::open(planFile, o);
        for (const auto& p : kPlan) {
            // The plan then stays empty but still gets its tags; instrument() could not be called
            // without an article.
            if (instruments.empty()) break;
            if (!t->append()) throw std::runtime_error("cannot append a plan record");
            rec::put(*t, "BO_POINTER", p.origin);
            rec::put(*t, "KD_ORD_NO", p.aufNr);
            rec::put(*t, "KDNR", p.kdnr);
            rec::put(*t, "ARTNR", instrument(instruments, p.instrument));
            rec::put(*t, "DELIV_DATE", today + 30);
            rec::put(*t, "PRODDATE", today - 5);
            // The booking-in date is set only for finished entries; for the others it stays blank.
            if (p.finished) rec::put(*t, "EINBUCH", today - 1);
            t->commit();
        }
        // The planning system's tags.
        t->ensureIndex({"bassplan.cdx", "bo_no", "bo_pointer + kd_ord_no", "", false, false});
        // Both tags live in the one bassplan.cdx. The key of bo_no puts the origin before the
        // order number, so a search there has to start with the origin, such as "01" for P0001.
        t->ensureIndex({"bassplan.cdx", "kdnr", "kdnr", "", false, false});
    }
    fs::path complaintFile = root / "reklamat.dbf";
    common::createTable(complaintFile, *complaints);
    auto t = Table::open(complaintFile, o);
    // The complaints table gets no records, only its customer index, so that programs find both
    // files in place.
    t->ensureIndex({"reklamat.ntx", "", "kdnr", "", false, false});
}

}  // namespace xq::demo

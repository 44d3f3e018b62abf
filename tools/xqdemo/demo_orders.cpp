/*
 * Creates the order side of the demo from one list, plan(), which is rebuilt on each call and
 * gives the same lines and numbers every time. Order lines, depot lines, texts and dispatch
 * addresses are written by separate calls, and their records belong together only through these
 * numbers. Lines refer to articles by position among the first kShaped records of the article
 * table. shapeDemoOrderArticles gives those records the stock and flags the lines are meant to
 * show, and should run first, because it can also change the article group that the lines copy.
 */
#include "tools/xqdemo/demo_orders.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "console/orders/order_lines.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace fs = std::filesystem;

namespace xq::demo {

using xbase::Table;

namespace {

// The customers of the demo lines: the first twelve home customers and two hand-made ones.
constexpr const char* kKnapp = "190004";   // "DEMO KNAPP"
constexpr const char* kKommi = "190013";   // "DEMO KOMMI"
constexpr int kShaped = 12;                // the first articles are the demo's order articles

// One planned line, independent of any table. The flags decide where it goes: depot chooses
// between the order and the depot table, direct adds a dispatch address, and a non-empty text adds
// a text record.
struct DemoLine {
    std::string kdnr, nr, kind;
    // Must stay below kShaped, as it is used as an index without a check.
    int article = 0;        // index into the shaped articles
    double anz = 0;
    int monthsOut = 0;      // delivery date: today + months
    int reason = 0;         // credit-note reason
    std::string text;
    bool direct = false;
    bool depot = false;
    std::string faktNr;     // depot lines at the customer
};

// Every demo line, with its order number (numbers 1 .. below the counter of the demo's
// configuration record).
std::vector<DemoLine> plan() {
    // Numbers are given in the order of the add calls, across order and depot lines alike: 1 to 24
    // for the twelve home customers, 25 to 34 for kKnapp, 35 and 36 for kKommi. A line inserted in
    // the middle shifts all later numbers, and more lines need a higher counter in the
    // configuration record.
    std::vector<DemoLine> v;
    int nr = 0;
    auto add = [&](DemoLine l) {
        l.nr = orders::orderNumberText(++nr);
        if (l.kind.empty()) l.kind = "TEL";
        v.push_back(std::move(l));
    };
    // Customers get one, two or three lines in turn, each a month later than the one before. For k
    // = 2, customer 100003 gets articles 6, 7 and 8 in quantities 2, 3 and 4, due today, in one
    // month and in two. The articles stay within 4 to 11; 0 to 3 are kept for the special cases
    // below.
    for (int k = 0; k < 12; ++k) {
        std::string kdnr = xq::strZero(100001 + k, 6);
        for (int j = 0; j <= k % 3; ++j)
            add({kdnr, "", k % 4 == 3 ? "SCH" : "TEL", 4 + (k + j) % 8, double(1 + (k * 3 + j) % 5), j, 0,
                 j == 1 ? "Lieferung zusammen mit der Vorbestellung" : "", false, false, ""});
    }
    add({kKnapp, "", "TEL", 4, 2, 0, 0, "Bitte vormittags liefern", false, false, ""});
    // One article spread over three deliveries, 4 + 3 + 3 = 10 pieces, due today and in one and
    // two months.
    for (int i = 0; i < 3; ++i) add({kKnapp, "", "DIS", 5, double(i == 0 ? 4 : 3), i, 0, "", false, false, ""});
    // A negative quantity with a reason makes the credit note; its total becomes negative as well.
    add({kKnapp, "", "TEL", 6, -2, 0, 7, "Gutschrift Lagerfehler", false, false, ""});
    add({kKnapp, "", "TEL", 7, 1, 0, 0, "Direktversand an Endkunden", true, false, ""});
    add({kKnapp, "", "TEL", 0, 12, 1, 0, "", false, false, ""});   // the minimum sales quantity of 6
    // The next three lines ask for more than the shapes below have in stock: 5 against 3, 8
    // against 4 and 2 against none.
    add({kKnapp, "", "TEL", 1, 5, 0, 0, "", false, false, ""});    // run-out article
    add({kKnapp, "", "TEL", 2, 8, 1, 0, "", false, false, ""});    // limited article
    add({kKnapp, "", "TEL", 3, 2, 2, 0, "", false, false, ""});    // no stock at all
    add({kKommi, "", "DEP", 8, 3, 0, 0, "Ausstellungsware lt. Depotvereinb.", false, true, ""});
    // The same invoice number that demo_invoicing.cpp gives its depot invoice, so this line counts
    // among the invoiced ones.
    add({kKommi, "", "DEP", 9, 2, 0, 0, "Ausstellungsware lt. Depotvereinb.", false, true, "023990"});
    return v;
}

struct ArticleInfo {
    std::string code, group;
    double price = 0;
};

// Reads the first kShaped articles in the table's current order and moves its record pointer.
// Every caller has to see the same order, or the positions in plan() would mean other articles.
std::vector<ArticleInfo> shapedArticles(Table& art) {
    std::vector<ArticleInfo> out;
    int code = art.field("ARTCODE"), grp = art.field("ARTGRP"), price = art.field("EURO_GER");
    for (art.goTop(); !art.eof() && int(out.size()) < kShaped; art.skip())
        out.push_back({art.str(code), art.str(grp), art.num(price)});
    if (int(out.size()) < kShaped) throw std::runtime_error("the demo needs more articles for its order lines");
    return out;
}

std::vector<ArticleInfo> shapedArticles(const fs::path& file) {
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Shared;
    auto art = Table::open(file, o);
    return shapedArticles(*art);
}

void put(Table& t, const char* field, const xq::Value& v) { t.put(t.field(field), v); }

void append(Table& t) {
    if (!t.append()) throw std::runtime_error("cannot append to " + t.path().string());
}

// Writes either the depot lines or the others. The lines passed over keep their numbers, so each
// table has gaps where the other one continues.
void writeLines(Table& t, Date today, const fs::path& articleTable, bool depot) {
    auto arts = shapedArticles(articleTable);
    for (const auto& l : plan()) {
        if (l.depot != depot) continue;
        const ArticleInfo& a = arts[size_t(l.article)];
        // The price is rounded before it is multiplied, so that the total agrees with the
        // two-decimal price stored beside it.
        double net = xq::round(a.price, 2);
        append(t);
        put(t, "KDNR", l.kdnr);
        put(t, "AUF_NR", l.nr);
        put(t, "AUF_VOM", depot ? today - 30 : today - 3);
        put(t, "AUF_ART", l.kind);
        put(t, "VKNR", "11");
        put(t, "BEARB", "DEM");
        put(t, "ARTNR", a.code);
        put(t, "ARTGRP", a.group);
        put(t, "ANZ", xq::Value(l.anz, 5, 0));
        put(t, "PREIS", xq::Value(net, 10, 2));
        put(t, "NETTO", xq::Value(net, 10, 2));
        put(t, "GESAMT", xq::Value(xq::round(l.anz * net, 2), 12, 2));
        put(t, "CURR", "EUR");
        put(t, "ZZ1", xq::Value(7.0, 3, 0));
        put(t, "SKONTO", xq::Value(2.0, 1, 0));
        put(t, "GSART", xq::Value(double(l.reason), 1, 0));
        put(t, "LFTERMIN", orders::addMonths(today, l.monthsOut));
        put(t, "VERTR", "1");
        put(t, "PROVISION", true);
        put(t, "EKNAME", l.kdnr == kKnapp ? "Frau Knapp" : "Einkauf");
        put(t, "PAKETBEARB", true);
        // Only a depot line with an invoice number gets these fields; the date is that of the
        // depot invoice, 20 days back.
        if (!l.faktNr.empty()) {
            put(t, "FAKT_NR", l.faktNr);
            put(t, "FAKT_DATUM", today - 20);
        }
        // dtos gives year, month and day as eight digits; dropping the century leaves, for 7 March
        // 2026, "260307 093000".
        put(t, "TIMESTAMP", xq::dtos(today).substr(2) + " 093000");
        t.commit();
    }
}

}  // namespace

namespace {

std::unique_ptr<Table> openExclusive(const fs::path& folder, const char* table) {
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    return Table::open(folder / (std::string(table) + ".dbf"), o);
}

// Gives customer 100001 a discount on article 4, the one that customer's only planned line orders,
// and another on the group of article 5. Both are valid for the whole calendar year of today.
void writeDiscounts(const std::vector<ArticleInfo>& arts, Date today, const fs::path& folder) {
    auto cad = openExclusive(folder, "cuatdis");
    append(*cad);
    put(*cad, "CUST_ID", "100001");
    put(*cad, "ARTNR", arts[4].code);
    put(*cad, "START", Date::fromYmd(today.year(), 1, 1));
    put(*cad, "END", Date::fromYmd(today.year(), 12, 31));
    put(*cad, "DISCOUNT1", xq::Value(10.0, 6, 2));
    put(*cad, "DISCOUNT2", xq::Value(5.0, 6, 2));
    cad->commit();
    auto cgd = openExclusive(folder, "cuagdis");
    append(*cgd);
    put(*cgd, "CUST_ID", "100001");
    put(*cgd, "ARTGRP", arts[5].group);
    put(*cgd, "START", Date::fromYmd(today.year(), 1, 1));
    put(*cgd, "END", Date::fromYmd(today.year(), 12, 31));
    put(*cgd, "DISCOUNT1", xq::Value(8.0, 6, 2));
    cgd->commit();
}

}  // namespace

// Prepares the articles, then the discounts, then the two customers. The rows of shapes match the
// article positions in plan(): row 0 has the minimum quantity of 6, row 1 runs out, row 2 is
// limited and row 3 has no stock, so rows and planned lines must be changed together.
void shapeDemoOrderArticles(Table& art, Date today, const fs::path& folder) {
    struct Shape {
        double minimum, stock, supplier;
        bool runOut, limited;
    } shapes[kShaped] = {{6, 60, 0, false, false}, {1, 3, 0, true, false},  {1, 4, 2, false, true},
                         {1, 0, 0, false, false},  {1, 40, 0, false, false}, {1, 25, 10, false, false},
                         {1, 18, 0, false, false}, {1, 9, 0, false, false},  {1, 30, 0, false, false},
                         {1, 12, 0, false, false}, {1, 50, 0, false, false}, {1, 22, 0, false, false}};
    // Read before the loop so that a table with too few articles raises the exception before any
    // record is changed.
    std::vector<ArticleInfo> arts = shapedArticles(art);
    int i = 0;
    for (art.goTop(); !art.eof() && i < kShaped; art.skip(), ++i) {
        const Shape& s = shapes[i];
        if (!art.lockRecord()) throw std::runtime_error("cannot lock a demo article");
        put(art, "MINVKANZ", xq::Value(s.minimum, 4, 0));
        put(art, "AKTBESTAND", xq::Value(s.stock, 7, 0));
        put(art, "SUPPBO", xq::Value(s.supplier, 6, 0));
        put(art, "AUSLAUF", s.runOut);
        put(art, "LTD", s.limited);
        put(art, "VKLOCKGER", false);
        put(art, "RABATT", true);
        put(art, "QTY_RABATT", true);
        put(art, "TMP_STOCK", xq::Value(0.0, 6, 0));
        if (std::string(art.str(art.field("ARTGRP"))) == "888") put(art, "ARTGRP", "010");
        art.commit();
        art.unlock();
    }
    // The articles are read again because the loop may have changed a group from "888" to "010",
    // and the group discount must name the new one.
    writeDiscounts(shapedArticles(art), today, folder);
    // The demo user serves the two hand-made customers of the order demo, so that he sees them.
    auto kd = openExclusive(folder, "kunden");
    // "11" is also the VKNR that the demo's order lines carry.
    int kdnr = kd->field("KDNR"), seller = kd->field("VKBNR");
    for (kd->goTop(); !kd->eof(); kd->skip()) {
        std::string k = kd->str(kdnr);
        if (k != kKnapp && k != kKommi) continue;
        if (!kd->lockRecord()) throw std::runtime_error("cannot lock a demo customer");
        kd->putStr(seller, "11");
        kd->commit();
        kd->unlock();
    }
}

void addDemoOrderLines(Table& auf, Date today, const fs::path& articleTable) { writeLines(auf, today, articleTable, false); }

void addDemoDepotLines(Table& dp, Date today, const fs::path& articleTable) { writeLines(dp, today, articleTable, true); }

// Depot lines are not filtered out, so their texts land in this table too. Customer and order
// number tie a text to its line.
void addDemoOrderTexts(Table& tx, Date, const fs::path&) {
    for (const auto& l : plan()) {
        if (l.text.empty()) continue;
        append(tx);
        put(tx, "KDNR", l.kdnr);
        put(tx, "AUF_NR", l.nr);
        put(tx, "TEXT", l.text);
        tx.commit();
    }
}

void addDemoDispatchAddresses(Table& av, Date today, const fs::path&) {
    // Address tables come in two layouts; one without a STRASSE field takes the street in ADR1.
    bool branch = av.fieldIndex("STRASSE") < 0;
    for (const auto& l : plan()) {
        // Only the line for direct dispatch qualifies, number 30 in the present plan. The date is
        // the order date that writeLines gives that line.
        if (!l.direct) continue;
        append(av);
        put(av, "AUFNR", l.nr);
        put(av, "KDNR", l.kdnr);
        put(av, "DATUM", today - 3);
        put(av, "ANREDE", "Herrn");
        put(av, "NAME", "Max Endkunde");
        put(av, branch ? "ADR1" : "STRASSE", "Lindenallee 7");
        put(av, "PLZ", "D-22085");
        put(av, "ORT", "Hamburg");
        put(av, "LAND", "Deutschland");
        av.commit();
    }
}

std::string demoOrderSettings() {
    std::string s = "\n[orders]\n";
    s += "; DEM may do everything on the order screens, VKA nothing beyond the ordinary\n";
    s += "old_line_delete_users = DEM\n";
    s += "branch_old_line_delete_users = DEM\n";
    s += "credit_note_users = DEM\n";
    s += "interval_zero_users = DEM\n";
    s += "off_multiple_users = DEM\n";
    s += "dig_label = Vertriebsmarke\n";
    s += "journal_folder = journal\n";
    return s;
}

}  // namespace xq::demo

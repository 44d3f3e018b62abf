/*
 * Appends bulk records to a table of the home data set. addVolume() decides by table name: the
 * register gets invoices from addInvoices(), the order table and its two history tables get lines
 * from addLines(), which draws articles from the list read by allArticles(). Each of the two
 * writers starts its own Draw from the seed, so the figures of one table do not depend on whether
 * another was filled before it.
 */
#include "tools/xqdemo/demo_volume.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/values/number.h"
#include "platform/values/text.h"
#include "tools/xqdemo/demodata.h"

namespace xq::demo {

namespace {

namespace fs = std::filesystem;
using xbase::Table;

struct Article {
    std::string code, group;
    double price = 0;
};

// A missing file gives an empty list, and addLines() then adds nothing.
std::vector<Article> allArticles(const fs::path& file) {
    std::vector<Article> out;
    if (!fs::exists(file)) return out;
    xbase::TableOptions o;
    o.readOnly = true;
    auto t = Table::open(file, o);
    const int code = t->field("ARTCODE"), grp = t->field("ARTGRP"), price = t->field("EURO_GER");
    for (t->goTop(); !t->eof(); t->skip()) out.push_back({xq::trim(t->str(code)), t->str(grp), t->num(price)});
    return out;
}

// A small deterministic draw: the same options give the same root.
struct Draw {
    unsigned state;
    int next(int n) {
        // Unsigned arithmetic wraps around by definition, which this generator relies on. The
        // upper bits are used because the lowest ones repeat after a few steps. An n below 1
        // counts as 1 and gives 0.
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % unsigned(n < 1 ? 1 : n));
    }
};

std::string customerOf(int i) { return xq::strZero(100001 + i, 6); }

// `n` lines of the year `back` years before today's (this year: up to today, the last days open).
void addLines(Table& t, int n, int back, const DemoOptions& o, const std::vector<Article>& arts) {
    if (arts.empty()) return;
    const int kd = t.field("KDNR"), nr = t.field("AUF_NR"), vom = t.field("AUF_VOM"), art = t.field("AUF_ART"),
              vknr = t.field("VKNR"), bearb = t.field("BEARB"), artnr = t.field("ARTNR"), grp = t.field("ARTGRP"),
              anz = t.field("ANZ"), preis = t.field("PREIS"), netto = t.field("NETTO"), ges = t.field("GESAMT"),
              curr = t.field("CURR"), prov = t.field("PROVISION"), lft = t.field("LFTERMIN"),
              fnr = t.field("FAKT_NR"), fdat = t.field("FAKT_DATUM");
    // The year goes into the seed, so that the three tables get different series: seed + 977 this
    // year, + 1954 last year, + 2931 the year before.
    Draw d{unsigned(o.seed + 977 * unsigned(back + 1))};
    const Date first = Date::fromYmd(o.today.year() - back, 1, 1);
    // This year counts today as well: on 16 December that is 350 days, on 1 January 1.
    const int days = back == 0 ? std::max(1, int(o.today - first) + 1) : 365;
    // The big order takes at most a tenth of this year's lines: 200 of 2,000, and 10,000 of
    // 1,000,000.
    const int big = back == 0 ? std::min(kBigOrderLines, n / 10) : 0;
    for (int i = 0; i < n; ++i) {
        const bool inBig = i < big;
        const Article& a = arts[size_t(d.next(int(arts.size())))];
        const Date day = inBig ? o.today : first + d.next(days);
        const Date invoiced = day + (2 + d.next(12));
        // Invoicing follows 2 to 13 days after the order. A line of 10 December with 10 days would
        // be invoiced on the 20th, so on 16 December it is still open and gets no invoice number
        // or date.
        const bool open = inBig || (back == 0 && invoiced > o.today);
        const double pieces = 1 + d.next(8);
        if (!t.append()) throw std::runtime_error("cannot append a grown order line");
        t.putStr(kd, inBig ? std::string(kBigOrderCustomer) : customerOf(d.next(o.customers)));
        t.putStr(nr, inBig ? std::string(kBigOrderNumber) : "G" + xq::strZero((back * 200'000 + i / 8) % 10'000, 4));
        t.putDate(vom, day);
        t.putStr(art, "TEL");
        t.putStr(vknr, xq::strZero(1 + d.next(19), 2));
        t.putStr(bearb, "DEM");
        t.putStr(artnr, a.code);
        t.putStr(grp, a.group);
        t.putNum(anz, pieces);
        t.putNum(preis, a.price);
        t.putNum(netto, a.price);
        t.putNum(ges, xq::round(pieces * a.price, 2));
        t.putStr(curr, "EUR");
        t.putLogical(prov, d.next(5) != 0);
        t.putDate(lft, day + 14);
        if (!open) {
            t.putStr(fnr, xq::strZero((back * 300'000 + i / 13) % 1'000'000, 6));
            t.putDate(fdat, invoiced);
        }
        t.commit();
    }
}

// One invoice (now and then a credit note) for every 13 lines of this year, spread over the year.
void addInvoices(Table& t, int n, const DemoOptions& o) {
    const int num = t.field("BELEGNUM"), kind = t.field("BELEGART"), kd = t.field("KDNR"), dat = t.field("DATUM"),
              cur = t.field("CURRENCY"), goods = t.field("WARENWERT"), total = t.field("GESBETRAG"),
              rate = t.field("MWST_SATZ"), vat = t.field("MWST"), gross = t.field("TOTAL"), bearb = t.field("BEARBEITER"),
              ready = t.field("RDY2PRINT"), printed = t.field("PRINTED");
    Draw d{o.seed + 31};
    const Date first = Date::fromYmd(o.today.year(), 1, 1);
    const int days = std::max(1, int(o.today - first));
    for (int i = 0; i < n; ++i) {
        // In date order, as invoicing books them.
        const Date day = first + int(int64_t(i) * days / n);
        const double value = 50 + d.next(500'000) / 100.0;
        if (!t.append()) throw std::runtime_error("cannot append a grown invoice");
        t.putStr(num, xq::strZero(700'000 + i, 6));
        t.putStr(kind, d.next(20) == 0 ? "G" : "R");
        t.putStr(kd, customerOf(d.next(o.customers)));
        t.putDate(dat, day);
        t.putStr(cur, "EUR");
        t.putNum(goods, value);
        t.putNum(total, value);
        t.putNum(rate, 19.0);
        t.putNum(vat, xq::round(value * 0.19, 2));
        t.putNum(gross, value + xq::round(value * 0.19, 2));
        t.putStr(bearb, "DEM");
        t.putLogical(ready, true);
        t.putLogical(printed, true);
        t.commit();
    }
}

}  // namespace

void addVolume(Table& t, std::string_view table, std::string_view set, const DemoOptions& o,
               const fs::path& articleTable) {
    if (o.lines <= 0 || !set.empty()) return;
    // 2,000 lines give 152 invoices.
    if (table == "faktsys") return addInvoices(t, o.lines * 76 / 1000, o);
    const int back = table == "auftrag" ? 0 : table == "posvorj" ? 1 : table == "auvvj" ? 2 : -1;
    if (back < 0) return;
    addLines(t, back == 2 ? o.lines / 2 : o.lines, back, o, allArticles(articleTable));
}

}  // namespace xq::demo

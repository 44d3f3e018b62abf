/*
 * Fills the print pool, the invoice register, the depot table and the order table with a small,
 * mutually consistent set of invoicing data. Records go through put, and the order and depot lines
 * also through line, which builds a whole record from a customer, an article and a quantity.
 * Articles are picked from the demo's own article table at run time, so their codes and prices
 * follow that table. The depot invoice and its lines are written by separate calls and agree only
 * through kDepotInvoice and the shared date of 20 days before today. The pool entries copy the
 * register, so the register must be filled first.
 */
#include "tools/xqdemo/demo_invoicing.h"

#include <map>
#include <stdexcept>
#include <vector>

#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::demo {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

constexpr const char* kWerkstatt = "190009";   // "DEMO WERKSTATT", cash on delivery
constexpr const char* kKommi = "190013";       // "DEMO KOMMI", depot customer
constexpr const char* kGeneve = "190014";      // "DEMO GENEVE", Swiss
constexpr const char* kDepotInvoice = "023990";

// Skips a field the table does not have, so one list of puts can serve tables with different
// layouts. A mistyped field name is therefore passed over without an error.
void put(Table& t, std::string_view field, const Value& v) {
    int f = t.fieldIndex(field);
    if (f >= 0) t.put(f, v);
}

struct Article {
    std::string code, group;
    double price;
};

// Articles in stock with a price, from the start of the table.
std::vector<Article> stockedArticles(const fs::path& table, size_t n) {
    // May return fewer than n articles but never an empty list, so callers index it modulo its
    // size. An article counts with a stock of at least 5 and a price above zero; without an
    // EURO_GER field each price reads as 0 and the function ends in the exception.
    std::vector<Article> out;
    auto t = Table::open(table);
    int code = t->field("ARTCODE"), grp = t->field("ARTGRP"), stock = t->field("AKTBESTAND");
    int price = t->fieldIndex("EURO_GER");
    for (t->goTop(); !t->eof() && out.size() < n; t->skip()) {
        double p = price >= 0 ? t->num(price) : 0;
        if (t->num(stock) >= 5 && p > 0) out.push_back({t->str(code), xq::alltrim(t->str(grp)), p});
    }
    if (out.empty()) throw std::runtime_error("no article in stock for the invoicing demo");
    return out;
}

// Writes one order or depot line and releases the record again. The article's price goes in
// unchanged whatever curr says; no conversion takes place. Leaving out faktNr makes an open line,
// giving it makes an invoiced one.
void line(Table& t, const char* kdnr, const std::string& nr, const Article& a, double anz, const char* curr, Date date,
          std::string_view faktNr = {}, Date faktDate = {}) {
    if (!t.append()) throw std::runtime_error("cannot append a demo order line");
    put(t, "KDNR", Value(kdnr));
    put(t, "AUF_NR", Value(nr));
    put(t, "AUF_VOM", Value(date));
    // A line is "DEP" when it has an invoice number or belongs to kKommi, otherwise "TEL". The
    // std::string around kdnr makes this a comparison of text, not of pointers.
    put(t, "AUF_ART", Value(faktNr.empty() && std::string(kdnr) != kKommi ? "TEL" : "DEP"));
    put(t, "VKNR", Value("11"));
    put(t, "BEARB", Value("DEM"));
    put(t, "ARTNR", Value(a.code));
    put(t, "ARTGRP", Value(a.group));
    put(t, "ANZ", Value(anz, 5, 0));
    put(t, "PREIS", Value(a.price, 10, 2));
    put(t, "NETTO", Value(a.price, 10, 2));
    put(t, "GESAMT", Value(anz * a.price, 12, 2));
    put(t, "CURR", Value(curr));
    put(t, "ZZ1", Value(7.0, 3, 0));
    put(t, "LFTERMIN", Value(date + 3));
    put(t, "PAKETBEARB", Value(true));
    // An open line must keep both invoice fields blank, so they are written together or not at
    // all.
    if (!faktNr.empty()) {
        put(t, "FAKT_NR", Value(std::string(faktNr)));
        put(t, "FAKT_DATUM", Value(faktDate));
    }
    t.commit();
    t.unlock();
}

}  // namespace

// Returns without adding anything when the register does not exist. The customer table is looked
// for in the register's folder and may be missing too; the entries then have an empty KUNDE.
void addDemoPoolEntries(Table& pool, const fs::path& faktsys, std::string_view nation) {
    if (!Table::exists(faktsys)) return;
    std::map<std::string, std::string> names;   // customer -> name and town, as the pool shows it
    fs::path kunden = faktsys.parent_path() / "kunden.dbf";
    if (Table::exists(kunden)) {
        auto kd = Table::open(kunden);
        for (kd->goTop(); !kd->eof(); kd->skip())
            names[kd->str(kd->field("KDNR"))] =
                xq::alltrim(kd->str(kd->field("NAME1"))) + " " + xq::alltrim(kd->str(kd->field("ORT")));
    }
    auto f = Table::open(faktsys);
    for (f->goTop(); !f->eof(); f->skip()) {
        if (!pool.append()) throw std::runtime_error("cannot append a pool entry");
        put(pool, "NATION", Value(std::string(nation)));
        put(pool, "CUST_ID", f->value(f->field("KDNR")));
        put(pool, "DOCTYPE", f->value(f->field("BELEGART")));
        put(pool, "DOCNO", f->value(f->field("BELEGNUM")));
        put(pool, "DATUM", f->value(f->field("DATUM")));
        put(pool, "BEARB", Value("DEM"));
        put(pool, "ZEIT", Value("09:30:00"));
        // The map's index operator gives an empty text for a customer number it does not know, so
        // such a document still gets its entry.
        put(pool, "KUNDE", Value(names[f->str(f->field("KDNR"))]));
        put(pool, "PRINTED", f->value(f->field("PRINTED")));
        put(pool, "ZZ1", f->value(f->field("ZZ1")));
        pool.commit();
        pool.unlock();
    }
}

void addDemoDepotInvoice(Table& fakt, Date today) {
    if (!fakt.append()) throw std::runtime_error("cannot append the depot invoice");
    put(fakt, "BELEGNUM", Value(kDepotInvoice));
    put(fakt, "BELEGART", Value("R"));
    put(fakt, "KDNR", Value(kKommi));
    put(fakt, "DATUM", Value(today - 20));
    put(fakt, "CURRENCY", Value("EUR"));
    put(fakt, "VERSANDART", Value("01-Paketdienst"));
    // The amounts have to add up by hand, as nothing here computes them: 1.00 + 9.50 + 0.40 =
    // 10.90 net, 19 % of that is 2.07, and together they make 12.97. Change one and the sums below
    // must follow.
    put(fakt, "WARENWERT", Value(1.0, 12, 2));
    put(fakt, "VERPACK", Value(9.5, 8, 2));
    put(fakt, "KLNEU_VERS", Value(0.4, 8, 2));
    put(fakt, "GESBETRAG", Value(10.9, 12, 2));
    put(fakt, "MWST_SATZ", Value(19.0, 5, 2));
    put(fakt, "MWST", Value(2.07, 12, 2));
    put(fakt, "TOTAL", Value(12.97, 12, 2));
    put(fakt, "BEARBEITER", Value("DEM"));
    put(fakt, "DEPOTINV", Value(1.0, 1, 0));
    put(fakt, "RDY2PRINT", Value(true));
    put(fakt, "PRINTED", Value(true));
    put(fakt, "TIMESTAMP", Value(xq::dtoc(today - 20, DateFormat{}) + " 10:15 DEM"));
    fakt.commit();
    fakt.unlock();
}

// Writes T0001 with one piece and T0002 with two, ordered 25 days ago and invoiced 20 days ago,
// the date the register record carries.
void addDemoDepotInvoiceLines(Table& depot, Date today, const fs::path& articleTable) {
    auto a = stockedArticles(articleTable, 3);
    for (size_t i = 0; i < 2; ++i)
        line(depot, kKommi, "T" + xq::strZero(double(i + 1), 4), a[i % a.size()], double(i + 1), "EUR", today - 25,
             kDepotInvoice, today - 20);
}

// The modulo lets the four lines work with fewer articles: with only two in stock, U0003 takes the
// first again and U0004 the second.
void addDemoInvoicingLines(Table& auf, Date today, const fs::path& articleTable) {
    auto a = stockedArticles(articleTable, 4);
    line(auf, kWerkstatt, "U0001", a[0], 1, "EUR", today - 3);
    line(auf, kWerkstatt, "U0002", a[1 % a.size()], 2, "EUR", today - 3);
    line(auf, kGeneve, "U0003", a[2 % a.size()], 1, "SFR", today - 2);
    line(auf, kGeneve, "U0004", a[3 % a.size()], 3, "SFR", today - 2);
}

std::string demoInvoicingSettings() {
    // The leading line break separates the section from whatever text it is appended to.
    return "\n[invoicing]\n"
           "credit_note_users = DEM\n"
           "depot_credit_users = DEM\n"
           "pool_contact = Astrid Admin\n";
}

}  // namespace xq::demo

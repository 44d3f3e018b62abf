/*
 * Fills the customer-related demo tables one table per call: addCustomerExtras compares the table
 * name with its branches and appends fixed records for the first customer of the data set, in
 * places also for a few others. Each record goes through the same steps of append, put and commit.
 * The order and invoice tables share one line writer, and yearLines builds a past year's three
 * invoices from it. addDemoPreviousYearCopy stands apart, as it creates, fills and indexes its own
 * table.
 */
#include "tools/xqdemo/demo_customer_extras.h"

#include <stdexcept>
#include <string>

#include "common/catalogue.h"
#include "platform/values/number.h"
#include "tools/xqdemo/demo_records.h"

namespace xq::demo {
namespace fs = std::filesystem;
using xbase::Table;

namespace {

// The put overloads skip a field the table does not have, so one writer can serve tables with
// different layouts. The price is that a misspelt field name raises no error and just leaves the
// field unfilled.
void put(Table& t, std::string_view f, std::string_view v) {
    if (int i = t.fieldIndex(f); i >= 0) t.putStr(i, v);
}
void put(Table& t, std::string_view f, double v) {
    if (int i = t.fieldIndex(f); i >= 0) t.putNum(i, v);
}
void put(Table& t, std::string_view f, Date v) {
    if (int i = t.fieldIndex(f); i >= 0) t.putDate(i, v);
}

// Throws when no record could be added, so the puts that follow do not run without a new record.
void append(Table& t) {
    if (!t.append()) throw std::runtime_error("cannot append to " + t.path().string());
}

// Customer numbers are six digits with leading zeros: "001001" and step 1 give 1002, padded to
// "001002". A number that does not start with digits makes std::stoi throw.
std::string next(std::string_view kdnr, int step) { return xq::strZero(std::stoi(std::string(kdnr)) + step, 6); }

const char* kMemo =
    "Kunde seit 1998, zahlt pünktlich.\r\n"
    "Ansprechpartner im Laden: Herr Klang (vormittags).\r\n"
    "Lieferungen nur Montag bis Donnerstag.\r\n"
    "Rampe hinter dem Haus, Einfahrt über den Hof.\r\n"
    "Bestellt Saiten immer in Zehnerpacks.\r\n"
    "Messe-Rabatt 2026: 3 % auf Verstärker.\r\n"
    "Keine Lieferung an die Filiale ohne Rückfrage.\r\n"
    "Reklamationen bitte direkt an den Außendienst.\r\n"
    "Nächster Besuch: Anfang des Quartals.";

// The same note for the customers of the English desks (branch and US data sets).
const char* kMemoEnglish =
    "Customer since 1998, pays on time.\r\n"
    "Contact in the shop: Mr Sound (mornings).\r\n"
    "Deliveries Monday to Thursday only.\r\n"
    "Ramp behind the house, entrance through the yard.\r\n"
    "Always orders strings in packs of ten.\r\n"
    "Fair discount 2026: 3 % on amplifiers.\r\n"
    "No delivery to the branch without asking first.\r\n"
    "Complaints please straight to the field sales team.\r\n"
    "Next visit: start of the quarter.";

// An invoiced order line of `kdnr`, of order kind `kind`.
void line(Table& t, const char* kind, std::string_view kdnr, const char* group, const char* artnr, int qty,
          double total, const char* curr, const char* invoice, Date date, const char* address = "") {
    // The invoice number must have at least two characters, because the order number is "D" plus
    // what follows them: "D90001" gives "D0001" and "D801" gives "D01". Lines with the same
    // invoice number therefore share an order number too.
    append(t);
    put(t, "KDNR", kdnr);
    put(t, "AUF_NR", std::string("D") + (invoice + 2));
    put(t, "AUF_ART", kind);
    put(t, "AUF_VOM", date - 7);
    put(t, "ARTNR", artnr);
    put(t, "ARTGRP", group);
    put(t, "ANZ", qty);
    // The total is a double, so the division keeps its fraction; 1398 for 2 pieces gives 699. The
    // quantity must not be zero. List and net price are equal, so the line carries no discount.
    put(t, "PREIS", total / qty);
    put(t, "NETTO", total / qty);
    put(t, "GESAMT", total);
    put(t, "CURR", curr);
    put(t, "LF_ADR", address);
    put(t, "FAKT_NR", invoice);
    put(t, "FAKT_DATUM", date);
    put(t, "BEARB", "DEM");
    t.commit();
}

// Three invoices on fixed days of the given year: prefix "D8" and year 2025 give D801 on 12 March,
// D802 on 3 June and D803 on 21 September 2025. The second goes to delivery address "02", which
// the lf_adr branch creates for the first customer.
void yearLines(Table& t, const char* kind, std::string_view kdnr, int year, const char* prefix, bool exportSet) {
    std::string p(prefix);
    const char* cur = exportSet ? "USD" : "EUR";
    line(t, kind, kdnr, "001", "EG-0100-SB", 2, 1398, cur, (p + "01").c_str(), Date::fromYmd(year, 3, 12));
    line(t, kind, kdnr, "005", "EB-0200-NT", 1, 549, cur, (p + "02").c_str(), Date::fromYmd(year, 6, 3), "02");
    line(t, kind, kdnr, "030", "DR-0300-RD", 1, 899, cur, (p + "03").c_str(), Date::fromYmd(year, 9, 21));
}

}  // namespace

// Appends without looking for existing records, so a second call for the same table adds them
// again. A table name that no branch knows gets no records. The first customer number also tells
// the data sets apart: "100001" is the home set and "600001" the export set.
void addCustomerExtras(Table& t, std::string_view table, std::string_view set, std::string_view first, Date today) {
    const char* kind = rec::orderKind(set, table);
    int year = today.year();
    bool exportSet = first == "600001";
    // Worked out before the table is known, so the first customer number has to be numeric for
    // every table.
    std::string second = next(first, 1);
    if (table == "kd_memo" || table == "xkd_memo") {
        append(t);
        put(t, "KDNR", first);
        // The home and export desks speak German, the others English.
        bool german = first == "100001" || exportSet;
        t.putMemo(t.field("TEXT"), german ? kMemo : kMemoEnglish);
        t.commit();
    } else if (table == "kdumsgrp") {
        // The three amounts run from the oldest year to the running one, the order in which the
        // puts below store them.
        struct G {
            const char* group;
            double y2, y1, y0;
            int month;
        } gs[] = {{"001", 12000, 15000, 4000, 11}, {"005", 3000, 2500, 800, 10}, {"030", 5000, 4200, 1500, 9},
                  {"077", 300, 0, 0, 2}};
        for (const auto& g : gs) {
            append(t);
            put(t, "KDNR", first);
            put(t, "ARTGRP", g.group);
            put(t, "UMS_VVJ", g.y2);
            put(t, "UMS_VORJ", g.y1);
            put(t, "UMS_LFDJ", g.y0);
            put(t, "ZULETZT", Date::fromYmd(g.y0 > 0 ? year : year - 1, g.month, 15));
            t.commit();
        }
    } else if (table == "auftrag" || table == "xauftrag") {
        // Both lines carry invoice D90001 and the same date, so they form one invoice of 1398 +
        // 629 = 2027 with two positions, the second with its own delivery address.
        line(t, kind, first, "001", "EG-0100-SB", 2, 1398, exportSet ? "USD" : "EUR", "D90001", today - 40);
        line(t, kind, first, "002", "WG-0110-NT", 1, 629, exportSet ? "USD" : "EUR", "D90001", today - 40, "01");
        // One line in Swiss francs: the turnover view converts it.
        line(t, kind, first, "030", "DR-0300-RD", 1, 945, "SFR", "D90002", today - 12);
    } else if (table == "posvorj" || table == "xposvorj") {
        // Each year has its own prefix, D8 here and D7 for the year before, which keeps the
        // invoice numbers of the year tables apart from each other and from the D9 numbers above.
        yearLines(t, kind, first, year - 1, "D8", exportSet);
    } else if (table == "auvvj" || table == "xauvvj") {
        yearLines(t, kind, first, year - 2, "D7", exportSet);
    } else if (table == "cuagdis" || table == "cuatdis") {
        // The two tables take the same records but for the key: cuagdis holds an article group,
        // cuatdis an article number. With 2026 as the running year, the first discount runs from 1
        // January 2024 to 31 December 2027 and the second ended on 30 June 2025.
        bool group = table == "cuagdis";
        struct D {
            const char* key;
            double pct;
            Date end;
        } ds[] = {{group ? "001" : "EG-0100-SB", group ? 5.0 : 8.0, Date::fromYmd(year + 1, 12, 31)},
                  {group ? "030" : "DR-0300-RD", group ? 3.0 : 4.0, Date::fromYmd(year - 1, 6, 30)}};   // ended
        for (const auto& d : ds) {
            append(t);
            put(t, "CUST_ID", first);
            // The field name has to change with the table, since put would drop the wrong one
            // without a word and leave the discount without its key.
            put(t, group ? "ARTGRP" : "ARTNR", d.key);
            put(t, "START", Date::fromYmd(year - 2, 1, 1));
            put(t, "END", d.end);
            put(t, "DISCOUNT1", d.pct);
            t.commit();
        }
    } else if (table == "lf_adr" || table == "xlf_adr") {
        const char* towns[][3] = {{"10115", "Berlin", "DE"},   {"20095", "Hamburg", "DE"}, {"80331", "München", "DE"},
                                  {"50667", "Köln", "DE"},     {"1010", "Wien", "AT"},      {"8001", "Zürich", "CH"},
                                  {"75001", "Paris", "FR"},    {"1000", "Bruxelles", "BE"}, {"01067", "Dresden", "DE"}};
        const char* countries[] = {"Germany", "Austria", "Switzerland", "France", "Belgium"};
        // Any code not named here comes out as Germany, so a town in a new country needs a case of
        // its own.
        auto country = [&](std::string_view code) {
            return code == "AT" ? countries[1] : code == "CH" ? countries[2] : code == "FR" ? countries[3]
                                                 : code == "BE" ? countries[4] : countries[0];
        };
        // The bound matches the nine rows of towns and must change with them. The addresses are
        // numbered "01" to "09"; the order lines refer to "01" and "02".
        for (int i = 0; i < 9; ++i) {
            append(t);
            put(t, "KDNR", first);
            put(t, "ADR_NO", xq::strZero(i + 1, 2));
            put(t, "NAME1", "Lager " + std::to_string(i + 1));
            put(t, "NAME2", i % 3 == 0 ? "Warenannahme" : "");
            put(t, "ADR1", "Hafenstraße " + std::to_string(10 + i));
            put(t, "NAT", std::string(towns[i][2]) + " ");
            put(t, "COUNTRY", country(towns[i][2]));
            put(t, "ZIP", towns[i][0]);
            put(t, "CITY", towns[i][1]);
            put(t, "PHONE", "030 " + std::to_string(4711 + i));
            t.commit();
        }
        // The second customer has used the last number: no further address can be added.
        append(t);
        put(t, "KDNR", second);
        put(t, "ADR_NO", "99");
        put(t, "NAME1", "Außenlager");
        put(t, "ADR1", "Industriestraße 99");
        put(t, "NAT", "DE ");
        put(t, "COUNTRY", "Germany");
        put(t, "ZIP", "04109");
        put(t, "CITY", "Leipzig");
        t.commit();
        // The home set's eighth customer has one delivery address, which an invoice of the register
        // ships to.
        if (first == "100001") {
            append(t);
            // Seven steps on from 100001 is 100008, the eighth customer.
            put(t, "KDNR", next(first, 7));
            put(t, "ADR_NO", "01");
            put(t, "NAME1", "Probenraum");
            put(t, "ADR1", "Kanalstraße 4");
            put(t, "NAT", "DE ");
            put(t, "COUNTRY", "Germany");
            put(t, "ZIP", "28195");
            put(t, "CITY", "Bremen");
            t.commit();
        }
    } else if (table == "w_houses") {
        // The first customer of each branch and the US set runs a warehouse.
        struct W {
            const char* first;
            const char* nation;
            const char* zip;
            const char* town;
            const char* country;
        } ws[] = {{"400001", "PL", "02-001", "Warszawa", "Poland"},  {"500001", "BE", "2000", "Antwerpen", "Belgium"},
                  {"300001", "GB", "RM18 7", "Tilbury", "United Kingdom"}, {"200001", "CZ", "110 00", "Praha", "Czech Republic"},
                  {"001001", "US", "10001", "New York", "USA"}};
        // The first numbers differ, so at most one row matches. The home and export sets match
        // none and get no warehouse.
        for (const W& w : ws) {
            if (first != w.first) continue;
            append(t);
            put(t, "KDNR", first);
            put(t, "NAME1", "Central Warehouse");
            put(t, "NAME2", "Goods Receipt");
            put(t, "ADR1", "Dock Road 7");
            put(t, "NATION", w.nation);
            put(t, "PLZ", w.zip);
            put(t, "ORT", w.town);
            put(t, "LAND", w.country);
            put(t, "AP_NAME", "Warehouse Manager");
            put(t, "VORWAHL", "01375");
            put(t, "TELEFON", "845000");
            t.commit();
        }
    } else if (table == "cutypdis") {
        // The US customers' type assignments: "A" valid into next year, "D" ended last year.
        struct A {
            const char* type;
            Date end;
        } as[] = {{"A", Date::fromYmd(year + 1, 12, 31)}, {"D", Date::fromYmd(year - 1, 6, 30)}};
        // Nothing here checks the data set: the records go to whichever first customer the caller
        // passes.
        for (const auto& a : as) {
            append(t);
            put(t, "CUST_ID", first);
            put(t, "CU_TYPE", a.type);
            put(t, "END", a.end);
            t.commit();
        }
    } else if (table == "kd_dom") {
        // The root's links serve the home and the export customers.
        std::vector<std::pair<std::string, const char*>> links = {{std::string(first), "001"}, {std::string(first), "003"},
                                                                  {second, "002"}};
        // The export customer's links are written along with the home set's, five records in all.
        // A further call with "600001" on the same table would add its link to "001" a second
        // time.
        if (first == "100001") {
            links.push_back({"600001", "001"});
            links.push_back({"600001", "005"});
        }
        for (const auto& [k, nr] : links) {
            append(t);
            put(t, "KDNR", k);
            put(t, "DOM_NR", nr);
            t.commit();
        }
    }
}

// Borrows the layout of posvorj for a second file, and returns without creating anything if the
// catalogue has no such layout.
void addDemoPreviousYearCopy(const fs::path& root, Date today) {
    const common::TableLayout* l = common::tableLayout("posvorj");
    if (!l) return;
    fs::path file = root / "posvorj2.dbf";
    Table::create(file, l->fields, l->memo);
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    auto t = Table::open(file, o);
    // Gives customer 100001 the same D8 invoices, in euros, that the posvorj branch writes for the
    // home set.
    yearLines(*t, rec::orderKind(""), "100001", today.year() - 1, "D8", false);
    // Built after the lines are in, so the index on the customer number is made from the filled
    // table.
    t->ensureIndex(xbase::IndexSpec{"povjkd2.ntx", "", "kdnr", "", false, false});
    t->close();
}

}  // namespace xq::demo

/*
 * Adds fixed invoices, credit notes and three customers to the table it is handed. addRevenueDemo
 * picks the rows by table name and data set and passes them to one of two helpers that append and
 * commit them. Documents are dated back from today, so they stay recent whenever the demo is made.
 * A table or set without a branch is left as it is.
 */
#include "tools/xqdemo/demo_revenue.h"

#include <string>
#include <vector>

#include "tools/xqdemo/demo_records.h"

namespace xq::demo {

using rec::put;

namespace {

struct Doc {
    const char* no;
    const char* kind;   // "R" invoice, "G" credit note
    const char* kdnr;
    int daysBack;
    double goods;
    const char* curr;
};

void invoices(xbase::Table& t, const std::vector<Doc>& docs, Date today) {
    for (const auto& d : docs) {
        t.append();
        put(t, "BELEGNUM", d.no);
        put(t, "BELEGART", d.kind);
        put(t, "KDNR", d.kdnr);
        put(t, "DATUM", today - d.daysBack);
        put(t, "CURRENCY", d.curr);
        put(t, "WARENWERT", d.goods);
        // The total is the goods value plus a flat 12.5 in the row's own currency: 845.00 gives
        // 857.50. Credit notes are stored with positive amounts too; the kind "G" and the text
        // mark them.
        put(t, "GESBETRAG", d.goods + 12.5);
        put(t, "ZAHLART", "Überweisung");
        put(t, "TEXT", d.kind[0] == 'G' ? "Gutschrift" : "");
        t.commit();
    }
}

void customer(xbase::Table& t, const char* kdnr, const char* name, const char* ort, const char* plz,
              const char* nation) {
    t.append();
    put(t, "KDNR", kdnr);
    // The first ten bytes, in the name's own case: "Wiener Tonhaus GmbH" gives "Wiener Ton".
    put(t, "SUCHWORT", std::string(name).substr(0, 10));
    put(t, "NAME1", name);
    put(t, "ORT", ort);
    put(t, "PLZ", plz);
    put(t, "NATION", nation);
    put(t, "ZAHLART", "Überweisung");
    put(t, "SICZAHLART", "Überweisung");
    put(t, "ZZ1", 30);
    put(t, "LIMIT", 20000);
    t.commit();
}

}  // namespace

void addRevenueDemo(xbase::Table& t, std::string_view table, std::string_view set, Date today) {
    // The home invoices below refer to these three numbers, so change them in both places.
    if (table == "kunden" && set.empty()) {
        customer(t, "109801", "Alpenklang Musik AG", "Zürich", "8001", "CH ");
        customer(t, "109802", "Wiener Tonhaus GmbH", "Wien", "1010", "AT ");
        customer(t, "109803", "Music Corner Luxembourg", "Luxembourg", "L-1111", "LU ");
    } else if (table == "faktsys" && set.empty()) {
        invoices(t, {{"023901", "R", "100001", 0, 845.00, "EUR"},
                     {"002901", "G", "100001", 0, 100.00, "EUR"},
                     {"023903", "R", "109801", 0, 1250.00, "SFR"},
                     {"023904", "R", "109802", 1, 560.00, "EUR"},
                     {"023905", "R", "109803", 2, 399.00, "EUR"}},
                 today);
    } else if (table == "faktsys" && set == "CZ") {
        invoices(t, {{"024901", "R", "200001", 0, 24500.00, "CZK"}, {"003901", "G", "200002", 1, 2500.00, "CZK"}},
                 today);
    } else if (table == "faktsys" && set == "PL") {
        invoices(t, {{"003901", "G", "400001", 0, 450.00, "PLN"}}, today);
    } else if (table == "faktsys" && set == "UK") {
        invoices(t, {{"024901", "R", "300001", 0, 780.00, "GBP"}, {"003901", "G", "300002", 2, 60.00, "GBP"}}, today);
    } else if (table == "faktsys" && set == "BN") {
        invoices(t, {{"024901", "R", "500001", 0, 1320.00, "EUR"}, {"003902", "G", "500001", 1, 75.00, "EUR"}}, today);
    } else if (table == "xfaktsys") {
        // The export register is known by its name alone, so the set is not looked at.
        invoices(t, {{"007901", "R", "600001", 0, 5400.00, "USD"}, {"000801", "G", "600002", 1, 300.00, "USD"}}, today);
    }
}

}  // namespace xq::demo

// The purchase-order part of the demo data root.
#include "tools/xqdemo/demo_purchase.h"

#include <map>
#include <stdexcept>
#include <vector>

#include "common/catalogue.h"
#include "platform/settings/pathmap.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "tools/xqdemo/demo_records.h"

namespace fs = std::filesystem;

namespace xq::demo {

using rec::put;

namespace {

// The first supplier's article codes, in table order.
std::vector<std::string> firstSupplierArticles(const fs::path& articleTable, size_t most) {
    // A missing table gives an empty list instead of an exception. addPurchaseHistory then loops
    // over nothing, and the two functions that index into the list check its size first.
    std::vector<std::string> out;
    if (!fs::exists(articleTable)) return out;
    xbase::TableOptions o;
    o.readOnly = true;
    auto t = xbase::Table::open(articleTable, o);
    int lf = t->field("LIEFERANT"), code = t->field("ARTCODE");
    // The size test ends the scan as soon as `most` codes are found. Both fields are trimmed
    // because a table pads its text to the field width.
    for (t->goTop(); !t->eof() && out.size() < most; t->skip())
        if (xq::trim(t->str(lf)) == "01") out.push_back(xq::trim(t->str(code)));
    return out;
}

// The article group of each of the first supplier's articles by number: every demo order line
// carries its article's group (the statistics sum the lines by group).
std::map<std::string, std::string> firstSupplierGroups(const fs::path& articleTable) {
    std::map<std::string, std::string> out;
    if (!fs::exists(articleTable)) return out;
    xbase::TableOptions o;
    o.readOnly = true;
    auto t = xbase::Table::open(articleTable, o);
    const int lf = t->field("LIEFERANT"), code = t->field("ARTCODE"), group = t->field("ARTGRP");
    // There is no limit here and the code is trimmed as in firstSupplierArticles, so every code
    // that function returns from the same table is a key and groups.at() finds it. The group keeps
    // its stored padding. For a code that occurs twice, emplace keeps the first row's group.
    for (t->goTop(); !t->eof(); t->skip())
        if (xq::trim(t->str(lf)) == "01") out.emplace(xq::trim(t->str(code)), t->str(group));
    return out;
}

// Of the first supplier's articles, the one of the open line of H11995 (nothing delivered yet).
constexpr size_t kWaitedFor = 2;

struct Waiting {
    const char* kdnr;
    const char* name;
    const char* email;
    const char* fax;
    int promisedIn;   // days from today
    int anz;
};
// The rows cover the three ways of being reached: a mail address, a fax number with "*" as the
// mail, and "*" with an empty fax.
const Waiting kWaiting[] = {
    {"170001", "Musikhaus Wartemann", "info@wartemann.example", "4711", 3, 2},
    {"170002", "Gitarren Faxmann", "*", "4712", 5, 1},
    {"170003", "Trommelladen Stillmann", "*", "", 6, 3},
};

}  // namespace

void addDelayNoticeCustomers(xbase::Table& kd) {
    // The customers and their order lines both come from kWaiting, which is what keeps the KDNR of
    // the two tables equal.
    for (const Waiting& w : kWaiting) {
        if (!kd.append()) throw std::runtime_error("cannot append a waiting customer");
        put(kd, "KDNR", w.kdnr);
        // The search word is the upper-cased name cut to 12 bytes: "Gitarren Faxmann" gives
        // "GITARREN FAX". The names here are plain ASCII, so the cut splits no letter.
        put(kd, "SUCHWORT", xq::upper(std::string(w.name)).substr(0, 12));
        put(kd, "NAME1", w.name);
        put(kd, "STRASSE", "Wartestraße 1");
        put(kd, "PLZ", "20095");
        put(kd, "ORT", "Hamburg");
        put(kd, "NATION", "DE ");
        put(kd, "VORWAHL", "040");
        put(kd, "TELEFON", "1234");
        put(kd, "TELEFAX", w.fax);
        put(kd, "EMAIL", w.email);
        put(kd, "VERTR", 1);
        kd.commit();
    }
}

void addDelayNoticeLines(xbase::Table& auf, Date today, const fs::path& articleTable) {
    // Index 2 needs three codes, so no more are read. With fewer there is nothing to wait for and
    // no line is written.
    std::vector<std::string> arts = firstSupplierArticles(articleTable, kWaitedFor + 1);
    if (arts.size() <= kWaitedFor) return;
    const std::map<std::string, std::string> groups = firstSupplierGroups(articleTable);
    int n = 0;
    for (const Waiting& w : kWaiting) {
        if (!auf.append()) throw std::runtime_error("cannot append a waiting order line");
        put(auf, "KDNR", w.kdnr);
        // The increment happens here, so n is 1 to 3 for the rest of the pass: order numbers 77001
        // to 77003.
        put(auf, "AUF_NR", "7700" + std::to_string(++n));
        put(auf, "AUF_VOM", today - 10);
        put(auf, "AUF_ART", rec::orderKind(""));
        // Uses the n raised above: the references are "Best. 41", empty and "Best. 43", so one
        // line has no customer reference.
        put(auf, "AUFNRKD", n == 2 ? "" : "Best. " + std::to_string(40 + n));
        put(auf, "ARTNR", arts[kWaitedFor]);
        put(auf, "ARTGRP", groups.at(arts[kWaitedFor]));
        put(auf, "ANZ", w.anz);
        put(auf, "CURR", "EUR");
        // Promised in 3, 5 and 6 days. The supplier's date that addDemoPurchaseOrders gives the
        // H11995 line is today + 2, before all three.
        put(auf, "LFTERMIN", today + w.promisedIn);
        put(auf, "BEARB", "DEM");
        auf.commit();
    }
}

void shapeDemoSuppliers(xbase::Table& lf) {
    for (lf.goTop(); !lf.eof(); lf.skip()) {
        // Every supplier gets the common texts, and its trimmed number then picks the exceptions.
        // An exception to a common field has to come after the common value, or it is overwritten.
        std::string nr = xq::trim(lf.str(lf.field("LFNR")));
        put(lf, "ANREDE1", "Dear Sirs,");
        put(lf, "ANREDE2", "please deliver the following goods:");
        put(lf, "ENDETXT1", "Please mark every master box with our PO number.");
        put(lf, "ENDETXT2", "Delivery terms as agreed.");
        put(lf, "AP", "Sales Department");
        put(lf, "FAX", "(089) 12-34 56");
        if (nr == "001") {
            put(lf, "NAME2", "Export Division");
            put(lf, "EMAIL2", "sales@shenzhen-sound.example");
            put(lf, "COPY2BUY", true);
        }
        if (nr == "002") put(lf, "EMAIL1", "");   // reached by fax only
        if (nr == "008") put(lf, "HIDE_BUY", true);
        lf.commit();
    }
}

void shapePurchaseArticles(xbase::Table& art) {
    // Counts every row, also those of other suppliers. The values below follow from this number
    // alone, so the same table gets the same values on every run.
    int i = 0;
    size_t first = 0;   // articles of the first supplier so far
    for (art.goTop(); !art.eof(); art.skip(), ++i) {
        // Runs from 0.02 to 0.165 and starts again after 30 rows.
        put(art, "SINGLEVOL", 0.02 + (i % 30) * 0.005);
        put(art, "LANDED_EUR", 5.0 + i % 50);
        put(art, "LFBESTNR", "SUP-" + xq::strZero(i, 5));
        // This test and the scan order must agree with firstSupplierArticles: the third match here
        // is index kWaitedFor there, the article of the waiting lines.
        if (xq::trim(art.str(art.field("LIEFERANT"))) == "01") {
            // A few supplier units of 10 and 12 pieces and master boxes without content.
            if (i % 5 == 0) put(art, "LF_UNIT", 10);
            // Comes after the unit of 10 and wins where both apply: row 35 ends with 12.
            if (i % 7 == 0) put(art, "LF_UNIT", 12);
            if (i % 11 == 0) put(art, "PACKSIZE", 0);
            put(art, "MIN_ORD", i % 3 == 0 ? 20 : 0);
            put(art, "MAX_ORD", i % 4 == 0 ? 300 : 0);
            put(art, "MIN_BEST", 10 + i % 20);
            // MELD_BEST never falls below MIN_BEST with these remainders: row 5 has 15 and 25, row
            // 35 has 25 for both.
            put(art, "MELD_BEST", 20 + i % 30);
            // Stock runs from 0 to 24. Besides every sixth row, multiples of 25 also come out at
            // 0.
            put(art, "AKTBESTAND", i % 6 == 0 ? 0 : i % 25);
            // The article of the open line of H11995 that customers wait for: none in stock.
            if (++first == kWaitedFor + 1) put(art, "AKTBESTAND", 0);
        }
        art.commit();
    }
}

void addPurchaseHistory(xbase::Table& t, std::string_view set, Date today, const fs::path& articleTable) {
    std::vector<std::string> arts = firstSupplierArticles(articleTable, 400);
    const std::map<std::string, std::string> groups = firstSupplierGroups(articleTable);
    int n = 0;
    // Scales the quantities per data set: 4 to 36 at home, 2 to 18 for export, 1 to 9 elsewhere.
    const int weight = set.empty() ? 4 : set == "EXP" ? 2 : 1;
    for (size_t a = 0; a < arts.size(); ++a) {
        for (int m = 0; m < 13; ++m) {
            // Leaves out every third month, shifted by article, so each article sells in 8 or 9 of
            // the 13 months. Article 0 misses months 2, 5, 8 and 11 back.
            if ((a + size_t(m)) % 3 == 2) continue;
            int y = today.year(), mo = today.month() - m;
            // Moves a month before January into the year before: March with m = 12 gives -9, then
            // month 3 of last year.
            while (mo <= 0) {
                mo += 12;
                --y;
            }
            // A day of at most 15 exists in every month. In the current month it is also never
            // after today.
            Date d = Date::fromYmd(y, mo, std::min(today.day(), 15));
            if (!t.append()) throw std::runtime_error("cannot append a sales line");
            put(t, "KDNR", set.empty() ? "100001" : set == "EXP" ? "600001" : "200001");
            // The sum is taken after the remainder, so the number keeps five digits (80000 to
            // 89998). FAKT_NR below uses the same n: the first line is order 80001 and invoice
            // 900001.
            put(t, "AUF_NR", xq::strZero(80000 + ++n % 9999, 5));
            put(t, "AUF_VOM", d - 3);
            put(t, "ARTNR", arts[a]);
            put(t, "ARTGRP", groups.at(arts[a]));
            // Article 1 two months back: (7 + 6) % 9 = 4, so 5 pieces times the weight, 20 at
            // home.
            put(t, "ANZ", double(weight * (1 + int((a * 7 + size_t(m) * 3) % 9))));
            put(t, "FAKT_NR", "9" + xq::strZero(n % 99999, 5));
            put(t, "FAKT_DATUM", d);
            put(t, "CURR", "EUR");
            // An export line of a kind that is no sale: never counted.
            if (set == "EXP" && a % 10 == 0) put(t, "GSART", 9);
            t.commit();
        }
    }
}

void addDemoPurchaseOrders(const fs::path& root, Date today) {
    const common::TableLayout* bs = common::tableLayout("bestsys");
    const common::TableLayout* bsi = common::tableLayout("bs_info");
    // Checked before a file is created, so a missing layout leaves neither table behind.
    if (!bs || !bsi) throw std::runtime_error("no layout of the purchase-order tables");
    std::vector<std::string> arts = firstSupplierArticles(settings::findNoCase(root, "artikel.dbf"), 12);
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    common::createTable(root / "bestsys.dbf", *bs);
    common::createTable(root / "bs_info.dbf", *bsi);
    struct Order {
        const char* nr;
        const char* lfnr;
        int daysAgo;
        bool partial, complete;
    };
    // The order desk's demo lines H11997 .. H11999 have no header yet; three more orders of the
    // first supplier: partly delivered, complete, and one to a second supplier.
    const Order orders[] = {{"H11997", "001", 40, false, false}, {"H11998", "001", 40, false, false},
                            {"H11999", "001", 40, false, false}, {"H11995", "001", 70, true, false},
                            {"H11994", "001", 120, false, true},  {"H11996", "002", 30, false, false}};
    {
        auto t = xbase::Table::open(root / "bestsys.dbf", o);
        for (const auto& ord : orders) {
            if (!t->append()) throw std::runtime_error("cannot append an order header");
            put(*t, "BESTNR", ord.nr);
            put(*t, "LFNR", ord.lfnr);
            put(*t, "BESTAM", today - ord.daysAgo);
            put(*t, "PARTIAL", ord.partial);
            put(*t, "COMPLETE", ord.complete);
            // The complete order H11994 is 120 days old, so it was done 60 days ago. Its bestpos
            // lines below get the same date by the same sum.
            if (ord.complete) put(*t, "ERLEDIGTAM", today - ord.daysAgo + 60);
            t->commit();
        }
        // The indexes are ensured while the table is still open exclusively. Both share the file
        // bestsys.cdx.
        t->ensureIndex({"bestsys.cdx", "liefnr", "lfnr", "", false, false});
        t->ensureIndex({"bestsys.cdx", "bestnr", "bestnr", "", false, false});
    }
    {
        auto t = xbase::Table::open(root / "bs_info.dbf", o);
        if (!t->append()) throw std::runtime_error("cannot append an order text");
        put(*t, "BESTNR", "H11995");
        // The memo text goes through putMemo directly, as `put` has only text, number, date and
        // logical forms.
        t->putMemo(t->field("BS_INFO"), "Second shipment by sea.<br>Please send the invoice twice.");
        t->commit();
        t->ensureIndex({"bs_info.cdx", "bestnr", "bestnr", "", false, false});
    }
    // The lines below use the article indexes 0 to 5. With fewer articles the headers and the
    // order text stay, but no lines are written.
    if (arts.size() < 6) return;
    xbase::TableOptions shared;
    // These options differ from `o` only in this setting; the table is opened exclusively too.
    shared.structuralIndex = true;
    shared.mode = xbase::OpenMode::Exclusive;
    auto bp = xbase::Table::open(settings::findNoCase(root, "bestpos.dbf"), shared);
    struct Line {
        const char* nr;
        const char* lfnr;
        size_t art;
        int qty, got;
        bool booked;
        int daysAgo;
    };
    // Supplier and age repeat those of the order's header above and must change with it. H11995
    // shows one line complete, one with 40 of 60 pieces and one with nothing, which fits its
    // PARTIAL mark.
    const Line lines[] = {{"H11995", "001", 0, 120, 120, true, 70}, {"H11995", "001", 1, 60, 40, false, 70},
                          {"H11995", "001", 2, 30, 0, false, 70},   {"H11994", "001", 3, 50, 50, true, 120},
                          {"H11994", "001", 4, 24, 24, true, 120},  {"H11996", "002", 5, 10, 0, false, 30}};
    for (const auto& l : lines) {
        if (!bp->append()) throw std::runtime_error("cannot append an order line");
        put(*bp, "BESTNR", l.nr);
        put(*bp, "ARTNR", arts[l.art]);
        put(*bp, "LFNR", l.lfnr);
        put(*bp, "BESTAM", today - l.daysAgo);
        put(*bp, "BESTANZ", l.qty);
        put(*bp, "QTY_MISS", l.qty);
        put(*bp, "GET_ANZ", l.got);
        put(*bp, "ENTREEDONE", l.booked);
        // Only lines with goods received get this date: 25 days ago for H11995, 75 days ago for
        // H11994.
        if (l.got) put(*bp, "LF_TERMIN", today - l.daysAgo + 45);
        // The supplier's date of the line customers wait for: in two days.
        if (std::string(l.nr) == "H11995" && l.art == kWaitedFor) put(*bp, "LF_TERMIN", today + 2);
        // Made a std::string first, because == on two char pointers would compare addresses, not
        // text.
        if (std::string(l.nr) == "H11994") put(*bp, "ERLEDIGTAM", today - l.daysAgo + 60);
        // The order date as eight digits followed by 0930, twelve characters in all.
        put(*bp, "TIMESTAMP", xq::dtos(today - l.daysAgo) + "0930");
        put(*bp, "HANDLE_BY", "DEM");
        bp->commit();
    }
}

std::string demoPurchaseSettings() {
    // Starts with a line break, so the section begins on its own line when appended to other
    // settings. In the values, users and recipients are separated by commas and text lines by "|".
    std::string s = "\n[orderpad]\n";
    // The literal ends in an escaped backslash and then the line break, so the value itself ends
    // in a backslash.
    s += "data_root = \\Brelton\\XQ93\\\n";
    s += "ordering_users = DEM, BOS\n";
    s += "signature_lines = Brelton Musikinstrumente GmbH|Geschäftsführung: Demo|Musterstraße 1, 12345 Musterstadt|"
         "Phone +49 123 4567-0|Fax +49 123 4567-99|Amtsgericht Musterstadt HRB 1234|VAT DE000000000\n";
    s += "print_header_lines = Brelton|Musikinstrumente GmbH|12345 Musterstadt|Phone +49 123 4567-0|Fax +49 123 4567-99\n";
    s += "buyer_copy = einkauf@brelton.example\n";
    s += "china_office = shanghai@brelton.example\n";
    s += "partner_copy = partner@brelton.example\n";
    s += "printer = FreePDF XP\n";
    s += "china_closing = Brelton Musikinstrumente GmbH|Purchasing Department\n";
    s += "head_office_recipients = office@brelton.example, import@brelton.example\n";
    s += "handover_greeting = Hallo liebes Office-Team,\n";
    s += "handover_signoff = Viele Grüße aus dem Einkauf\n";
    s += "delay_recipients = telemarketing@brelton.example, einkauf@brelton.example\n";
    s += "notice_contact_lines = Frau Demo    Tel. 0123 4567-10  Fax 0123 4567-99  demo@brelton.example|"
         "Herr Muster  Tel. 0123 4567-11  Fax 0123 4567-99  muster@brelton.example\n";
    s += "notice_company_lines = Brelton Musikinstrumente GmbH|Musterstraße 1, 12345 Musterstadt|"
         "Kostenlose Bestell-Hotline 0800 1234567|info@brelton.example\n";
    return s;
}

}  // namespace xq::demo

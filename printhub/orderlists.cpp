/*
 * Prints two backorder lists and the list of a customer's price conditions. Each function opens
 * its tables through the hub, copies what it needs into a vector of rows, closes the tables and
 * only then lays out the pages, so drawing never depends on an open table or its position. Failed
 * opens are returned as the result. Without data the backorder lists still print a page with a
 * note, while the conditions list shows a message box and prints nothing. The two backorder lists
 * share the row type, the page head and the article lookup.
 */
#include "printhub/orderlists.h"

#include <vector>

#include "common/orders.h"
#include "platform/print/pager.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"
#include "platform/xbase/table.h"
#include "printhub/dialogs.h"
#include "printhub/output.h"
#include "printhub/stockprint.h"
#include "printhub/tables.h"

namespace xq::printhub {

// The default is empty, which gives everyone the full layout. Codes are compared without regard to
// case or surrounding blanks.
const settings::Setting kShortBackorderUsers{
    "printhub", "short_backorder_users", "",
    "user codes, separated by \",\", whose backorder list shows article, quantity, customer, date and the "
    "description (no stock and no value)"};

namespace {

constexpr auto L = print::HAlign::Left;
constexpr auto R = print::HAlign::Right;

// Chooses the language of titles, column heads and the note for an empty list. XQ counts as German
// here, although the lists treat it differently from GER when an article is missing.
bool german(const PrintHub& h) { return h.branch == "GER" || h.branch == "XQ"; }

// A list row: an article with its numbers, or a message.
struct Row {
    bool message = false;
    std::string article, customer, description;
    double quantity = 0, stock = 0, value = 0;
    xq::Date date;
};

Row note(std::string text) {
    Row r;
    r.message = true;
    r.article = std::move(text);
    return r;
}

struct Column {
    // Millimetres from the left edge; for a right-aligned column this is where the text ends, so
    // numbers line up on their last digit.
    double x;
    print::HAlign align;
    std::string german, english;
};

// The page head the order lists share: the title line at 15 mm, the column heads at 32 mm, a rule
// of 83 "-" at 35 mm; rows follow from counter 5 at 9 + 5 x counter millimetres.
print::LinePager listPager(const PrintHub& h, print::Document& doc, const std::string& title,
                           const std::vector<Column>& columns, int linesPerPage = 52) {
    const std::string stamp = h.stamp();
    const bool de = german(h);
    return print::LinePager(doc, linesPerPage, 9, 5, [&doc, title, columns, stamp, de](print::LinePager& p, int page) {
        doc.text(15, 14, title, L, kCourierBold);
        doc.text(15, 180, stamp, R, kCourier);
        doc.text(15, 190, std::to_string(page), R, kCourier);
        for (const Column& c : columns) doc.text(32, c.x, de ? c.german : c.english, c.align, kCourier);
        doc.text(35, 14, std::string(83, '-'), L, kCourier);
        p.setCounter(5);
    });
}

// A date in the year 2999 becomes an empty date, so a line with 31.12.2999 shows no delivery date;
// other dates pass unchanged.
xq::Date shipDate(const xbase::Table& t, int lftermin) {
    xq::Date d = t.date(lftermin);
    return d.year() == 2999 ? xq::Date() : d;
}

// Needs the article-code order to be active. The seek may stop on a neighbouring record, for
// instance A10 when A1 is sought, so the trimmed codes are compared before it counts as found. On
// success the table stands on the article, and the callers read its fields from there.
bool findArticle(xbase::Table& art, const common::ArticleFields& f, const std::string& code) {
    art.seek(xq::Value(code), true);
    return !art.eof() && xq::alltrim(art.str(f.ARTCODE)) == xq::alltrim(code);
}

}  // namespace

// Prints one row per record of the backorder table that the caller names, in the order of that
// table, with customer and article data looked up for each.
Result APRARTBO(PrintHub& h, const std::string& table, const std::string& index, const std::string& title) {
    askPdf(h);
    Result r = AOPEN_KDDBF(h);
    if (r.ok()) r = AOPEN_ARTDBF(h);
    if (r.ok()) r = AOPEN_BOTMPDBF(h, table, index);
    // The opens run as a chain that stops at the first failure, so tables opened before it are
    // still open and have to be closed here.
    if (!r.ok()) {
        closeTables(h);
        return r;
    }
    bool shortLayout = false;
    for (const std::string& u : h.settings.list(kShortBackorderUsers))
        if (!u.empty() && xq::upper(xq::alltrim(u)) == xq::upper(xq::alltrim(h.user))) shortLayout = true;

    xbase::Table& kd = area(h, "kd");
    xbase::Table& art = area(h, "art");
    xbase::Table& bo = area(h, "botmp");
    const common::CustomerFields& k = *h.fields.kd;
    const common::ArticleFields& a = *h.fields.art;
    const BackorderFields& b = *h.fields.botmp;
    // findArticle seeks by article code and finds nothing reliable under another order.
    art.setOrder(common::orders::ART_CODE);
    std::vector<Row> rows;
    for (bo.goTop(); !bo.eof(); bo.skip()) {
        std::string kdnr = xq::alltrim(bo.str(b.KDNR));
        std::string artnr = xq::alltrim(bo.str(b.ARTNR));
        Row row;
        // An unknown customer does not drop the row: the text takes the place of the name, and
        // quantity and value still count. The seek uses the field as stored; the trimmed number
        // serves only for messages.
        row.customer = kd.seek(xq::Value(bo.str(b.KDNR)), false) ? xq::alltrim(kd.str(k.NAME1))
                                                                  : "KdNr. " + kdnr + " nicht gefunden !";
        row.date = shipDate(bo, b.LFTERMIN);
        if (!findArticle(art, a, artnr)) {
            // XQ leaves out lines whose article is missing. Other branches print a message row, in
            // German for GER and in English otherwise, and its quantity does not enter the totals.
            if (h.branch == "XQ") continue;
            rows.push_back(note(h.branch == "GER" ? "Auftrags-Artikel Nr. '" + artnr + "' für KdNr '" + kdnr +
                                                        "' nicht gefunden!!!"
                                                  : "Article No. " + artnr + " for CustID. " + kdnr + " not found !!!"));
            continue;
        }
        row.article = artnr;
        row.quantity = bo.num(b.ANZ);
        row.value = bo.num(b.GESAMT);
        row.stock = art.num(a.AKTBESTAND);
        row.description = xq::alltrim(art.str(a.BEZ)) + ";  " + xq::alltrim(art.str(a.ZUSTEXT));
        rows.push_back(std::move(row));
    }
    closeTables(h);
    // Also reached when XQ has skipped every line. It guarantees at least one row, which
    // rows.front() below relies on.
    if (rows.empty()) rows.push_back(note(german(h) ? "keine Rückstände gefunden !" : "backorders not found !"));

    print::Document doc("BOList");
    std::vector<Column> columns;
    columns.push_back({14, L, "Artikel Nr.", "Article NO."});
    if (shortLayout) {
        columns.push_back({69, R, "Stück", "Qty"});
        columns.push_back({74, L, "Kunde", "Customer"});
    } else {
        columns.push_back({65, R, "Stück", "Qty"});
        columns.push_back({80, R, "Lager", "Stock"});
        columns.push_back({84, L, "Kunde", "Customer"});
        columns.push_back({170, R, "Wert", "Value"});
    }
    columns.push_back({190, R, "Termin", "Delivery"});
    print::LinePager pager = listPager(h, doc, h.branch + " - " + title, columns);
    const xq::DateFormat df = h.dateFormat();
    double quantity = 0, value = 0;
    for (const Row& row : rows) {
        pager.beforeItem();
        double y = pager.next();
        if (row.message) {
            doc.text(y, 14, row.article, L, kCourier);
            continue;
        }
        // The short layout takes two lines for a row, the second for the description, and shows
        // neither stock nor value.
        if (shortLayout) {
            doc.text(y, 14, row.article, L, kCourierBold);
            doc.text(y, 69, pictured(row.quantity, "99999"), R, kCourier);
            doc.text(y, 74, row.customer, L, kCourierBold);
            doc.text(y, 190, xq::dtoc(row.date, df), R, kCourier);
            doc.text(pager.next(), 14, row.description, L, kCourier);
        } else {
            doc.text(y, 14, row.article, L, kCourier);
            doc.text(y, 65, pictured(row.quantity, "99999"), R, kCourier);
            doc.text(y, 80, pictured(row.stock, "99999"), R, kCourier);
            doc.text(y, 84, row.customer, L, kCourier);
            doc.text(y, 170, pictured(row.value, "99,999,999.99"), R, kCourier);
            doc.text(y, 190, xq::dtoc(row.date, df), R, kCourier);
        }
        quantity += row.quantity;
        value += row.value;
    }
    pager.next();
    if (!rows.front().message) {
        doc.text(pager.y(), 14, std::string(83, '-'), L, kCourier);
        double y = pager.next();
        if (shortLayout) {
            // The totals stand under their columns but have room for seven digits instead of five,
            // since a sum can outgrow the width of a single row.
            doc.text(y, 69, pictured(quantity, "@E 9999999"), R, kCourier);
        } else {
            doc.text(y, 65, pictured(quantity, "@E 9999999"), R, kCourier);
            doc.text(y, 170, pictured(value, "@E 99,999,999.99"), R, kCourier);
        }
    }
    return printList(h, doc);
}

// Adds up the order lines without a FAKT_NR by article, in a single pass that starts a new row
// whenever the article number changes. Lines of 2 and 3 pieces for A1 followed by 4 for B2 give
// the rows A1 with 5 and B2 with 4.
Result APRATBOSUMMLIST(PrintHub& h) {
    auto wait = WAITDLG(h);
    Result r = AOPEN_ARTDBF(h);
    if (r.ok()) r = AOPEN_AUFDBF(h);
    if (!r.ok()) {
        closeTables(h);
        return r;
    }
    xbase::Table& art = area(h, "art");
    xbase::Table& auf = area(h, "auf");
    const common::ArticleFields& a = *h.fields.art;
    const common::OrderLineFields& o = *h.fields.auf;
    art.setOrder(common::orders::ART_CODE);
    // The grouping below compares a line only with the one before it, so lines of one article must
    // be adjacent; in another order an article would appear in several rows.
    auf.setOrder(common::orders::AUF_ARTICLE);
    std::vector<Row> rows;
    std::string current;
    bool counting = false;
    for (auf.goTop(); !auf.eof(); auf.skip()) {
        if (!xq::alltrim(auf.str(o.FAKT_NR)).empty()) continue;
        std::string artnr = xq::alltrim(auf.str(o.ARTNR));
        // The test for empty rows covers the start, where current is still empty: a first line
        // with a blank article number would otherwise count as a continuation and reach
        // rows.back() without a row.
        if (rows.empty() || artnr != current) {
            current = artnr;
            counting = true;
            Row row;
            if (findArticle(art, a, artnr)) {
                row.article = artnr;
                row.stock = art.num(a.AKTBESTAND);
            } else if (h.branch == "XQ") {
                // The remaining lines of this article have to be skipped as well. Without the flag
                // they would be added to rows.back(), which belongs to the article before it.
                counting = false;
                continue;
            } else {
                // Unlike in the single backorder list, quantity and value of a missing article are
                // still added up here; only its stock stays 0.
                row.article = "??? " + artnr;
            }
            rows.push_back(row);
        }
        if (!counting) continue;
        rows.back().quantity += auf.num(o.ANZ);
        rows.back().value += auf.num(o.GESAMT);
    }
    closeTables(h);
    // Remembered before the note is added, because rows is never empty afterwards and the total is
    // printed only for real articles.
    const bool articles = !rows.empty();
    if (!articles) rows.push_back(note(german(h) ? "keine Rückstände gefunden !" : "backorders not found !"));

    print::Document doc("BOSumListe");
    print::LinePager pager = listPager(h, doc,
                                       h.branch + " - " + (german(h) ? "Rückstands-Summenliste" : "Backorder-Totals-List"),
                                       {{14, L, "Artikel Nr.", "Article NO."}, {85, R, "Lager", "Stock"},
                                        {125, R, "Rückstand", "BackOrd."}, {165, R, "Wert", "Value"}});
    double value = 0;
    for (const Row& row : rows) {
        pager.beforeItem();
        double y = pager.next();
        doc.text(y, 14, row.article, L, kCourier);
        if (row.message) continue;
        doc.text(y, 85, pictured(row.stock, "99999"), R, kCourier);
        doc.text(y, 125, pictured(row.quantity, "99999"), R, kCourier);
        doc.text(y, 165, pictured(row.value, "99,999,999.99"), R, kCourier);
        value += row.value;
    }
    doc.text(pager.next(), 14, std::string(83, '-'), L, kCourier);
    double y = pager.next();
    if (articles) doc.text(y, 165, pictured(value, "@E 99,999,999.99"), R, kCourier);
    // Ends the wait dialog before the preview opens; on the early returns it goes with the
    // variable.
    wait.reset();
    return printWithPreview(h, doc);
}

// Prints the conditions of one customer by article group. The article table is opened first, only
// for the names of its price fields, then the customer table for the name, and last the conditions
// with the article groups; each step closes its tables before the next.
Result APRXKDKOND(PrintHub& h, const std::string& kdnr) {
    auto wait = WAITDLG(h);
    // The price lists are numbered by the 21 price fields after EURO_BASIC in the article table.
    std::vector<std::string> lists;
    Result r = AOPEN_ARTDBF(h);
    if (!r.ok()) return r;
    {
        const xbase::Table& art = area(h, "art");
        const int basic = h.fields.art->EURO_BASIC;
        // Takes the names by position, so the order of fields in the article table decides which
        // list a number means. A table with fewer fields after EURO_BASIC gives a shorter list.
        for (int f = basic + 1; f < art.fieldCount() && lists.size() < 21; ++f)
            lists.push_back(art.fieldDef(f).name);
        // The 17th list is shown under this fixed text instead of its field name. The size check
        // protects the access when the table has fewer price fields.
        if (lists.size() >= 17) lists[16] = "XXXXXX";
    }
    closeTables(h);
    if (!(r = AOPEN_KDDBF(h)).ok()) return r;
    xbase::Table& kd = area(h, "kd");
    if (!kd.seek(xq::Value(kdnr), false)) {
        closeTables(h);
        return Result::error("Kunde mit KdNr '" + kdnr + "' nicht gefunden !");
    }
    const std::string name = xq::alltrim(kd.str(h.fields.kd->NAME1));
    closeTables(h);
    r = AOPEN_XKDKONDDBF(h);
    if (r.ok()) r = AOPEN_AGDBF(h);
    if (!r.ok()) {
        closeTables(h);
        return r;
    }
    xbase::Table& kond = area(h, "kond");
    xbase::Table& ag = area(h, "ag");
    const common::ExportConditionFields& k = *h.fields.kond;
    const common::ArticleGroupFields& g = *h.fields.ag;
    struct Condition {
        std::string group, groupName, list;
        double r1 = 0, r2 = 0;
    };
    std::vector<Condition> rows;
    // Seeks the first condition of the customer and walks on while the number stays the same,
    // which requires records sorted by customer. If the customer has none, the loop ends at once
    // and rows stays empty. Both numbers are trimmed, as the field may be padded.
    for (kond.seek(xq::Value(kdnr), true); !kond.eof() && xq::alltrim(kond.str(k.KDNR)) == xq::alltrim(kdnr);
         kond.skip()) {
        Condition c;
        c.group = xq::alltrim(kond.str(k.ARTGRP));
        // A group missing from the article groups keeps its row, with the code and an empty name.
        if (ag.seek(xq::Value(kond.str(k.ARTGRP)), false)) c.groupName = xq::alltrim(ag.str(g.NAME));
        c.r1 = kond.num(k.R1);
        c.r2 = kond.num(k.R2);
        // A price-list number outside the lists names none.
        int no = int(kond.num(k.PREIS));
        // Numbers start at 1 and the vector at 0: PREIS 1 takes the first field after EURO_BASIC,
        // while 0 leaves the column blank.
        if (no >= 1 && no <= int(lists.size())) c.list = lists[size_t(no - 1)];
        rows.push_back(std::move(c));
    }
    closeTables(h);
    if (rows.empty()) {
        // The wait dialog has to go first, because the message box waits for the user. A customer
        // without conditions counts as done, not as an error.
        wait.reset();
        winui::msgInfo(QString::fromStdString("Keine Kondititionen für Kunden\n\n" + kdnr + "  " + name),
                       QStringLiteral("printhub"), h.parent);
        return Result::done();
    }
    const std::string stamp = h.stamp();
    print::Document doc("XKdKond");
    // Capturing by reference is enough here: the pager is used only inside this function, where
    // stamp, name and the document live until the end.
    print::LinePager pager(doc, 52, 9, 5, [&](print::LinePager& p, int) {
        doc.text(10, 14, "Konditionen für " + name, L, kCourierBold);
        doc.text(10, 185, stamp, R, kCourier);
        doc.text(22, 15, "Art.", L, kCourier);
        doc.text(22, 185, "Preis-", R, kCourierBold);
        textRow(doc, 27, kCourier, {{15, "Grp."}, {35, "description"}, {100, "R-1", R}, {145, "R-2", R},
                {185, "Liste", R, &kCourierBold}});
        doc.text(30, 15, std::string(80, '-'), L, kCourier);
        p.setCounter(5);
    });
    for (const Condition& c : rows) {
        pager.beforeItem();
        double y = pager.next();
        doc.text(y, 15, c.group, L, kCourierBold);
        doc.text(y, 35, c.groupName, L, kCourier);
        doc.text(y, 100, pictured(c.r1, "@E 9999.99"), R, kCourier);
        doc.text(y, 145, pictured(c.r2, "@E 9999.99"), R, kCourier);
        doc.text(y, 185, c.list, R, kCourier);
    }
    wait.reset();
    return printWithPreview(h, doc);
}

}  // namespace xq::printhub

/*
 * Prints the two hit lists, the representatives' stock list, the customer deletion sheet and a
 * list of ready-made text lines. The table-based lists first copy their rows into memory and close
 * the tables, then lay out a document and hand it to the output functions, so no table stays open
 * during a preview. Lists that end in printList call askPdf at the start, because printList
 * follows the answer; the stock list and the deletion sheet go straight to the preview. Empty
 * input ends in an error text or, where a page still makes sense, in a page with its head.
 */
#include "printhub/saleslists.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "common/fields.h"
#include "common/handover.h"
#include "platform/print/pager.h"
#include "platform/values/codepage.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"
#include "printhub/dialogs.h"
#include "printhub/output.h"
#include "printhub/stockprint.h"
#include "printhub/tables.h"

namespace xq::printhub {

namespace {

constexpr auto L = print::HAlign::Left;
constexpr auto R = print::HAlign::Right;

std::string rule(int n) { return std::string(static_cast<size_t>(n), '_'); }

// Group name and hit table, or the error that stops the list (the table is closed then).
Result openHits(PrintHub& h, const std::string& table, const std::string& index, const std::string& group,
                std::string& groupName) {
    Lookup g = AGET_AGDBF(h, group);
    if (g.code != 0) return Result::error(g.text);
    groupName = xq::alltrim(g.value);
    Result r = AOPEN_HITDBF(h, table, index);
    if (!r.ok()) return r;
    return Result::done();
}

std::string noHits(const std::string& group, const std::string& name) {
    return "Keine HitListen-Daten für ArtGrp  " + group + "  " + name + " gefunden !";
}

struct HitRow {
    std::string artnr;
    // The order is fixed: index 0 decides whether a row is listed and sorts the export list, index
    // 7 is the turnover in both lists.
    double values[8] = {};   // QTY_GES, QTY_GER, QTY_EXP, QTY_FX, QTY_UK, QTY_CZ, QTY_PL, UMS_GES
};

// The rows of the open hit table in its order, those with a sold quantity only.
std::vector<HitRow> soldRows(PrintHub& h) {
    std::vector<HitRow> rows;
    xbase::Table& hit = area(h, "hit");
    const HitFields& f = *h.fields.hit;
    // Must keep the order of HitRow::values, since the loop below pairs the two by position.
    const int columns[8] = {f.QTY_GES, f.QTY_GER, f.QTY_EXP, f.QTY_FX, f.QTY_UK, f.QTY_CZ, f.QTY_PL, f.UMS_GES};
    for (hit.goTop(); !hit.eof(); hit.skip()) {
        HitRow row;
        row.artnr = xq::alltrim(hit.str(f.ARTNR));
        for (int i = 0; i < 8; ++i) row.values[i] = common::numberAt(hit, columns[i]);   // a missing column reads 0
        // Drops a total quantity of exactly zero; a negative one stays in the list.
        if (row.values[0] != 0) rows.push_back(std::move(row));
    }
    return rows;
}

// The first head line of both hit lists: title, group, stamp and page number.
void hitTitle(print::Document& doc, const std::string& title, const std::string& group, const std::string& name,
              const std::string& stamp, int page) {
    textRow(doc, 10, kBold, {{14, title}, {65, group + "  " + name}, {180, stamp, R, &kNormal},
            {190, std::to_string(page), R, &kNormal}});
}

}  // namespace

// Lists the sold articles of one group with quantities per market, the turnover and a total row.
// The rows keep the order of the given index; sortNumber merely selects the label that names this
// order in the head.
Result APRHITLIST(PrintHub& h, const std::string& table, const std::string& index, int sortNumber,
                  const std::string& group) {
    askPdf(h);
    std::string name;
    Result r = openHits(h, table, index, group, name);
    if (!r.ok()) {
        // openHits returns on an error without closing, and a table may be open by then, so the
        // close is needed on this path too.
        closeTables(h);
        return r;
    }
    std::vector<HitRow> rows = soldRows(h);
    closeTables(h);
    // A table whose rows have all sold nothing has no list either.
    if (rows.empty()) return Result::error(noHits(group, name));

    static const char* const labels[] = {"Deutschland", "England", "Tschecien", "Polen", "Gesamt"};
    // 1 to 5 select a label, so 2 prints "England". Other numbers leave the label empty instead of
    // reading past the array.
    const std::string label = sortNumber >= 1 && sortNumber <= 5 ? labels[sortNumber - 1] : "";
    // Right edges of the eight number columns, shared by the heads, the rows and the totals so
    // that they line up.
    const double x[8] = {74, 92, 108, 123, 138, 153, 168, 190};
    const std::string stamp = h.stamp();
    print::Document doc("HitList");
    print::LinePager pager(doc, 53, 9, 5, [&](print::LinePager& p, int page) {
        hitTitle(doc, "GER - Verkaufszahlen-Liste", group, name, stamp, page);
        doc.text(15, 14, "Sortierung VK-Anzahl nach", L, kNormal);
        doc.text(15, 65, label, L, kBold);
        p.setCounter(3);
        const char* heads[8] = {"Anz Ges", "Anz Ger", "Anz Exp", "Anz Fx ", "Anz UK ", "Anz CZ ", "Anz PL ", "Umsatz Ges"};
        doc.text(23, 15, "Artikel Nr.", L, kBold);
        for (int i = 0; i < 8; ++i) doc.text(23, x[i], heads[i], R, kNormal);
        doc.text(24, 14, rule(90), L, kNormal);
    });
    double totals[8] = {};
    auto columns = [&](double y, const double* v) {
        for (int i = 0; i < 8; ++i) doc.text(y, x[i], pictured(v[i], i == 7 ? "@E 99,999,999" : "@E 999,999"), R, kNormal);
    };
    for (const HitRow& row : rows) {
        // Comes before next(), because it may start a page and draw the head; a position taken
        // earlier would belong to the old page.
        pager.beforeItem();
        double y = pager.next();
        doc.text(y, 15, row.artnr, L, kBold);
        columns(y, row.values);
        for (int i = 0; i < 8; ++i) totals[i] += row.values[i];
    }
    // Drawn at the last row's own position: the underscores sit at the foot of that line and use
    // up none. The total row then takes the next line without beforeItem, so it stays on the page
    // of the last row.
    doc.text(pager.y(), 15, rule(90), L, kNormal);
    double y = pager.next();
    doc.text(y, 15, "Brelton  gesamt", L, kBold);
    columns(y, totals);
    return printList(h, doc);
}

// The export form of the hit list: total quantity and turnover per article, best sellers first,
// and a total for the turnover alone.
Result APRHITLIST_EXP(PrintHub& h, const std::string& table, const std::string& index, const std::string& group) {
    askPdf(h);
    std::string name;
    Result r = openHits(h, table, index, group, name);
    if (!r.ok()) {
        closeTables(h);
        return r;
    }
    // Read while the table is open. It separates a table without records from one whose rows have
    // all sold nothing, which gets a message of its own.
    const bool empty = area(h, "hit").lastRec() == 0;
    std::vector<HitRow> rows = soldRows(h);
    closeTables(h);
    if (empty) return Result::error(noHits(group, name));
    if (rows.empty()) return Result::error("Export - Keine Artikel mit verkaufte Menge != 0");
    // Descending by total quantity. The stable sort keeps table order among equals: quantities 5,
    // 9, 5 become 9 and then the two fives as they stood.
    std::stable_sort(rows.begin(), rows.end(), [](const HitRow& a, const HitRow& b) { return a.values[0] > b.values[0]; });

    const std::string stamp = h.stamp();
    print::Document doc("HitListEXP");
    print::LinePager pager(doc, 53, 9, 5, [&](print::LinePager& p, int page) {
        hitTitle(doc, "EXP - Sales list", group, name, stamp, page);
        doc.text(15, 14, "EXP  -  Sort by sales number", L, kNormal);
        p.setCounter(3);
        doc.text(23, 15, "Article No.", L, kBold);
        doc.text(23, 90, "Qty. Sold", R, kNormal);
        doc.text(23, 130, "Turnover", R, kNormal);
        doc.text(24, 14, rule(90), L, kNormal);
    });
    double turnover = 0;
    for (const HitRow& row : rows) {
        pager.beforeItem();
        double y = pager.next();
        doc.text(y, 15, row.artnr, L, kBold);
        doc.text(y, 90, pictured(row.values[0], "@E 999,999"), R, kNormal);
        doc.text(y, 130, pictured(row.values[7], "@E 99,999,999"), R, kNormal);
        turnover += row.values[7];
    }
    doc.text(pager.y(), 15, rule(90), L, kNormal);
    double y = pager.next();
    doc.text(y, 100, "EUR  Total", R, kNormal);
    doc.text(y, 130, pictured(turnover, "@E 99,999,999"), R, kNormal);
    return printList(h, doc);
}

Result APRVERTRLIST(PrintHub& h) {
    auto wait = WAITDLG(h);
    Result r = AOPEN_ARTDBF(h);
    if (!r.ok()) return r;
    std::vector<StockRow> rows;
    xbase::Table& art = area(h, "art");
    const common::ArticleFields& a = *h.fields.art;
    for (art.goTop(); !art.eof(); art.skip()) {
        std::string code = xq::alltrim(art.str(a.ARTCODE));
        double stock = art.num(a.AKTBESTAND);
        // Codes with these beginnings are listed even without stock; the comparison is
        // case-sensitive. With stock 0, "X-1" stays and "Z-1" is dropped, as is "A-003" with -3.
        bool always = code.rfind(".", 0) == 0 || code.rfind("X", 0) == 0 || code.rfind("SPUG", 0) == 0;
        if (stock <= 0 && !always) continue;
        StockRow row;
        row.code = code;
        row.text = xq::alltrim(art.str(a.BEZ));
        row.quantity = stock;
        row.price = art.num(a.EURO_GER);
        rows.push_back(std::move(row));
    }
    closeTables(h);
    // No article to list: the message instead of a list without rows.
    if (rows.empty()) return Result::error("Keine Artikel gefunden !");
    StockForm f;
    f.docName = "LagerList";
    f.linesPerPage = 52;
    f.head = titleLine(15, 14, "XQ - Vertreterliste", kBold, 175, 185);
    for (HeadText t : {HeadText{23, 15, L, kBold, "Artikel Nr."}, HeadText{23, 65, L, kNormal, "Bezeichnung"},
                       HeadText{23, 152, R, kNormal, "Bestand"}, HeadText{23, 170, R, kNormal, "Einzel"},
                       HeadText{23, 190, R, kNormal, "Wert"}})
        f.head.push_back(t);
    f.headRuleCount = 90;
    f.qtyX = 152, f.qtyPicture = "@E 99,999";
    f.priceX = 170, f.pricePicture = "@E 99,999.99";
    f.valueX = 190, f.valuePicture = "@E 9,999,999.99";
    f.totalRuleCount = 90;
    f.totalQty = false;
    f.totalValuePicture = "@E 99,999,999.99";
    print::Document doc = printStock(h, f, rows);
    // Released before the preview opens, so the wait dialog does not stay up while the user looks
    // at the list. On the early returns it goes with the end of the scope.
    wait.reset();
    return printWithPreview(h, doc);
}

// Prints the customer and town lines and below them the contact text read from the user's mapped
// file. Without that file the sheet still prints, with the two lines alone.
Result APR_2ROWS(PrintHub& h, const std::string& area, const std::string& customerLine, const std::string& townLine) {
    const std::string title = "XQ" + h.branch + " - " + "Kundenlöschung   -   Vertr.-Gebiet     " + area;
    std::vector<std::string> contacts;
    std::filesystem::path file = common::handover::mapPath(h.paths, h.user, common::handover::kContactTextFile);
    std::error_code ec;
    // The error-code form does not throw, so an unreachable path counts as no file.
    if (std::filesystem::is_regular_file(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        std::string raw((std::istreambuf_iterator<char>(in)), {});
        // The desk writes the contact text for Windows programs.
        contacts = CTOA(xq::isUtf8(raw) ? raw : xq::toUtf8(raw, xq::CodePage::Cp1252));
    }
    const std::string stamp = h.stamp();
    print::Document doc("KdLoesch");
    auto head = [&] {
        doc.text(10, 14, title, L, kBold);
        doc.text(10, 185, stamp, R, kNormal);
    };
    head();
    doc.text(23, 15, customerLine, L, kBold);
    doc.text(33, 15, townLine, L, kBold);
    // The desk deletes these contacts right after: lines beyond the page go on to the next page.
    constexpr double kLast = 275;
    double y = 48;
    for (const std::string& line : contacts) {
        // The first page holds 46 lines, from 48 to 273 in steps of 5. The next would stand at
        // 278, beyond 275, and moves to 23 on a new page, which has room for 51.
        if (y > kLast) {
            doc.newPage();
            head();
            y = 23;
        }
        doc.text(y, 20, line, L, kBold);
        y += 5;
    }
    return printWithPreview(h, doc);
}

// Prints the lines of a table as they come, the first headLines of them repeated as the head of
// each page.
Result APRLISTTMP(PrintHub& h, const std::string& table, int headLines) {
    askPdf(h);
    std::vector<std::string> lines;
    Result r = readLineTable(h, table, lines);
    if (!r.ok()) return r;
    // Removes blanks on both sides, so an indentation in the table does not reach the page.
    for (std::string& l : lines) l = xq::alltrim(l);
    const size_t heads = static_cast<size_t>(std::max(headLines, 0));
    // As many lines as heads is enough and gives a page without rows. The check also guarantees
    // that the head function below finds each line it reads.
    if (lines.size() < heads) return Result::error("KEINE Daten zum Drucken gefunden !");
    const print::Font courier{"Courier New", 10, false}, courierBold{"Courier New", 10, true};
    const std::string stamp = h.stamp();
    print::Document doc("UmsList");
    print::LinePager pager(doc, 64, 9, 4, [&](print::LinePager& p, int page) {
        // Without head lines the head is the stamp and the page number alone.
        if (heads > 0) doc.text(12, 14, lines[0], L, courierBold);
        doc.text(12, 175, stamp, R, courier);
        doc.text(12, 185, std::to_string(page), R, courier);
        p.setCounter(2);
        for (size_t i = 1; i < heads; ++i) {
            // Each further head line uses up a pager line, so the rows start below however many
            // heads there are.
            p.next();
            doc.text(8 + 4.0 * p.counter(), 14, lines[i], L, courier);
        }
    });
    for (size_t i = heads; i < lines.size(); ++i) {
        pager.beforeItem();
        doc.text(pager.next(), 14, lines[i], L, courier);
    }
    // Page 0 means that no row has started a page. Starting one here draws the head, so the
    // document is not left without a page.
    if (pager.page() == 0) pager.beforeItem();
    return printList(h, doc);
}

}  // namespace xq::printhub

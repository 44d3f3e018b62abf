/*
 * Produces the stock lists in two halves: a collector turns article records into rows, and a form
 * function says how they stand on the page. collectAndPrint joins them: it opens the article
 * table, collects, closes the table and hands form and rows to printStock. The collectors read
 * through the alias art and h.fields.art, so AOPEN_ARTDBF must have succeeded before they run. A
 * selection without articles yields one message row, so the page still says why it is empty.
 */
#include "printhub/stocklists.h"

#include "platform/values/text.h"
#include "platform/xbase/table.h"
#include "printhub/dialogs.h"
#include "printhub/output.h"
#include "printhub/tables.h"

namespace xq::printhub {

namespace {

bool blank(std::string_view s) { return xq::alltrim(s).empty(); }

// Reads the whole article table in its order and keeps the rows `take` gives.
template <typename Take>
std::vector<StockRow> scan(PrintHub& h, Take take) {
    std::vector<StockRow> rows;
    xbase::Table& art = area(h, "art");
    const ArticleRecord a{art, *h.fields.art};
    for (art.goTop(); !art.eof(); art.skip()) {
        StockRow r;
        if (take(a, r)) rows.push_back(std::move(r));
    }
    return rows;
}

// The price is the unit price; printStock multiplies it by the quantity. The code keeps its stored
// padding unless trimCode is set.
StockRow articleRow(const ArticleRecord& art, bool trimCode, double quantity, double price) {
    StockRow r;
    r.code = trimCode ? xq::alltrim(art.text(art.f.ARTCODE)) : art.text(art.f.ARTCODE);
    r.text = xq::alltrim(art.text(art.f.BEZ));
    r.extra = xq::alltrim(art.text(art.f.ZUSTEXT));
    r.quantity = quantity;
    r.price = price;
    return r;
}

// A list without a hit leaves here with exactly one row whose message flag is set, which makes
// printStock print the text and no totals.
std::vector<StockRow> orMessage(std::vector<StockRow> rows, std::string message) {
    if (rows.empty()) rows.push_back(StockRow::note(std::move(message)));
    return rows;
}

// Puts the texts on one line by overwriting the y that at() and right() leave at 0.
std::vector<HeadText> heads(double y, std::initializer_list<HeadText> texts) {
    std::vector<HeadText> out;
    for (HeadText t : texts) {
        t.y = y;
        out.push_back(t);
    }
    return out;
}

void append(std::vector<HeadText>& to, const std::vector<HeadText>& more) { to.insert(to.end(), more.begin(), more.end()); }

HeadText at(double x, std::string text, const print::Font& font = kNormal, print::HAlign align = print::HAlign::Left) {
    return HeadText{0, x, align, font, std::move(text)};
}
HeadText right(double x, std::string text, const print::Font& font = kNormal) {
    return at(x, std::move(text), font, print::HAlign::Right);
}

}  // namespace

// Modes other than 1 and 2 fall through to EXPSTOCK. With AKTBESTAND 4 and EXPSTOCK 2, modes 1, 2
// and 3 give 6, 4 and 2.
double stockOf(const ArticleRecord& art, int stockMode) {
    if (stockMode == 1) return art.num(art.f.AKTBESTAND) + art.num(art.f.EXPSTOCK);
    if (stockMode == 2) return art.num(art.f.AKTBESTAND);
    return art.num(art.f.EXPSTOCK);
}

std::string stockModeText(int m) { return m == 1 ? "gesamt" : m == 2 ? "Lager 1" : "Lager 2"; }
std::string stockModeTextEnglish(int m) { return m == 1 ? "total" : m == 2 ? "Stock 1" : "Stock 2"; }

// ---- rows ----------------------------------------------------------------------------------------

std::string rangeSubtitle(std::string_view from, std::string_view to, bool usa) {
    // Only two blank limits count as the whole table. With one blank its quotes stay empty, so
    // from U-1 with no end reads 'U-1'  -  ''.
    if (blank(from) && blank(to)) return usa ? "Article data total" : "Artikeldaten ges";
    return "'" + xq::alltrim(from) + "'  -  '" + xq::alltrim(to) + "'";
}

// Walks from the start of the range until a code lies outside it, so the result comes from one
// unbroken run of the active order. Only AKTBESTAND counts here, without EXPSTOCK.
std::vector<StockRow> stockRangeRows(PrintHub& h, std::string from, std::string to, bool usa) {
    xbase::Table& art = area(h, "art");
    const ArticleRecord a{art, *h.fields.art};
    const int code = a.f.ARTCODE;
    // An open end is the first or the last article of the order.
    if (blank(from)) {
        art.goTop();
        from = art.eof() ? std::string() : art.str(code);
    }
    if (blank(to)) {
        art.goBottom();
        to = art.eof() ? std::string() : art.str(code);
    }
    // Limits and codes are compared as text at one width of 20. The end B-1 therefore shuts out
    // B-10, because its fourth character 0 sorts above the padding blank.
    from = xq::padr(from, 20);
    to = xq::padr(to, 20);
    std::vector<StockRow> rows;
    art.seek(xq::Value(from), true);
    for (; !art.eof(); art.skip()) {
        std::string c = xq::padr(art.str(code), 20);
        // The seek only picks the first record; this test decides whether it belongs to the range.
        // Stopping at the first code outside makes the loop depend on an order by code.
        if (c < from || c > to) break;
        double stock = a.num(a.f.AKTBESTAND);
        // Only a stock of exactly 0 is left out. Negative stock stays and lowers the totals: -3 at
        // a price of 10 counts as -30.00.
        if (stock == 0) continue;
        rows.push_back(articleRow(a, true, stock, a.num(usa ? a.f.USA_DLR : a.f.EURO_GER)));
    }
    return orMessage(std::move(rows), usa ? "Article not found !" : "Keine Artikel gefunden !");
}

std::vector<StockRow> negativeStockRows(PrintHub& h) {
    return orMessage(scan(h,
                          [](const ArticleRecord& art, StockRow& r) {
                              double stock = art.num(art.f.AKTBESTAND);
                              if (stock >= 0) return false;
                              r = articleRow(art, false, stock, 0);
                              return true;
                          }),
                     "Keine Minusbestände gefunden !");
}

bool Selection::takes(const ArticleRecord& art) const {
    // The key for all is compared as given, while the field compare trims both values so that
    // stored padding does not prevent a match.
    return key == all || xq::trim(art.text(art.f.*field)) == xq::trim(key);
}

// The key for all is 000 for groups but 00 for suppliers, so 000 passed as a supplier is compared
// like an ordinary key.
Selection groupSelection(std::string_view group) { return {&common::ArticleFields::ARTGRP, std::string(group), "000"}; }
Selection supplierSelection(std::string_view supplier) {
    return {&common::ArticleFields::LIEFERANT, std::string(supplier), "00"};
}

std::vector<StockRow> selectedRows(PrintHub& h, const Selection& sel, const ArticleNumber& stock,
                                   const ArticleNumber& price, const std::string& emptyMessage) {
    return orMessage(scan(h,
                          [&](const ArticleRecord& art, StockRow& r) {
                              if (!sel.takes(art)) return false;
                              double s = stock(art);
                              // The test applies to the stock of the chosen mode: with 5 in
                              // AKTBESTAND and -5 in EXPSTOCK an article is left out in mode 1,
                              // where the sum is 0, but kept in mode 2.
                              if (s <= 0) return false;
                              r = articleRow(art, false, s, price(art));
                              return true;
                          }),
                     emptyMessage);
}

namespace {
ArticleNumber stockOfMode(int stockMode) {
    // The mode is captured by value because the returned function outlives this call's parameter.
    return [stockMode](const ArticleRecord& art) { return stockOf(art, stockMode); };
}
double mainStock(const ArticleRecord& art) { return art.num(art.f.AKTBESTAND); }
// Fills the price for the lists whose forms leave valueX at 0; the value printStock works out from
// it is never printed.
double noPrice(const ArticleRecord&) { return 0; }
}  // namespace

std::vector<StockRow> groupStockRows(PrintHub& h, std::string_view group, int stockMode) {
    return selectedRows(h, groupSelection(group), stockOfMode(stockMode), noPrice,
                        "Keine Artikel für ArtGrp '" + std::string(group) + "'  mit Lagerbestand > 0  gefunden !");
}

std::vector<StockRow> supplierStockRows(PrintHub& h, std::string_view supplier, std::string_view supplierName,
                                        int stockMode) {
    return selectedRows(h, supplierSelection(supplier), stockOfMode(stockMode), noPrice,
                        "Keine Artikel für Lieferant  '" + std::string(supplierName) +
                            "'  mit Lagerbestand > 0  gefunden !");
}

std::vector<StockRow> usGroupStockRows(PrintHub& h, std::string_view group) {
    return selectedRows(h, groupSelection(group), mainStock, noPrice, "article with value>0 not found !");
}

// ---- forms ---------------------------------------------------------------------------------------

StockForm stockRangeForm(const std::string& subtitle) {
    // Setting valueX turns the value column on, while priceX stays 0 and the unit price unprinted.
    StockForm f;
    f.docName = "LagerList";
    f.linesPerPage = 52;
    f.head = titleLine(10, 14, "XQ - Lagerliste", kTitle, 175, 185);
    append(f.head, heads(15, {at(14, subtitle)}));
    append(f.head, heads(23, {at(15, "Artikel Nr.", kBold), at(65, "Bezeichnung"), right(158, "Menge"), right(185, "Wert")}));
    f.codeX = 15, f.descX = 65, f.qtyX = 158, f.valueX = 185;
    f.valuePicture = "9,999,999.99";
    f.messageBold = true;
    f.totalQtyPicture = "@E 9,999,999";
    f.totalValuePicture = "@E 99,999,999.99";
    return f;
}

StockForm usStockRangeForm(const std::string& subtitle, bool a4) {
    // Columns, document name and the bold message come from the domestic form, so a column moved
    // there moves here too. The head is replaced as a whole, and its texts have to follow such a
    // move by hand.
    StockForm f = stockRangeForm(subtitle);
    f.linesPerPage = a4 ? 53 : 47;
    f.paper = a4 ? print::Paper::A4 : print::Paper::Letter;
    f.head = titleLine(10, 14, "US - Stocklist", kTitle, 175, 185);
    append(f.head, heads(15, {at(14, subtitle)}));
    append(f.head, heads(23, {at(15, "Article No.", kBold), at(65, "Description"), right(158, "Qty. "), right(185, "Value")}));
    // Without @E, which in xBase pictures swaps point and comma to the European style, the totals
    // keep the American separators.
    f.totalQtyPicture = "9,999,999";
    f.totalValuePicture = "99,999,999.99";
    return f;
}

StockForm negativeStockForm() {
    StockForm f;
    f.docName = "MinusBest";
    f.head = titleLine(10, 14, "XQ - Lagerliste", kTitle, 175, 185);
    append(f.head, heads(15, {at(14, "Minusbestände")}));
    append(f.head, heads(23, {at(15, "Artikel Nr.", kBold), at(65, "Bezeichnung"), right(160, "Menge")}));
    f.qtyX = 160;
    f.messageX = 56;
    f.messageLineDown = true;
    f.totalQtyPicture = "99,999";
    return f;
}

namespace {
StockForm quantityOnlyForm(const std::string& docName, const std::string& name, const std::string& title, int stockMode) {
    StockForm f;
    f.docName = docName;
    f.head = heads(10, {at(14, "'" + name + "'", kBold)});
    append(f.head, titleLine(15, 14, title, kBold, 175, 185));
    append(f.head, heads(15, {at(65, stockModeText(stockMode), kBold)}));
    append(f.head, heads(23, {at(15, "Article", kBold), at(65, "Description"), right(160, "Quant.")}));
    f.qtyX = 160;
    // The additional text goes under the description, at the same x.
    f.extraX = 65;
    f.totalQtyPicture = "9,999,999";
    return f;
}
}  // namespace

StockForm groupStockForm(const std::string& groupName, int stockMode) {
    return quantityOnlyForm("LagerList", groupName, "XQ - Stocklist", stockMode);
}

StockForm supplierStockForm(const std::string& supplierName, int stockMode) {
    return quantityOnlyForm("LagerList_LFNR", supplierName, "XQ - Stock list", stockMode);
}

StockForm usGroupStockForm(const std::string& groupName, bool a4) {
    // The code column starts at 20, 5 mm further right than in the other forms. Head texts and
    // columns repeat the same x values, so they must be changed together.
    StockForm f;
    f.docName = "LagerList";
    f.linesPerPage = a4 ? 54 : 48;
    f.paper = a4 ? print::Paper::A4 : print::Paper::Letter;
    f.head = heads(10, {at(20, "'" + groupName + "'", kBold), right(170, "NO_PRICE", kBold)});
    append(f.head, titleLine(15, 20, "US - Stock list", kBold, 160, 170));
    append(f.head, heads(23, {at(20, "Article No.", kBold), at(75, "Description"), right(170, " qty.")}));
    f.headRuleX = 20, f.headRuleCount = 80;
    f.codeX = 20, f.descX = 75, f.qtyX = 170, f.extraX = 75;
    f.messageX = 75;
    f.totalRuleX = 20, f.totalRuleCount = 80, f.totalRuleWhenEmpty = true;
    f.totalQtyPicture = "9,999,999";
    return f;
}

// ---- lists ---------------------------------------------------------------------------------------

Result collectAndPrint(PrintHub& h, const std::function<std::vector<StockRow>()>& collect,
                       const std::function<StockForm()>& form) {
    // Declared outside the block because the rows must outlive the wait window and the open table.
    // They own their strings, so closing the table does not touch them.
    std::vector<StockRow> rows;
    {
        auto wait = WAITDLG(h);
        Result r = AOPEN_ARTDBF(h);
        // A failed open is handed back before anything is collected or printed; the wait object
        // goes out of scope on this path too.
        if (!r.ok()) return r;
        rows = collect();
        closeTables(h);
    }
    return printList(h, printStock(h, form(), rows));
}

Result APRLAGERLIST(PrintHub& h, std::string from, std::string to) {
    askPdf(h);
    // The subtitle is made from the limits as entered; stockRangeRows fills open ends in its own
    // copies, so those codes do not show up in the head.
    std::string sub = rangeSubtitle(from, to, false);
    return collectAndPrint(h, [&] { return stockRangeRows(h, from, to, false); }, [&] { return stockRangeForm(sub); });
}

Result APRLAGERLIST_US(PrintHub& h, bool a4, std::string from, std::string to) {
    askPdf(h, Language::Usa);
    std::string sub = rangeSubtitle(from, to, true);
    return collectAndPrint(h, [&] { return stockRangeRows(h, from, to, true); },
                           [&] { return usStockRangeForm(sub, a4); });
}

Result APRLAGERLIST_MINUS(PrintHub& h) {
    askPdf(h);
    return collectAndPrint(h, [&] { return negativeStockRows(h); }, [] { return negativeStockForm(); });
}

Result APRLAGERLIST_ARTGRP(PrintHub& h, std::string_view group, std::string_view groupName, int stockMode) {
    // The lambdas capture by reference, which holds because collectAndPrint calls them before it
    // returns.
    return collectAndPrint(h, [&] { return groupStockRows(h, group, stockMode); },
                           [&] { return groupStockForm(std::string(groupName), stockMode); });
}

Result APRLAGERLIST_LFNR(PrintHub& h, std::string_view supplier, std::string_view supplierName, int stockMode) {
    return collectAndPrint(h, [&] { return supplierStockRows(h, supplier, supplierName, stockMode); },
                           [&] { return supplierStockForm(std::string(supplierName), stockMode); });
}

Result APRLAGERLISTUS_ARTGRP(PrintHub& h, bool a4, std::string_view group, std::string_view groupName) {
    return collectAndPrint(h, [&] { return usGroupStockRows(h, group); },
                           [&] { return usGroupStockForm(std::string(groupName), a4); });
}

}  // namespace xq::printhub

/*
 * Builds stock-value lists for an article group or a supplier, and sums the same stock for a
 * display window. The German and export calls share valueList, while the US call has its own
 * branches because its modes, prices and stock figure differ. Both put the PDF question first,
 * then use the mode to pick a plain stock list, the totals or a priced list. For a priced list
 * they hand collectAndPrint one callback that collects rows and one that builds the page form. The
 * totals functions walk the article table themselves and pass a StockTotals to showTotals, which
 * displays it or returns its error.
 */
#include "printhub/stockvalues.h"

#include "common/fields.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"
#include "printhub/dialogs.h"
#include "printhub/output.h"
#include "printhub/stocklists.h"
#include "printhub/tables.h"

namespace xq::printhub {

namespace {

// Coordinates come as y, then x. Font and alignment are swapped on the way into HeadText, so a
// right-aligned text has to name its font as well.
HeadText text(double y, double x, std::string s, const print::Font& font = kNormal,
              print::HAlign align = print::HAlign::Left) {
    return HeadText{y, x, align, font, std::move(s)};
}

// Sums quantity and landed value over the selected articles in one pass. An article counts from
// its stock alone, so a group whose landed values are 0 still gives a valid result.
StockTotals totals(PrintHub& h, const Selection& sel, int stockMode, bool valueRight, const std::string& emptyMessage) {
    StockTotals t;
    auto wait = WAITDLG(h);
    if (Result r = AOPEN_ARTDBF(h); !r.ok()) {
        t.result = r;
        return t;
    }
    bool counted = false;
    bool rateRead = false;
    xbase::Table& art = area(h, "art");
    const ArticleRecord a{art, *h.fields.art};
    for (art.goTop(); !art.eof(); art.skip()) {
        // The `a` wrapper reads through the table's current record, so the same object serves each
        // article as the loop skips on.
        if (!sel.takes(a)) continue;
        double stock = stockOf(a, stockMode);
        // Negative stock is left out rather than subtracted: stocks of 5 and -2 total 5, not 3.
        if (stock <= 0) continue;
        counted = true;
        // Without the value right the configuration table stays closed and usdValued stays false,
        // so the window title carries no rate either.
        if (valueRight && xq::trim(a.text(a.f.IMPCURR)) == "USD" && !rateRead) {
            // The configuration record is read once, on the first article bought in USD.
            if (Result r = AOPEN_CNFDBF(h); !r.ok()) {
                // The article table is still open here and has to be closed before the error goes
                // back.
                closeTables(h);
                t.result = r;
                return t;
            }
            xbase::Table& cnf = area(h, "cnf");
            // An older configuration record without the rate values at 0.
            t.rate = common::numberAt(cnf, h.fields.cnf->INVUSD);
            // Closes the configuration table alone, because the loop still needs the article
            // table.
            closeTable(h, "cnf");
            rateRead = true;
            t.usdValued = true;
        }
        t.quantity += stock;
        // For an article not bought in USD the rate is ignored, so it does not matter that it may
        // still be 0 at this point.
        t.value += stock * landedUnitPrice(a, valueRight, t.rate);
    }
    closeTables(h);
    // Turns "nothing with stock" into an error result, so that showTotals returns the message
    // instead of displaying zeros.
    if (!counted) t = StockTotals{Result::error(emptyMessage)};
    return t;
}

// A failed result passes straight through and no window is shown. The value right travels along
// with the data, so the display can decide about the value line.
Result showTotals(PrintHub& h, const StockTotals& t, const std::string& title, const std::string& subtitle,
                  bool valueRight) {
    if (!t.result.ok()) return t.result;
    return SHOW_DATA(h, DisplayData{displayTitle(title, t), subtitle, t.quantity, t.value, valueRight});
}

Result unknownMode(int mode) {
    return Result::error("Werte-Auswahl (" + std::to_string(mode) + ") ist nicht vorgesehen !");
}

// Common path of the Group, GroupExport and Supplier forms. The key selects the articles, while
// the name serves the headings and messages.
Result valueList(PrintHub& h, ValueForm vf, int mode, std::string_view key, std::string_view name, int stockMode,
                 bool valueRight) {
    askPdf(h);
    bool supplier = vf == ValueForm::Supplier;
    // Modes 5 and 6 have no price label, so they must be handled before the label check below,
    // which would refuse them as unknown.
    if (mode == 5)
        return supplier ? APRLAGERLIST_LFNR(h, key, name, stockMode) : APRLAGERLIST_ARTGRP(h, key, name, stockMode);
    if (mode == 6) {
        if (supplier)
            return showTotals(h, AANZ_LAGERWERTGES_LFNR(h, key, name, stockMode, valueRight),
                              " Auswertung Lager nach Lieferant",
                              " '" + xq::right(key, 2) + "'  " + std::string(name), valueRight);
        return showTotals(h, AANZ_LAGERWERTGES_ARTGRP(h, key, name, stockMode, valueRight),
                          " Auswertung Lager nach ArtGrp", " '" + std::string(key) + "'  " + std::string(name),
                          valueRight);
    }
    // Stops an unknown mode before a table is opened. Mode 7 has the label "CANCEL" and passes, so
    // its list runs with unit prices of 0 from unitPrice.
    if (valueModeLabel(mode).empty()) return unknownMode(mode);
    std::string empty =
        vf == ValueForm::Group ? "Keine Artikel für ArtGrp '" + std::string(key) + "'  mit Lagerbestand > 0  gefunden !"
        : vf == ValueForm::GroupExport ? "NO articles  ArtGrp '" + std::string(key) + "'  found with stock > 0 !"
                                       : "Keine Artikel für Lieferant  '" + std::string(name) +
                                             "'  mit Lagerbestand > 0  gefunden !";
    Selection sel = supplier ? supplierSelection(key) : groupSelection(key);
    auto stock = [stockMode](const ArticleRecord& art) { return stockOf(art, stockMode); };
    auto price = [mode, valueRight](const ArticleRecord& art) { return unitPrice(art, mode, valueRight); };
    // Both callbacks capture locals of this call by reference, so collectAndPrint has to finish
    // with them before it returns.
    return collectAndPrint(h, [&] { return selectedRows(h, sel, stock, price, empty); },
                           [&] { return valueListForm(vf, std::string(name), mode, stockMode); });
}

}  // namespace

// Doubles as the check for a printable mode: an empty label makes valueList report an error. A new
// price mode needs an entry both here and in unitPrice.
std::string valueModeLabel(int mode) {
    switch (mode) {
        case 1: return "LANDED_EUR";
        case 2: return "EURO_GER";
        case 3: return "EURO_EXP";
        case 4: return "USD_MNK";
        case 7: return "CANCEL";
        default: return {};
    }
}

// The US numbering is separate: 3 and 4 are the stock list and the totals, handled before this is
// asked, and CANCEL is 5 instead of 7.
std::string usValueModeLabel(int mode) {
    switch (mode) {
        case 1: return "USA_DLR";
        case 2: return "USA_ENDKD";
        case 5: return "CANCEL";
        default: return {};
    }
}

// The value right affects mode 1 alone; the prices of modes 2 to 4 are returned whether or not it
// is given.
double unitPrice(const ArticleRecord& art, int mode, bool valueRight) {
    switch (mode) {
        case 1: return valueRight ? art.num(art.f.LANDED_EUR) : 0.0;
        case 2: return art.num(art.f.EURO_GER);
        case 3: return art.num(art.f.EURO_EXP);
        case 4: return art.num(art.f.USD_MNK);
        default: return 0.0;
    }
}

double usUnitPrice(const ArticleRecord& art, int mode) {
    return mode == 1 ? art.num(art.f.USA_DLR) : mode == 2 ? art.num(art.f.USA_ENDKD) : 0.0;
}

// The percentages compound. A price of 100 USD at rate 0.75 gives 75; 10 % freight makes 82.50,
// and 4 % duty on that makes 85.80, before the two fixed amounts are added.
double landedUnitPrice(const ArticleRecord& art, bool valueRight, double rate) {
    if (!valueRight) return 0.0;
    // Other currencies use the stored landed price as it stands, with no freight, duty or fixed
    // amounts added.
    if (xq::trim(art.text(art.f.IMPCURR)) != "USD") return art.num(art.f.LANDED_EUR);
    double price = art.num(art.f.IMPPREISLW) * rate;
    price += price * art.num(art.f.FRACHTANTL) / 100.0;   // freight
    price += price * art.num(art.f.ZOLLANTEIL) / 100.0;   // duty on the price with freight
    return price + art.num(art.f.CALCBETR1) + art.num(art.f.CALCBETR2);
}

// Page layout for the three forms. GroupExport switches the texts to English, and Supplier differs
// in lines per page, message position and the pictures of the totals.
StockForm valueListForm(ValueForm vf, const std::string& name, int mode, int stockMode) {
    bool english = vf == ValueForm::GroupExport;
    StockForm f;
    f.docName = english ? "stocklist" : "LagerList";
    f.linesPerPage = vf == ValueForm::Supplier ? 52 : 50;
    f.head = {text(10, 14, "'" + name + "'", kBold), text(10, 190, valueModeLabel(mode), kBold, print::HAlign::Right)};
    for (const HeadText& t : titleLine(15, 14, english ? "XQ - Stock List" : "XQ - Lagerliste", kBold, 180, 190))
        f.head.push_back(t);
    f.head.push_back(text(15, 62, english ? stockModeTextEnglish(stockMode) : stockModeText(stockMode), kBold));
    f.head.push_back(text(23, 15, english ? "Article No." : "Artikel Nr.", kBold));
    f.head.push_back(text(23, 62, english ? "Description" : "Bezeichnung"));
    f.head.push_back(text(23, 150, english ? " Qty." : "Menge", kNormal, print::HAlign::Right));
    f.head.push_back(text(23, 166, english ? "Single" : "Einzel", kNormal, print::HAlign::Right));
    f.head.push_back(text(23, 190, english ? "Value" : "Wert", kNormal, print::HAlign::Right));
    f.headRuleCount = 90;
    // These columns repeat the x positions of the column heads above (15, 62, 150, 166, 190). Move
    // a head and its column together.
    f.codeX = 15, f.descX = 62, f.qtyX = 150, f.priceX = 166, f.valueX = 190, f.extraX = 62;
    f.pricePicture = "99,999.99";
    f.valuePicture = "9,999,999.99";
    f.priceOnlyWhenPositive = true;
    f.messageX = vf == ValueForm::Supplier ? 15 : 56;
    f.totalRuleCount = 90;
    f.totalQtyPicture = vf == ValueForm::Supplier ? "@E 9,999,999" : "9,999,999";
    f.totalValuePicture = vf == ValueForm::Supplier ? "@E 9,999,999.99" : "9,999,999.99";
    return f;
}

// The US form takes 54 lines on A4 and 48 on Letter. Its left edge is 12, and the head and total
// rules start there too.
StockForm usValueListForm(const std::string& groupName, int mode, bool a4) {
    StockForm f;
    f.docName = "LagerList";
    f.linesPerPage = a4 ? 54 : 48;
    f.paper = a4 ? print::Paper::A4 : print::Paper::Letter;
    f.head = {text(10, 12, "'" + groupName + "'", kBold), text(10, 190, usValueModeLabel(mode), kBold, print::HAlign::Right)};
    for (const HeadText& t : titleLine(15, 12, "US - Stock list", kBold, 180, 190)) f.head.push_back(t);
    f.head.push_back(text(23, 12, "Article No.", kBold));
    f.head.push_back(text(23, 59, "Description"));
    f.head.push_back(text(23, 147, " qty.", kNormal, print::HAlign::Right));
    f.head.push_back(text(23, 166, "single", kNormal, print::HAlign::Right));
    f.head.push_back(text(23, 190, "value", kNormal, print::HAlign::Right));
    f.headRuleX = 12, f.headRuleCount = 91;
    f.codeX = 12, f.descX = 59, f.qtyX = 147, f.priceX = 166, f.valueX = 190, f.extraX = 59;
    f.pricePicture = "99,999.99";
    f.valuePicture = "9,999,999.99";
    f.priceOnlyWhenPositive = true;
    f.messageX = 56;
    f.totalRuleX = 12, f.totalRuleCount = 91, f.totalRuleWhenEmpty = true;
    f.totalQtyPicture = "9,999,999";
    f.totalValuePicture = "9,999,999.99";
    return f;
}

// Adds the rate with four decimals, so 0.75 appears as "0.7500", and only if totals read it for a
// USD article.
std::string displayTitle(std::string_view title, const StockTotals& t) {
    std::string out(title);
    if (t.usdValued) out += "  ( Kurs: " + xq::str(t.rate, 6, 4) + " EUR/USD )";
    return out;
}

StockTotals AANZ_LAGERWERTGES_ARTGRP(PrintHub& h, std::string_view group, std::string_view, int stockMode,
                                     bool valueRight) {
    return totals(h, groupSelection(group), stockMode, valueRight,
                  "Keine Artikel für ArtGrp '" + std::string(group) + "'  mit LagerWert > 0  gefunden !");
}

StockTotals AANZ_LAGERWERTGES_LFNR(PrintHub& h, std::string_view supplier, std::string_view supplierName,
                                   int stockMode, bool valueRight) {
    return totals(h, supplierSelection(supplier), stockMode, valueRight,
                  "Keine Artikel für Lieferant '" + std::string(supplierName) + "'  mit LagerWert > 0  gefunden !");
}

// Uses AKTBESTAND and the USA_DLR price, without stock modes or a rate. If no article matches, it
// returns a good result with zeros, unlike the German totals, so the window still opens.
StockTotals AANZ_LAGERWERTUS_ARTGRP(PrintHub& h, bool, std::string_view group, std::string_view, bool) {
    StockTotals t;
    auto wait = WAITDLG(h);
    if (Result r = AOPEN_ARTDBF(h); !r.ok()) {
        t.result = r;
        return t;
    }
    Selection sel = groupSelection(group);
    xbase::Table& art = area(h, "art");
    const ArticleRecord a{art, *h.fields.art};
    for (art.goTop(); !art.eof(); art.skip()) {
        double stock = a.num(a.f.AKTBESTAND);
        if (!sel.takes(a) || stock <= 0) continue;
        t.quantity += stock;
        t.value += stock * a.num(a.f.USA_DLR);
    }
    closeTables(h);
    return t;
}

Result APRLAGERWERTE_ARTGRP(PrintHub& h, int mode, std::string_view group, std::string_view groupName, int stockMode,
                            bool valueRight) {
    return valueList(h, ValueForm::Group, mode, group, groupName, stockMode, valueRight);
}

Result APRLAGERWERTEXP_ARTGRP(PrintHub& h, int mode, std::string_view group, std::string_view groupName, int stockMode,
                              bool valueRight) {
    return valueList(h, ValueForm::GroupExport, mode, group, groupName, stockMode, valueRight);
}

Result APRLAGERWERTE_LFNR(PrintHub& h, int mode, std::string_view supplier, std::string_view supplierName,
                          int stockMode, bool valueRight) {
    return valueList(h, ValueForm::Supplier, mode, supplier, supplierName, stockMode, valueRight);
}

// Modes 3 and 4 branch off first; 1, 2 and 5 have a label and go on to the priced list.
Result APRLAGERWERTEUS_ARTGRP(PrintHub& h, bool a4, int mode, std::string_view group, std::string_view groupName,
                              bool valueRight) {
    askPdf(h, Language::Usa);
    if (mode == 3) return APRLAGERLISTUS_ARTGRP(h, a4, group, groupName);
    if (mode == 4) {
        // For group "000" the subtitle is the name alone; other groups show their code in quotes
        // before it.
        std::string sub = group == "000" ? " " + std::string(groupName)
                                         : " '" + std::string(group) + "'  " + std::string(groupName);
        return showTotals(h, AANZ_LAGERWERTUS_ARTGRP(h, a4, group, groupName, valueRight), " US - Stock value", sub,
                          valueRight);
    }
    if (usValueModeLabel(mode).empty()) return unknownMode(mode);
    auto stock = [](const ArticleRecord& art) { return art.num(art.f.AKTBESTAND); };
    auto price = [mode](const ArticleRecord& art) { return usUnitPrice(art, mode); };
    return collectAndPrint(h, [&] { return selectedRows(h, groupSelection(group), stock, price,
                                                        "article with Stock>0 not found !"); },
                           [&] { return usValueListForm(std::string(groupName), mode, a4); });
}

}  // namespace xq::printhub

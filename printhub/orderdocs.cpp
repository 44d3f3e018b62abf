/*
 * Prints order confirmations, cancellations, lists of invoiced orders and an order overview for
 * one customer, with a preview. Most entry points set up a form and pass it to a shared routine:
 * collect copies the customer and the order lines into an OrderDoc, the tables are closed, and a
 * layout function draws the pages from that copy and the settings. Lookups that need the open
 * tables therefore belong before closeTables, which is reached on failure as well. The prepared
 * confirmations take another path: they read finished text lines from two tables and merely divide
 * them into pages.
 */
#include "printhub/orderdocs.h"

#include <memory>

#include "common/company.h"
#include "common/fields.h"
#include "common/orders.h"
#include "platform/print/pager.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"
#include "printhub/dialogs.h"
#include "printhub/output.h"
#include "printhub/stockprint.h"
#include "printhub/tables.h"
#include "printhub/vatcheck.h"

namespace xq::printhub {

using common::kExportSignatory;
using common::kLetterhead;

namespace {

constexpr auto L = print::HAlign::Left;
constexpr auto R = print::HAlign::Right;
// Goes on the second copy of the German and of the prepared confirmations, with blanks for the
// date and the way the customer received the first.
const char* const kReceipt = "Kunde erhielt Bestätigung am : [___.___.___] per Fax [__], per Post [__]";

std::string trimmed(const xbase::Table& t, int field) { return xq::alltrim(t.str(field)); }
// Formats to ten places without decimals and strips the padding, so 30.0 becomes "30".
std::string num(double v) { return xq::alltrim(xq::str(v, 10, 0)); }

// One order line as the forms print it, copied out so that it outlives the open tables. The
// description, the additional text and the volume are looked up for the English reading alone; in
// a German document bez and zustext stay empty and articleFound keeps its true.
struct Item {
    std::string aufNr, aufNrKd, artnr, usCode, bez, zustext, text, bearb, faktNr;
    double quantity = 0, unit = 0, total = 0;
    xq::Date shipDate;
    double skonto = 0, zz1 = 0, zz2 = 0, zz3 = 0;
    bool articleFound = true;
};

// The customer fields the forms print, trimmed; numbers as whole numbers, a set flag as "T". A
// field the customer table lacks (the street lines, the tax number, the US flag of some tables)
// is empty.
struct CustomerText {
    std::string KDNR, NAME1, NAME2, STRASSE, ADR1, ADR2, PLZ, ORT, LAND, VORWAHL, TELEFAX, EUROID, DIC_NO, ZAHLART, ZZ1,
        SKONTO, IS4USCA;

    CustomerText() = default;
    CustomerText(const xbase::Table& kd, const common::CustomerFields& f) {
        // A handle below 0 marks a column the table does not have, and reading it would be an
        // invalid field access.
        auto text = [&](int i) { return i < 0 ? std::string() : xq::alltrim(kd.str(i)); };
        KDNR = text(f.KDNR);
        NAME1 = text(f.NAME1);
        NAME2 = text(f.NAME2);
        STRASSE = text(f.STRASSE);
        ADR1 = text(f.ADR1);
        ADR2 = text(f.ADR2);
        PLZ = text(f.PLZ);
        ORT = text(f.ORT);
        LAND = text(f.LAND);
        VORWAHL = text(f.VORWAHL);
        TELEFAX = text(f.TELEFAX);
        EUROID = text(f.EUROID);
        DIC_NO = text(f.DIC_NO);
        ZAHLART = text(f.ZAHLART);
        ZZ1 = num(kd.num(f.ZZ1));
        SKONTO = num(kd.num(f.SKONTO));
        IS4USCA = common::flagAt(kd, f.IS4USCA) ? "T" : "";
    }
};

// One document: the customer, its items and what the items say about the whole.
struct OrderDoc {
    // The customer is filled before any order is read. Most of the remaining values are running
    // ones: collect overwrites or adds to them order by order, so their meaning depends on the
    // sequence of the order numbers.
    CustomerText cust;
    std::vector<Item> items;
    double total = 0;
    xq::Date orderDate;
    // The first order sets firstCurrency, while the other three end up with the values of the last
    // one. The English total line prints the first currency and the German column heads the last.
    std::string firstCurrency, lastCurrency, orderKind, lastBearb;
    // Overwritten with each order, so the last one decides whether the whole document counts as a
    // credit note.
    bool credit = false;
    double volume = 0;
    std::string shippingText;
};

// Reads the customer and the order lines of the order numbers; the tables stay open for the
// lookups of the forms and are closed by the caller.
Result collect(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers, bool english,
               bool depot, bool shipping, OrderDoc& d) {
    // The customer comes first, so an unknown customer number ends the work before the order
    // tables are opened.
    Result r = AOPEN_KDDBF(h);
    if (!r.ok()) return r;
    xbase::Table& kd = area(h, "kd");
    const common::CustomerFields& c = *h.fields.kd;
    // Where the seek stops is not taken as proof of a hit. The record must carry the same number
    // after both sides are trimmed; otherwise padding could hide a match or a neighbouring
    // customer could be printed.
    kd.seek(xq::Value(kdnr), true);
    if (kd.eof() || xq::alltrim(kd.str(c.KDNR)) != xq::alltrim(kdnr))
        return Result::error("Kunde mit KdNr '" + kdnr + "' nicht gefunden !");
    d.cust = CustomerText(kd, c);
    if (!(r = AOPEN_AUFDBF(h)).ok()) return r;
    // The German forms print the article number without a description, so they do without the
    // article table.
    if (english && !(r = AOPEN_ARTDBF(h)).ok()) return r;
    if (!(r = AOPEN_AUFTXTDBF(h)).ok()) return r;
    xbase::Table& auf = area(h, "auf");
    const common::OrderLineFields& a = *h.fields.auf;
    // The seeks below pass an order number, so the index over order numbers has to be the active
    // one; under another order the key would be compared with something else.
    auf.setOrder(common::orders::AUF_ORDER_NO);
    const bool exportForm = h.branch == "EXP";
    // One record is read for each number, and the first number not found fails the whole document.
    // A number given twice is printed twice and counted twice in the total.
    for (const std::string& no : orderNumbers) {
        if (!auf.seek(xq::Value(no), false)) return Result::error("Auftrag mit AufNr '" + no + "' nicht gefunden !");
        Item it;
        // Left as stored, unlike the trimmed fields below, and handed to the order text lookup in
        // that form.
        it.aufNr = auf.str(a.AUF_NR);
        it.aufNrKd = trimmed(auf, a.AUFNRKD);
        it.artnr = trimmed(auf, a.ARTNR);
        it.quantity = auf.num(a.ANZ);
        it.total = auf.num(a.GESAMT);
        // The unit price is worked out from the line total: 12 pieces at 54.00 give 4.50. A
        // quantity of 0 gives a price of 0 instead of a division by zero.
        it.unit = it.quantity == 0 ? 0 : it.total / it.quantity;
        // Depot documents show pieces in place of money: 12 pieces become a unit of 1 and a total
        // of 12, so the document total is the number of pieces. The export branch keeps its prices
        // even when depot is set.
        if (depot && !exportForm) {
            it.unit = 1;
            it.total = it.quantity;
        }
        xq::Date ship = auf.date(a.LFTERMIN);
        // A delivery date in the year 2999 is replaced by the empty date; other dates pass through
        // unchanged.
        it.shipDate = ship.year() == 2999 ? xq::Date() : ship;
        it.bearb = trimmed(auf, a.BEARB);
        it.skonto = auf.num(a.SKONTO);
        it.zz1 = auf.num(a.ZZ1);
        it.zz2 = auf.num(a.ZZ2);
        it.zz3 = auf.num(a.ZZ3);
        it.faktNr = trimmed(auf, a.FAKT_NR);
        it.text = xq::alltrim(CGET_AUFTXT(h, auf.str(a.KDNR), it.aufNr));
        const bool creditLine = auf.num(a.GSART) > 0;
        if (english) {
            // An article that is not found is no error at this point: the line goes on with an
            // empty description and the flag records it. The order overview is the caller that
            // turns the flag into an error.
            Lookup bez = AGET_ARTBEZ(h, it.artnr);
            it.articleFound = bez.code == 0;
            it.bez = it.articleFound ? xq::alltrim(bez.value) : std::string();
            it.zustext = xq::alltrim(AGET_ZUSTEXT(h, it.artnr).value);
            if (exportForm) {
                // Looked up for the export branch alone, and printed later just for customers with
                // the US flag. If the lookup fails the code stays empty and the plain article
                // number is used.
                Lookup us = AGET_ISN(h, it.artnr);
                if (us.code == 0) it.usCode = xq::alltrim(us.value);
            }
            // Credit lines are left out of the shipment volume, though their amounts do go into
            // the total.
            if (!creditLine) d.volume += NGETVOLUME(h, it.artnr, it.quantity);
        }
        // The item is appended at the end of the loop body, so an empty list here means the first
        // order. With a first order in EUR and a second in CZK, firstCurrency stays EUR and
        // lastCurrency becomes CZK.
        if (d.items.empty()) {
            d.orderDate = auf.date(a.AUF_VOM);
            d.firstCurrency = trimmed(auf, a.CURR);
        }
        d.lastCurrency = trimmed(auf, a.CURR);
        d.orderKind = trimmed(auf, a.AUF_ART);
        d.lastBearb = it.bearb;
        d.credit = creditLine;
        d.total += it.total;
        // The item is moved away here, so whatever is taken from it for the document has to be
        // read before this line.
        d.items.push_back(std::move(it));
    }
    // The document prints the shipping address of its last item; forms without the address do
    // not look it up (a missing delivery-address table would be reported for nothing).
    if (shipping && !d.items.empty()) {
        // The order table still stands on the record of the last number sought, which is what
        // makes this the last item's address. Code that moves the table must not come between the
        // loop and this line.
        std::string adrNo = trimmed(auf, a.LF_ADR);
        // An order without an address number ships to the main address. That gets a fixed text, in
        // German for branch XQ and in English for the others, without a lookup.
        if (adrNo.empty()) {
            d.shippingText = h.branch == "XQ" ? "Hauplieferadresse" : "Main shipping address";
        } else {
            // The export branch has its own address table with a leading X: XLF_ADR.DBF with
            // xlf_adr.ntx, against LF_ADR.DBF with lf_adr.ntx for the rest.
            std::string x = exportForm ? "X" : "";
            d.shippingText = CGETLFADR(h, x + "LF_ADR.DBF", xq::lower(x) + "lf_adr.ntx", auf.str(a.KDNR), adrNo);
        }
    }
    return Result::done();
}

// Translates the order kind for the sentence below the title. A code missing from the chosen list
// gets the text of its first entry, so ADM reads "Vertreter-Auftrag" in German but "Email-Order"
// in English. The first entry of each list is thus the default and has to stay in front.
std::string kindText(const std::string& code, bool english) {
    static const std::vector<std::pair<std::string, std::string>> german = {
        {"TEL", "Tel/Fax-Auftrag"}, {"ADM", "Vertreter-Auftrag"}, {"XQM", "Hausmesse-Auftrag"}, {"FFM", "Ffm.Messe-Auftrag"}};
    static const std::vector<std::pair<std::string, std::string>> englishKinds = {
        {"EML", "Email-Order"}, {"FAX", "Fax-Order"}, {"FFM", "Messe-Order"}, {"ERS", "Warranty"}, {"VIS", "Personal Order"}};
    const auto& kinds = english ? englishKinds : german;
    for (const auto& [c, text] : kinds)
        if (c == code) return text;
    return kinds.front().second;
}

// Keeps the order of kLetterhead. Both layouts index the first five lines directly, so the list
// must hold at least five.
std::vector<std::string> letterhead(const PrintHub& h) {
    std::vector<std::string> out;
    for (const settings::Setting& s : kLetterhead) out.push_back(h.settings.str(s));
    return out;
}

// ---- the German forms ------------------------------------------------------------------------------

print::Document germanDocument(const PrintHub& h, const OrderDoc& d, int kind, const std::string& vatId,
                               const std::string& clerk, bool depot, bool shippingLine) {
    print::Document doc("AufBest");
    const xq::DateFormat df = h.dateFormat();
    const std::vector<std::string> lh = letterhead(h);
    // Kind 1 is the confirmation; any other value gives the list of invoiced orders, with another
    // title and the invoice number above each item.
    const bool confirmation = kind == 1;
    // Both copies go into one document. Each has a pager of its own, so page numbers start again
    // at 1, and the second copy begins on a new page.
    for (int copy = 1; copy <= 2; ++copy) {
        if (copy == 2) doc.newPage();
        print::LinePager pager(doc, 49, 9, 5, [&](print::LinePager& p, int page) {
            doc.text(10, 185, "Id.Nr. " + vatId, R, kCourier);
            const double lhY[] = {15, 20, 25, 35, 40};
            for (int i = 0; i < 5; ++i) doc.text(lhY[i], 185, lh[size_t(i)], R, kCourier);
            // With a second name the first one moves up a line, so the last name line stands at 55
            // either way, right above the street.
            if (!d.cust.NAME2.empty()) {
                doc.text(50, 14, d.cust.NAME1, L, kCourier);
                doc.text(55, 14, d.cust.NAME2, L, kCourier);
            } else {
                doc.text(55, 14, d.cust.NAME1, L, kCourier);
            }
            doc.text(60, 14, d.cust.STRASSE, L, kCourier);
            doc.text(70, 14, d.cust.PLZ + " " + d.cust.ORT, L, kCourier);
            doc.text(75, 14, "Fax-Nr. " + d.cust.VORWAHL + " " + d.cust.TELEFAX, L, kCourier);
            if (confirmation) {
                doc.text(95, 14, "A U F T R A G S B E S T Ä T I G U N G", L, kCourier);
                doc.text(105, 14,
                         "wir bestätigen den " + kindText(d.orderKind, false) + " vom " + xq::dtoc(d.orderDate, df) +
                             " wie folgt :",
                         L, kCourier);
            } else {
                doc.text(95, 14, "L I S T E  F A K T U R I E R T E R  A U F T R Ä G E", L, kCourier);
                doc.text(100, 14, std::string(60, '='), L, kCourier);
            }
            if (page > 1) doc.text(95, 185, "Seite  " + std::to_string(page), R, kCourier);
            doc.text(118, 148, "voraus-", R, kCourier);
            doc.text(122, 105, d.lastCurrency, R, kCourier);
            doc.text(122, 128, d.lastCurrency, R, kCourier);
            doc.text(122, 148, "sichtl.", R, kCourier);
            textRow(doc, 126, kCourier, {{14, "Auf-Nr."}, {30, "Artikel"}, {85, "Anz.", R}, {105, "einzel", R},
                    {128, "gesamt", R}, {148, "Versand", R}, {156, "VK", R}, {167, "Skto", R},
                    {170, "Ziel"}});
            doc.text(130, 14, std::string(82, '-'), L, kCourier);
            // The head is drawn at fixed heights, which the pager knows nothing of. Setting the
            // counter makes the item lines continue below the column heads; a taller head needs a
            // higher value here.
            p.setCounter(24);
        });
        for (const Item& it : d.items) {
            pager.beforeItem();
            std::string ref = confirmation
                                  ? "Ihre Auftrags-Nummer : " + (it.aufNrKd.empty() ? "wurde nicht erteilt" : it.aufNrKd)
                                  : "Rechnungs-Nr. " + it.faktNr;
            doc.text(pager.next(), 14, ref, L, kCourier);
            double y = pager.next();
            doc.text(y, 14, it.aufNr, L, kCourier);
            doc.text(y, 30, it.artnr, L, kCourier);
            doc.text(y, 85, pictured(it.quantity, "99999"), R, kCourier);
            doc.text(y, 105, pictured(it.unit, "99,999.99"), R, kCourier);
            doc.text(y, 128, pictured(it.total, "999,999.99"), R, kCourier);
            doc.text(y, 148, xq::dtoc(it.shipDate, df), R, kCourier);
            doc.text(y, 157, it.bearb, R, kCourier);
            doc.text(y, 167, pictured(it.skonto, "9") + "%", R, kCourier);
            doc.text(y, 173, pictured(it.zz1, "999"), R, kCourier);
            doc.text(y, 179, pictured(it.zz2, "999"), R, kCourier);
            doc.text(y, 185, pictured(it.zz3, "999"), R, kCourier);
            // The order text takes a line just when there is one, so an item is two or three lines
            // high.
            if (!it.text.empty()) doc.text(pager.next(), 22, it.text, L, kCourier);
        }
        // Page 0 means no item has started a page. Starting one here gives an empty list its head
        // before the closing lines are placed.
        if (pager.page() == 0) pager.beforeItem();
        doc.text(pager.next(), 14, std::string(82, '-'), L, kCourier);
        doc.text(pager.next(), 128, pictured(d.total, "99,999,999.99"), R, kCourier);
        // printGerman passes the same shippingLine to collect, so the address text has been filled
        // whenever this line is printed. Credit notes and depot documents go without it.
        if (shippingLine && !d.credit && !depot)
            doc.text(pager.next(2), 14, "Shipping address : " + d.shippingText, L, kCourier);
        doc.text(pager.next(2), 14, "Vielen Dank für Ihren Auftrag, Ihr" + clerk, L, kCourier);
        if (copy == 2) doc.text(pager.next(), 14, kReceipt, L, kCourier);
    }
    return doc;
}

// ---- the English forms -----------------------------------------------------------------------------

enum class VatNote { None, EuroId, CzechTaxNo };

// The switches by which the English forms differ. The defaults make up the UK form, so changing
// one here changes every form that does not set that field itself.
struct EnglishForm {
    int linesPerPage = 60;
    bool exportRules = false;       // page checks, address, item lines and US codes of the export form
    bool usAddress = false;         // fax line above the country
    bool paymentTerms = true;
    VatNote vatNote = VatNote::EuroId;
    bool emptyLineAfterVatNote = false;
    bool shippingAddress = true;
    bool depotHidesAddress = true;
    bool exportSignatory = false;   // signed by the export department's signatory, not by the user
    bool a4 = true;
    xq::DateFormat dates;
};

// A fixed format for the CZ, PL, BN and US forms; the UK and the export form follow the date
// format of the hub instead.
const xq::DateFormat kDayMonthYear{"dd/mm/yy", 1990};

// The UK form; the other English forms are this one with their differences.
EnglishForm ukForm(const PrintHub& h) {
    EnglishForm f;
    f.dates = h.dateFormat();
    return f;
}

print::Document englishDocument(const PrintHub& h, const OrderDoc& d, const EnglishForm& f, bool cancellation,
                                bool depot, bool a4, const std::string& signature) {
    // One copy, without the receipt line, unlike the German document.
    print::Document doc("AufBest");
    doc.setPaper(a4 ? print::Paper::A4 : print::Paper::Letter);
    const std::vector<std::string> lh = letterhead(h);
    const std::string kdnr = d.cust.KDNR;
    const bool is4us = !d.cust.IS4USCA.empty();
    print::LinePager pager(doc, f.linesPerPage, 9, 4, [&](print::LinePager& p, int page) {
        auto at = [&](double y, const std::string& s) { doc.text(y, 10, s, L, kCourier); };
        at(10, "Datum " + xq::dtoc(h.clock().today, f.dates) + " Cust.# " + kdnr + "  " +
                   (d.credit ? "Credit Note " : "Order ") + (cancellation ? "Cancellation" : "Confirmation"));
        const double lhY[] = {14, 18, 22, 30, 34};
        for (int i = 0; i < 5; ++i) at(lhY[i], lh[size_t(i)]);
        if (!d.cust.NAME2.empty()) {
            at(48, d.cust.NAME1);
            at(52, d.cust.NAME2);
        } else {
            at(52, d.cust.NAME1);
        }
        // The export form prints the single street field, the others the two free address lines,
        // and the place follows at the same height for both.
        if (f.exportRules) {
            at(56, d.cust.STRASSE);
        } else {
            at(56, d.cust.ADR1);
            at(60, d.cust.ADR2);
        }
        at(68, d.cust.PLZ + " " + d.cust.ORT);
        std::string fax = "Fax-Nr. " + d.cust.VORWAHL + " " + d.cust.TELEFAX;
        // Country and fax swap heights in the US form: fax at 73 and country at 78, the reverse
        // elsewhere.
        at(f.usAddress ? 78 : 73, d.cust.LAND);
        at(f.usAddress ? 73 : 78, fax);
        at(83, f.exportRules ? "Id.Nr. " + d.cust.EUROID : "Id.Nr. " + d.cust.EUROID + ", Customer No. " + kdnr);
        at(100, std::string("O R D E R - ") + (cancellation ? "C A N C E L L A T I O N" : "C O N F I R M A T I O N") +
                    "  Page # " + std::to_string(page));
        at(110, std::string("we ") + (cancellation ? "cancel " : "confirm ") + "your " + kindText(d.orderKind, true) +
                    " from " + xq::dtoc(d.orderDate, f.dates) + " as follows :");
        textRow(doc, 122, kCourier, {{10, "Order #"}, {26, "item"}, {71, "description"}, {155, "qty.", R},
                {175, "single", R}, {195, "delivery", R, &kCourierBold}});
        doc.text(126, 10, std::string(88, '-'), L, kCourier);
        // Serves the same purpose as in the German head: the items continue below the fixed part,
        // which reaches further down here.
        p.setCounter(29);
    });
    const size_t n = d.items.size();
    for (size_t i = 0; i < n; ++i) {
        const Item& it = d.items[i];
        // Keeps the last two items together in the export form. With 58 lines and the counter at
        // 54, 54 + 4 reaches the limit, so the counter is set to full and beforeItem breaks the
        // page ahead of the last item but one. A document with one item skips the check.
        if (f.exportRules && n >= 2 && i == n - 2 && pager.counter() + 4 >= f.linesPerPage)
            pager.setCounter(f.linesPerPage);
        pager.beforeItem();
        doc.text(pager.next(), 10, "Your Order No :  " + (it.aufNrKd.empty() ? std::string("-") : it.aufNrKd), L,
                 kCourier);
        double y = pager.next();
        // A US customer of the export form sees the US code first and the own number in brackets,
        // for example "A12   ( G-1 )". If one of the conditions fails, the article number stands
        // alone.
        std::string article = f.exportRules && is4us && !it.usCode.empty() ? it.usCode + "   ( " + it.artnr + " )"
                                                                           : it.artnr;
        doc.text(y, 10, it.aufNr, L, kCourier);
        doc.text(y, 26, article, L, kCourier);
        if (f.exportRules) {
            doc.text(y, 150, pictured(it.quantity, "99999"), R, kCourier);
            doc.text(y, 175, pictured(it.unit, "9,999,999.99"), R, kCourier);
        } else {
            doc.text(y, 71, it.bez, L, kCourier);
            doc.text(y, 155, pictured(it.quantity, "99999"), R, kCourier);
            doc.text(y, 175, pictured(it.unit, "99,999.99"), R, kCourier);
        }
        doc.text(y, 195, xq::dtoc(it.shipDate, f.dates), R, kCourierBold);
        // The export item line has no room for the description, which goes on a second line even
        // if it is empty. The other forms print it in the item line and spend a further line just
        // on an existing additional text.
        if (f.exportRules)
            doc.text(pager.next(), 21, it.bez + "  " + it.zustext, L, kCourier);
        else if (!it.zustext.empty())
            doc.text(pager.next(), 71, it.zustext, L, kCourier);
        if (!it.text.empty()) {
            doc.text(pager.next(), 21, it.text, L, kCourier);
            // Leaves an empty line after an order text, to set it apart from the next item.
            pager.next();
        }
    }
    if (!f.exportRules) {
        // Keeps room for the totals: with 60 lines a counter of 52 or more forces a new page,
        // since 52 + 8 reaches the limit. The export form relies on its check before the last two
        // items instead. The beforeItem call also starts the page of a document without items.
        if (pager.counter() + 8 >= f.linesPerPage) pager.setCounter(f.linesPerPage);
        pager.beforeItem();
    }
    auto at = [&](double y, const std::string& s) { doc.text(y, 10, s, L, kCourier); };
    at(pager.next(), std::string(88, '-'));
    double y = pager.next();
    doc.text(y, 145, "total " + d.firstCurrency, R, kCourier);
    doc.text(y, 175, pictured(d.total, "99,999,999.99"), R, kCourier);
    at(pager.next(), std::string(88, '-'));
    at(pager.next(), "approx. volume of shipment : " + pictured(d.volume, "999.999") + " cub.-meter");
    pager.next();
    // Credit notes and cancellations state no payment terms, whatever the form says.
    if (f.paymentTerms && !d.credit && !cancellation) {
        at(pager.next(), "Payment terms : " + d.cust.ZAHLART + ", " + d.cust.ZZ1 + " days, " + d.cust.SKONTO +
                             "% discount");
        pager.next();
    }
    // The note appears when the number fails the check, an empty one included if LVALIDUSTID
    // rejects it. The Czech form tests DIC_NO instead of EUROID. The rate of 19 % is part of both
    // texts, so a new rate has to be entered in each.
    if (f.vatNote == VatNote::EuroId && !LVALIDUSTID(d.cust.EUROID)) {
        at(pager.next(), "As you do not have a VAT Registration Number, the invoice");
        at(pager.next(), "will additionally include the current german VAT ( 19% )");
        if (f.emptyLineAfterVatNote) pager.next();
    } else if (f.vatNote == VatNote::CzechTaxNo && !LVALIDUSTID(d.cust.DIC_NO)) {
        at(pager.next(), "Ponevadz Vase  cislo DIC neni registrovane v nasem systemu");
        at(pager.next(), "musi byt  vyse uvedena objednavka uhrazena vcetne dane z pridane hodnoty.");
        at(pager.next(), "Podle nemeckeho zakonu cini dan z pridane hodnoty 19 %");
    }
    // collect was given the same shippingAddress flag, so a form that prints the line has had the
    // text looked up. The US form turns both off together.
    if (f.shippingAddress && !d.credit && !cancellation && !(f.depotHidesAddress && depot))
        at(pager.next(2), "Shipping address : " + d.shippingText);
    at(pager.next(2), "Thanks for your order.");
    at(pager.next(), "With best regards");
    at(pager.next(), signature);
    return doc;
}

}  // namespace

namespace {

// Collects the German document and prints it with preview; the XQ form adds the shipping address.
Result printGerman(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers, int kind,
                   bool depot, const std::string& vatId, bool shippingLine) {
    auto wait = WAITDLG(h);
    OrderDoc d;
    Result r = collect(h, kdnr, orderNumbers, false, depot, shippingLine, d);
    Lookup clerk;
    if (r.ok()) {
        // The German forms insist on a known clerk for the last order, because the name goes into
        // the closing line; an unknown one fails the document. It is looked up after collect
        // succeeded and before the tables are closed.
        clerk = AGETBEARB(h, d.lastBearb, false, true);
        if (clerk.code != 0) r = Result::error(clerk.text);
    }
    // One close serves success and failure alike. The document can be drawn afterwards because
    // OrderDoc holds copies and no references into the tables.
    closeTables(h);
    if (!r.ok()) return r;
    print::Document doc = germanDocument(h, d, kind, vatId, clerk.value, depot, shippingLine);
    // Takes the wait box down before the preview comes up. On the error returns above it goes when
    // the variable leaves its scope.
    wait.reset();
    return printWithPreview(h, doc);
}

// Collects an English document in form `f` and prints it with preview.
Result printEnglish(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers,
                    const EnglishForm& f, bool cancellation, bool depot) {
    std::string signature;
    // The export signature comes from the settings, so that form needs no user lookup. The other
    // forms fall back to the user code instead of failing, unlike the clerk of the German forms.
    if (f.exportSignatory) {
        signature = h.settings.str(kExportSignatory);
    } else {
        // The user's full name; the user code when the users table does not know the user.
        Lookup me = AGETBEARB(h, xq::alltrim(h.user), false, false);
        signature = me.code == 0 ? xq::alltrim(me.value) : xq::alltrim(h.user);
    }
    auto wait = WAITDLG(h);
    OrderDoc d;
    Result r = collect(h, kdnr, orderNumbers, true, depot, f.shippingAddress, d);
    closeTables(h);
    if (!r.ok()) return r;
    print::Document doc = englishDocument(h, d, f, cancellation, depot, f.a4, signature);
    wait.reset();
    return printWithPreview(h, doc);
}

}  // namespace

Result APRAUFTRAG(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers, int kind,
                  bool depot, const std::string& vatId) {
    return printGerman(h, kdnr, orderNumbers, kind, depot, vatId, false);
}

Result APRAUFTRAG_XQ(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers, int kind,
                     bool depot, const std::string& vatId) {
    return printGerman(h, kdnr, orderNumbers, kind, depot, vatId, true);
}

Result APRAUFTRAG_EXP(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers,
                      bool cancellation) {
    EnglishForm f = ukForm(h);
    f.linesPerPage = 58;
    // This flag steers the layout, whereas collect goes by the branch of the hub. The US codes and
    // the export address table are used just when that branch is EXP, so the two have to agree.
    f.exportRules = true;
    f.paymentTerms = false;
    f.vatNote = VatNote::None;
    f.depotHidesAddress = false;
    f.exportSignatory = true;
    // The export form has no depot documents: prices always come from the line.
    return printEnglish(h, kdnr, orderNumbers, f, cancellation, false);
}

Result APRAUFTRAG_ENG(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers,
                      bool cancellation, bool depot) {
    return printEnglish(h, kdnr, orderNumbers, ukForm(h), cancellation, depot);
}

Result APRAUFTRAG_CZ(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers,
                     bool cancellation, bool depot) {
    EnglishForm f = ukForm(h);
    f.dates = kDayMonthYear;
    f.paymentTerms = false;
    // Moves the check to the tax number field DIC_NO and the note to Czech; the customer's EUROID
    // is still printed in the address block.
    f.vatNote = VatNote::CzechTaxNo;
    return printEnglish(h, kdnr, orderNumbers, f, cancellation, depot);
}

Result APRAUFTRAG_PL(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers,
                     bool cancellation, bool depot) {
    EnglishForm f = ukForm(h);
    f.dates = kDayMonthYear;
    return printEnglish(h, kdnr, orderNumbers, f, cancellation, depot);
}

Result APRAUFTRAG_BN(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers,
                     bool cancellation, bool depot) {
    // Ends up with the same settings as APRAUFTRAG_PL: the UK form with the fixed date format.
    EnglishForm f = ukForm(h);
    f.dates = kDayMonthYear;
    return printEnglish(h, kdnr, orderNumbers, f, cancellation, depot);
}

Result APRAUFTRAG_US(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers,
                     bool cancellation, bool depot, bool a4) {
    EnglishForm f = ukForm(h);
    f.dates = kDayMonthYear;
    // The page length goes with the paper, so the two must be changed together. The totals move to
    // a new page from a counter of 54 on A4 and of 46 on Letter.
    f.linesPerPage = a4 ? 62 : 54;
    f.usAddress = true;
    f.emptyLineAfterVatNote = true;
    // Also spares the lookup, since collect gets this flag and then leaves the address table
    // alone.
    f.shippingAddress = false;
    f.a4 = a4;
    return printEnglish(h, kdnr, orderNumbers, f, cancellation, depot);
}

// ---- the prepared confirmations --------------------------------------------------------------------

print::Document preparedConfirmation(const std::vector<std::string>& head, const std::vector<std::string>& body,
                                     bool continuationPages) {
    print::Document doc("List");
    const print::Font font{"Courier New", 9, false};
    constexpr int kLines = 64;
    for (int copy = 1; copy <= 2; ++copy) {
        // If head and body are both empty the first copy draws nothing, and a page break would put
        // out a blank page ahead of the second.
        if (copy == 2 && !doc.empty()) doc.newPage();
        // Starting with a full counter makes the first body line open page 1 through the ordinary
        // overflow test. Page 0 stands for a copy that has no page yet.
        int page = 0, counter = kLines;
        auto newPage = [&]() {
            if (page > 0) doc.newPage();
            ++page;
            counter = 0;
            // Without continuation pages the full head is repeated on each page; with them it
            // appears on page 1 and later pages get the short heading below. Each head line moves
            // the counter, so a longer head leaves less room for the body.
            if (!continuationPages || page == 1) {
                for (const std::string& line : head) {
                    ++counter;
                    doc.text(8 + 4.0 * counter, 14, line, L, font);
                }
                return;
            }
            ++counter;
            double y = 8 + 4.0 * counter;
            doc.text(y, 14, "Fortsetzung Auftragsbestätigung", L, font);
            doc.text(y, 190, "Seite  " + std::to_string(page), R, font);
            doc.text(y + 2, 14, std::string(92, '-'), L, font);
            // Counts the rule and the space after it. The heading uses up 3 lines in total, so the
            // first body line is the 4th and stands at 9 + 4 * 4 = 25, clear of the rule at 14.
            counter += 2;
        };
        for (size_t n = 1; n <= body.size(); ++n) {
            bool forced = continuationPages ? n >= 37 && (n - 37) % 56 == 0 : n % 28 == 1;
            if ((page > 0 && forced) || counter >= kLines) newPage();
            ++counter;
            doc.text(9 + 4.0 * counter, 14, body[n - 1], L, font);
        }
        // An empty body never enters the loop, so the head is printed here.
        if (page == 0) newPage();
        if (copy == 2) {
            counter += 2;
            doc.text(9 + 4.0 * counter, 14, kReceipt, L, font);
        }
    }
    return doc;
}

namespace {
Result prepared(PrintHub& h, const std::string& bodyTable, const std::string& headTable, bool continuation) {
    std::vector<std::string> head, body;
    Result r = readLineTable(h, headTable, head);
    // The body is read just when the head could be read, and a failure of either leaves nothing
    // printed.
    if (r.ok()) r = readLineTable(h, bodyTable, body);
    closeTables(h);
    if (!r.ok()) return r;
    // The continuation form leaves out the first line of the head table. The test for empty is
    // needed because erasing from an empty vector is undefined.
    if (continuation && !head.empty()) head.erase(head.begin());
    return printWithPreview(h, preparedConfirmation(head, body, continuation));
}
}  // namespace

Result APRAUFBEST(PrintHub& h, const std::string& bodyTable, const std::string& headTable) {
    return prepared(h, bodyTable, headTable, false);
}

// Differs from APRAUFBEST in dropping the first head line and in using the short heading from page
// 2 on, which gives those pages 56 body lines instead of 28.
Result APRAUFBEST_SELF(PrintHub& h, const std::string& bodyTable, const std::string& headTable) {
    return prepared(h, bodyTable, headTable, true);
}

// ---- the order overview ----------------------------------------------------------------------------

Result APRAUFLIST(PrintHub& h, const std::string& kdnr, const std::vector<std::string>& orderNumbers, bool depot) {
    auto wait = WAITDLG(h);
    OrderDoc d;
    // Asks for the English reading in every branch, the German one included, because that is what
    // makes collect look up the articles. The checks and descriptions below depend on it.
    Result r = collect(h, kdnr, orderNumbers, true, depot, false, d);   // the overview prints no address
    // Stricter than the confirmations: each item needs a known article and a known clerk. The loop
    // ends at the first failure, so the message names the first bad order, and it does not start
    // if collect has failed.
    for (size_t i = 0; r.ok() && i < d.items.size(); ++i) {
        const Item& it = d.items[i];
        if (!it.articleFound)
            r = Result::error("Auftrag mit AufNr '" + it.aufNr + "' mit\nArtikel  '" + it.artnr +
                              "'\n\nArtikel in 'ARTIKEL.DBF' nicht gefunden !");
        else if (Lookup clerk = AGETBEARB(h, it.bearb, false, false); clerk.code != 0)
            r = Result::error(clerk.text);
    }
    closeTables(h);
    if (!r.ok()) return r;

    const bool de = h.branch == "GER";
    // The currency follows the branch and not the CURR field of the orders. Branches not named
    // here, GER and EXP among them, get EUR.
    const std::string currency = h.branch == "ENG"  ? "GBP"
                                 : h.branch == "CZ" ? "CZK"
                                 : h.branch == "PL" ? "PLN"
                                 : h.branch == "US" ? "USD"
                                                    : "EUR";
    const xq::DateFormat df = h.dateFormat();
    // Taken once before the pages are drawn, so all of them carry the same stamp.
    const std::string stamp = h.stamp();
    print::Document doc("AufList");
    print::LinePager pager(doc, 49, 9, 5, [&](print::LinePager& p, int page) {
        doc.text(15, 14, de ? "Auftragsübersicht" : "Orders of:", L, kCourierBold);
        doc.text(15, 180, stamp, R, kCourier);
        doc.text(15, 190, std::to_string(page), R, kCourier);
        if (page == 1) {
            if (!d.cust.NAME2.empty()) {
                doc.text(25, 14, d.cust.NAME1, L, kCourier);
                doc.text(30, 14, d.cust.NAME2, L, kCourier);
            } else {
                doc.text(30, 14, d.cust.NAME1, L, kCourier);
            }
            doc.text(35, 14, d.cust.PLZ + " " + d.cust.ORT, L, kCourier);
            doc.text(40, 14, (de ? "Kunde Nr.    " : "Customer No.  ") + kdnr, L, kCourier);
            doc.text(45, 14, std::string(50, '='), L, kCourier);
            // Page 1 carries the address block and later pages a two-line reminder of the
            // customer, so the counter starts at 10 or at 6.
            p.setCounter(10);
        } else {
            doc.text(20, 14, kdnr + " " + d.cust.NAME1, L, kCourier);
            doc.text(25, 14, std::string(82, '-'), L, kCourier);
            p.setCounter(6);
        }
        // From here on heights come from the pager instead of fixed numbers, so the same column
        // heads fit below either page head.
        double y = p.y();
        doc.text(y, 125, "netto " + currency, R, kCourier);
        doc.text(y, 152, "netto " + currency, R, kCourier);
        doc.text(y, 175, de ? "Liefer-" : "Deliv.-", R, kCourier);
        y = p.next();
        // Pairs of German and English heads; the index is 0 for branch GER and 1 otherwise. The
        // first two columns are aligned left and the rest right, like the values below them.
        const char* heads[7][2] = {{"Auf-Nr.", "Ord-No."}, {"Artikel", "Article"}, {" St.", "Qty."}, {"einzel", "single"},
                                   {"gesamt", "total"},    {"Termin", "Date"},     {"VK", "SL"}};
        const double xs[7] = {14, 30, 100, 125, 152, 175, 185};
        for (int i = 0; i < 7; ++i) doc.text(y, xs[i], heads[i][de ? 0 : 1], i < 2 ? L : R, kCourier);
        doc.text(p.next(), 14, std::string(82, '-'), L, kCourier);
    });
    // beforeItem is needed even without orders: it starts the page on which the notice and the
    // closing rule are placed.
    if (d.items.empty()) {
        pager.beforeItem();
        doc.text(pager.next(2), 56, de ? "kein Auftrag" : "no orders", L, kCourier);
    }
    for (const Item& it : d.items) {
        pager.beforeItem();
        double y = pager.next(2);
        // A customer's own order number takes the first line and pushes the item down by one.
        // Without it the item uses that line itself, so no gap appears.
        if (!it.aufNrKd.empty()) {
            doc.text(y, 30, "Ihre Auftr.-Nr. : " + it.aufNrKd, L, kCourier);
            y = pager.next();
        }
        doc.text(y, 14, it.aufNr, L, kCourier);
        doc.text(y, 30, it.artnr, L, kCourier);
        doc.text(y, 100, pictured(it.quantity, "99999"), R, kCourier);
        doc.text(y, 125, pictured(it.unit, "99,999.99"), R, kCourier);
        doc.text(y, 152, pictured(it.total, "999,999.99"), R, kCourier);
        doc.text(y, 175, xq::dtoc(it.shipDate, df), R, kCourier);
        doc.text(y, 185, it.bearb, R, kCourier);
        if (!it.bez.empty()) doc.text(pager.next(), 30, it.bez, L, kCourier);
        if (!it.text.empty()) doc.text(pager.next(), 30, it.text, L, kCourier);
    }
    doc.text(pager.next(), 14, std::string(82, '-'), L, kCourier);
    double y = pager.next();
    // Without orders the notice stands alone and no total of 0 is printed.
    if (!d.items.empty()) {
        doc.text(y, 125, (de ? "Gesamtbetrag netto ( " : "Total Order Value netto ( ") + currency + " )", R, kCourier);
        doc.text(y, 152, pictured(d.total, "99,999,999.99"), R, kCourier);
    }
    wait.reset();
    return printWithPreview(h, doc);
}

}  // namespace xq::printhub

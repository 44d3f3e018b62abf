/*
 * Turns a stored order into invoices, credit notes, confirmations and cancellations and sends them
 * to a printer, the customer's mail, the fax or the archive. DOCPRINT drives it: copiesFor picks
 * the copies for a mode, spoolLines builds the text lines once, and DOPRINT lays out and delivers
 * each copy. layoutCopy lets CHECK4PAGES set the page breaks and PRHEAD draw each page head. The
 * code shares the table areas, above all AU, which must stand on the order's head record when its
 * fields are read; therefore seekHead comes before readHead and again before the final update.
 */
#include "chainbill/documents.h"

#include <cmath>
#include <fstream>

#include "chainbill/invoice.h"
#include "chainbill/lookups.h"
#include "chainbill/notice.h"
#include "chainbill/order.h"
#include "chainbill/pickers.h"
#include "chainbill/tables.h"
#include "common/fields.h"
#include "common/jobfile.h"
#include "common/keepposition.h"
#include "platform/print/render.h"
#include "platform/settings/settings.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"
#include "platform/xbase/table.h"

namespace xq::chainbill {

namespace fs = std::filesystem;
using print::Document;
using print::Font;
using print::HAlign;

namespace {

const settings::Setting kArchiveId{"chainbill", "archive_id", "", "the document archive's target archive id (GUID)"};
const settings::Setting kLetterhead{"chainbill", "letterhead", "",
                                    "letterhead line of chain documents (company, address and VAT number)"};
// The mail signature shares the supplier mails' settings (sender, contact, company, China office,
// phone and fax numbers).
const settings::Setting kSender{"chainbill", "sender", "", "sender address of the chain mails"};
std::string signature(const char* key) { return settings::current().str("chainbill", key); }
// The bank block: five "label|value" pairs for USD documents and for the other currencies.
const settings::Setting kBankUsd{"chainbill", "bank_usd", "", "bank block of USD documents: label|value;label|value;..."};
const settings::Setting kBankOther{"chainbill", "bank_other", "", "bank block of other currencies: label|value;..."};

// The body starts at 126 mm and a line takes 3.81 mm, so 25 lines end at about 221 mm, above the
// rule at 237 mm. Raising this number needs a check against that rule.
constexpr int kLinesPerPage = 25;
// Articles of these groups get an extra line naming the kind of bass. Group 002 is also in the
// list below, so it triggers both the line and the origin note.
const std::vector<std::string> kBassGroups = {"001", "002", "028", "047", "078", "089", "123", "126", "127"};
// One position of these groups is enough to put the note on Chinese origin below the whole
// document.
const std::vector<std::string> kOriginGroups = {"080", "081", "002", "004"};

std::string cfg(const settings::Setting& s) { return settings::current().str(s); }
using common::textAt;
// Numbers are rounded to `dec` places in a 14-wide value before the picture is applied, so `dec`
// should match the places in the picture.
std::string pic(double v, const char* picture, int dec) { return xq::transform(xq::Value(v, 14, dec), picture); }
// An empty date prints as nothing instead of as blank digits with dots.
std::string day(xq::Date d, const char* fmt = "dd.mm.yyyy") { return d.empty() ? "" : xq::dtoc(d, {fmt, 1990}); }
// Keeps empty pieces in the middle but drops one at the end: "a;;b;" gives "a", "" and "b". A
// setting may therefore end with its separator.
std::vector<std::string> splitAt(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = text.find(sep, start)) != std::string::npos; start = at + 1) out.push_back(text.substr(start, at - start));
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}
bool in(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

SpoolLine textLine(std::string text) {
    SpoolLine l;
    l.col2 = std::move(text);
    return l;
}

// The title has to be tested as well as the mode, because the archive copy of a confirmation
// carries mode 4 and would otherwise be taken for an invoice. The same holds for cancellations
// below.
bool isConfirmation(const Copy& c) { return c.mode == 7 || c.mode == 8 || c.title == "Order Confirmation"; }
bool isCancellation(const Copy& c) { return c.mode == 9 || c.title == "Order Cancellation"; }

// An ampersand begins a command in the archive's capture text, so it is taken out of values placed
// there.
std::string noAmp(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
    return s;
}

// The Dreieck PDF log.
void logLine(ChainBill& cb, const std::string& text) {
    // Logging must not hold up the printing: a folder that cannot be made is ignored, and the
    // writes are not checked. An empty text writes a bare line end, which DOPRINT uses to close a
    // run.
    fs::path dir = cb.workDir / "log";
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::ofstream f(dir / "Dreieck_PDF.log", std::ios::app | std::ios::binary);
    if (text.empty()) f << "\r\n";
    else f << day(cb.today()) << " " << cb.clock().hhmm() << " " << cb.user.whole << " " << text << "\r\n";
}

struct Customer {
    std::string name1, name2, street, adr2, plz, city, country, nation, vorwahl, phone, fax, id, euroId;
    bool euMember = false, is4UsCa = false;
    std::array<std::string, 6> importers;
};

// Copies the fields needed for the documents out of KD. An unknown customer gives empty texts and
// false flags, so the document is still laid out, just without an address.
Customer customerOf(ChainBill& cb, const std::string& kdnr) {
    Customer c;
    xbase::Table& kd = cb.area("KD");
    common::KeepPosition keep(kd);
    kd.setOrder("xkdnum");
    if (!kd.seek(xq::Value(xq::padr(kdnr, 6)), false)) return c;
    const ChainCustomerFields& f = cb.f().kd;
    auto g = [&](int field) { return textAt(kd, field); };
    c = {g(f.NAME1),   g(f.NAME2),   g(f.STRASSE), g(f.ADR2), g(f.PLZ),    g(f.ORT),
         g(f.LAND),    g(f.NATION),  g(f.VORWAHL), g(f.TELEFON), g(f.TELEFAX), g(f.ID),
         g(f.EUROID),  common::flagAt(kd, f.EU_MEMBER), common::flagAt(kd, f.IS4USCA), {}};
    for (size_t i = 0; i < 6; ++i) c.importers[i] = g(f.IMPORTER[i]);
    return c;
}

// Any currency other than USD uses the second setting. "Bank | X;Code" gives the pairs ("Bank",
// "X") and ("Code", ""). Reading stops at five pairs because the page head has five rows for them.
std::vector<std::pair<std::string, std::string>> bankBlock(const std::string& currency) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& pair : splitAt(cfg(xq::trim(currency) == "USD" ? kBankUsd : kBankOther), ';')) {
        auto bar = pair.find('|');
        out.push_back({xq::trim(pair.substr(0, bar)), bar == std::string::npos ? "" : xq::trim(pair.substr(bar + 1))});
        if (out.size() == 5) break;
    }
    return out;
}

}  // namespace

// The entries hold the title, whether the letterhead is drawn, the index into the user's printers
// (3 is mail, 4 fax, 5 archive) and the copy's own mode, which can differ from the mode asked for.
// An unknown mode gives an empty list, and DOCPRINT then reports no failure.
std::vector<Copy> copiesFor(int mode, bool creditNote, bool printedBefore, bool revised) {
    const std::string original = creditNote ? "Original Creditnote" : "Original Invoice";
    std::vector<Copy> c;
    switch (mode) {
        case 0:
            c = {{original, true, 0, 0}, {"Ablage numerisch", false, 0, 0}, {"Copy for BUY", false, 0, 0}};
            // The archive copy belongs to the first printing only: a complete set has four copies
            // the first time and three when it is printed again.
            if (!printedBefore) c.push_back({original, true, 5, 4});
            break;
        case 1: c = {{original, false, 0, 1}}; break;
        case 2: c = {{original, true, 3, 2}}; break;
        case 4: c = {{original, true, 5, 4}}; break;
        case 5: c = {{original, true, 4, 5}}; break;
        // The archive copy carries mode 4, which makes layoutCopy write the capture fields; its
        // title keeps it a confirmation. The cancellation set works the same way.
        case 7: c = {{"Order Confirmation", false, 0, 7}, {"Order Confirmation", true, 3, 7}, {"Order Confirmation", true, 5, 4}}; break;
        case 8: c = {{"Order Confirmation", false, 0, 8}}; break;
        case 9: c = {{"Order Cancellation", false, 0, 9}, {"Order Cancellation", true, 3, 9}, {"Order Cancellation", true, 5, 4}}; break;
        default: break;
    }
    for (auto& x : c) x.revised = revised;
    return c;
}

// Order 000101 gives "po000101.pdf" and invoice 008001 gives "rg008001.pdf". Confirmation and
// cancellation of one order share a name, which is one reason why DOPRINT removes the old
// attachment first.
std::string copyFileName(const std::string& poNo, const std::string& invNo, const Copy& c) {
    if (isConfirmation(c) || isCancellation(c)) return "po" + xq::trim(poNo) + ".pdf";
    return "rg" + xq::trim(invNo) + ".pdf";
}

// Builds the document's body as a flat list: a block of lines for each position, then the footer
// lines. Page breaks and copy-specific parts come later, so one list serves all copies of a run.
// The list is empty when the order is not found. CHECK4PAGES relies on the footers being last and
// on each block's line count.
std::vector<SpoolLine> spoolLines(ChainBill& cb, const std::string& poNo) {
    std::vector<SpoolLine> out;
    if (!seekHead(cb, poNo)) return out;
    xbase::Table& au = cb.area("AU");
    const OrderHead h = readHead(cb);
    const Customer cust = customerOf(cb, h.custId);
    xbase::Table& po = cb.area("PO");
    xbase::Table& at = cb.area("AT");
    common::KeepPosition keepPo(po), keepAt(at);
    po.setOrder("aufnr");
    // The key is padded to the field's width, because the loop compares it with the untrimmed
    // field.
    std::string key = xq::padr(poNo, po.fieldDef(cb.f().po.PO_NO).length);
    int n = 0;
    bool origin = false;
    // In this order the positions of one order lie together, so the walk ends at the first record
    // with another number.
    for (bool ok = po.seek(xq::Value(key), false); ok && !po.eof() && po.str(cb.f().po.PO_NO) == key; po.skip()) {
        ++n;
        std::vector<SpoolLine> pos;
        const std::string artnr = common::textAt(po, cb.f().po.ARTNR);
        // Credit notes store negative quantities; the document prints them without the sign, as
        // its title already says what it is.
        const double qty = std::fabs(common::numberAt(po, cb.f().po.ORDER_QTY));
        const double bPrice = common::numberAt(po, cb.f().po.B_PRICE), nPrice = common::numberAt(po, cb.f().po.N_PRICE);
        const double disc = common::numberAt(po, cb.f().po.DISCNT);
        at.setOrder("artnr");
        // An article missing from AT does not drop the position: the lambda below returns empty
        // texts, so just the article's descriptions and codes stay out.
        bool art = at.seek(xq::Value(xq::padr(artnr, at.fieldDef(cb.f().at.ARTCODE).length)), false);
        const ChainArticleFields& af_ = cb.f().at;
        auto af = [&](int f) { return art ? textAt(at, f) : std::string(); };
        SpoolLine first;
        first.col1 = xq::str(n, 3) + ".";
        std::string us = af(af_.ARTCODE_US);
        // Customers with this flag see the US code first and the own number in brackets, provided
        // the article has a US code.
        first.col2 = cust.is4UsCa && !us.empty() ? us + "   ( " + artnr + " )" : artnr;
        first.bold = true;
        first.col3 = pic(qty, "999999", 0);
        first.col4 = pic(std::fabs(common::numberAt(po, cb.f().po.MBOX_QTY)), "999999", 0);
        first.col6 = pic(bPrice, "999,999.99", 2);
        first.col7 = pic(bPrice * qty, "999,999.99", 2);
        pos.push_back(first);
        SpoolLine desc;
        desc.col2 = af(af_.BEZ);
        // A discounted position shows three steps. With 10 pieces at 5.00 less 10 %, the first
        // line has 5.00 and 50.00, this one -10.00%, -0.50 and -5.00, and the next one "net", 4.50
        // and 45.00.
        if (disc != 0) {
            desc.col5 = "-" + pic(disc, "99.99", 2) + "%";
            desc.col6 = pic(nPrice - bPrice, "999,999.99", 2);
            desc.col7 = pic(common::numberAt(po, cb.f().po.N_TOTAL) - bPrice * common::numberAt(po, cb.f().po.ORDER_QTY), "999,999.99", 2);
        }
        pos.push_back(desc);
        // The third line is needed for the additional text or for the net price; with neither it
        // is left out, so the block gets shorter.
        if (!af(af_.ZUSTEXT).empty() || disc != 0) {
            SpoolLine z;
            z.col2 = af(af_.ZUSTEXT);
            if (disc != 0) {
                z.col5 = "net";
                z.col6 = pic(nPrice, "999,999.99", 2);
                z.col7 = pic(common::numberAt(po, cb.f().po.N_TOTAL), "999,999.99", 2);
            }
            pos.push_back(z);
        }
        // The position's own order text is found through its REC_ID, not through the article.
        if (std::string text = xq::trim(CGETAUFTXT(cb, common::textAt(po, cb.f().po.REC_ID))); !text.empty()) pos.push_back(textLine(text));
        if (!af(af_.EAN).empty()) pos.push_back(textLine("EAN:  " + af(af_.EAN)));
        if (!af(af_.ZOLLTARIF).empty()) pos.push_back(textLine("customs tariff:  " + af(af_.ZOLLTARIF)));
        const std::string grp = common::textAt(po, cb.f().po.ARTGRP);
        if (in(kBassGroups, grp)) pos.push_back(textLine(grp == "127" ? "Acoust. basses" : "Electric basses"));
        if (in(kOriginGroups, grp)) origin = true;
        SpoolLine sep;
        sep.separator = true;
        pos.push_back(sep);
        // Each line learns the size of its block, separator included, so that CHECK4PAGES can keep
        // the block on one page. It has to happen after the last push_back: a plain position has
        // three lines, article, description and separator.
        for (auto& l : pos) {
            l.pos = n;
            l.lines = int(pos.size());
        }
        out.insert(out.end(), pos.begin(), pos.end());
    }
    // After the loop n is the number of the last position, so this marks that position's whole
    // block. The fees below count n further and must come later.
    for (auto& l : out)
        if (l.pos == n) l.lastPos = true;
    // The returned pointer is good only until the next footer is added, because the list may move
    // in memory; callers fill the columns at once.
    auto footer = [&](std::string col2, int pos = 0) {
        SpoolLine l;
        l.footer = true;
        l.col2 = std::move(col2);
        l.pos = pos;
        out.push_back(l);
        return &out.back();
    };
    const double bankFee = common::numberAt(au, cb.f().au.BANKFEE);
    // Fees continue the numbering of the positions: after three positions the bank fee is number 4
    // and the next fee number 5.
    if (bankFee > 0) footer("Bank Fee", ++n)->col7 = pic(bankFee, "999,999.99", 2);
    if (h.fee.count > 0 && !common::textAt(au, cb.f().au.KLNEU_TEXT).empty()) {
        SpoolLine* f = footer(common::textAt(au, cb.f().au.KLNEU_TEXT), ++n);
        f->col3 = pic(h.fee.count, "9999", 0);
        f->col6 = pic(h.fee.unitFee, "999,999.99", 2);
        f->col7 = pic(h.fee.total, "999,999.99", 2);
    }
    // Only numbered footers get a number in column 1; the plain texts keep position 0.
    for (auto& l : out)
        if (l.footer && l.pos > 0) l.col1 = xq::str(l.pos, 3) + ".";
    if (!common::textAt(au, cb.f().au.COMMENT).empty()) footer(common::textAt(au, cb.f().au.COMMENT));
    // Shipping, payment, origin and weight notes belong to a delivery, so a credit note goes
    // without them.
    if (!h.creditNote) {
        if (!common::textAt(au, cb.f().au.SHIPCOND).empty()) footer("Shipping Conditions : " + common::textAt(au, cb.f().au.SHIPCOND));
        if (!common::dateAt(au, cb.f().au.SHIPDATE).empty()) footer("Shipping Date : " + day(common::dateAt(au, cb.f().au.SHIPDATE)));
        // A written payment term wins over the days. Days of 30, 60, 0 and 0 print "Payment Days :
        // 30, 60"; if the first is 0 the others are not looked at and the text says payment in
        // advance.
        if (!common::textAt(au, cb.f().au.PAYM_TERMS).empty()) footer("Payment Terms : " + common::textAt(au, cb.f().au.PAYM_TERMS));
        else if (h.zz[0] > 0) {
            std::string s = "Payment Days : " + std::to_string(h.zz[0]);
            for (int i = 1; i < 4; ++i)
                if (h.zz[size_t(i)] > 0) s += ", " + std::to_string(h.zz[size_t(i)]);
            footer(s);
        } else footer("Payment Terms : payment in advance");
        if (origin) footer("Origin of the Goods: China");
        footer("Country of Aquisition:     " + common::textAt(au, cb.f().au.C_AQUISIT));
        footer("Country of Provenance: " + common::textAt(au, cb.f().au.C_PROVEN));
        footer("Total Gross weight:      " + xq::str(common::numberAt(au, cb.f().au.GRO_WEIGHT), 8, 2) + " kg");
        footer("Total Net weight:          " + xq::str(common::numberAt(au, cb.f().au.NET_WEIGHT), 8, 2) + " kg");
        footer(" ");
        footer("NO SOLID WOOD PACKING MATERIAL (SWPM) IS USED.");
    }
    // The tax-free wording appears only for a customer marked as EU member whose VAT id passes the
    // check. It adds nine lines, so with every other footer present there are 22, still within one
    // page.
    if (cust.euMember && LVALIDUSTID(cust.euroId)) {
        footer(" ");
        for (const char* l : {"Der Empfänger der Ware hat im Zeitpunkt der Einfuhr die Verfügungsmacht erlangt",
                              "und die Gegenstände beim Zollamt zum freien Verkehr abfertigen lassen.",
                              "Der Empfänger der Ware ist zum Abzug der entrichteten Einfuhrumsatzsteuer berechtigt (R 199 Abs. 1 und 10 UStR).",
                              "Die Lieferung ist steuerfrei gem. § 4 Nr. 4b i.V.m. §1 Abs. 1 Nr. 1 UStG.",
                              "The recipient of the goods received authority to dispose of the goods at the time of importation",
                              "and cleared the items for free circulation at the customs office.",
                              "The recipient of the goods is entitled to deduct the import turnover tax (R 199 Abs. 1 und 10 UStR).",
                              "The supply is free of tax in according to § 4 Nr. 4b i.V.m. § 1 Abs. 1 Nr. 1 UStG."})
            footer(l);
    }
    // Leaves AU on this order's head for the caller after the lookups above.
    seekHead(cb, poNo);
    return out;
}

// Marks the lines that start a new page and returns the number of pages. Blocks are kept whole:
// with three blocks of 10 lines, the third would reach 30, more than 25, so it opens page 2 and
// counts as its first 10 lines. A footer of 12 lines then still fits, as 22 is within the limit.
int CHECK4PAGES(std::vector<SpoolLine>& lines) {
    int pages = 1, onPage = 0, footerCount = 0;
    for (const auto& l : lines) footerCount += l.footer ? 1 : 0;
    for (size_t i = 0; i < lines.size();) {
        SpoolLine& l = lines[i];
        if (l.footer) {
            // The footer moves as one piece and is not divided further, so the footers that
            // spoolLines can produce must not exceed the page's 25 lines. The loop ends here
            // because nothing follows them.
            if (onPage + footerCount > kLinesPerPage && onPage > 0) {
                l.newPage = true;
                ++pages;
            }
            break;
        }
        // A count of at least 1 keeps the loop moving even for a line whose block size was not
        // set.
        int count = std::max(1, l.lines);
        // The test for onPage > 0 stops a block larger than a page from leaving an empty page in
        // front of it.
        if (onPage + count > kLinesPerPage && onPage > 0) {
            l.newPage = true;
            ++pages;
            onPage = 0;
        }
        onPage += count;
        i += size_t(count);
    }
    return pages;
}

namespace {

const Font kBody{"Arial", 9};
// Nine points are turned into millimetres (25.4 / 72 per point), which gives a step of 3.81 mm.
const double kLineStep = 1.2 * 9 * 25.4 / 72;   // 1.2 font heights

// The page head; returns the line position below the column heads.
double PRHEAD(Document& doc, ChainBill& cb, const OrderHead& h, const Customer& cust, const Copy& copy, int page, int pages) {
    xbase::Table& au = cb.area("AU");
    // doc3 stands for what is neither confirmation nor cancellation, that is, an invoice or credit
    // note; it selects the other layout in the address, data and title parts below.
    const bool conf = isConfirmation(copy), canc = isCancellation(copy), doc3 = !conf && !canc;
    // With an importer named, the small captions above the address blocks move up from 44 to 35
    // mm.
    const bool hasImporter = doc3 && !cust.importers[0].empty();
    if (copy.letterhead) {
        // A missing logo file is no error; the page is then drawn without it.
        fs::path logo = cb.workDir / "XQ_LOGO.BMP";
        if (fs::exists(logo)) doc.image(7, 7, 80, 27.48, logo.string());
    }
    double addrTop = 37;
    if (doc3) {
        // The barcode carries the bare invoice number; the readable text beside it adds the order
        // number.
        doc.code39(7, 110, xq::trim(h.invNo), 7, 0.25);
        doc.text(16, 110, std::string(h.creditNote ? "Creditnote " : "INVOICE ") + xq::trim(h.invNo) + ", PO# " + h.poNo,
                 HAlign::Left, Font{"Arial", 10, true});
        doc.text(23, 110, copy.title, HAlign::Left, Font{"Arial", 10});
        doc.text(27, 110, "Kd-Tel :" + cust.vorwahl + "-" + cust.phone, HAlign::Left, Font{"Arial", 8});
        doc.text(31, 110, "Kd-Fax :" + cust.vorwahl + "-" + cust.fax, HAlign::Left, Font{"Arial", 8});
        if (copy.letterhead) doc.text(41, 20, cfg(kLetterhead), HAlign::Left, Font{"Arial", 5});
        addrTop = 46;
    } else {
        if (copy.revised) doc.text(16, 112, "R E V I S E D", HAlign::Left, Font{"Arial", 14, true});
        doc.text(23, 112, canc ? "O R D E R   C A N C E L L A T I O N" : "O R D E R   C O N F I R M A T I O N", HAlign::Left,
                 Font{"Arial", 14, true});
    }
    doc.text(hasImporter ? 35 : 44, 22, "Order", HAlign::Left, Font{"Arial", 6});
    const Font addr{"Arial", 10};
    const double step = 1.2 * 10 * 25.4 / 72;
    double y = addrTop;
    // Every call moves y down by one line, so parts of the address that are left out leave no gap.
    auto put = [&](const std::string& s) {
        doc.text(y, 22, s, HAlign::Left, addr);
        y += step;
    };
    put(cust.name1);
    if (!cust.name2.empty()) put(cust.name2);
    put(cust.street);
    if (!cust.adr2.empty()) {
        put(cust.adr2);
        y += step;
    }
    put(xq::trim(cust.plz + " " + cust.city));
    put(cust.country);
    // An EU member gets the VAT id only if it is valid, and nothing otherwise; customers outside
    // the EU get their other id when there is one.
    if (cust.euMember && LVALIDUSTID(cust.euroId)) put("Euro-ID : " + cust.euroId);
    else if (!cust.euMember && !cust.id.empty()) put(cust.id);
    if (!h.creditNote) {
        double iy = hasImporter ? 35 : 44;
        doc.text(iy, 110, "Buyer / Importer", HAlign::Left, Font{"Arial", 6});
        // Here y moves on for an empty field too, so the six importer lines keep their fixed
        // places, unlike the customer's address.
        for (int i = 0; i < 6; ++i) {
            iy += step;
            if (!cust.importers[size_t(i)].empty()) doc.text(iy, 110, cust.importers[size_t(i)], HAlign::Left, addr);
        }
    }
    if (!doc3) {
        doc.text(71, 13,
                 std::string("We ") + (canc ? "cancel" : "confirm") + " your " + (copy.revised ? "revised" : "following") +
                     " Order from " + day(h.poDate) + " placed via " + xq::trim(h.poVia),
                 HAlign::Left, kBody);
        doc.line(13, 77, 194, 77);
        // Five rows of two label and value pairs, 5 mm apart from 80 to 100 mm; one more row would
        // still have to stay above the page number at 112 mm.
        const std::vector<std::array<std::string, 4>> pairs = {
            {"Your Order #", h.poNoCust, "Placed By", h.emplCust},
            {"Our Order ID", h.poNo, "Handled By", h.emplXq},
            {"Shipment To", CGETSHIPADR(cb, h.custId, h.delivAdr), "Broker", xq::trim(CGETBROKER(cb, h.brokerId))},
            {"Total Volume", xq::alltrim(xq::str(common::numberAt(au, cb.f().au.VOLUME_CBM), 10, 3)) + " cbm", "Total Weight",
             xq::alltrim(xq::str(common::numberAt(au, cb.f().au.WEIGHT_KG), 10, 3)) + " kg"},
            {"Container", h.container, "Delivery Date", day(h.delivDate)}};
        double py = 80;
        for (const auto& p : pairs) {
            doc.text(py, 13, p[0], HAlign::Left, kBody);
            doc.text(py, 45, ": " + xq::trim(p[1]), HAlign::Left, kBody);
            doc.text(py, 112, p[2], HAlign::Left, kBody);
            doc.text(py, 138, ": " + xq::trim(p[3]), HAlign::Left, kBody);
            py += 5;
        }
    } else {
        auto bank = bankBlock(h.currency);
        const std::vector<std::pair<std::string, std::string>> data = {
            {"Customer ID", h.custId},
            {"Document Type", h.creditNote ? "Creditnote" : "Invoice"},
            {"Document ID, Date", xq::trim(h.invNo) + ", " + day(h.invDate, "dd.mm.yy")},
            {"Your Order from", day(h.poDate)}};
        // Bank data on the left and document data on the right share the rows from 85 to 105 mm. A
        // credit note leaves the left side empty. The fifth row has no entry in `data`: it holds
        // the customer's order number and the own one.
        for (int i = 0; i < 5; ++i) {
            double py = 85 + i * 5;
            if (!h.creditNote && size_t(i) < bank.size()) {
                doc.text(py, 13, bank[size_t(i)].first, HAlign::Left, kBody);
                doc.text(py, 41, bank[size_t(i)].second, HAlign::Left, kBody);
            }
            if (i < 4) {
                doc.text(py, 132, data[size_t(i)].first, HAlign::Left, kBody);
                doc.text(py, 165, data[size_t(i)].second, HAlign::Left, kBody);
            } else {
                doc.text(py, 132, "#", HAlign::Left, kBody);
                doc.text(py, 135, h.poNoCust, HAlign::Left, kBody);
                doc.text(py, 165, h.poNo, HAlign::Left, kBody);
            }
        }
    }
    // Needs the total number of pages, which is why the page breaks are set before the first head
    // is drawn.
    doc.text(112, 13, "Page " + std::to_string(page) + " / " + std::to_string(pages), HAlign::Left, kBody);
    doc.line(13, 118, 194, 118);
    const Font head{"Arial", 9, true};
    doc.text(119, 20, "Pos.", HAlign::Right, head);
    doc.text(119, 22, "Article", HAlign::Left, head);
    doc.text(119, 106, "Qty/Pcs", HAlign::Right, head);
    doc.text(119, 110, "M-Boxes/Pcs", HAlign::Left, head);
    doc.text(119, 165, "Single Price", HAlign::Right, head);
    doc.text(119, 194, "Total Price", HAlign::Right, head);
    doc.line(13, 124, 194, 124);
    // The body begins 2 mm below the rule under the column heads, the same on each page.
    return 126;
}

}  // namespace

// Draws one copy and returns it without printing. The lines are taken by value because CHECK4PAGES
// writes page marks into them, and the caller uses the same list for its next copy. An unknown
// order gives an empty document.
print::Document layoutCopy(ChainBill& cb, const std::string& poNo, const Copy& copy, std::vector<SpoolLine> lines) {
    Document doc;
    if (!seekHead(cb, poNo)) return doc;
    xbase::Table& au = cb.area("AU");
    const OrderHead h = readHead(cb);
    const Customer cust = customerOf(cb, h.custId);
    doc.setName(fs::path(copyFileName(poNo, h.invNo, copy)).stem().string());
    // Must run before the loop, which acts on the newPage marks, and before PRHEAD, which prints
    // "Page 1 / n".
    const int pages = CHECK4PAGES(lines);
    const Font capture{"TIFFMAKER Control", 8};
    // The archive copy carries commands as text in their own font, from which the archive takes
    // its index fields. They are drawn before the page loop and so stand on the first page alone.
    if (copy.mode == 4) {
        // Cancellations count here too, because both kinds are filed under the order number;
        // invoices and credit notes go under the invoice number.
        const bool conf = isConfirmation(copy) || isCancellation(copy);
        doc.text(2, 7, "&TgtArchiveID:" + noAmp(cfg(kArchiveId)), HAlign::Left, capture);
        const std::string kind = isConfirmation(copy) ? "Order Confirmation"
                                 : isCancellation(copy) ? "Order Cancellation"
                                 : h.creditNote         ? "Credit Note"
                                                        : "Invoice";
        const std::vector<std::string> fields = {
            "&Field1051104:" + noAmp(cust.name1), "&Field1051745:" + kind, "&Field1051744:" + noAmp(h.custId),
            "&Field0:" + noAmp(cust.plz), "&Field1056704:" + noAmp(conf ? h.poNo : xq::trim(h.invNo)),
            "&Field1051746:" + noAmp(cust.nation), "&Field64:" + day(h.invDate), "&NoStoreDlg", "&ND"};
        double y = 39;
        for (const auto& f : fields) {
            doc.text(y, 110, f, HAlign::Left, capture);
            y += 4;
        }
    }
    int page = 1;
    double y = PRHEAD(doc, cb, h, cust, copy, page, pages);
    for (const SpoolLine& l : lines) {
        // A page is closed with its rules and a note of the next page's number before the new one
        // begins; y then starts again from the value PRHEAD returns.
        if (l.newPage) {
            doc.line(13, 237, 194, 237);
            doc.text(239, 194, "Continued On Page " + std::to_string(page + 1), HAlign::Right, kBody);
            doc.line(13, 244, 194, 244);
            doc.newPage();
            ++page;
            y = PRHEAD(doc, cb, h, cust, copy, page, pages);
        }
        // A separator draws nothing but still moves down one line, which matches the way
        // CHECK4PAGES counted it.
        if (!l.separator) {
            Font f = kBody;
            f.bold = l.bold;
            if (!l.col1.empty()) doc.text(y, 20, l.col1, HAlign::Right, f);
            if (!l.col2.empty()) doc.text(y, 22, l.col2, HAlign::Left, f);
            // The picture pads numbers with blanks on the left; they are trimmed so that alignment
            // depends on the column position alone.
            if (!l.col3.empty()) doc.text(y, 106, xq::alltrim(l.col3), HAlign::Right, f);
            if (!l.col4.empty()) doc.text(y, 110, xq::alltrim(l.col4), HAlign::Left, f);
            if (!l.col5.empty()) doc.text(y, 132, l.col5, HAlign::Left, f);
            if (!l.col6.empty()) doc.text(y, 165, xq::alltrim(l.col6), HAlign::Right, f);
            if (!l.col7.empty()) doc.text(y, 194, xq::alltrim(l.col7), HAlign::Right, f);
        }
        y += kLineStep;
    }
    doc.line(13, 237, 194, 237);
    const std::string cur = xq::trim(h.currency);
    // Confirmation and cancellation show the value of the goods; an invoice or credit note shows
    // net, VAT and grand total.
    if (isConfirmation(copy) || isCancellation(copy)) {
        doc.text(239, 132, "Value Of Goods " + cur, HAlign::Left, kBody);
        doc.text(239, 194, xq::alltrim(pic(common::numberAt(au, cb.f().au.VAL_GOODS), "@E 999,999.99", 2)), HAlign::Right,
                 Font{"Arial", 9, true});
    } else {
        // The stored total includes the VAT, so net is the difference: a total of 119.00 with
        // 19.00 VAT prints 100.00 net.
        const double vat = common::numberAt(au, cb.f().au.VAT), total = common::numberAt(au, cb.f().au.INV_TOTAL);
        // This decides the wording alone; the VAT amount printed is the stored one. A nation
        // beginning with DE gets "( 19% )", unless the customer is one who is not charged VAT.
        const bool german = xq::upper(xq::left(cust.nation, 2)) == "DE" && !neverChargedVat(h.custId);
        doc.text(239, 13,
                 "Total Value Net " + cur + " " + xq::alltrim(pic(total - vat, "@E 999,999.99", 2)) + " VAT " +
                     (german ? "( 19% )" : "( EXPORT )") + " " + cur + " " + xq::alltrim(pic(vat, "@E 999,999.99", 2)),
                 HAlign::Left, kBody);
        doc.text(239, 132, "Grand Total " + cur, HAlign::Left, kBody);
        doc.text(239, 194, xq::alltrim(pic(total, "@E 999,999.99", 2)), HAlign::Right, Font{"Arial", 9, true});
    }
    doc.line(13, 244, 194, 244);
    // The fee stands below the closing rule of the last page, outside the value of goods above it.
    if (isConfirmation(copy) && h.fee.count > 0) {
        doc.text(246, 22, "Climate-neutral instruments (CN/KR)", HAlign::Left, kBody);
        doc.text(246, 106, std::to_string(h.fee.count), HAlign::Right, kBody);
        doc.text(246, 165, xq::alltrim(pic(h.fee.unitFee, "@E 999,999.99", 2)), HAlign::Right, kBody);
        doc.text(246, 194, xq::alltrim(pic(h.fee.total, "@E 999,999.99", 2)), HAlign::Right, kBody);
    }
    return doc;
}

namespace {

// Writes the mail for a document. The kind comes from the first copy of the run, not from the one
// being mailed; in the sets that have several copies, the first has the same title as the mailed
// one. For a confirmation the order's number and date are quoted, for an invoice or credit note
// those of the invoice.
common::JobFile customerMail(ChainBill& cb, const OrderHead& h, const Copy& first, const std::string& to,
                             const std::string& cc, const std::string& file) {
    common::JobFile job;
    job.email().listRecipient(to);
    if (!cc.empty()) job.listRecipient(cc);
    job.from(cfg(kSender));
    const bool conf = isConfirmation(first), canc = isCancellation(first);
    const std::string kind = conf ? "Order Confirmation" : h.creditNote ? "Credit Note" : "Invoice";
    const std::string number = conf ? h.poNo : xq::trim(h.invNo);
    const std::string date = day(conf ? h.poDate : h.invDate);
    // A cancellation has its own wording and uses the order number directly, so `kind`, `number`
    // and `date` play no part in it.
    if (canc) {
        job.subject("Your Order Cancellation No. " + h.poNo);
        job.attach(file);
        job.line("Dear Customer,").line().line("attached you will find your Order Cancellation No. " + h.poNo + ".");
    } else {
        // A typical subject is "Your Invoice No. 008001."; a revised document starts with
        // "REVISED" instead.
        job.subject((first.revised ? "REVISED " : "Your ") + kind + " No. " + number + ".");
        job.attach(file);
        job.line("Dear Customer,").line().line("attached you will find our " + kind + " No. " + number + " from " + date);
    }
    if (conf) job.line("Delivery Date of Shipment will be " + day(h.delivDate) + ".").line();
    job.line("Your internal order number : " + xq::trim(h.poNoCust) + ".").line();
    job.line("If you have questions about this document, please contact").line(signature("contact")).line();
    job.line("With best regards,").line(signature("company")).line(signature("china_office")).line();
    job.line("Export Department").line("Phone " + signature("phone")).line("Fax " + signature("fax")).line(cfg(kSender));
    job.noFinalLineEnd();
    (void)cb;
    return job;
}

// Success means that the job reached the pick-up folder; the own copy in "faxe" does not affect
// the result.
bool writeBothJobs(ChainBill& cb, const common::JobFile& job, std::string& error) {
    // The program's own copy in "faxe", and the job in the mail server's pick-up folder.
    xbase::Table& cf = cb.area("CF");
    // The pick-up path comes from the first configuration record; with an empty table an empty
    // path is passed on.
    cf.goTop();
    fs::path pickup = common::pickupFolder(cf.eof() ? "" : xq::alltrim(cf.str(cb.f().cf.FAX_PFAD)), cb.paths);
    std::error_code ec;
    fs::create_directories(cb.workDir / "faxe", ec);
    common::writeJob(job, cb.workDir / "faxe");
    auto r = common::writeJob(job, pickup);
    if (!r) error = r.error;
    return bool(r);
}

// Puts a copy on a printer by name; the PDF printer writes its file into the PDF folder.
bool printOn(const Document& doc, const std::string& printer, std::string& error) {
    // There are three routes: the PDF printer by its name, an error if the printer is not
    // installed, and normal printing. A failure leaves a text in `error` in every case, a general
    // one if the print layer gave none.
    const auto& s = settings::current();
    print::PrintResult r;
    if (printer == print::kPdfPrinterName) r = print::printToPdfPrinter(doc, s);
    else if (!print::printerInstalled(printer, s)) r.error = "The printer \"" + printer + "\" is not installed.";
    else r = print::printDocument(doc, printer);
    if (!r.ok) error = r.error.empty() ? "The printer \"" + printer + "\" cannot print." : r.error;
    return r.ok;
}

void stop(ChainBill& cb, const std::string& text, const char* title = " ACHTUNG") {
    winui::msgStop(winui::messageText(text, winui::LineBreaks::CrLf), QString::fromUtf8(title), cb.parent);
}

}  // namespace

// Clears the way for a new PDF of the same name. True means that nothing is left at the path,
// which includes the case that there was no old file; false means the user has been told and the
// copy must not go on. A caller can pass its own remove and wait functions in place of the
// built-in ones.
bool removeOldAttachment(ChainBill& cb, const fs::path& pdf, const RemoveFile& remove, const std::function<void()>& wait) {
    const std::string file = pdf.filename().string();
    std::error_code ec;
    if (!fs::exists(pdf, ec)) {
        logLine(cb, file + "  NICHT gefunden !");
        return true;
    }
    auto removeOnce = [&] {
        if (remove) return remove(pdf);
        std::error_code e;
        return fs::remove(pdf, e);
    };
    bool removed = false;
    // An old attachment may still be held open by another program, so up to five attempts are
    // made, with a wait before each except the first.
    for (int tries = 0; tries < 5 && !removed; ++tries) {
        if (tries > 0) {
            if (wait) wait();
            else LWAIT(2);
        }
        removed = removeOnce();
    }
    if (!removed) {
        logLine(cb, file + "  NICHT gelöscht ( 10sec ) !");
        stop(cb, "Der ALTE Dateianhang\r\n" + file + "\r\nkonnte nicht innerhalb 10 Sekunden gelöscht werden!");
        return false;
    }
    // A reported removal is checked against the folder once more, because the new PDF would
    // otherwise meet the old one.
    if (fs::exists(pdf, ec)) {
        logLine(cb, file + "  NICHT löschbar !");
        stop(cb, "Der ALTE Dateianhang\r\n" + file + "\r\nist   N I C H T   löschbar !");
        return false;
    }
    return true;
}

// Delivers the copies in turn and returns how many failed. A failure shows a box and moves on to
// the next copy, so a faulty mail address does not keep the archive copy from being printed.
int DOPRINT(ChainBill& cb, const std::string& poNo, const OrderHead& h, const std::vector<Copy>& copies,
            const std::vector<SpoolLine>& lines, const ContactAsk& ask, bool* archived) {
    int failed = 0;
    for (const Copy& copy : copies) {
        const std::string file = copyFileName(poNo, h.invNo, copy);
        const std::string printer = cb.printers[size_t(copy.printer)];
        std::string faxNo, to, cc;
        // The contact is asked for before anything is laid out, so a missing fax number or address
        // costs no work and leaves the old attachment alone.
        if (copy.printer == 4) {
            faxNo = ask(cb, h.custId, false, false);
            if (xq::trim(faxNo).empty()) {
                stop(cb, "Keine gültige Faxnummer");
                ++failed;
                continue;
            }
        }
        if (copy.printer == 3) {
            to = xq::trim(ask(cb, h.custId, true, false));
            // The main address must be valid and at least five characters long, or the copy fails;
            // a bad copy address below is simply dropped.
            if (!LVALIDMAIL(to) || to.size() < 5) {
                stop(cb, "Der Kunde hat keine gültige Email-Adresse");
                ++failed;
                continue;
            }
            cc = xq::trim(ask(cb, h.custId, true, true));
            if (!LVALIDMAIL(cc)) cc.clear();
        }
        INFOWAIT(cb.parent, "printing " + copy.title + "\r\n auf " + printer, 1);
        // The layout is made anew for each copy, since title, letterhead and archive fields
        // differ, while the text lines are shared.
        Document doc = layoutCopy(cb, poNo, copy, lines);
        std::string error;
        if (copy.printer == 3 || copy.printer == 4) {
            // The PDF goes straight into the attachment folder, closed before the job names it.
            fs::path pdf = CATTACHFILE(cb, file);
            std::error_code ec;
            fs::create_directories(pdf.parent_path(), ec);
            // The order is fixed: remove the old file, write the new PDF, then write the job that
            // names it. If the old file stays, no job is written, so an outdated document cannot
            // go out under the new mail.
            if (!removeOldAttachment(cb, pdf)) {
                ++failed;
                continue;
            }
            print::PrintResult r = print::writePdf(doc, pdf);
            if (!r.ok) {
                logLine(cb, file + "  NICHT erzeugbar (10sec) !");
                stop(cb, "Der Dateianhang\r\n" + pdf.string() + "\r\nkonnte nicht erzeugt werden!\r\n" + r.error);
                ++failed;
                continue;
            }
            common::JobFile job;
            // A mail job has full text and recipients; a fax job needs just the digits of the
            // number and the attachment.
            if (copy.printer == 3) job = customerMail(cb, h, copies.front(), to, cc, file);
            else job.faxNumber(CGETONLYNUMS(faxNo)).attach(file);
            if (!writeBothJobs(cb, job, error)) {
                stop(cb, error);
                ++failed;
                continue;
            }
            logLine(cb, "Mail mit " + file + " gesendet !");
            // Mail and fax copies end here; the printers named for these two routes appear in the
            // waiting message but get no print job.
            continue;
        }
        if (!printOn(doc, printer, error)) {
            stop(cb, error);
            ++failed;
            continue;
        }
        // Set only after the archive printer accepted the copy, since DOCPRINT marks the order as
        // printed on the strength of it.
        if (copy.mode == 4 && archived) *archived = true;
    }
    logLine(cb, "");
    return failed;
}

// Runs one document mode for an order and returns the number of failed copies. An unknown order
// counts as one failure; a mode without copies gives 0.
int DOCPRINT(ChainBill& cb, const std::string& poNo, int mode, bool revised, const ContactAsk& contactAsk) {
    if (!seekHead(cb, poNo)) return 1;
    xbase::Table& au = cb.area("AU");
    const OrderHead h = readHead(cb);
    // Read before printing, because it decides both whether the set has an archive copy and
    // whether the date may be written afterwards.
    const bool printedBefore = !common::dateAt(au, cb.f().au.PRINT_DATE).empty();
    std::vector<Copy> copies = copiesFor(mode, h.creditNote, printedBefore, revised);
    if (copies.empty()) return 0;
    const std::vector<SpoolLine> lines = spoolLines(cb, poNo);
    // Without a function from the caller, the contact comes from CGETCONTACT; the two flags ask
    // for the mail address and for the copy address.
    ContactAsk ask = contactAsk ? contactAsk : [](ChainBill& c, const std::string& k, bool m, bool cc) {
        return CGETCONTACT(c, k, m, cc);
    };
    bool archived = false;
    int failed = DOPRINT(cb, poNo, h, copies, lines, ask, mode == 0 ? &archived : nullptr);
    // The set counts as printed once the archive has its copy; CONF2CUST once the mail went out.
    if ((mode == 0 && archived && !printedBefore) || (mode == 7 && failed == 0)) {
        // The head is looked up again, as printing used the tables in between, and locked for the
        // change. If either fails, the mark is left out, but the documents are already delivered
        // and the result stays the same. A second printing of the set does not get here, so
        // PRINT_DATE keeps the first date.
        if (seekHead(cb, poNo) && common::waitRecordLock(au)) {
            if (mode == 0) {
                au.putDate(cb.f().au.PRINT_DATE, cb.today());
                au.putStr(cb.f().au.PRINT_TIME, cb.clock().hhmm());
            } else {
                au.putDate(cb.f().au.CONF2CUST, cb.today());
            }
            au.commit();
            au.unlock();
        }
    }
    return failed;
}

// Mode 8 is a single local copy and does not set CONF2CUST, so a later MAILORDER does not take the
// order for confirmed.
bool PRINTORDER(ChainBill& cb, const std::string& poNo) {
    if (DOCPRINT(cb, poNo, 8, false) != 0) return false;
    INFOWAIT(cb.parent, "OK, Orderconfirmation has been printed.", 1);
    return true;
}

// A first confirmation goes out without a question. Once CONF2CUST holds a date, the user is asked
// whether to mark it as revised, with No as the default. Mode 7 also prints a local and an archive
// copy, and a failure in one of the three means false here and no new CONF2CUST.
bool MAILORDER(ChainBill& cb, const std::string& poNo) {
    if (!seekHead(cb, poNo)) return false;
    bool revised = false;
    if (!readHead(cb).conf2cust.empty())
        revised = askYes(cb.parent, "Print Confirmation with 'REVISED' Comment ?", " Please Select", false);
    if (DOCPRINT(cb, poNo, 7, revised) != 0) return false;
    INFOWAIT(cb.parent, "OK, Orderconfirmation has been sent.", 1);
    return true;
}

// Connects the order editor's buttons and other callers to this module; until it runs, these call
// points are empty. `document` turns the failure count into a yes or no, while the two button
// functions drop the result, as the user has already seen the boxes.
void installDocuments(CallPoints& calls) {
    calls.document = [](ChainBill& cb, const std::string& poNo, int mode) { return DOCPRINT(cb, poNo, mode, false) == 0; };
    calls.printOrder = [](ChainBill& cb, const std::string& poNo) { PRINTORDER(cb, poNo); };
    calls.mailConfirmation = [](ChainBill& cb, const std::string& poNo) { MAILORDER(cb, poNo); };
}

}  // namespace xq::chainbill

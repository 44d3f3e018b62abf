/*
 * Writes the chain-sales part of the demo data: orders with positions and texts, ship-to
 * addresses, brokers, number counters, supplier mail texts, a logo and printer settings. The
 * articles need the fields set by addChainArticleFields() beforehand, since chainArticles() picks
 * and prices them by those. addDemoChainSales() then makes six tables anew, fills them from the
 * fixed lists below and builds their index tags only when all records are in. A second session
 * updates tables that already exist, and there it locks records and keeps values that were set
 * before.
 */
#include "tools/xqdemo/demo_chainsales.h"

#include <fstream>
#include <stdexcept>
#include <vector>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "platform/settings/pathmap.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"
#include "tools/xqdemo/demo_records.h"

namespace fs = std::filesystem;

namespace xq::demo {

namespace {

using rec::put;
using xbase::Table;

// Euros for one dollar: amounts are multiplied by it, so 100 USD count as 92.30 EUR.
constexpr double kUsdRate = 0.923;   // USD_KURS of the demo configuration record

// The order lines name an article by its position in the vector that chainArticles() returns, not
// by its code.
struct Article {
    std::string code, group, supplier;
    double price = 0, packsize = 0, volume = 0, weight = 0;
};

std::vector<Article> chainArticles(const fs::path& root) {
    std::vector<Article> out;
    auto t = Table::open(settings::findNoCase(root, "artikel.dbf"));
    for (t->goTop(); !t->eof() && out.size() < 12; t->skip()) {
        // Skipped articles don't count towards the twelve. If AUSLAUF is set nowhere, the lock
        // that addChainArticleFields() puts on record 5 makes the result records 1 to 4 and 6 to
        // 13.
        if (t->logical(t->field("AUSLAUF")) || t->logical(t->field("VKLOCK_FX"))) continue;
        Article a;
        a.code = xq::trim(t->str(t->field("ARTCODE")));
        a.group = xq::trim(t->str(t->field("ARTGRP")));
        // The positions store the supplier with a zero in front: "01" here becomes "001" in LFNR.
        a.supplier = "0" + t->str(t->field("LIEFERANT"));
        a.price = t->num(t->field("USD_CHN"));
        a.packsize = t->num(t->field("PACKSIZE"));
        a.volume = t->num(t->field("SINGLEVOL"));
        a.weight = t->num(t->field("WEIGHT"));
        out.push_back(a);
    }
    return out;
}

// The alias must be the one the chainbill catalogue uses, because the index step at the end looks
// the open tables up by it. An existing table of this name is replaced, not extended.
Table& create(xbase::Session& s, const fs::path& root, const char* table, const char* alias) {
    const common::TableLayout* l = common::tableLayout(table);
    if (!l) throw std::runtime_error(std::string("no layout for ") + table);
    // A compound index left by an earlier step would describe the table made here wrongly: the
    // tags are built anew at the end.
    std::error_code ec;
    fs::remove(root / (std::string(table) + ".cdx"), ec);
    common::createTable(root / (std::string(table) + ".dbf"), *l);
    xbase::TableOptions o;
    o.alias = alias;
    // With exclusive use no record has to be locked or released while the table is filled, so the
    // loops below only commit.
    o.mode = xbase::OpenMode::Exclusive;
    return s.open(root / (std::string(table) + ".dbf"), o);
}

// Throws instead of returning, because the puts that follow would otherwise overwrite whatever
// record happens to be current.
void append(Table& t) {
    if (!t.append()) throw std::runtime_error("cannot append to " + t.path().string());
}

// article is a position from 0 to 11, discount is in percent, and an empty text means that no text
// record is written for the line.
struct Line {
    int article;
    int qty;
    double discount;
    const char* text;
};

// delivAdr and broker refer to the numbers in kShipTo and kBrokers, empty for none. The order
// number isn't kept here: it follows from the place in the list.
struct Order {
    const char* kdnr;
    int daysAgo;
    const char* currency;
    bool sent, invoiced, credit;
    const char* delivAdr;
    const char* broker;
    const char* customerPo;
    std::vector<Line> lines;
};

// Twelve articles are just enough, as the highest position used is 11; a larger one needs a larger
// limit in chainArticles() and in the check of addDemoChainSales(). An order put in the middle
// renumbers all that follow.
const std::vector<Order> kOrders = {
    // 600001: one of each state.
    {"600001", 3, "USD", false, false, false, "", "", "FR-4711", {{0, 120, 0, "Logo on headstock"}, {1, 60, 5, ""}}},
    {"600001", 20, "USD", true, false, false, "000001", "000001", "FR-4688", {{2, 200, 0, ""}, {3, 48, 0, ""}, {4, 24, 2, ""}}},
    {"600001", 60, "EUR", true, true, false, "", "000002", "FR-4521", {{5, 100, 0, ""}, {6, 40, 0, ""}}},
    {"600001", 45, "USD", true, true, true, "", "", "FR-4599", {{2, 5, 0, "Damaged in transit"}}},
    // 600002: sent, two suppliers, a ship-to address and a broker.
    {"600002", 10, "USD", true, false, false, "000003", "000001", "PO-2025-17", {{7, 300, 0, ""}, {8, 150, 3, ""}, {9, 80, 0, ""}}},
    // 600003: stored, not yet sent.
    {"600003", 1, "RMB", false, false, false, "", "", "", {{10, 50, 0, ""}, {11, 25, 0, ""}}},
};

// Shared by ship-to addresses and brokers; a broker belongs to no customer, so its kdnr is empty
// and isn't written.
struct Address {
    const char* no;
    const char* kdnr;
    const char* name;
    const char* street;
    const char* zip;
    const char* city;
    const char* country;
};

// Numbers run from 000001 without gaps, here and for the brokers, because the length of each list
// is later stored as the last number used.
const std::vector<Address> kShipTo = {
    {"000001", "600001", "Entrepôt Sud", "Zone Portuaire 12", "13002", "Marseille", "France"},
    {"000002", "600001", "Dépôt Nord", "Rue du Port 3", "59140", "Dunkerque", "France"},
    {"000003", "600002", "Central Warehouse", "Dock Road 7", "RM18 7", "Tilbury", "United Kingdom"},
};

const std::vector<Address> kBrokers = {
    {"000001", "", "Oceanic Customs Brokers", "Harbour Street 1", "20457", "Hamburg", "Germany"},
    {"000002", "", "Fast Freight Agency", "Quai 4", "76600", "Le Havre", "France"},
};

}  // namespace

// A small 24-bit BMP: the company's initials as blocks on a blue band (a stand-in for the logo).
static void writeLogo(const fs::path& file) {
    // BMP rows are padded to a multiple of four bytes. 240 pixels need 720 bytes and no padding;
    // 241 would need 723 and get 724.
    const int w = 240, h = 80, row = (w * 3 + 3) & ~3;
    std::string px(size_t(row * h), '\0');
    // "XQ" in a 5x5 block font, bottom-up rows as BMP stores them.
    const char* glyphs[5] = {"X...X .QQQ.", ".X.X. Q...Q", "..X.. Q...Q", ".X.X. Q..QQ", "X...X .QQQQ"};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char b = 160, g = 90, r = 20;   // the blue band
            int gx = (x - 20) / 12, gy = (y - 10) / 12;
            // The drawing is eleven characters wide, two letters of five and a gap. y counts from
            // the bottom while the strings run from the top, so 4 - gy picks the row.
            if (gx >= 0 && gx < 11 && gy >= 0 && gy < 5 && glyphs[4 - gy][gx] != '.' && glyphs[4 - gy][gx] != ' ')
                b = g = r = 255;
            size_t at = size_t(y * row + x * 3);
            // BMP stores a pixel as blue, green, red.
            px[at] = char(b);
            px[at + 1] = char(g);
            px[at + 2] = char(r);
        }
    // Writes the lowest n bytes of a number, lowest first, as BMP headers need them: le(54, 4)
    // gives 36 00 00 00 in hex.
    auto le = [](uint32_t v, int n) {
        std::string o;
        for (int i = 0; i < n; ++i) o += char((v >> (8 * i)) & 0xff);
        return o;
    };
    // The pixels start after 54 bytes, 14 of file header and 40 of info header, which makes the
    // file 54 + 57600 = 57654 bytes long. The positive height says that the rows run from bottom
    // to top.
    std::string bmp = "BM" + le(uint32_t(54 + px.size()), 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(uint32_t(w), 4) +
                      le(uint32_t(h), 4) + le(1, 2) + le(24, 2) + le(0, 4) + le(uint32_t(px.size()), 4) + le(2835, 4) +
                      le(2835, 4) + le(0, 4) + le(0, 4) + px;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bmp;
}

// Takes each value from the record number or the basic price and nothing random, so a repeated run
// gives the same articles. No record is locked here; the caller has to pass a table it may write
// to without that.
void addChainArticleFields(Table& art) {
    for (art.goTop(); !art.eof(); art.skip()) {
        uint32_t n = art.recno();
        double basic = art.num(art.field("EURO_BASIC"));
        // A basic price of 100 gives 72.00 in USD_CHN, which the chain orders use as their price,
        // and 110.00 in USA_DLR.
        put(art, "USD_CHN", xq::round(basic * 0.72, 2));
        put(art, "USA_DLR", xq::round(basic * 1.1, 2));
        put(art, "MINVK_FOB", n % 5 == 0 ? 10 : 0);
        // The remainders keep the values in a small range: 0.05 to 0.23 for the volume and 4.0 to
        // 16.0 for the weight.
        put(art, "SINGLEVOL", 0.05 + (n % 7) * 0.03);
        put(art, "WEIGHT", 4.0 + (n % 9) * 1.5);
        // Locks records 5, 28, 51 and so on, so that a few articles are closed to chain sales.
        put(art, "VKLOCK_FX", n % 23 == 5);
    }
}

void addDemoChainSales(const fs::path& rootIn, Date today) {
    fs::path root = fs::absolute(rootIn).lexically_normal();
    std::vector<Article> articles = chainArticles(root);
    if (articles.size() < 12) return;   // a small demo without articles has no chain sales
    xbase::Session s;
    Table& head = create(s, root, "fx_head", "AU");
    Table& pos = create(s, root, "fx_pos", "PO");
    Table& tx = create(s, root, "fx_postx", "TX");
    Table& adr = create(s, root, "fx_adr", "ADR");
    Table& bro = create(s, root, "fx_brok", "BRO");
    Table& cnf = create(s, root, "exp_cnf", "XF");

    for (const auto& a : kShipTo) {
        append(adr);
        put(adr, "ADR_NO", a.no);
        put(adr, "CUST_ID", a.kdnr);
        put(adr, "NAME1", a.name);
        put(adr, "ADR1", a.street);
        put(adr, "ZIPCODE", a.zip);
        put(adr, "CITY", a.city);
        put(adr, "COUNTRY", a.country);
        put(adr, "CONTACT", "Goods receipt");
        adr.commit();
    }
    for (const auto& b : kBrokers) {
        append(bro);
        put(bro, "BROK_ID", b.no);
        put(bro, "NAME1", b.name);
        put(bro, "ADR1", b.street);
        put(bro, "ZIPCODE", b.zip);
        put(bro, "CITY", b.city);
        put(bro, "COUNTRY", b.country);
        put(bro, "CONTACT", "Import desk");
        put(bro, "PHONE", "+49 40 123456");
        put(bro, "EMAIL", "import@broker.example");
        bro.commit();
    }
    // Each holds the last number given out and is raised before use, so the first order is 000001,
    // the first invoice 008001 and the first credit note 000901. The final values go into the
    // counter tables further down.
    int orderNo = 0, posNo = 0, invoiceNo = 8000, creditNo = 900;
    for (const auto& o : kOrders) {
        std::string poNo = xq::strZero(++orderNo, 6);
        double rate = std::string(o.currency) == "USD" ? kUsdRate : std::string(o.currency) == "RMB" ? 0.128 : 1.0;
        // The minus goes into quantity, N_TOTAL and VAL_EURO of the positions. The head keeps its
        // sums positive and is marked by CREDITNOTE.
        double sign = o.credit ? -1 : 1;
        Date poDate = today - o.daysAgo;
        double value = 0, volume = 0, weight = 0;
        int climate = 0;
        // Invoices and credit notes count separately; an order that isn't invoiced gets an empty
        // number, an empty date and zero invoice totals.
        std::string invNo = o.invoiced ? xq::strZero(o.credit ? ++creditNo : ++invoiceNo, 6) : "";
        Date invDate = o.invoiced ? poDate + 10 : Date();
        for (const auto& l : o.lines) {
            const Article& a = articles[size_t(l.article)];
            double net = a.price * (100 - l.discount) / 100;
            // Only the line total is rounded, not the net price, or the error would grow with the
            // quantity: 33.33 less 5 % is 31.6635, and 60 pieces make 1899.81, while a price
            // rounded to 31.66 would make 1899.60.
            double total = xq::round(net * l.qty, 2);
            // Counts full boxes only: 120 pieces at 50 to a box are 2 boxes, and the other 20 add
            // nothing to volume and weight. A pack size of 0 gives no boxes instead of a division
            // by zero.
            double boxes = a.packsize > 0 ? double(int(l.qty / a.packsize)) : 0;
            value += total;
            volume += boxes * a.volume;
            weight += boxes * a.weight;
            // Runs on through all orders and isn't restarted for each, since the text record finds
            // its position by customer and this number.
            std::string recId = xq::strZero(++posNo, 8);
            append(pos);
            put(pos, "CUST_ID", o.kdnr);
            put(pos, "PO_NO", poNo);
            put(pos, "REC_ID", recId);
            put(pos, "SUB_DATE", poDate);
            put(pos, "ARTNR", a.code);
            put(pos, "ORDER_QTY", sign * l.qty);
            put(pos, "CURRENCY", o.currency);
            put(pos, "EXCHG_RATE", rate);
            put(pos, "B_PRICE", a.price);
            put(pos, "DISCNT", l.discount);
            put(pos, "N_PRICE", net);
            put(pos, "N_TOTAL", sign * total);
            put(pos, "VAL_EURO", sign * total * rate);
            put(pos, "INV_NO", invNo);
            put(pos, "INV_DATE", invDate);
            put(pos, "MB_CONT", a.packsize);
            put(pos, "MB_WEIGHT", a.weight);
            put(pos, "MB_VOLUME", a.volume);
            put(pos, "MBOX_QTY", boxes);
            put(pos, "LFNR", a.supplier);
            put(pos, "ARTGRP", a.group);
            put(pos, "SALES_AREA", "3");
            pos.commit();
            if (*l.text) {
                append(tx);
                put(tx, "CUST_ID", o.kdnr);
                put(tx, "REC_ID", recId);
                put(tx, "TEXT", l.text);
                tx.commit();
            }
        }
        // The head is written after its positions because it stores their sums.
        append(head);
        put(head, "CUST_ID", o.kdnr);
        put(head, "PO_NO", poNo);
        put(head, "PO_NO_CUST", o.customerPo);
        put(head, "PO_DATE", poDate);
        put(head, "PO_VIA", "Email     ");
        put(head, "EMPL_XQ", "DEM");
        put(head, "EMPL_CUST", "Import department");
        put(head, "AP_EMAIL", std::string("import@") + o.kdnr + ".shop.example");
        put(head, "DELIV_DATE", poDate + 45);
        put(head, "DELIV_ADR", o.delivAdr);
        put(head, "BROKER_ID", o.broker);
        put(head, "DESCR1", "Chain order " + poNo);
        put(head, "CURRENCY", o.currency);
        put(head, "EXCHG_RATE", rate);
        put(head, "VAL_GOODS", value);
        put(head, "VAL_EURO", value * rate);
        put(head, "VOLUME_CBM", volume);
        put(head, "WEIGHT_KG", weight);
        // Picks the smallest container for the volume, limits included: 28 still fits "20 Ft.", 40
        // takes "40 Ft." and anything above 58 "40 Ft. HC". An order without full boxes gets none.
        put(head, "CONTAINER", volume <= 0 ? "" : volume <= 28 ? "20 Ft." : volume <= 58 ? "40 Ft." : "40 Ft. HC");
        put(head, "ZZ1", 30);
        put(head, "KLNEU_ANZ", climate);
        // An empty date stands for "not sent yet"; a sent order has the day after its order date
        // in both fields.
        put(head, "MAIL2CHN", o.sent ? poDate + 1 : Date());
        put(head, "CONF2CUST", o.sent ? poDate + 1 : Date());
        put(head, "CREDITNOTE", o.credit);
        put(head, "INV_NO", invNo);
        put(head, "INV_DATE", invDate);
        put(head, "INV_TOTAL", o.invoiced ? value : 0.0);
        put(head, "INV_EURO", o.invoiced ? value * rate : 0.0);
        head.commit();
    }
    // One record with the last numbers used, here 6 orders, 13 positions, 2 brokers and 3
    // addresses, so that new ones continue after the demo's.
    append(cnf);
    put(cnf, "FX_HEAD", orderNo);
    put(cnf, "FX_POS", posNo);
    put(cnf, "BROKER_ID", int(kBrokers.size()));
    put(cnf, "SHIPADR_ID", int(kShipTo.size()));
    cnf.commit();

    // The compound tags as chainbill keeps them.
    const common::Catalogue& cat = common::catalogueOf("chainbill");
    for (const auto& def : cat.tables) {
        if (def.driver != common::Driver::Cdx) continue;
        // Relies on each Cdx table of this catalogue being open under its alias; a table added
        // there also has to be created above.
        Table& t = s.area(def.alias);
        for (const auto& i : def.indexes)
            t.ensureIndex(xbase::IndexSpec{def.table + ".cdx", i.name, i.key, i.condition, i.unique, i.descending});
    }
    // Ends the exclusive use of the six tables.
    s.closeAll();

    // The chain-sales note of the first customer, through the memo table's own index.
    {
        xbase::Session m;
        common::Place place{root};
        Table& km = common::openTable(m, place, cat.table("xkd_memo"));
        // seek() searches through the active order, so the order has to be set first.
        km.setOrder("xkdmemo");
        // A customer without a memo record gets one; an existing record must be locked before it
        // is changed. Both ways meet at the same commit and unlock.
        if (!km.seek(xq::Value(std::string("600001")), false)) {
            append(km);
            put(km, "KDNR", "600001");
        } else if (!km.lockRecord()) {
            throw std::runtime_error("xkd_memo is locked");
        }
        km.putMemo(km.field("FX_TEXT"), "Ships in 40 Ft. HC containers only.<br>Call Mr. Dupont before the vessel sails.");
        km.commit();
        km.unlock();
        // The chain invoice and credit-note counters hold the last numbers the demo's chain orders
        // carry, so that the first new chain invoice gets a number of its own.
        Table& cf = common::openTable(m, place, common::catalogueOf("deskhome").table("xq_cnf"));
        cf.goTop();
        if (!cf.eof()) {
            if (!cf.lockRecord()) throw std::runtime_error("xq_cnf is locked");
            // The counters are only ever raised: 7999 becomes 8001, but 8500 stays, since going
            // back would hand out numbers a second time.
            if (cf.num(cf.field("LASTWBGRG")) < invoiceNo) put(cf, "LASTWBGRG", invoiceNo);
            if (cf.num(cf.field("LASTWBGGS")) < creditNo) put(cf, "LASTWBGGS", creditNo);
            cf.commit();
            cf.unlock();
        }
        // Salutation and closing lines of the supplier mails where the suppliers have none yet; the
        // first supplier's mails also go to the partner firm, the third one's buyer gets a copy of
        // each workbook without prices.
        Table& lf = common::openTable(m, place, common::catalogueOf("deskhome").table("liefer"));
        for (lf.goTop(); !lf.eof(); lf.skip()) {
            // A supplier record in use elsewhere is passed over instead of ending the whole step.
            if (!lf.lockRecord()) continue;
            // The texts are filled in only if both fields are empty, so wording entered by hand
            // survives a repeated run.
            if (xq::empty(lf.str(lf.field("ANREDE1"))) && xq::empty(lf.str(lf.field("ENDETXT1")))) {
                put(lf, "ANREDE1", "Dear Sirs,");
                put(lf, "ENDETXT1", "Please confirm the changes by return.");
                put(lf, "ENDETXT2", "Thank you.");
            }
            const std::string nr = xq::trim(lf.str(lf.field("LFNR")));
            if (nr == "001") put(lf, "COPY2PTN", true);
            if (nr == "003") put(lf, "CP_NOPRICE", "buyer@tokyo-keys.example");
            lf.commit();
            lf.unlock();
        }
        m.closeAll();
    }

    // The letterhead logo of the chain documents.
    writeLogo(root / "XQ_LOGO.BMP");

    // The demo user's printers.
    std::ofstream ini(root / "DEM_prnt.ini", std::ios::binary | std::ios::trunc);
    // The text carries its own CR LF line ends; the stream is binary so that Windows doesn't add a
    // second CR.
    ini << "[Rechnungs-Drucker]\r\nLokal=FreePDF XP\r\nEmpfang=FreePDF XP\r\nLager=FreePDF XP\r\nPDF=FreePDF XP\r\n"
           "FAX=FreePDF XP\r\nDocuWare=FreePDF XP\r\n[Fenster]\r\nX_POS=1\r\nY_POS=1\r\n";
}

// Only returns the text; the caller has to put it into the settings. The leading newline keeps the
// section header on a line of its own even after text that ends without one. Bank details are
// label|value pairs split by semicolons, and the customer numbers are those of kOrders.
std::string demoChainSalesSettings() {
    return "\n[chainbill]\n"
           "sender = export@brelton.example\n"
           "partner_copy = partner@brelton-asia.example\n"
           "contact = Anna Export\n"
           "company = Brelton Musikinstrumente GmbH\n"
           "phone = +49 123 4567-10\n"
           "fax = +49 123 4567-19\n"
           "china_office = Brelton Shanghai Office\n"
           "archive_printer = FreePDF XP\n"
           "; the chain invoices and their documents\n"
           "no_bankfee_customers = 600003\n"
           "no_vat_customers =\n"
           "journal_folder = journal/chain\n"
           "archive_id = {5C0DE2A1-0000-4000-8000-000000000001}\n"
           "letterhead = Brelton Musikinstrumente GmbH - Hafenstrasse 5 - 20457 Hamburg - VAT DE123456789\n"
           "bank_usd = Bank|Hanse Handelsbank;Account|0012 3456 78;IBAN|DE00 2004 0000 0012 3456 78;BIC|HANSDEHHXXX;"
           "Currency|USD account\n"
           "bank_other = Bank|Hanse Handelsbank;Account|0012 3456 00;IBAN|DE00 2004 0000 0012 3456 00;BIC|HANSDEHHXXX;"
           "Currency|EUR account\n"
           "\n[chainbill_comments]\n"
           "600001 = Thank you for your order. Please quote the invoice number with your payment.\n";
}

}  // namespace xq::demo

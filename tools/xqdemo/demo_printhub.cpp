/*
 * Adds the records, field values and settings text that the print lists need. Most functions fill
 * a table the caller has already opened, and commit record by record; addPrintArticleIndexes opens
 * its own table, and printSettings only builds text. Fields written through the put helpers are
 * skipped where a table lacks them. The invoices and the drop shipment are tied together only by
 * the literal invoice and customer numbers.
 */
#include "tools/xqdemo/demo_printhub.h"

#include <stdexcept>

#include "common/catalogue.h"
#include "console/core/buildprofile.h"
#include "platform/settings/pathmap.h"
#include "platform/xbase/table.h"

namespace xq::demo {

namespace {
// A table without the field is left as it is, with no error, so a misspelt field name goes
// unnoticed too.
void put(xbase::Table& t, const char* field, double v) {
    if (int f = t.fieldIndex(field); f >= 0) t.putNum(f, v);
}
// Text version with the same rule. Dates and logical values have no such helper, so the functions
// below test fieldIndex themselves.
void put(xbase::Table& t, const char* field, const char* v) {
    if (int f = t.fieldIndex(field); f >= 0) t.putStr(f, v);
}
}  // namespace

void addPrintArticleFields(xbase::Table& art) {
    for (art.goTop(); !art.eof(); art.skip()) {
        // The cases depend on the record number alone, so the same article gets the same case in
        // every run as long as the record order stays.
        uint32_t n = art.recno();
        double purchase = art.num(art.field("IMPPREISLW"));
        if (n % 4 == 0) {
            // Bought in euros: the stored landed price counts.
            put(art, "IMPCURR", "EUR");
            put(art, "LANDED_EUR", purchase * 1.2);
        } else {
            // Bought in USD: freight and duty in percent, two fixed amounts.
            put(art, "FRACHTANTL", 5.0 + n % 4 * 2.5);
            // Record 15 as an example: freight 5 + 3*2.5 = 12.5 percent, duty 4.0 because 15
            // divides by 3, first amount 1.5 because it divides by 5, second amount 0.
            put(art, "ZOLLANTEIL", n % 3 == 0 ? 4.0 : 2.7);
            put(art, "CALCBETR1", n % 5 == 0 ? 1.5 : 0.0);
            put(art, "CALCBETR2", n % 7 == 0 ? 2.0 : 0.0);
            // A flat 15 percent on the purchase price, not worked out from the freight, duty and
            // amounts above.
            put(art, "LANDED_EUR", purchase * 1.15);
        }
        // Runs from 0.002 to 0.034 in nine steps, so no article has a zero volume.
        put(art, "SINGLEVOL", 0.002 + (n % 9) * 0.004);
        put(art, "EXPSTOCK", n % 6 == 0 ? double(n % 17) : 0.0);
        // Stock as a wholesaler keeps it: the value of the whole store stays within the eight
        // places the stock-value totals print.
        double stock = art.num(art.field("AKTBESTAND"));
        // A stock of 125 becomes 5, and 80 becomes 0; 40 itself stays. The next step overwrites
        // this for records 7, 57, 107 and so on, which get -3, since n % 5 is 2 for them.
        if (stock > 40) put(art, "AKTBESTAND", double(int(stock) % 40));
        // A few articles sold beyond their stock.
        if (n % 50 == 7) put(art, "AKTBESTAND", -double(1 + n % 5));
        art.commit();
    }
}

void addPrintArticleIndexes(const std::filesystem::path& root) {
    const common::TableDef* art = desk::buildProfile("deskhome")->catalogue.find("artikel");
    if (!art) throw std::runtime_error("no article table in the home catalogue");
    const std::filesystem::path dir = root / "xq_us";
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    o.alias = art->alias;
    auto t = xbase::Table::open(settings::findNoCase(dir, "artikel.dbf"), o);
    // Only this one index of the home definition is built; if the definition does not have it, the
    // loop ends without building anything and without an error.
    for (const auto& i : art->indexes)
        if (i.name == "pr_artnr")
            t->ensureIndex(xbase::IndexSpec{(dir / "pr_artnr.ntx").string(), "", i.key, i.condition, i.unique, i.descending});
}

void addPrintInvoices(xbase::Table& fakt, xq::Date today) {
    struct Invoice {
        const char* number;
        const char* kdnr;
        bool shippedToday, dropShipment;
        const char* deliveryAddress;
    };
    // Number 023981 and customer 100007 appear again in addPrintDropShipment; change them in both
    // places.
    const Invoice invoices[] = {{"023980", "100005", true, false, ""},
                                {"023981", "100007", false, true, ""},
                                {"023982", "100008", false, false, "01"}};
    for (const Invoice& inv : invoices) {
        if (!fakt.append()) throw std::runtime_error("cannot append an invoice");
        put(fakt, "BELEGNUM", inv.number);
        put(fakt, "BELEGART", "R");
        put(fakt, "KDNR", inv.kdnr);
        if (int f = fakt.fieldIndex("DATUM"); f >= 0) fakt.putDate(f, today - 1);
        put(fakt, "CURRENCY", "EUR");
        put(fakt, "BEARBEITER", "DEM");
        if (int f = fakt.fieldIndex("DVERSAND"); f >= 0) fakt.putLogical(f, inv.dropShipment);
        put(fakt, "LF_ADR", inv.deliveryAddress);
        // For the other two invoices the shipping date, carrier and user stay unset, which is what
        // makes them count as not yet shipped.
        if (inv.shippedToday) {
            if (int f = fakt.fieldIndex("RAUS_AM"); f >= 0) fakt.putDate(f, today);
            put(fakt, "RAUS_PER", "01-Paketdienst");
            put(fakt, "RAUS_VON", "LAG");
        }
        fakt.commit();
    }
}

void addPrintDropShipment(xbase::Table& dv, xq::Date today) {
    if (!dv.append()) throw std::runtime_error("cannot append a drop shipment");
    // The address belongs to the second invoice of addPrintInvoices by this number, and has the
    // same customer and date.
    put(dv, "BELEGNUM", "023981");
    put(dv, "KDNR", "100007");
    if (int f = dv.fieldIndex("DATUM"); f >= 0) dv.putDate(f, today - 1);
    put(dv, "NAME", "Bühnentechnik Süd GmbH");
    put(dv, "STRASSE", "Am Hafen 3");
    put(dv, "PLZ", "80331");
    put(dv, "ORT", "München");
    dv.commit();
}

void addExportConditions(xbase::Table& kond) {
    struct Condition {
        const char* group;
        double r1, r2, list;
    };
    // The last value is the number of a price list, not an amount, although it goes into PREIS.
    for (const Condition& c : {Condition{"001", 10, 5, 2}, Condition{"005", 12.5, 0, 17}, Condition{"010", 8, 2, 1}}) {
        if (!kond.append()) throw std::runtime_error("cannot append a condition");
        put(kond, "KDNR", "600001");
        put(kond, "ARTGRP", c.group);
        put(kond, "R1", c.r1);
        put(kond, "R2", c.r2);
        put(kond, "PREIS", c.list);
        kond.commit();
    }
}

std::string printSettings(const std::filesystem::path& root) {
    std::string r = root.string();
    std::string s;
    // Each section starts with an empty line, so the text can follow other settings. The folders
    // are only named here, not created.
    s += "\n[print]\n";
    s += "; the PDF printer 'FreePDF XP' writes here\n";
    s += "pdf_folder = " + r + "/pdf\n";
    s += "\n[sheet]\n";
    s += "; workbooks the programs leave open for the user (statistics, targets, parts lists)\n";
    s += "folder = " + r + "/sheets\n";
    s += "\n[printhub]\n";
    s += "; fixed printers per user code (other users print on the default printer)\n";
    // The value holds an equals sign itself: user code, then printer name. LAG is also the user
    // who ships the first invoice.
    s += "user_printers = LAG = Lager_Laser\n";
    s += "; letterhead of the order documents and the export department's signatory\n";
    s += "letterhead_1 = Brelton Musik GmbH\n";
    s += "letterhead_2 = Musikinstrumente & Zubehör\n";
    s += "letterhead_3 = Gewerbepark 7\n";
    s += "letterhead_4 = 63450 Hanau\n";
    s += "letterhead_5 = Tel. 06181 1234-0 / Fax 06181 1234-99\n";
    s += "export_signatory = Jane Miller, Export Department\n";
    s += "; users whose backorder list has the short layout\n";
    s += "short_backorder_users = LAG\n";
    return s;
}

}  // namespace xq::demo

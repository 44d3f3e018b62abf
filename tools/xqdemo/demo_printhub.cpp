#include "tools/xqdemo/demo_printhub.h"

#include "platform/xbase/table.h"

namespace xq::demo {

namespace {
void put(xbase::Table& t, const char* field, double v) {
    if (int f = t.fieldIndex(field); f >= 0) t.putNum(f, v);
}
void put(xbase::Table& t, const char* field, const char* v) {
    if (int f = t.fieldIndex(field); f >= 0) t.putStr(f, v);
}
}  // namespace

void addPrintArticleFields(xbase::Table& art) {
    for (art.goTop(); !art.eof(); art.skip()) {
        uint32_t n = art.recno();
        double purchase = art.num(art.field("IMPPREISLW"));
        if (n % 4 == 0) {
            // Bought in euros: the stored landed price counts.
            put(art, "IMPCURR", "EUR");
            put(art, "LANDED_EUR", purchase * 1.2);
        } else {
            // Bought in USD: freight and duty in percent, two fixed amounts.
            put(art, "FRACHTANTL", 5.0 + n % 4 * 2.5);
            put(art, "ZOLLANTEIL", n % 3 == 0 ? 4.0 : 2.7);
            put(art, "CALCBETR1", n % 5 == 0 ? 1.5 : 0.0);
            put(art, "CALCBETR2", n % 7 == 0 ? 2.0 : 0.0);
            put(art, "LANDED_EUR", purchase * 1.15);
        }
        put(art, "SINGLEVOL", 0.002 + (n % 9) * 0.004);
        put(art, "EXPSTOCK", n % 6 == 0 ? double(n % 17) : 0.0);
        // Stock as a wholesaler keeps it: the value of the whole store stays within the eight
        // places the stock-value totals print.
        double stock = art.num(art.field("AKTBESTAND"));
        if (stock > 40) put(art, "AKTBESTAND", double(int(stock) % 40));
        // A few articles sold beyond their stock.
        if (n % 50 == 7) put(art, "AKTBESTAND", -double(1 + n % 5));
        art.commit();
    }
}

std::string printSettings(const std::filesystem::path& root) {
    std::string r = root.string();
    std::string s;
    s += "\n[print]\n";
    s += "; the PDF printer 'FreePDF XP' writes here\n";
    s += "pdf_folder = " + r + "/pdf\n";
    s += "\n[printhub]\n";
    s += "; fixed printers per user code (other users print on the default printer)\n";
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

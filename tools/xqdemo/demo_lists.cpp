/*
 * Produces the list settings, seven customers and a spread of turnover figures. The turnover step
 * reads the customer numbers back from the table file, so the list customers must be stored there
 * before it runs. Its figures come from the positions of customer and group and not from chance,
 * so the same customers in the same order give the same amounts on each run.
 */
#include "tools/xqdemo/demo_lists.h"

#include <cctype>
#include <stdexcept>
#include <vector>

#include "platform/values/text.h"
#include "tools/xqdemo/demo_records.h"

namespace fs = std::filesystem;

namespace xq::demo {

using rec::put;

std::string demoListsSettings(const fs::path& rootIn) {
    std::string r = fs::absolute(rootIn).lexically_normal().string();
    if (!r.empty() && r.back() == '/') r.pop_back();
    // The printers below are files in this folder, so it is created together with the settings
    // that name it.
    fs::create_directories(fs::path(r) / "print");
    std::string s;
    s += "\n[lists]\n";
    s += "; the list printer (the old port LPT1) and the printer of the address labels\n";
    s += "printer = file:./print/lpt1.prn\n";
    s += "label_printer = file:./print/etiketten.prn\n";
    s += "; the spreadsheet program that shows the hit list (none in the demo)\n";
    s += "spreadsheet_program =\n";
    return s;
}

void addListCustomers(xbase::Table& kd, Date today) {
    struct Customer {
        const char* kdnr;
        const char* name1;
        const char* name2;
        // Name of the logical field that is set to true for this customer; it must be a field of
        // the customer table.
        const char* kind;
        const char* plz;
        const char* ort;
        bool noMail;
    };
    const std::vector<Customer> list = {
        {"180001", "Musikhaus Listig", "Inh. Lena Listig", "EINZELHDL", "10115", "Berlin", false},
        {"180002", "Saitenbau Nord", "", "HERSTELL", "12043", "Berlin", false},
        {"180003", "Musikschule Am Park", "Verwaltung", "SCHULE", "14467", "Potsdam", false},
        {"180004", "Gitarrenwerkstatt Ost", "", "WERKSTATT", "15230", "Frankfurt (Oder)", false},
        {"180005", "Jonas Endmann", "", "ENDKD", "16225", "Eberswalde", false},
        {"180006", "Band \"Die Lauten\"", "c/o Mia Laut", "ENDORS", "17033", "Neubrandenburg", false},
        {"180007", "Ruhiger Laden", "", "EINZELHDL", "18055", "Rostock", true},
    };
    for (const Customer& c : list) {
        if (!kd.append()) throw std::runtime_error("cannot append a list customer");
        put(kd, "KDNR", c.kdnr);
        // The search word is the name's letters in capitals, cut to 12: "Musikhaus Listig" gives
        // "MUSIKHAUSLIS". The casts to unsigned char are needed because isalpha and toupper are
        // undefined for negative char values.
        std::string word;
        for (char ch : std::string(c.name1))
            if (std::isalpha(static_cast<unsigned char>(ch))) word += char(std::toupper(static_cast<unsigned char>(ch)));
        put(kd, "SUCHWORT", word.substr(0, 12));
        put(kd, "NAME1", c.name1);
        put(kd, "NAME2", c.name2);
        // Adding to the pointer skips leading digits: for "180003", + 4 leaves "03" for the street
        // and + 2 leaves "0003", so the telephone number is "550003".
        put(kd, "STRASSE", "Listenweg " + std::string(c.kdnr + 4));
        put(kd, "PLZ", c.plz);
        put(kd, "ORT", c.ort);
        put(kd, "LAND", "Deutschland");
        put(kd, "NATION", "DE ");
        put(kd, "VORWAHL", "030");
        put(kd, "TELEFON", std::string("55") + (c.kdnr + 2));
        put(kd, "TELEFAX", std::string("56") + (c.kdnr + 2));
        put(kd, "INHABER", "Inhaber " + std::string(c.kdnr + 4));
        put(kd, "VERTR", 1);
        put(kd, c.kind, true);
        put(kd, "MAILSPERRE", c.noMail);
        put(kd, "EMAIL", "*");
        put(kd, "KD_CLASS", 3);
        put(kd, "VERSANDPER", "01");
        put(kd, "ERFASSTAM", Date::fromYmd(today.year() - 3, 5, 1));
        kd.commit();
    }
}

void addCustomerTurnover(xbase::Table& kdu, const fs::path& customers, Date today) {
    // The numbers are gathered first and the customer table is closed at the end of the block,
    // before any turnover is written.
    std::vector<std::string> numbers;
    {
        auto kd = xbase::Table::open(customers);
        int f = kd->field("KDNR");
        for (kd->goTop(); !kd->eof(); kd->skip(1)) {
            std::string n = xq::trim(kd->str(f));
            // The blank stands in for a customer without a number, as back() must not be called on
            // an empty string.
            char last = n.empty() ? ' ' : n.back();
            if (last == '1' || last == '3' || last == '7' || n.rfind("1800", 0) == 0) numbers.push_back(n);
        }
    }
    // "999" is no article group: the list prints it as an unknown group.
    const char* const groups[] = {"001", "010", "020", "050", "999"};
    int i = 0;
    for (const std::string& n : numbers) {
        for (int g = 0; g < 5; ++g) {
            // Leaves gaps, so that customers differ in their groups: the first lacks "020", the
            // second "010" and "999", the third "001" and "050". Then the pattern repeats.
            if ((i + g) % 3 == 2) continue;
            if (!kdu.append()) throw std::runtime_error("cannot append customer turnover");
            // For the second customer (i = 1) and group "020" (g = 2) this gives 400 * 4 = 1600
            // for last year, 1440 for the year before, 350 for this year and a last sale 32 days
            // ago. The zero for some first groups provides a case with turnover this year but none
            // before.
            double before = (g == 0 && i % 4 == 0) ? 0 : 400.0 * (1 + (i + g) % 7);
            double now = 350.0 * (1 + (i * 3 + g) % 5);
            put(kdu, "KDNR", n);
            put(kdu, "ARTGRP", groups[g]);
            put(kdu, "UMS_VVJ", before * 0.9);
            put(kdu, "UMS_VORJ", before);
            put(kdu, "UMS_LFDJ", now);
            put(kdu, "ZULETZT", today - (3 + (i * 7 + g * 11) % 120));
            kdu.commit();
        }
        ++i;
    }
}

}  // namespace xq::demo

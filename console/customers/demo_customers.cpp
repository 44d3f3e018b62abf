#include "console/customers/demo_customers.h"

#include <cstdio>
#include <functional>
#include <stdexcept>

#include "common/fields.h"
#include "common/orders.h"
#include "console/customers/customer_rules.h"

namespace xq::customers {
namespace {

struct Row {
    std::string what;
    std::vector<std::pair<std::string, std::string>> fields;   // C/N/D as text, L as "J"/"N"
};

void write(xbase::Table& kd, const std::string& kdnr, const Row& r, Date today) {
    if (!kd.append()) throw std::runtime_error("demo customers: append refused");
    putText(kd, "KDNR", kdnr);
    putDay(kd, "ERFASSTAM", today - 400);
    common::FieldResolver field(kd);
    for (const auto& [name, value] : r.fields) {
        // The rows name the fields of every build's customer table (STRASSE or ADR1, ...): those
        // this table lacks are left out.
        int f = field.optional(name);
        if (f < 0) continue;
        switch (kd.fieldDef(f).type) {
            case 'L': kd.putLogical(f, value == "J"); break;
            case 'N': kd.putNum(f, std::stod(value)); break;
            case 'D': kd.putDate(f, value == "today" ? today : today - std::stoi(value)); break;
            default: kd.putStr(f, value); break;
        }
    }
    kd.commit();
    kd.unlock();
}

std::string number(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", n);
    return buf;
}

}  // namespace

std::vector<DemoCustomer> addDemoCustomers(xbase::Table& kd, int firstNumber, Date today, std::string_view otherUser) {
    const std::string boss = number(firstNumber + 5);
    // Common fields of a plausible dealer; each row adds what makes it special.
    auto dealer = [](std::string word, std::string name, std::string plz, std::string ort) {
        return std::vector<std::pair<std::string, std::string>>{
            {"SUCHWORT", word},     {"NAME1", name},        {"STRASSE", "Musterweg 1"}, {"ADR1", "Musterweg 1"},
            {"NATION", "DE "},      {"PLZ", plz},           {"ORT", ort},               {"LAND", "Germany"},
            {"VORWAHL", "030"},     {"TELEFON", "123456"},  {"TELEFAX", "123457"},      {"ZAHLART", "Lastschrift"},
            {"SICZAHLART", "Lastschrift"}, {"PREISLISTE", "1"}, {"ZZ1", "30"}, {"SKONTO", "2"}, {"LIMIT", "20000"},
            {"SALDO", "4000"},      {"VERSANDPER", "01"},   {"VERSAND", "J"},           {"KD_CLASS", "1"},
            {"UMSATZLFDJ", "15000"}, {"UMSLAST_Y", "12000"}, {"UMSLLAST_Y", "14000"},  {"LETZTVK", "12"},
            {"LETZTARTNR", "GIT-100"}, {"EMAIL", "info@example.com"}, {"PRINT_INV", "J"}};
    };
    auto with = [](std::vector<std::pair<std::string, std::string>> base,
                   std::vector<std::pair<std::string, std::string>> extra) {
        for (auto& e : extra) {
            bool replaced = false;
            for (auto& b : base)
                if (b.first == e.first) {
                    b.second = e.second;
                    replaced = true;
                }
            if (!replaced) base.push_back(e);
        }
        return base;
    };
    std::vector<Row> rows = {
        {"blocked (lawyer)", with(dealer("DEMO GESPERRT", "Demo Gesperrt GmbH", "10115", "Berlin"),
                                  {{"KDSPERRE", "J"}, {"EINZELHDL", "J"}})},
        {"blocked and hidden", with(dealer("DEMO VERSTECKT", "Demo Versteckt KG", "10117", "Berlin"),
                                    {{"KDSPERRE", "J"}, {"AUSBLENDEN", "J"}, {"EINZELHDL", "J"}})},
        {"over the credit limit", with(dealer("DEMO UEBERZOGEN", "Demo Überzogen OHG", "20095", "Hamburg"),
                                       {{"LIMIT", "5000"}, {"SALDO", "6200"}, {"EINZELHDL", "J"}})},
        {"near the credit limit", with(dealer("DEMO KNAPP", "Demo Knapp am Limit", "20097", "Hamburg"),
                                       {{"LIMIT", "5000"}, {"SALDO", "4000"}, {"HERSTELL", "J"}})},
        {"no credit limit", with(dealer("DEMO OHNE LIMIT", "Demo ohne Limit", "28195", "Bremen"),
                                 {{"LIMIT", "0"}, {"SALDO", "300"}, {"SCHULE", "J"}})},
        {"head office", with(dealer("DEMO ZENTRALE", "Demo Musik Zentrale", "50667", "Köln"),
                             {{"PARENT_NO", boss}, {"EINZELHDL", "J"}, {"DEPO_TYPE", "W"}})},
        {"branch of the head office", with(dealer("DEMO FILIALE BONN", "Demo Musik Bonn", "53111", "Bonn"),
                                          {{"PARENT_NO", boss}, {"EINZELHDL", "J"}})},
        {"branch of the head office", with(dealer("DEMO FILIALE AACHEN", "Demo Musik Aachen", "52062", "Aachen"),
                                          {{"PARENT_NO", boss}, {"WERKSTATT", "J"}})},
        {"workshop, cash on delivery", with(dealer("DEMO WERKSTATT", "Demo Werkstatt", "80331", "München"),
                                            {{"WERKSTATT", "J"}, {"ZAHLART", "Nachnahme"}, {"SICZAHLART", "Nachnahme"}})},
        {"end customer", with(dealer("DEMO ENDKUNDE", "Erika Demo", "70173", "Stuttgart"), {{"ENDKD", "J"}})},
        {"endorser", with(dealer("DEMO ENDORSER", "Demo Endorser Band", "04109", "Leipzig"),
                          {{"ENDORS", "J"}, {"KD_CLASS", "3"}})},
        {"DJ customer", with(dealer("DEMO DJ", "Demo DJ Service", "01067", "Dresden"), {{"DJ", "J"}})},
        {"silver dealer with consignment stock",
         with(dealer("DEMO KOMMI", "Demo Kommissionslager", "90402", "Nürnberg"),
              {{"DEPO_TYPE", "NK"}, {"EINZELHDL", "J"}, {"GITBASS", "J"}, {"DRUM", "J"}})},
        {"Swiss, French-speaking, prices in francs",
         with(dealer("DEMO GENEVE", "Démo Musique Genève", "CH-1201", "Genève"),
              {{"NATION", "CH "}, {"LAND", "Switzerland"}, {"PREISLISTE", "7"}, {"FRENCH_GUY", "J"},
               {"KURS_KORR", "J"}, {"EINZELHDL", "J"}})},
        {"long mail address and web site, shop password, turnover down",
         with(dealer("DEMO LANG", "Demo mit langen Adressen", "60311", "Frankfurt"),
              {{"EMAIL", "bestellungen.einkauf.musikinstrumente@example-musikhaus.de"},
               {"URL", "http://www.example-musikhaus-mit-langem-namen.de/haendler"},
               {"PW4NOS", "geheim"}, {"UMSATZLFDJ", "8000"}, {"LAST_CALL", "01.12.26 DEM"}, {"EINZELHDL", "J"}})},
        {"order mark of another user", with(dealer("DEMO IN ARBEIT", "Demo in Arbeit", "30159", "Hannover"),
                                            {{"AUFAKTVON", std::string(otherUser)}, {"EINZELHDL", "J"}})},
    };
    std::vector<DemoCustomer> out;
    int order = kd.order();
    kd.setOrder(common::orders::NATURAL);
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string kdnr = number(firstNumber + int(i));
        write(kd, kdnr, rows[i], today);
        out.push_back({kdnr, rows[i].what});
    }
    kd.setOrder(order);
    return out;
}

}  // namespace xq::customers

/*
 * Fills the tables behind the sales statistics: customers, up to three years of order lines,
 * salespersons with their rights, and the instrument models. addSalesHistory gets one table per
 * call and picks by table name and data set whether shapeUsers, addCustomers or addLines works on
 * it. Customers and lines both come from customersOf, so their KDNR match across the separate
 * calls. The lines are drawn from a seed fixed per set and year, so the same day and article table
 * give the same history again.
 */
#include "tools/xqdemo/demo_salesstats.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "common/catalogue.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "tools/xqdemo/demo_records.h"

namespace fs = std::filesystem;

namespace xq::demo {

using xbase::Table;
using rec::put;

namespace {

// A customer of the history and the salespersons who sell to it.
struct StatCustomer {
    std::string kdnr;
    const char* name;
    const char* town;
    const char* nation;
    // Salesperson numbers as in VKNR. addCustomers takes the first as the customer's own, and
    // addLines draws one per line. Neither this list nor the currencies may be empty: a draw from
    // 0 entries gives index 0, which would read past the end.
    std::vector<const char*> sellers;
    std::vector<const char*> currencies;   // drawn per line
};

// The customers of each data set. Home customers lie in the number ranges of the markets: DE,
// the German exception 031600, AU, CH and the Swiss exception 025102.
std::vector<StatCustomer> customersOf(std::string_view set) {
    // Shared by the German customers except 031600, which has a short list of its own.
    const std::vector<const char*> de = {"01", "02", "03", "04", "05", "11", "12", "15", "17", "18"};
    if (set.empty())
        return {
            {"011001", "Musikhaus Nordlicht", "Hamburg", "DE ", de, {"EUR"}},
            {"011002", "Klangwerk Rhein", "Köln", "DE ", de, {"EUR"}},
            {"011003", "Guitar Point Isar", "München", "DE ", de, {"EUR"}},
            {"011004", "Drumcenter Elbe", "Dresden", "DE ", de, {"EUR"}},
            {"011005", "Tonstudio Main", "Frankfurt", "DE ", de, {"EUR"}},
            {"011006", "Bühnentechnik Spree", "Berlin", "DE ", de, {"EUR"}},
            {"011007", "Music Store Neckar", "Stuttgart", "DE ", de, {"EUR"}},
            {"011008", "Sound & Light Weser", "Bremen", "DE ", de, {"EUR"}},
            {"031600", "Brelton Werksverkauf", "Hannover", "DE ", {"00", "15"}, {"EUR"}},
            {"021001", "Musikhaus Donau", "Wien", "AT ", {"20", "21", "22", "01"}, {"EUR"}},
            {"021002", "Klangwerk Alpen", "Innsbruck", "AT ", {"20", "21", "22"}, {"EUR"}},
            {"021003", "Tonstudio Salzach", "Salzburg", "AT ", {"21", "22"}, {"EUR"}},
            {"024001", "Musik Limmat", "Zürich", "CH ", {"30", "31", "32", "02"}, {"SFR", "EUR"}},
            {"024002", "Sound Aare", "Bern", "CH ", {"30", "31", "32"}, {"SFR"}},
            {"025102", "Music Léman", "Genève", "CH ", {"31", "32"}, {"SFR"}},
        };
    if (set == "UK")
        return {{"390001", "Thames Music", "London", "GB ", {"50", "51", "52", "53"}, {"GBP"}},
                {"390002", "Mersey Guitars", "Liverpool", "GB ", {"50", "51", "52"}, {"GBP"}},
                {"390003", "Clyde Drums", "Glasgow", "GB ", {"52", "53", "11"}, {"GBP", "EUR"}},
                {"390004", "Avon Sound", "Bristol", "GB ", {"51", "53"}, {"GBP"}}};
    if (set == "CZ")
        return {{"290001", "Hudba Vltava", "Praha", "CZ ", {"40", "41", "42", "43"}, {"CZK"}},
                {"290002", "Zvuk Morava", "Brno", "CZ ", {"41", "42", "43"}, {"CZK", "EUR"}},
                {"290003", "Kytary Labe", "Ústí", "CZ ", {"40", "43"}, {"CZK"}}};
    if (set == "PL")
        return {{"490001", "Muzyka Wisla", "Warszawa", "PL ", {"60", "61", "62", "63"}, {"PLN"}},
                {"490002", "Dzwiek Odra", "Wroclaw", "PL ", {"61", "62", "63"}, {"PLN", "EUR"}},
                {"490003", "Gitary Warta", "Poznan", "PL ", {"60", "62"}, {"PLN"}}};
    if (set == "BN")
        return {{"590001", "Muziek Schelde", "Antwerpen", "BE ", {"70", "51", "53", "04"}, {"EUR"}},
                {"590002", "Klank Maas", "Maastricht", "NL ", {"51", "53", "70"}, {"EUR"}},
                {"590003", "Son Meuse", "Liège", "BE ", {"70", "04"}, {"EUR"}}};
    // addSalesHistory asks for this set when the table name begins with "x".
    if (set == "EXP")
        return {{"690001", "Sons de Seine", "Paris", "FR ", {"70", "71", "72"}, {"EUR"}},
                {"690002", "Musica Tevere", "Roma", "IT ", {"73", "74", "71"}, {"EUR"}},
                {"690003", "Sonido Tajo", "Madrid", "ES ", {"72", "75"}, {"EUR"}},
                {"690004", "Hudson Music", "New York", "US ", {"70", "75", "76"}, {"USD"}},
                {"690005", "Pearl River Sound", "Guangzhou", "CN ", {"77", "78"}, {"RMB", "USD"}},
                {"690006", "Rio Musica", "São Paulo", "BR ", {"70", "71", "79"}, {"USD"}},
                {"690007", "Fjord Lyd", "Oslo", "NO ", {"74", "76"}, {"EUR"}},
                {"690008", "Shannon Sound", "Dublin", "IE ", {"72", "73"}, {"GBP", "EUR"}}};
    // An unknown set has no customers; addCustomers then appends nothing and addLines returns
    // before drawing.
    return {};
}

// The salespersons: users of their own with a salesperson number and the markets (bits of the
// statistics rights) in which they are pre-selected.
struct Seller {
    const char* code;
    const char* name;
    const char* vorname;
    const char* vknr;
    // A sum of the market bits below; 0 means pre-selected in none.
    int markets;
};
// Each market is its own power of two, so one number holds any combination: DE | AU is 1 + 4 = 5.
constexpr int DE = 1, CH = 2, AU = 4, XP = 8, UK = 16, CZ = 32, SA = 64, PL = 128, BN = 256;
const Seller kSellers[] = {
    {"VNO", "Nord", "Nils", "01", DE | AU},   {"VSU", "Süd", "Sophie", "02", DE | CH},
    {"VWE", "West", "Wolfgang", "03", DE},    {"VOS", "Ost", "Olga", "04", DE | BN},
    {"VMI", "Mitte", "Mira", "05", 0},        {"VKE", "Kessler", "Konrad", "15", DE},
    {"VHO", "Horn", "Hanna", "17", 0},        {"VBE", "Beck", "Bruno", "18", 0},
    {"VAW", "Auer", "Walter", "20", AU},      {"VAI", "Innerhofer", "Ida", "21", AU},
    {"VAS", "Steiner", "Sepp", "22", 0},      {"VCZ", "Zollinger", "Claudia", "30", CH},
    {"VCB", "Baumann", "Beat", "31", CH},     {"VCG", "Gerber", "Gabi", "32", 0},
    {"VZN", "Novak", "Jana", "40", CZ},       {"VZD", "Dvorak", "Petr", "41", CZ},
    {"VZS", "Svoboda", "Eva", "42", 0},       {"VZK", "Kral", "Tomas", "43", 0},
    {"VUS", "Smith", "Sarah", "50", UK},      {"VUJ", "Jones", "Oliver", "51", UK | BN},
    {"VUT", "Taylor", "Emily", "52", 0},      {"VUB", "Brown", "Jack", "53", BN},
    {"VPK", "Kowalski", "Anna", "60", PL},    {"VPN", "Nowak", "Piotr", "61", PL},
    {"VPW", "Wisniewski", "Ewa", "62", 0},    {"VPZ", "Zielinski", "Marek", "63", 0},
    {"VSA", "Alvarez", "Sofia", "70", SA | BN}, {"VSB", "Barros", "Joao", "71", SA},
    {"VSC", "Costa", "Lucia", "72", SA},      {"VSD", "Diaz", "Mateo", "73", 0},
    {"VSE", "Esteban", "Rosa", "74", 0},      {"VSF", "Ferreira", "Rui", "75", 0},
    {"VSG", "Garcia", "Elena", "76", 0},      {"VSH", "Huang", "Wei", "77", 0},
    {"VSI", "Ibarra", "Pablo", "78", 0},      {"VSJ", "Jimenez", "Carmen", "79", 0},
};

// The statistics rights of the demo users: DEM, BOS and ADM every market, VKA the home markets.
int rightsOf(std::string_view user) {
    // 511 is the sum of all nine market bits, 1 to 256. A further market would need this number
    // raised as well.
    if (user == "DEM" || user == "BOS" || user == "ADM") return 511;
    if (user == "VKA") return DE | CH | AU;
    if (user == "LAG") return DE;
    // shapeUsers writes this 0 over whatever rights another user's row had.
    return 0;
}

struct Article {
    std::string code, group;
    // In euros; addLines converts it to the currency drawn for the line.
    double price = 0;
};

// Articles beyond the order demo's first twelve and not of the first supplier.
std::vector<Article> historyArticles(const fs::path& file) {
    std::vector<Article> out;
    // Without an article table the list stays empty and addLines writes no lines.
    if (!fs::exists(file)) return out;
    xbase::TableOptions o;
    o.readOnly = true;
    auto t = Table::open(file, o);
    int code = t->field("ARTCODE"), grp = t->field("ARTGRP"), price = t->field("EURO_GER"),
        lf = t->field("LIEFERANT");
    int n = 0;
    for (t->goTop(); !t->eof(); t->skip(), ++n) {
        // n counts every row, since `continue` still runs the loop's step. The first twelve rows
        // are therefore passed over whoever supplies them, and the 13th is the first that can be
        // taken.
        if (n < 12 || xq::trim(t->str(lf)) == "01") continue;
        out.push_back({xq::trim(t->str(code)), t->str(grp), t->num(price)});
        // Ends the scan at 160 articles, which bounds the range addLines draws from.
        if (out.size() >= 160) break;
    }
    return out;
}

// The price of a euro amount in a currency (the demo's statistics rates, rounded).
double inCurrency(double eur, std::string_view curr) {
    // A currency not named here, EUR among them, keeps the euro amount. 100 euros become 105 SFR
    // or 2530 CZK.
    double rate = curr == "SFR" ? 1.05 : curr == "CZK" ? 25.3 : curr == "PLN" ? 4.35 : curr == "GBP" ? 0.86
                  : curr == "USD" ? 1.08 : curr == "RMB" ? 7.8 : 1.0;
    return xq::round(eur * rate, 2);
}

// A small deterministic draw, so that the history is the same on every run.
struct Draw {
    unsigned state;
    int next(int n) {
        // A linear congruential generator; the unsigned arithmetic wraps round by definition. The
        // low bits of such a state repeat quickly, so the result is taken from the bits above the
        // lowest 16. It lies between 0 and n - 1, and an n of 0 or less counts as 1, which avoids
        // a division by zero.
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % unsigned(std::max(1, n)));
    }
};

void addCustomers(Table& t, std::string_view set) {
    for (const auto& c : customersOf(set)) {
        if (!t.append()) throw std::runtime_error("cannot append a statistics customer");
        std::string word = xq::upper(std::string(c.name));
        // Every byte other than A-Z and 0-9 becomes a blank: "Sound & Light Weser" gives "SOUND",
        // three blanks, "LIGHT WESER". As only ASCII is left, the cut to 20 below cannot split a
        // letter of several bytes.
        for (auto& ch : word)
            if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) ch = ' ';
        put(t, "KDNR", c.kdnr);
        put(t, "SUCHWORT", word.substr(0, 20));
        put(t, "NAME1", c.name);
        put(t, "ORT", c.town);
        put(t, "NATION", c.nation);
        put(t, "VKBNR", c.sellers.front());
        put(t, "KD_CLASS", 5);
        // The payment kind as last saved too (the first save tells accounting nothing), terms
        // and a limit that lets an invoice through.
        put(t, "ZAHLART", "Rechnung");
        put(t, "SICZAHLART", "Rechnung");
        put(t, "ZZ1", 30);
        put(t, "LIMIT", 50000);
        t.commit();
    }
}

// The lines of one year: `back` 0 this year up to today (the last days' lines still open),
// 1 last year, 2 the year before.
void addLines(Table& t, std::string_view set, int back, Date today, const fs::path& articleTable) {
    std::vector<Article> arts = historyArticles(articleTable);
    std::vector<StatCustomer> custs = customersOf(set);
    if (arts.empty() || custs.empty()) return;
    // The seed differs per year and per first letter of the set: 4711 for this year at home, 4711
    // + 69 * 7 = 5194 for "EXP". Two sets with the same first letter would draw the same sequence.
    // Adding, removing or moving a draw below changes the lines that follow.
    Draw d{unsigned(4711 + back * 131 + (set.empty() ? 0 : set[0] * 7))};
    const int year = today.year() - back;
    const int lastMonth = back == 0 ? today.month() : 12;
    int nr = 0;
    for (int m = 1; m <= lastMonth; ++m) {
        for (const auto& c : custs) {
            int lines = 1 + d.next(3);
            for (int i = 0; i < lines; ++i) {
                // Days 1 to 28 exist in every month, so no drawn date is invalid.
                int day = 1 + d.next(28);
                // The last of February in a leap year now and then.
                if (m == 2 && i == 0 && Date::fromYmd(year, 2, 29).day() == 29 && d.next(4) == 0) day = 29;
                Date vom = Date::fromYmd(year, m, day);
                // Drops days after today in the current month. The remaining draws of such a line
                // are skipped too, so the lines after it depend on today's date.
                if (vom.empty() || vom > today) continue;
                const Article& a = arts[size_t(d.next(int(arts.size())))];
                const char* curr = c.currencies[size_t(d.next(int(c.currencies.size())))];
                // At most 8 pieces this year, 7 last year and 6 the year before, so quantities
                // tend to rise from year to year.
                double anz = 1 + d.next(back == 2 ? 6 : back == 1 ? 7 : 8);
                double preis = inCurrency(a.price, curr);
                // The invoice follows 2 to 13 days after the order. If that day is still to come,
                // the line stays open: an order three days old with a draw of 5 days has no
                // invoice yet.
                Date fakt = vom + (2 + d.next(12));
                bool open = fakt > today;
                ++nr;
                if (!t.append()) throw std::runtime_error("cannot append a history line");
                put(t, "KDNR", c.kdnr);
                put(t, "AUF_NR", "S" + xq::strZero(nr % 10000, 4));
                put(t, "AUF_VOM", vom);
                put(t, "AUF_ART", rec::orderKind(set));
                put(t, "VKNR", c.sellers[size_t(d.next(int(c.sellers.size())))]);
                put(t, "BEARB", "DEM");
                put(t, "ARTNR", a.code);
                put(t, "ARTGRP", a.group);
                put(t, "ANZ", anz);
                put(t, "PREIS", preis);
                put(t, "NETTO", preis);
                // Computed from the price already rounded in the line's currency, so quantity
                // times PREIS gives the stored total.
                put(t, "GESAMT", xq::round(anz * preis, 2));
                put(t, "CURR", curr);
                // Four out of five draws set the mark. The comparison gives a bool, which selects
                // the logical form of `put`.
                put(t, "PROVISION", d.next(5) != 0);
                put(t, "VERTR", "1");
                put(t, "LFTERMIN", vom + 14);
                if (!open) {
                    put(t, "FAKT_NR", "S" + xq::strZero((back * 20000 + nr) % 100000, 5));
                    put(t, "FAKT_DATUM", fakt);
                }
                // Two-digit year, month and day, then a fixed time; substr(2) drops the century.
                put(t, "TIMESTAMP", xq::dtos(vom).substr(2) + " 100000");
                t.commit();
            }
        }
    }
}

void shapeUsers(Table& t) {
    int code = t.field("USR_NAME");
    for (t.goTop(); !t.eof(); t.skip()) {
        std::string user = xq::trim(t.str(code));
        // Rows that already exist are locked before the change and unlocked after the commit.
        if (!t.lockRecord()) throw std::runtime_error("cannot lock a demo user");
        put(t, "STATRIGHTS", rightsOf(user));
        t.commit();
        t.unlock();
    }
    // The salespersons are appended after the loop above. If they were there before it, rightsOf
    // would not know their codes and would set their rights to 0.
    for (const auto& s : kSellers) {
        if (!t.append()) throw std::runtime_error("cannot append a salesperson");
        put(t, "USR_NAME", s.code);
        put(t, "NAME", s.name);
        put(t, "VORNAME", s.vorname);
        put(t, "FULLNAME", std::string(s.vorname) + " " + s.name);
        put(t, "VKNR", s.vknr);
        put(t, "STATRIGHTS", s.markets);
        t.commit();
    }
}

}  // namespace

void addSalesHistory(Table& t, std::string_view table, std::string_view set, Date today,
                     const fs::path& articleTable) {
    if (set == "US") return;
    // A leading "x" marks an export table. It is filled only in the call with the empty set, under
    // the set name "EXP": "xauftrag" becomes base "auftrag" with the export customers.
    const bool twin = !table.empty() && table[0] == 'x';
    std::string_view base = twin ? table.substr(1) : table;
    if (twin && !set.empty()) return;
    std::string_view s = twin ? std::string_view("EXP") : set;
    // Names are compared exactly, so they must come in lower case. The export customer table is
    // named in full, because "xkd" without its "x" is not "kunden". The three line tables differ
    // only in the year passed on: 0, 1 or 2 back.
    if (table == "secfor" && set.empty())
        shapeUsers(t);
    else if (table == "kunden" || table == "xkd")
        addCustomers(t, s);
    else if (base == "auftrag")
        addLines(t, s, 0, today, articleTable);
    else if (base == "posvorj")
        addLines(t, s, 1, today, articleTable);
    else if (base == "auvvj")
        addLines(t, s, 2, today, articleTable);
}

void addDemoModels(const fs::path& root) {
    // demoSalesStatsSettings gives the same file name as model_table, so the two have to change
    // together.
    const fs::path file = root / "modell.dbf";
    common::createTable(file, *common::tableLayout("modell"));
    xbase::TableOptions o;
    // The new table is opened exclusively for filling, and the handle is released when the
    // function ends.
    o.mode = xbase::OpenMode::Exclusive;
    auto t = Table::open(file, o);
    struct Model {
        const char* code;
        const char* descr;
        const char* descrLong;
    };
    const Model models[] = {{"EG-", "Electric Guitar", "Electric guitars, solid body"},
                            {"WG-", "Western Guitar", "Western guitars, steel strings"},
                            {"EB-", "Electric Bass", "Electric basses, four and five strings"}};
    for (const auto& m : models) {
        if (!t->append()) throw std::runtime_error("cannot append a model");
        put(*t, "CODE", m.code);
        put(*t, "DESCR", m.descr);
        put(*t, "DESCRLONG", m.descrLong);
        t->commit();
    }
}

std::string demoSalesStatsSettings() {
    // Starts with a line break so that the section header gets its own line after other settings.
    // The lines beginning with ";" are comments within the settings text.
    std::string s = "\n[salesboard]\n";
    s += "; who may open the rights window, and who may compare the export statistics with last year\n";
    s += "rights_users = DEM, ADM\n";
    s += "export_comparison_users = DEM, BOS\n";
    s += "\n[grandtally]\n";
    s += "; who may run the overall statistics\n";
    s += "users = DEM, ADM\n";
    s += "\n[repboard]\n";
    s += "; the instrument model table of the customer statistics, relative to the data root\n";
    s += "model_table = modell.dbf\n";
    return s;
}

}  // namespace xq::demo

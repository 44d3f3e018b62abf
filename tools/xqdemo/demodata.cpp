/*
 * Creates a complete demo data root: settings files, tables with invented records, and their
 * indexes. createDemoRoot() gathers the tables of the build profiles into a list without
 * duplicates, creates each file and lets fill() choose its records by table name and data set. One
 * random generator, seeded from the options, runs through the whole list, so the order of tables
 * and of draws decides the data. Steps that work on finished tables come after the filling, and
 * the marker .xqdemo is written last.
 */
#include "tools/xqdemo/demodata.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/catalogue.h"
#include "console/core/buildprofile.h"
#include "console/customers/customer_rules.h"
#include "console/customers/demo_customers.h"
#include "tools/xqdemo/demo_counters.h"
#include "tools/xqdemo/demo_documents.h"
#include "tools/xqdemo/demo_chainsales.h"
#include "tools/xqdemo/demo_export.h"
#include "tools/xqdemo/demo_customer_extras.h"
#include "tools/xqdemo/demo_dispatch.h"
#include "tools/xqdemo/demo_printhub.h"
#include "tools/xqdemo/demo_invoicing.h"
#include "tools/xqdemo/demo_lists.h"
#include "tools/xqdemo/demo_maintenance.h"
#include "tools/xqdemo/demo_orders.h"
#include "tools/xqdemo/demo_article_side.h"
#include "tools/xqdemo/demo_partslists.h"
#include "tools/xqdemo/demo_production.h"
#include "tools/xqdemo/demo_purchase.h"
#include "tools/xqdemo/demo_targets.h"
#include "tools/xqdemo/demo_vendorstats.h"
#include "tools/xqdemo/demo_revenue.h"
#include "tools/xqdemo/demo_salesstats.h"
#include "tools/xqdemo/demo_volume.h"
#include "platform/settings/pathmap.h"
#include "platform/values/number.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;

namespace xq::demo {

namespace {

using xbase::Table;

// Root stands for more than the home build: dataSetOf() also gives it to the export build and to
// the tables a branch build keeps in the folder above its own.
enum class Set { Root, Branch, Usa };

struct DataSet {
    Set kind = Set::Root;
    std::string code;         // "PL", "BN", "UK", "CZ", "US"; "" for the root
    int customers = 0;
    int articles = 0;
    std::string firstKdnr;    // customer numbers start here
};

// The options and the single random stream that the fillers share. A draw added, dropped or made
// conditional shifts every later one, in this table and in those after it. New properties are
// therefore better derived from the running number, as articles() does with its stock and lock
// flags.
struct Ctx {
    DemoOptions opt;
    std::mt19937 rng;
    // Gives 0 to n - 1. An n of 0 or less gives 0 but still uses up a draw.
    int pick(int n) { return int(rng() % unsigned(std::max(1, n))); }
    // True for the draws 0 to percent - 1 out of 0 to 99, so 30 means thirty cases in a hundred, 0
    // none and 100 all.
    bool chance(int percent) { return pick(100) < percent; }
    // The list must not be empty: pick(0) returns 0, and there would be no element 0 to refer to.
    template <typename T>
    const T& any(const std::vector<T>& v) { return v[size_t(pick(int(v.size())))]; }
};

// ---- the words the data are made of ----------------------------------------------------------------

struct Group {
    const char* nr;
    const char* name;
    // The family number from kMasters. It is written as the sort key SFELD, and groupMap() uses it
    // to find the groups that belong together.
    const char* master;
    // Starts the article codes of the group, as in EG-0100-SB.
    const char* prefix;
    // Articles of groups with this flag get ART4US, the others VKLOCKUSA; in the US set it also
    // decides who gets a US article code.
    bool usa;
    bool noPl, noUk;
};

// The order counts. groupMap() makes the first group of a family its master, and articles() draws
// groups by position, so a group inserted or moved changes the drawn articles as well.
const std::vector<Group> kGroups = {
    {"001", "E-Gitarren", "100", "EG", true, false, false},   {"002", "Westerngit.", "100", "WG", true, false, false},
    {"005", "E-Bässe", "100", "EB", true, false, false},      {"010", "Verstärker", "200", "AMP", false, false, false},
    {"012", "Boxen", "200", "CAB", false, false, true},       {"020", "Keyboards", "300", "KB", false, false, false},
    {"021", "Digitalpiano", "300", "DP", false, true, false}, {"030", "Drums", "400", "DR", true, false, false},
    {"031", "Becken", "400", "CY", false, false, false},      {"032", "Ersatzteile", "900", "ET", false, false, false},
    {"040", "PA-Anlagen", "500", "PA", false, false, false},  {"045", "Mikrofone", "500", "MIC", true, false, false},
    {"050", "Saiten", "600", "STR", false, false, false},     {"055", "Taschen", "600", "BAG", false, false, false},
    {"060", "Zubehör", "600", "ACC", false, false, false},    {"080", "Werkstatt", "900", "WS", false, false, false},
    {"888", "Intern", "900", "INT", false, false, false},
};

const std::vector<std::pair<const char*, const char*>> kMasters = {
    {"100", "Gitarren und Bässe"}, {"200", "Verstärker"}, {"300", "Tasteninstrumente"}, {"400", "Schlagzeug"},
    {"500", "Beschallung"},        {"600", "Zubehör"},    {"900", "Sonstiges"}};

const std::vector<std::string> kShopWords = {"Musikhaus", "Music Store", "Klangwerk", "Guitar Point", "Drumcenter",
                                             "Tonstudio", "Musik", "Sound & Light", "Notenschlüssel", "Bühnentechnik"};
const std::vector<std::string> kSurnames = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner",
                                            "Becker", "Schulz", "Hoffmann", "Koch", "Richter", "Klein", "Wolf",
                                            "Schröder", "Neumann", "Schwarz", "Zimmermann", "Braun", "Krüger"};
const std::vector<std::string> kFirstNames = {"Anna", "Peter", "Thomas", "Julia", "Michael", "Sabine", "Stefan",
                                              "Claudia", "Andreas", "Katrin", "Markus", "Petra", "Jan", "Lena"};
struct Town {
    const char* plz;
    const char* ort;
    const char* vorwahl;
};
const std::vector<Town> kTowns = {{"10115", "Berlin", "030"},      {"20095", "Hamburg", "040"},
                                  {"80331", "München", "089"},     {"50667", "Köln", "0221"},
                                  {"60311", "Frankfurt", "069"},   {"70173", "Stuttgart", "0711"},
                                  {"40213", "Düsseldorf", "0211"}, {"04109", "Leipzig", "0341"},
                                  {"01067", "Dresden", "0351"},    {"90402", "Nürnberg", "0911"},
                                  {"28195", "Bremen", "0421"},     {"30159", "Hannover", "0511"}};
const std::vector<std::string> kStreets = {"Hauptstraße", "Bahnhofstraße", "Gartenweg", "Lindenallee", "Marktplatz",
                                           "Schulstraße", "Industriestraße", "Am Hafen", "Mozartweg", "Bachstraße"};
// customers() picks these by position: 0 for PL, 1 for BN, 2 for UK, 3 for CZ, and 4 or 5 for US.
// A new town belongs at the end, or the indexes there must follow.
const std::vector<Town> kForeignTowns = {{"00-001", "Warszawa", "022"}, {"1000", "Bruxelles", "02"},
                                         {"SW1A 1AA", "London", "020"}, {"110 00", "Praha", "02"},
                                         {"10001", "New York", "212"},  {"90001", "Los Angeles", "213"}};
// The export department's customers are French (nation FR): their towns are French too.
const std::vector<Town> kFrenchTowns = {{"75002", "Paris", "01"},      {"69002", "Lyon", "04"},
                                        {"13001", "Marseille", "04"},  {"31000", "Toulouse", "05"},
                                        {"59000", "Lille", "03"},      {"67000", "Strasbourg", "03"}};

// A search word as the customer mask makes it: German letters spelt out, upper case, 20 letters.
std::string searchWord(const std::string& name) {
    std::string s = customers::searchWordOf(name);
    // Working byte by byte is harmless here because only the ASCII letters a to z are changed; the
    // bytes of a multi-byte character lie outside that range and stay together.
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return customers::cutChars(s, 20);
}

std::string digits(int v, int width) { return xq::strZero(v, width); }

// ---- writing records -----------------------------------------------------------------------------------

class Rec {
public:
    // One new record for the lifetime of the object: the constructor appends it, the setters write
    // into the table's current record, and the destructor commits. So only one Rec may be filled
    // per table at a time, and it must end before the table is closed. Written as a temporary,
    // Rec(t).s(...).n(...), it commits at the end of the statement.
    explicit Rec(Table& t) : t_(t) {
        if (!t_.append()) throw std::runtime_error("cannot append to " + t_.path().string());
    }
    ~Rec() { t_.commit(); }
    // A field the table does not have is passed over without an error, here and in the other
    // setters. That lets one filler serve tables with different layouts, such as kunden and xkd,
    // but it also means that a misspelt field name writes nothing and is not reported.
    Rec& s(std::string_view f, std::string_view v) {
        if (int i = t_.fieldIndex(f); i >= 0) t_.putStr(i, v);
        return *this;
    }
    Rec& n(std::string_view f, double v) {
        if (int i = t_.fieldIndex(f); i >= 0) t_.putNum(i, v);
        return *this;
    }
    Rec& d(std::string_view f, Date v) {
        if (int i = t_.fieldIndex(f); i >= 0) t_.putDate(i, v);
        return *this;
    }
    Rec& l(std::string_view f, bool v) {
        if (int i = t_.fieldIndex(f); i >= 0) t_.putLogical(i, v);
        return *this;
    }

private:
    Table& t_;
};

// ---- the tables ------------------------------------------------------------------------------------------

void users(Table& t) {
    struct U {
        const char* code;
        const char* name;
        const char* vorname;
        bool female;
        const char* vknr;
        int kdClass, kdOnly;
        bool all, auRaus;
        // Salesperson numbers by market, in the order of sellerFields below: DE, AT, CH, CZ, GB,
        // PL, BN. The two arrays are matched by position only.
        const char* sellers[7];
    };
    const U us[] = {
        // DEM has no seller number of the home market, so that it sees every customer's figures.
        {"DEM", "Demo", "Daniel", false, "11", 9, 0, true, true, {"", "", "", "21", "31", "41", "51"}},
        {"ADM", "Admin", "Astrid", true, "", 9, 0, true, true, {"", "", "", "", "", "", ""}},
        {"BOS", "Boss", "Berta", true, "", 9, 0, true, true, {"", "", "", "", "", "", ""}},
        {"VKA", "Vogel", "Karin", true, "12", 5, 0, false, false, {"12", "13", "14", "22", "32", "42", "52"}},
        {"LAG", "Lang", "Günter", false, "", 5, 0, false, true, {"11", "", "", "", "", "", ""}},
        {"GST", "Gast", "Gerd", false, "", 0, 3, false, false, {"", "", "", "", "", "", ""}},
        {"XYZ", "Xander", "Yvonne", true, "", 5, 0, false, false, {"", "", "", "", "", "", ""}},
        // The house account: order entry offers its salesperson number "00" for every new line.
        {"HAU", "Innendienst", "Ina", true, "00", 5, 0, false, false, {"", "", "", "", "", "", ""}},
        // The export department: export order entry offers its salesperson number "10".
        {"EXP", "Export", "Erik", false, "10", 9, 0, true, true, {"", "", "", "", "", "", ""}},
    };
    const char* sellerFields[] = {"VKBNR_DE", "VKBNR_AT", "VKBNR_CH", "VKBNR_CZ", "VKBNR_GB", "VKBNR_PL", "VKBNR_BN"};
    const char* rights[] = {"AT_EDIT", "AT_DELETE", "AT_PR_BROW", "AT_UMBUCH", "SHOW_EK", "SHOW_LF", "LG_FM_SHOW",
                            "LG_FM_EDIT", "LG_TS_SHOW", "LG_TS_EDIT", "LG_PR_SHOW", "LG_PR_EDIT", "PR_VT_SHOW",
                            "PR_VT_EDIT", "PR_XP_SHOW", "PR_XP_EDIT", "PR_LAGWERT", "KD_EDIT", "KD_ZAHLART", "AU_PREIS",
                            "AU_DELETE", "FK_DELETE"};
    for (const auto& u : us) {
        Rec r(t);
        r.s("USR_NAME", u.code).s("NAME", u.name).s("VORNAME", u.vorname);
        r.s("FULLNAME", std::string(u.vorname) + " " + u.name).l("FEMALE", u.female);
        r.s("EMAIL", std::string(u.vorname) + "." + u.name + "@brelton.example").l("TELEFON", u.all);
        r.s("VKNR", u.vknr).n("KD_CLASS", u.kdClass).n("KD_ONLY", u.kdOnly).n("SKEY_AT", u.all ? 9 : 1);
        for (int i = 0; i < 7; ++i) r.s(sellerFields[i], u.sellers[i]);
        // Users with the flag all get each right in the list. The others get just KD_EDIT, and
        // that only with a customer class above 0: VKA with class 5 may edit customers, GST with
        // class 0 may not.
        for (const char* f : rights) r.l(f, u.all || (std::string(f).rfind("KD_EDIT", 0) == 0 && u.kdClass > 0));
        r.l("AU_RAUS", u.auRaus);
        if (std::string(u.code) == "VKA") r.n("SALES_AREA", 2);
    }
}

// The groups of the repair-shop range (spare parts, workshop supplies): workshop customers order
// from it only.
bool repairShopGroup(int nr) { return nr == 32 || nr == 80; }

// Writes the single settings record of a data set: exchange rates, folders and the last numbers
// used.
void config(Table& t, const DataSet& ds) {
    Rec r(t);
    r.n("CONST_SFR", 1.0512).n("CONST_CZK", 25.31).n("CONST_PLN", 4.3475).n("CONST_GBP", 0.8612).n("CONST_SKK", 30.126);
    r.n("CONST_USD", 1.0832).n("CONST_RMB", 7.8123);
    r.n("USD_KURS", 0.923).n("RMB_KURS", 0.128).n("GBP_KURS", 1.161).n("YEN_KURS", 0.0062).n("EURO_KURS", 0.51129);
    r.n("INVUSD", 1.08).s("FAX_PFAD", "g:\\david\\fax\\").s("ATTACHMENT", "g:\\david\\attach\\").s("ILN", "4012345");
    // Moves the counters apart by kind of data set, so that new numbers start in different places:
    // LASTRECHNG is 24000 at home, 25000 in a branch and 29000 in the US set. The branches share
    // one starting point.
    int base = ds.kind == Set::Root ? 0 : ds.kind == Set::Usa ? 5000 : 1000;
    r.n("LASTUNIQUE", 1000 + base).n("LASTRECHNG", 24000 + base).n("LASTGUTSCH", 3000 + base);
    r.n("LASTWBGRG", 8000).n("LASTWBGGS", 900).n("LAST_ARTID", 20000).n("LASTBESTNR", 12000).n("PR_CONF_NO", 100);
    r.s("XQ_KDNR1", "100000");
}

void groups(Table& t, Ctx&, bool usa) {
    for (const auto& g : kGroups) {
        Rec r(t);
        int nr = std::stoi(g.nr);
        // The factor runs from 1.9 to 2.3 with the last digit of the group number: group 012 has
        // 12 % 5 = 2 and so gets 2.1.
        r.s("ARTGRP", g.nr).s("NAME", g.name).s("SFELD", g.master).n("VK_FAKTOR", 1.9 + (nr % 5) * 0.1);
        // Each group owns a block of a hundred numbers. Group 012 has 1200 to 1299, with 1210 as
        // the last one used.
        r.n("EANVON", nr * 100).n("EANBIS", nr * 100 + 99).n("EANLAST", nr * 100 + 10).l("HAS_MBOX", nr < 40);
        r.l("REPSHOP_VK", repairShopGroup(nr)).l("IS4CHINA", nr < 20).l("IS4USA", usa ? g.usa : g.usa);
        // Group 888 alone is kept out of the statistics.
        r.l("NO_PL_SALE", g.noPl).l("NO_UK_SALE", g.noUk).l("NO_STAT", nr == 888);
    }
}

// The merge map of the statistics: every group of a family goes under the family's first article
// group, so that a master group is itself an article group and its name is found in atgrpneu
// (the family's number stays the sort key).
void groupMap(Table& t) {
    // For group 002 of family 100 this writes master 001, the description "Gitarren und Bässe" and
    // the sort key 100. Group 080 of family 900 goes under 032, the first of that family in
    // kGroups.
    for (const auto& g : kGroups) {
        std::string descr, master;
        for (const auto& m : kMasters)
            if (std::string(m.first) == g.master) descr = m.second;
        for (const auto& first : kGroups)
            if (master.empty() && std::string(first.master) == g.master) master = first.nr;
        Rec(t).s("ARTGRP", g.nr).s("MASTER_GRP", master).s("DESCR", descr).s("SFELD", g.master);
    }
}

void suppliers(Table& t) {
    const char* names[] = {"Shenzhen Sound Co.", "Guangzhou Strings Ltd.", "Tokyo Keys K.K.", "Markneukirchen Holz",
                           "Busan Drums", "Milano Cases S.r.l.", "Austin Amp Works", "Praha Mic s.r.o."};
    int i = 1;
    for (const char* n : names) {
        // The running number in base 36 behind a leading 0: supplier 1 is 001, the tenth would be
        // 00A and the 36th 010. That keeps three characters whatever letters are needed.
        std::string nr = "0" + std::string(1, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[i / 36]) +
                         std::string(1, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[i % 36]);
        Rec(t).s("LFNR", nr).s("NAME1", n).s("EMAIL1", "orders" + std::to_string(i) + "@supplier.example").s("LAND", "CN");
        ++i;
    }
}

// Fills an article table of either size. Group, prices and stock are drawn; code, supplier, colour
// and most flags follow from the running number i, so they are the same whatever is drawn.
// Suppliers run through 01 to 08, which gives supplier 05 the articles with i % 8 = 4.
void articles(Table& t, Ctx& c, const DataSet& ds) {
    const char* colours[] = {"SB", "BK", "WH", "RD", "NT", "VS"};
    const char* words[] = {"Standard", "Deluxe", "Pro", "Junior", "Vintage", "Custom", "Studio", "Stage"};
    for (int i = 0; i < ds.articles; ++i) {
        const Group& g = c.any(kGroups);
        // The number in the middle makes the code unique, whichever group is drawn: the first
        // article ends in -0100-SB, the second in -0101-BK.
        std::string code = std::string(g.prefix) + "-" + digits(100 + i, 4) + "-" + colours[i % 6];
        // A price between 20.00 and 1519.99.
        double basic = 20 + c.pick(1500) + c.pick(100) / 100.0;
        Rec r(t);
        r.s("ARTCODE", code).s("ART_ID", digits(10000 + i, 11)).s("BEZ", std::string(g.name) + " " + words[i % 8]);
        r.s("ZUSTEXT", std::string(words[(i + 3) % 8]) + " " + colours[i % 6]).s("ARTGRP", g.nr);
        r.s("LIEFERANT", digits(1 + i % 8, 2)).s("EAN", "40" + digits(12345000 + i, 11));
        r.n("AKTBESTAND", c.pick(200)).n("SUPPBO", c.chance(30) ? c.pick(50) : 0).n("LF_UNIT", 1).n("VPE", 1);
        r.n("MINVKANZ", 1).n("PACKSIZE", 1 + c.pick(10)).l("AUSLAUF", c.chance(5)).l("RABATT", true);
        // Quantity discounts are allowed, as on every new article, except on every tenth (the search
        // warns "Kein Mengenrabatt" there); drawn from the number, so the rest stays as it was.
        r.l("QTY_RABATT", i % 10 != 4);
        // The other price lists hang on the one basic price by fixed factors, so that an article
        // keeps the same relation between its markets: a basic price of 100 gives 80 for export,
        // 86 in pounds and 435 in zloty.
        r.s("IMPCURR", "USD").n("IMPPREISLW", basic / 2.5).n("EURO_BASIC", basic).n("EURO_GER", basic);
        r.n("EURO_EXP", basic * 0.8).n("USD_MNK", basic * 0.9).n("USA_DLR", basic * 1.1).n("USA_ENDKD", basic * 1.6);
        r.n("GBP_ENGL", basic * 0.86).n("KRO_TSCH", basic * 25.3).n("PLN_PL", basic * 4.35).n("CH_SFR", basic * 1.05);
        r.n("MWST_SATZ", 19).l("ART4US", g.usa).l("VKLOCKUSA", !g.usa);
        // The repair-shop range: its groups' articles and every fifth other one, so that a
        // workshop customer of every data set finds articles to order.
        r.l("REPSHOP_VK", repairShopGroup(std::stoi(g.nr)) || i % 5 == 0);
        // Left empty outside the US set, and there for groups not sold in the US.
        if (ds.kind == Set::Usa && g.usa) r.s("ARTCODE_US", "US" + digits(i, 6));
        r.n("ANZ_VK_GER", c.pick(300)).n("ANZ_BO_GER", c.chance(10) ? c.pick(5) : 0);
        // Report stock on every third article (some of them below it: the stock alarm), a few
        // limited editions and sales locks; drawn from the number, so the rest stays as it was.
        int meld = i % 3 == 0 ? 5 + i % 40 : 0;
        // Article 9 reports at 5 + 9 = 14 pieces with a minimum of 7; article 10 is not divisible
        // by 3 and has 0 for both.
        r.n("MELD_BEST", meld).n("MIN_BEST", meld / 2).n("MIN_ORD", 10).n("MAX_ORD", 500);
        // The two locks use different remainders of 25, so no article has both: 7, 32 and 57 are
        // locked for Germany, 11, 36 and 61 for export.
        r.l("LTD", i % 40 == 3).l("VKLOCKGER", i % 25 == 7).l("VKLOCKEXP", i % 25 == 11);
    }
}

void vkfaktor(Table& t) {
    Rec(t).s("ARTCODE", "EG-0100-SB").n("VKFAKTOR", 2.1);
    Rec(t).s("ARTCODE", "KB-0101-BK").n("VKFAKTOR", 1.8);
}

// Fills the customers of a data set, or with exportTwin those of the export table beside it.
// Customer numbers run without gaps from firstKdnr; contacts() and customerDealers() count the
// same way and so meet existing customers without reading this table.
void customers(Table& t, Ctx& c, const DataSet& ds, bool exportTwin) {
    int first = std::stoi(ds.firstKdnr);
    for (int i = 0; i < ds.customers; ++i) {
        bool foreign = ds.kind != Set::Root || exportTwin;
        // Home and French export customers, like those of the US set, draw a town; each of the
        // other foreign sets has a single one and uses no draw.
        const Town& town = !foreign ? c.any(kTowns)
                           : ds.code == "PL" ? kForeignTowns[0]
                           : ds.code == "BN" ? kForeignTowns[1]
                           : ds.code == "UK" ? kForeignTowns[2]
                           : ds.code == "CZ" ? kForeignTowns[3]
                           : ds.code == "US" ? kForeignTowns[size_t(4 + c.pick(2))]
                           : exportTwin      ? c.any(kFrenchTowns)
                                             : c.any(kForeignTowns);
        std::string owner = c.any(kFirstNames) + " " + c.any(kSurnames);
        std::string name = c.any(kShopWords) + " " + c.any(kSurnames);
        std::string street = c.any(kStreets) + " " + std::to_string(1 + c.pick(120));
        std::string kdnr = digits(first + i, 6);
        Rec r(t);
        r.s("KDNR", kdnr).s("SUCHWORT", searchWord(name)).s("NAME1", name).s("INHABER", owner);
        r.s("STRASSE", street).s("ADR1", street).s("PLZ", town.plz).s("ORT", town.ort);
        // The country codes are padded with a blank to three characters.
        std::string nation = ds.code == "PL" ? "PL " : ds.code == "BN" ? "BE " : ds.code == "UK" ? "GB " : ds.code == "CZ" ? "CZ " : ds.code == "US" ? "US " : exportTwin ? "FR " : "DE ";
        r.s("NATION", nation).s("VORWAHL", town.vorwahl).s("TELEFON", digits(100000 + c.pick(899999), 7));
        r.s("EMAIL", c.chance(80) ? "info@" + kdnr + ".shop.example" : "*").n("VERTR", c.pick(7));
        r.l("EINZELHDL", c.chance(70)).l("GROSSHDL", c.chance(30)).l("WERKSTATT", c.chance(20)).l("GITBASS", c.chance(60));
        r.l("DRUM", c.chance(40)).l("KEYBOARD", c.chance(30)).s("VKBNR", ds.kind == Set::Root ? (c.chance(50) ? "11" : "12") : "");
        // The first customer of a branch or US set buys on list 1 (its open lines are in that
        // list's currency: pounds in the UK).
        int kdClass = i < 5 || c.chance(85) ? c.pick(8) : 8 + c.pick(2);
        int priceList = 1 + c.pick(3);
        // The list has been drawn already and is then replaced, so the later draws are the same as
        // without this exception.
        if (i == 0 && ds.kind != Set::Root && !exportTwin) priceList = 1;
        r.n("KD_CLASS", kdClass).n("PREISLISTE", priceList);
        // The payment kind as last saved too: the first save of a debtor page tells accounting nothing.
        // in the language of the desk that keeps the data set (the branch and US payment kinds)
        bool debit = c.chance(50);
        std::string zahlart = ds.kind == Set::Branch ? (debit ? "Inkasso" : "Remittance")
                              : ds.kind == Set::Usa  ? (debit ? "direct debit" : "Swift Payment")
                              : debit                ? "Lastschrift"
                                                     : "Überweisung";
        r.s("ZAHLART", zahlart).s("SICZAHLART", zahlart).n("ZZ1", 30).n("SKONTO", 2).n("LIMIT", 5000);
        r.s("VERSANDPER", "01").l("KDSPERRE", i >= 5 && c.chance(5)).l("AUSBLENDEN", i >= 5 && c.chance(5));
        r.s("DEPO_TYPE", c.chance(5) ? "K" : "").d("ERFASSTAM", Date::fromYmd(2015 + c.pick(10), 1 + c.pick(12), 1));
        r.n("UMSATZLFDJ", c.pick(50000)).n("UMSLAST_Y", c.pick(60000));
        // The export customers' display colours run through 1..6; every other one has a second
        // address line.
        // The export customers are French shops: their country names them in the chain-sales
        // documents and the suppliers' mails ("... for France from ...").
        if (exportTwin) r.s("LAND", "France");
        // Colour 6 is followed by 1 again: the customer with i = 7 has colour 2. Those with even i
        // get the second address line.
        if (exportTwin) r.n("DISP_COLOR", 1 + i % 6).s("ADR2", i % 2 == 0 ? "Building " + std::to_string(1 + i) : "");
        // The first US customers: a type dealer with consignment stock, and an unknown type letter.
        if (ds.kind == Set::Usa && i < 2) r.s("DEPO_TYPE", i == 0 ? "AK" : "Z");
    }
}

// Gives each customer of the set one contact and every third one, starting with the first, a
// second as buyer. With soon, the first three customers' main contacts have birthdays on the next
// three days.
void contacts(Table& t, Ctx& c, const DataSet& ds, bool soon) {
    int first = std::stoi(ds.firstKdnr);
    for (int i = 0; i < ds.customers; ++i) {
        int count = 1 + (i % 3 == 0);
        for (int k = 0; k < count; ++k) {
            // Days stop at 28, so the date exists in every month and year.
            Date born = Date::fromYmd(1950 + c.pick(50), 1 + c.pick(12), 1 + c.pick(28));
            // Other birthdays keep away from the next days: the daily check greets only the few below.
            Date thisYear = Date::fromYmd(c.opt.today.year(), born.month(), born.day());
            // Moves a birthday that falls between yesterday and a week from today by 30 days: on
            // 16 December one of the 18th goes to 17 January. The birth year stays, and the day is
            // capped at 28 to remain valid in February.
            if (!thisYear.empty() && thisYear >= c.opt.today - 1 && thisYear <= c.opt.today + 7) {
                Date later = thisYear + 30;
                born = Date::fromYmd(born.year(), later.month(), std::min(later.day(), 28));
            }
            // A few birthdays within the next days, so that the daily check has something to do.
            if (soon && i < 3 && k == 0) {
                // Put in place after the drawing, so the contacts that follow are the same with
                // and without these birthdays. With today on 16 December the three are the 17th,
                // 18th and 19th, born in 1970, 1977 and 1984.
                Date b = c.opt.today + (i + 1);
                born = Date::fromYmd(1970 + i * 7, b.month(), b.day());
            }
            Rec r(t);
            r.s("KDNR", digits(first + i, 6)).s("AP_FUER", k == 0 ? "Inhaber" : "Einkauf");
            r.s("AP_NAME", c.any(kFirstNames) + " " + c.any(kSurnames)).s("AP_ANREDE", c.chance(50) ? "Herr" : "Frau");
            std::string area = "0";
            area += std::to_string(30 + c.pick(60));   // appended, not "0" + ...: GCC 12 warns falsely on that form
            r.s("VORWAHL", area).s("TELEFON", digits(c.pick(9999999), 7));
            // A contact has either an e-mail address or a fax number, not both.
            if (c.chance(60))
                r.s("EMAIL", "kontakt" + std::to_string(i) + "@shop.example");
            else
                r.s("TELEFAX", digits(c.pick(9999999), 7));
            r.d("GEBDAT", born).l("IS_EK", k == 1);
        }
    }
}

void dispatchWays(Table& t) {
    // The texts are filled up with blanks to 20 characters. Their first two are the number that
    // customers refer to: customers() writes 01 into VERSANDPER.
    const std::pair<const char*, const char*> ways[] = {{"01-Paketdienst      ", "PAKET"}, {"02-Spedition        ", "SPED"},
                                                        {"05-Selbstabholer    ", "ABHOL"}, {"07-Warenausgang Rg. ", "WARG"},
                                                        {"08-Dachser          ", "DACHS"}};
    for (auto [w, k] : ways) Rec(t).s("VERS_ART", w).s("KURZ_BEZ", k);
}

void countries(Table& t) {
    const char* cs[][3] = {{"DE", "Germany", "Deutschland"}, {"AT", "Austria", "Österreich"}, {"CH", "Switzerland", "Schweiz"},
                           {"FR", "France", "Frankreich"},   {"GB", "United Kingdom", "Großbritannien"},
                           {"PL", "Poland", "Polen"},        {"CZ", "Czech Republic", "Tschechien"},
                           {"BE", "Belgium", "Belgien"},     {"NL", "Netherlands", "Niederlande"},
                           {"US", "United States", "Vereinigte Staaten"}};
    for (auto& c : cs) Rec(t).s("C_CODE", c[0]).s("COUNTRY_EN", c[1]).s("COUNTRY_DE", c[2]);
}

void domains(Table& t) {
    const char* ds[] = {"brelton.example", "zora-guitars.example", "qkton.example", "talmo-drums.example", "shop.brelton.example"};
    int i = 1;
    for (const char* d : ds) Rec(t).s("DOM_NR", digits(i++, 3)).s("DOM_NAME", d);
}

// The REC_IDs 000001 to 000005 follow the order of the list, and dealerDiscounts() and
// customerDealers() refer to the types by these numbers. A type inserted in the middle would give
// its successors the wrong discounts.
void dealerTypes(Table& t) {
    // The last one is the street-price agreement named in Street_Preis.INI.
    const char* types[] = {"Goldhändler", "Silberhändler", "Fachhändler", "Online-Händler", "STREET"};
    int i = 1;
    for (const char* ty : types) Rec(t).s("REC_ID", digits(i++, 6)).s("TYP", ty);
}

// Writes one row for each type and group, 20 in all. The discount falls by five per type: 20
// percent for type 1, 5 for type 4 and 0 for type 5, the street-price agreement.
void dealerDiscounts(Table& t) {
    int rec = 1;
    for (int type = 1; type <= 5; ++type)
        for (const char* g : {"001", "005", "020", "030"})
            Rec(t).s("DLR_DEF_ID", digits(type, 6)).s("ARTGRP", g).n("DISCOUNT", 5.0 * (5 - type)).s("REC_ID", digits(rec++, 6));
}

// Gives every fourth customer a dealer type valid for the calendar year of today. The draw covers
// types 1 to 4, so the street-price type 5 is not handed out here. REC_ID is i + 1 and thus
// unique, with gaps: 1, 5, 9.
void customerDealers(Table& t, Ctx& c, const DataSet& ds) {
    int first = std::stoi(ds.firstKdnr);
    for (int i = 0; i < ds.customers; i += 4)
        Rec(t).s("KDNR", digits(first + i, 6)).s("DLR_DEF_ID", digits(1 + c.pick(4), 6))
            .d("START", Date::fromYmd(c.opt.today.year(), 1, 1)).d("END", Date::fromYmd(c.opt.today.year(), 12, 31))
            .s("REC_ID", digits(i + 1, 6));
}

void reorgDate(Table& t, const DemoOptions& o) {
    Rec(t).s("FILENAME", "KUNDEN").s("IDX_NAME", "KDSUCH").s("IDX_BLOCK", "suchwort").d("IDX_DATE", o.today).s("IDX_TIME", "03:00:00");
}

// One row of rates for the calendar year of today; order dates outside that year are not covered
// by it.
void rateHistory(Table& t, const DemoOptions& o) {
    Rec(t).n("STAT_SFR", 1.05).n("STAT_CZK", 25.3).n("STAT_PLN", 4.35).n("STAT_USD", 1.08).n("STAT_GBP", 0.86)
        .n("STAT_RMB", 7.8).n("PLUS_EUR", 2).n("MINUS_EUR", 2).n("ZZIEL_EUR", 30)
        .d("AB_AUFDAT", Date::fromYmd(o.today.year(), 1, 1)).d("BIS_AUFDAT", Date::fromYmd(o.today.year(), 12, 31));
}

// Shared by the two US tables below, so that each letter with discounts also has a description.
const char* kUsTypes[][2] = {{"A", "Authorized Händler"}, {"D", "Dealer"}, {"C", "Chain store"}, {"O", "Online"}};

void usCustomerTypes(Table& def) {
    for (auto& x : kUsTypes) Rec(def).s("LETTER", x[0]).s("DESCR", x[1]);
}

void usTypeDiscounts(Table& types) {
    for (auto& x : kUsTypes)
        for (const char* g : {"001", "005", "030"}) Rec(types).s("CU_TYPE", x[0]).s("ARTGRP", g).n("DISCOUNT1", 10);
}

// ---- the folder ------------------------------------------------------------------------------------------

struct Target {
    fs::path file;
    std::string table;
    std::string layout;
    DataSet ds;
    bool exportTwin = false;
};

// The article table of the home data set beside a target of the root.
fs::path homeArticles(const Target& tg) { return settings::findNoCase(tg.file.parent_path(), "artikel.dbf"); }

// Puts the records into one new table. The chain picks the basic filler by lower-case name, as the
// catalogues spell some tables in capitals, and the first match wins: a second branch for the same
// name is reached only if the first one's condition on the data set fails. A table without a
// branch stays empty here, but the calls after the chain still see it.
void fill(Table& t, const Target& tg, Ctx& c) {
    std::string n = tg.table;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    const DataSet& ds = tg.ds;
    if (n == "secfor") users(t);
    else if (n == "xq_cnf") config(t, ds);
    else if (n == "atgrpneu") groups(t, c, ds.kind == Set::Usa);
    else if (n == "atgrpmap") groupMap(t);
    else if (n == "liefer") {
        suppliers(t);
        shapeDemoSuppliers(t);
    }
    else if (n == "artikel") {
        // The base records come first and the steps below refine them. shapeVendorStatsArticles(),
        // for instance, replaces the LF_UNIT of 1 written here and leaves alone a supplier
        // reference set by an earlier step.
        articles(t, c, ds);
        addPrintArticleFields(t);
        if (ds.kind == Set::Root) shapePurchaseArticles(t);
        if (ds.kind == Set::Root) shapeDemoOrderArticles(t, c.opt.today, tg.file.parent_path());
        if (ds.kind == Set::Root) addChainArticleFields(t);
        if (ds.kind == Set::Root) shapeVendorStatsArticles(t);
    }
    else if (n == "vkfaktor") vkfaktor(t);
    else if (n == "kunden" || n == "xkd") {
        // The same filler serves the export twin, here recognised by the table name.
        customers(t, c, ds, n == "xkd");
        // The hand-made customers that show every state of the customer screen's panel.
        if (n == "kunden" && ds.kind == Set::Root) customers::addDemoCustomers(t, 190001, c.opt.today, "XYZ");
        if (n == "kunden" && ds.kind == Set::Root) addListCustomers(t, c.opt.today);
        if (n == "kunden" && ds.kind == Set::Root) addDelayNoticeCustomers(t);
    }
    else if (n == "kd_telnr" || n == "xkdtelnr") contacts(t, c, ds, c.opt.birthdaysSoon && n == "kd_telnr" && ds.kind == Set::Root);
    else if (n == "vers_art") dispatchWays(t);
    else if (n == "faktsys") {
        addDemoInvoices(t, ds.code, c.opt.today);
        if (ds.kind == Set::Root) addDemoDepotInvoice(t, c.opt.today);
        if (ds.kind == Set::Root) addPrintInvoices(t, c.opt.today);
    }
    else if (ds.kind == Set::Root && n == "fakt_dv") addPrintDropShipment(t, c.opt.today);
    else if (n == "xkdkond") addExportConditions(t);
    else if (ds.kind == Set::Root && n == "kdumsgrp")
        addCustomerTurnover(t, settings::findNoCase(tg.file.parent_path(), "kunden.dbf"), c.opt.today);
    else if (n == "inv_pool") addDemoPoolEntries(t, settings::findNoCase(tg.file.parent_path(), "faktsys.dbf"), ds.kind == Set::Usa ? "5" : "1");
    else if (n == "auftrag" && ds.kind != Set::Usa) {
        // Branches have no articles of their own and use the home table one folder up, hence the
        // "..".
        fs::path articles = settings::findNoCase(tg.file.parent_path() / (ds.kind == Set::Root ? "" : ".."), "artikel.dbf");
        addDemoInvoiceLines(t, ds.code, c.opt.today, articles);
        addDemoOpenLines(t, ds.code, c.opt.today, articles);
        if (ds.kind == Set::Root) addDemoOrderLines(t, c.opt.today, homeArticles(tg));
        if (ds.kind == Set::Root) addDemoInvoicingLines(t, c.opt.today, homeArticles(tg));
        if (ds.kind == Set::Root) addDelayNoticeLines(t, c.opt.today, articles);
    }
    else if (ds.kind == Set::Root && n == "au_depot") {
        addDemoDepotLines(t, c.opt.today, homeArticles(tg));
        addDemoDepotInvoiceLines(t, c.opt.today, homeArticles(tg));
    }
    else if (ds.kind == Set::Root && n == "auftxt") addDemoOrderTexts(t, c.opt.today, homeArticles(tg));
    else if (ds.kind == Set::Root && n == "auf_dv") addDemoDispatchAddresses(t, c.opt.today, homeArticles(tg));
    else if ((n == "posvorj" || n == "xposvorj") && ds.kind != Set::Usa && (ds.kind == Set::Root || ds.code == "UK" || ds.code == "CZ" || ds.code == "PL")) {
        // The export twin lies in the home folder, so the table name and not the data set tells
        // that these lines belong to EXP.
        std::string set = n == "xposvorj" ? "EXP" : ds.kind == Set::Root ? "" : ds.code;
        addPurchaseHistory(t, set, c.opt.today,
                           settings::findNoCase(tg.file.parent_path() / (ds.kind == Set::Root ? "" : ".."), "artikel.dbf"));
    }
    else if (n == "xauftrag") addDemoOpenLines(t, "EXP", c.opt.today, settings::findNoCase(tg.file.parent_path(), "artikel.dbf"));
    else if (n == "bestpos" && ds.kind == Set::Root)
        addDemoSupplierLines(t, c.opt.today, settings::findNoCase(tg.file.parent_path(), "artikel.dbf"));
    else if (n == "country") countries(t);
    else if (n == "xq_dom") domains(t);
    else if (n == "dlr_def") dealerTypes(t);
    else if (n == "dlr_rab") dealerDiscounts(t);
    else if (n == "kd_dlr") customerDealers(t, c, ds);
    else if (n == "cutypdef") usCustomerTypes(t);
    else if (n == "cu_types") usTypeDiscounts(t);
    // These run for every table that comes through fill(), and each gets the table's name to go
    // by. They are not handed the random stream, so what they add does not shift the drawn data of
    // later tables.
    addCustomerExtras(t, n, ds.code, ds.firstKdnr, c.opt.today);
    if (ds.kind != Set::Usa) addRevenueDemo(t, n, ds.code, c.opt.today);
    addSalesHistory(t, n, ds.code, c.opt.today,
                    settings::findNoCase(tg.file.parent_path() / (ds.kind == Set::Root ? "" : ".."), "artikel.dbf"));
    // Comes last, so the bulk records stand behind the demo's own. addVolume() reads the home
    // articles from disk, so artikel.dbf must be filled before the order tables; without the file
    // no lines are added.
    if (ds.kind == Set::Root) addVolume(t, n, ds.code, c.opt, settings::findNoCase(tg.file.parent_path(), "artikel.dbf"));
}

// Derives size, code and number range of a data set from its build profile. With parent true, a
// branch profile yields the home set, because the table then lies in the home folder and holds
// home data.
DataSet dataSetOf(const desk::BuildProfile& p, const DemoOptions& o, bool parent) {
    DataSet ds;
    if (p.kind == desk::BuildKind::Branch && !parent) {
        ds.kind = Set::Branch;
        ds.code = p.branchCode;
        // A fifth of the home customers but at least 5: asking for 30 gives 6, asking for 10 still
        // gives 5. The other smaller sets work likewise with their own share and minimum.
        ds.customers = std::max(5, o.customers / 5);
        // Each branch has its own block of 100,000 numbers, and a code that is not listed, such as
        // CZ, gets the one from 200001. The numbers stay distinct across sets as long as no set
        // outgrows its block.
        ds.firstKdnr = p.branchCode == "PL" ? "400001" : p.branchCode == "BN" ? "500001" : p.branchCode == "UK" ? "300001" : "200001";
    } else if (p.kind == desk::BuildKind::Usa) {
        ds.kind = Set::Usa;
        ds.code = "US";
        ds.customers = std::max(5, o.customers / 4);
        ds.articles = std::max(20, o.articles / 5);
        // Dealers' numbers: the US desk books their orders on the dealers' counter by number range.
        ds.firstKdnr = "001001";
    } else {
        ds.customers = p.kind == desk::BuildKind::Export ? std::max(5, o.customers / 3) : o.customers;
        ds.firstKdnr = p.kind == desk::BuildKind::Export ? "600001" : "100001";
    }
    // Branches get the full number too, though they read the home articles; the US set has its
    // smaller number already.
    if (ds.kind != Set::Usa) ds.articles = o.articles;
    return ds;
}

// Deletes the indexes of a previous run in this folder, without going into subfolders. The tables
// are created anew, so old indexes would point to records that are gone. A folder that does not
// exist is left at that.
void removeIndexFiles(const fs::path& dir) {
    if (!fs::exists(dir)) return;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        if (ext == ".ntx" || ext == ".cdx") fs::remove(e.path());
    }
}

void writeFile(const fs::path& p, const std::string& text) {
    // Binary mode writes the line ends as given; in text mode Windows would turn the \r\n of the
    // ini texts into \r\r\n.
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

}  // namespace

// Puts the whole xq.ini together as one text. An entry belongs to the last section header before
// it, so the order of the lines matters.
std::string demoSettings(const fs::path& root) {
    // Every folder and file below counts from this file's own folder, so that a copy of the root
    // with its xq.ini works in the copy and never writes into the original.
    (void)root;
    const std::string r = ".";
    std::string s;
    s += "; Installation settings of the demo data root (written by xqdemo).\n";
    s += "; Relative folders and files count from the folder of this file.\n";
    s += "[paths]\n";
    s += "c:\\temp\\ = " + r + "/temp\n";
    s += "\\Brelton\\XQ93\\ = " + r + "\n";
    s += "g:\\david\\fax\\ = " + r + "/fax\n";
    s += "g:\\david\\attach\\ = " + r + "/attach\n";
    s += "..\\prod\\ = " + r + "/prod\n";
    // Still part of [paths], so it has to stand before the next header.
    s += demoMaintenancePaths(r);
    s += "\n[desk]\n";
    // One entry per build, naming the same data folder that createDemoRoot() fills for it.
    for (const auto& p : desk::allBuildProfiles())
        s += "folder_" + p.program + " = " + p.dataFolder + "\n";
    s += "diagnostic_user = ADM\n";
    // The default user of ./run starts straight into the main menu; start as VKA to see the daily
    // birthday list of the demo contacts.
    s += "birthday_exempt = DEM, LAG\n";
    s += "hidden_customer_users = ADM\n";
    s += "bind_logins = no\n";
    s += "trace = no\n";
    // Who may enter limits, block and hide, and delete customers.
    s += "\n[customers]\n";
    s += "limit_users = DEM, BOS\n";
    s += "hide_users = DEM, BOS\n";
    s += "delete_users = DEM, BOS\n";
    s += "export_delete_users = DEM, BOS\n";
    s += "surcharge_users = DEM, BOS\n";
    s += "accounting_mail = buchhaltung@brelton.example\n";
    s += "office_sender = zentrale@brelton.example\n";
    // Who may edit the US article code and the US flags of an article.
    s += "\n[articles]\n";
    s += "us_privileged_users = DEM\n";
    // New and copied articles draw their EAN codes under the company's GS1 prefix (its ILN).
    s += "gs1_prefix = 4012345\n";
    s += "\n[mail]\n";
    s += "birthday_sender = glueckwunsch@brelton.example\n";
    s += "soldout_recipients = einkauf@brelton.example, lager@brelton.example\n";
    s += "soldout_recipients_usa = purchasing@brelton-usa.example\n";
    s += "\n[company]\n";
    s += "footer_1 = Brelton Musikinstrumente GmbH\n";
    s += "footer_2 = vertreten durch die Geschäftsführung\n";
    s += "footer_3 = Musterstraße 1\n";
    s += "footer_4 = 12345 Musterstadt\n";
    s += "footer_5 = Telefon +49 123 4567-0\n";
    s += "footer_6 = Telefax +49 123 4567-99\n";
    s += "footer_7 = Amtsgericht Musterstadt HRB 1234\n";
    s += "footer_8 = USt-IdNr. DE000000000\n";
    s += "vat_id = DE000000000\n";
    s += "signature_branch = Brelton Music Group|Brelton Musikinstrumente GmbH\n";
    s += "signature_usa = Brelton Music USA Inc.\n";
    s += demoDocumentCompanySettings();
    s += demoDispatchSettings(root);
    s += printSettings(r);
    s += demoOrderSettings();
    s += demoInvoicingSettings();
    s += demoListsSettings(root);
    s += demoPurchaseSettings();
    s += demoChainSalesSettings();
    s += demoSalesStatsSettings();
    s += demoMaintenanceSettings();
    return s;
}

// Writes the whole root in a fixed order: settings, list of tables, records, indexes, then the
// parts that need finished tables. Existing tables are created again, so running it on an old root
// starts the data afresh. Errors are thrown and leave the root without its marker.
void createDemoRoot(const fs::path& rootIn, const DemoOptions& options) {
    fs::path root = fs::absolute(rootIn).lexically_normal();
    Ctx c{options, std::mt19937(options.seed)};
    fs::create_directories(root);
    // The marker goes first and comes back as the very last step, so a root that was broken off
    // halfway cannot pass for a complete one.
    fs::remove(root / ".xqdemo");
    for (const char* sub : {"temp", "fax", "attach", "prod", "pdf", "log", "sheets"}) fs::create_directories(root / sub);
    writeFile(root / "xq.ini", demoSettings(root));
    // STREET is the fifth type that dealerTypes() writes; the two must keep the same spelling.
    writeFile(root / "Street_Preis.INI", "[TYPKDVER]\r\nMAX_TYPKDVER=STREET\r\n");
    // Recipients of the sold-out notice (Windows code page, as the old programs keep it).
    writeFile(root / "auslauf_mails.ini",
              "[MAIN]\r\nDescription=Email-Adresslisten f\xFCr Benachrichtigung \xFC" "ber Ausverkauf von "
              "Auslaufartikeln\r\n[Email-Adressen]\r\n1=einkauf@brelton.example\r\n2=lager@brelton.example\r\n");

    // Every table of every build's catalogue, each file once.
    std::vector<Target> targets;
    std::set<std::string> seen;
    // Notes a table for creation unless its file is already listed. The path is normalised and
    // lower-cased for the comparison, so that a home table reached through a branch's ".." or in
    // another spelling counts as the same file. The first profile to name a file decides its
    // layout and data set.
    auto add = [&](const fs::path& dir, const std::string& table, const std::string& layout, const DataSet& ds, bool twin) {
        fs::path file = (dir / (table + ".dbf")).lexically_normal();
        std::string key = file.string();
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        if (!seen.insert(key).second) return;
        targets.push_back(Target{file, table, layout, ds, twin});
    };
    for (const auto& p : desk::allBuildProfiles()) {
        fs::path dir = (root / p.dataFolder).lexically_normal();
        fs::create_directories(dir);
        removeIndexFiles(dir);
        for (const auto& def : p.catalogue.tables) {
            // Work tables are not part of the root, and the index loop below skips them as well.
            if (def.role == common::TableRole::WorkTable) continue;
            bool parent = def.folder == "..";
            fs::path tdir = parent ? dir.parent_path() : dir;
            std::string layout = def.layout.empty() ? def.table : def.layout;
            add(tdir, def.table, layout, dataSetOf(p, options, parent), def.table == "xkd" || def.table == "xkdtelnr");
        }
    }
    DataSet rootSet = dataSetOf(*desk::buildProfile("deskhome"), options, false);
    // Five tables are asked for by name here. Where a catalogue has brought one in already, add()
    // ignores the request.
    add(root, "xq_idx", "xq_idx", rootSet, false);
    add(root, "xq_curr", "xq_curr", rootSet, false);
    add(root, "inv_pool", "inv_pool", rootSet, false);
    add(root / "xq_us", "inv_pool", "inv_pool", dataSetOf(*desk::buildProfile("deskusa"), options, false), false);
    add(root, "sync2chn", "sync2chn", rootSet, false);

    // The list order is also the order of the random draws and of the files coming into being, so
    // moving a table changes the data of those behind it.
    for (const auto& tg : targets) {
        const common::TableLayout* l = common::tableLayout(tg.layout);
        if (!l) throw std::runtime_error("no layout for table " + tg.layout);
        // The file keeps the spelling the programs use (VKFAKTOR.DBF, Country.dbf).
        fs::path file = tg.file;
        // Matters where file names are case-sensitive; the index loop looks the file up without
        // regard to case and finds it either way.
        if (tg.table == "VKFAKTOR") file = file.parent_path() / "VKFAKTOR.DBF";
        Table::create(file, l->fields, l->memo);
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        auto t = Table::open(file, o);
        // These two tables bypass fill() and so get none of the additions made at its end.
        if (tg.table == "xq_idx") reorgDate(*t, options);
        else if (tg.table == "xq_curr") rateHistory(*t, options);
        else fill(*t, tg, c);
        // The table was opened exclusively and must be released before the next one is filled:
        // addVolume() for the order tables opens artikel.dbf.
        t->close();
    }

    // Both calls come when all listed tables have their records and before the indexes are built,
    // so that changes to the records are already there when the keys are taken.
    countDemoBackorders(root);
    shapeDemoDocuments(root);

    // The index files, as each build's catalogue describes them (the first build that names a file
    // builds it).
    for (const auto& p : desk::allBuildProfiles()) {
        fs::path dir = (root / p.dataFolder).lexically_normal();
        for (const auto& def : p.catalogue.tables) {
            if (def.role == common::TableRole::WorkTable || def.indexes.empty()) continue;
            fs::path tdir = def.folder == ".." ? dir.parent_path() : dir;
            xbase::TableOptions o;
            o.mode = xbase::OpenMode::Exclusive;
            o.alias = def.alias;
            auto t = Table::open(settings::findNoCase(tdir, def.table + ".dbf"), o);
            for (const auto& i : def.indexes) {
                // A CDX file is named after the table and holds its indexes as named tags; with
                // NTX each index is a file of its own, named after the index, and has no tag name.
                if (def.driver == common::Driver::Cdx)
                    t->ensureIndex(xbase::IndexSpec{def.table + ".cdx", i.name, i.key, i.condition, i.unique, i.descending});
                else
                    t->ensureIndex(xbase::IndexSpec{i.name + ".ntx", "", i.key, i.condition, i.unique, i.descending});
            }
            t->close();
        }
    }
    addPrintArticleIndexes(root);
    addDemoPreviousYearCopy(root, options.today);
    addDemoDispatchFiles(root);
    addDemoProduction(root, options.today);
    addDemoPurchaseOrders(root, options.today);
    addDemoChainSales(root, options.today);
    addDemoExportFeatures(root, options.today);
    addDemoArticleSide(root, options.today);
    addDemoPartsLists(root, options.today);
    // Needs atgrpneu.dbf filled and closed, since it opens the table exclusively and writes a sort
    // number to each group.
    addDemoTargets(root, options.today);
    addDemoModels(root);
    // Last: the data dictionaries describe the files as they now are.
    addDemoMaintenance(root, options.today);
    writeFile(root / ".xqdemo", "complete\n");
}

}  // namespace xq::demo

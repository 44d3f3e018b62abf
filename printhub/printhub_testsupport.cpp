/*
 * Builds the tables the print program's tests read and runs the program inside the test process.
 * The Root constructor writes the home tables and a branch folder, writeOrderData adds or
 * overwrites customer and order tables, and both go through makeTable. Root::run then sets up a
 * fresh PrintHub, sends message boxes and documents to a log file, dispatches the arguments and
 * returns the log. Clock, user and printer are fixed, so the same tables and arguments can be
 * compared with a stored golden text.
 */
#include "printhub/printhub_testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/catalogue.h"
#include "platform/print/render.h"
#include "platform/winui/scripted.h"
#include "platform/xbase/table.h"
#include "printhub/dispatcher.h"
#include "platform/values/golden_testsupport.h"

namespace fs = std::filesystem;

namespace xq::printhub::testing {

// Resolves a catalogue layout by name and passes it on. An unknown name throws, so a misspelt
// layout ends the test at its setup.
void makeTable(const fs::path& file, const std::string& layout, const std::vector<Fields>& records,
               const std::vector<IndexFile>& indexes) {
    const common::TableLayout* l = common::tableLayout(layout);
    if (!l) throw std::runtime_error("no layout " + layout);
    makeTable(file, *l, records, indexes);
}

void makeTable(const fs::path& file, const common::TableLayout& layout, const std::vector<Fields>& records,
               const std::vector<IndexFile>& indexes) {
    const common::TableLayout* l = &layout;
    xbase::Table::create(file, l->fields, l->memo);
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    auto t = xbase::Table::open(file, o);
    for (const Fields& rec : records) {
        if (!t->append()) throw std::runtime_error("append refused");
        // Values are put in list order, so when a record names a field twice the later value
        // stays.
        for (const auto& [name, value] : rec) t->put(t->field(name), value);
        t->commit();
    }
    // Built after the records are in, from the finished table. The index files are placed in the
    // folder of the table.
    for (const IndexFile& i : indexes)
        t->createIndex(xbase::IndexSpec{file.parent_path() / i.file, "", i.key, i.condition});
    t->close();
}

std::vector<IndexFile> deskArticleIndexes() {
    std::vector<IndexFile> out;
    // The files the print program attaches, with the spelling of an old installation.
    const std::pair<const char*, const char*> files[] = {
        {"artnr", "artnr.NTX"}, {"artlf", "ArtLf.ntx"}, {"atgrplf", "atgrplf.ntx"}, {"pr_artnr", "PR_ARTNR.ntx"}};
    const common::TableDef& def = common::catalogueOf("deskhome").table("artikel");
    for (const auto& [name, file] : files)
        if (const common::IndexDef* i = def.index(name)) out.push_back({file, i->key, i->condition});
    return out;
}

namespace {

// The fields shared by all test articles. The currency starts as EUR; a caller changes it by
// appending a second IMPCURR.
Fields article(std::string code, std::string bez, std::string grp, std::string lief, double stock, double price) {
    return {{"ARTCODE", code}, {"BEZ", bez},     {"ARTGRP", grp},     {"LIEFERANT", lief},
            {"AKTBESTAND", xq::Value(stock, 6)}, {"EURO_GER", xq::Value(price, 9, 2)}, {"IMPCURR", std::string("EUR")}};
}

// Appends instead of replacing: U-1 carries IMPCURR as EUR and then as USD, and makeTable leaves
// USD in the record.
Fields with(Fields f, Fields more) {
    f.insert(f.end(), more.begin(), more.end());
    return f;
}

std::vector<Fields> articles() {
    std::vector<Fields> out;
    // Enough articles for a page break: 51 of these and 5 of those below have stock above zero, 56
    // rows against the 52 lines per page that APRVERTRLIST sets.
    for (int i = 1; i <= 52; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "A-%03d", i);
        // Stock runs from 1 to 7, except that A-003 has -3 at a price of 10. Lists that drop
        // articles without stock can be checked with it.
        double stock = i == 3 ? -3 : i % 7 + 1;
        double price = i == 3 ? 10 : 2.5 * i;
        // The blanks after the name show whether a list trims it. EXPSTOCK repeats 1, 2, 0, so
        // each third article has none.
        out.push_back(with(article(code, "Gitarre Modell " + std::to_string(i) + "   ", "010", "01", stock, price),
                           {{"USA_DLR", xq::Value(4.5, 9, 2)}, {"EXPSTOCK", xq::Value(double(i % 3), 6)}}));
    }
    out.push_back(with(article("E-1", "Stimmgerät", "040", "03", 2, 12),
                       {{"LANDED_EUR", xq::Value(5.0, 10, 2)}, {"EURO_EXP", xq::Value(9.5, 9, 2)}}));
    out.push_back(with(article("G-1", "Verstärker Röhre", "030", "03", 4, 899),
                       {{"ZUSTEXT", std::string("mit Fußschalter  ")}, {"EXPSTOCK", xq::Value(2.0, 6)},
                        {"EURO_EXP", xq::Value(700.0, 9, 2)}, {"LANDED_EUR", xq::Value(350.0, 10, 2)},
                        {"USD_MNK", xq::Value(640.0, 9, 2)}}));
    // No stock in AKTBESTAND but 5 in EXPSTOCK, so the two stock fields give different answers for
    // this article.
    out.push_back(with(article("G-2", "Verstärker Transistor", "030", "03", 0, 299),
                       {{"EXPSTOCK", xq::Value(5.0, 6)}, {"EURO_EXP", xq::Value(200.0, 9, 2)}}));
    // The export price is stored as zero here, while the landed value is filled.
    out.push_back(with(article("G-3", "Box 4x12", "030", "02", 7, 450),
                       {{"EURO_EXP", xq::Value(0.0, 9, 2)}, {"LANDED_EUR", xq::Value(180.0, 10, 2)}}));
    out.push_back(article("P-1", "Werkstattteil", "888", "02", 5, 1));
    // Bought in USD: 100 x 0.75 = 75, freight 10 % = 82.5, duty 4 % = 85.8, fixed 1 + 2 = 88.8.
    out.push_back(with(article("U-1", "Mikrofon Studio", "040", "03", 1, 150),
                       {{"IMPCURR", std::string("USD")}, {"IMPPREISLW", xq::Value(100.0, 10, 4)},
                        {"FRACHTANTL", xq::Value(10.0, 6, 2)}, {"ZOLLANTEIL", xq::Value(4.0, 5, 2)},
                        {"CALCBETR1", xq::Value(1.0, 7, 2)}, {"CALCBETR2", xq::Value(2.0, 7, 2)},
                        {"LANDED_EUR", xq::Value(70.0, 10, 2)}, {"PACKSIZE", xq::Value(4.0, 5)},
                        {"SINGLEVOL", xq::Value(0.5, 6, 3)}}));
    out.push_back(article("Z-1", "Ausverkauft", "060", "04", 0, 5));
    return out;
}

std::vector<IndexFile> orderIndexes(const std::string& x, bool withNumberIndex) {
    std::vector<IndexFile> out = {{x + "aukd.ntx", "kdnr", ""},
                                  {x + (x.empty() ? "aukdfakt.ntx" : "aukdfkt.ntx"), "kdnr + fakt_nr", ""}};
    if (withNumberIndex) out.push_back({x + "aufnr.ntx", "auf_nr", ""});
    out.push_back({x + "aufart.ntx", "artnr", ""});
    return out;
}

}  // namespace

namespace {

// One order line with the same order date, clerk and payment fields for all. It has no FAKT_NR and
// so counts as open until `more` adds an invoice number; `more` comes last and can also override a
// field.
Fields orderLine(std::string kdnr, std::string aufNr, std::string kind, std::string artnr, double qty, double total,
                 xq::Date ship, std::string aufnrKd, Fields more = {}) {
    Fields f = {{"KDNR", kdnr},
                {"AUF_NR", aufNr},
                {"AUF_VOM", xq::Date::fromYmd(2026, 12, 10)},
                {"AUF_ART", kind},
                {"BEARB", std::string("VKA")},
                {"ARTNR", artnr},
                {"ANZ", xq::Value(qty, 5)},
                {"GESAMT", xq::Value(total, 12, 2)},
                {"CURR", std::string("EUR")},
                {"ZZ1", xq::Value(10.0, 3)},
                {"ZZ2", xq::Value(30.0, 3)},
                {"ZZ3", xq::Value(60.0, 3)},
                {"SKONTO", xq::Value(2.0, 1)},
                {"LFTERMIN", ship},
                {"AUFNRKD", aufnrKd}};
    f.insert(f.end(), more.begin(), more.end());
    return f;
}

}  // namespace

void writeOrderData(const fs::path& folder, const std::string& layout, const std::string& prefix) {
    // Table files take the prefix as given, index files and layout names a small "x": XAUFTRAG.DBF
    // goes with layout xauftrag and index xaukd.ntx.
    const std::string x = prefix, xl = prefix.empty() ? "" : "x";
    // These two customer layouts hold the street in ADR1 and a second line in ADR2; the others
    // have STRASSE.
    const bool lines = layout == "kunden@branch" || layout == "kunden@us";
    Fields one = {{"KDNR", std::string("100001")},  {"NAME1", std::string("Musikhaus Klang")},
                  {"PLZ", std::string("60311")},    {"ORT", std::string("Frankfurt")},
                  {"LAND", std::string("Germany")}, {"VORWAHL", std::string("069")},
                  {"TELEFAX", std::string("9182736")}, {"ZAHLART", std::string("Überweisung  ")},
                  {"ZZ1", xq::Value(30.0, 3)},      {"SKONTO", xq::Value(2.0, 1)}};
    Fields two = {{"KDNR", std::string("100002")},  {"NAME1", std::string("Gitarren Werner")},
                  {"NAME2", std::string("Inh. Paul Werner")}, {"PLZ", std::string("SW1A 1AA")},
                  {"ORT", std::string("London")},   {"LAND", std::string("United Kingdom")},
                  {"EUROID", std::string("GB123456789")}, {"ZAHLART", std::string("Vorkasse")}};
    one.push_back({lines ? "ADR1" : "STRASSE", std::string("Hauptstraße 1")});
    two.push_back({lines ? "ADR1" : "STRASSE", std::string("12 Abbey Road")});
    if (lines) two.push_back({"ADR2", std::string("Unit 4")});
    if (layout == "kunden@us") two.push_back({"DIC_NO", std::string("CZ12345678")});
    if (x == "X") one.push_back({"IS4USCA", true});
    makeTable(folder / (x.empty() ? "Kunden.dbf" : "XKD.DBF"), layout, {one, two}, {{xl + "kdnum.ntx", "kdnr", ""}});

    const xq::Date ship = xq::Date::fromYmd(2026, 12, 22), never = xq::Date::fromYmd(2999, 12, 31);
    // Customer 100001 has two open lines and one invoiced line (00A03), customer 100002 five open
    // ones. The totals of 00A01 and 00A02 fit the article prices: 2 x 899 = 1798 and 3 x 299 =
    // 897. Q-9 is the article without a record, and 00B05 has a negative total with a positive
    // quantity.
    std::vector<Fields> orders = {
        orderLine("100001", "00A01", "TEL", "G-1", 2, 1798, ship, "B-4711"),
        orderLine("100001", "00A02", "ADM", "G-2", 3, 897, never, "", {{"LF_ADR", std::string("01")}}),
        orderLine("100001", "00A03", "TEL", "U-1", 1, 150, ship, "B-4712",
                  {{"FAKT_NR", std::string("R10001")}, {"FAKT_DATUM", xq::Date::fromYmd(2026, 12, 15)}}),
        orderLine("100002", "00B01", "FAX", "E-1", 2, 24, ship, "PO 77"),
        orderLine("100002", "00B02", "FAX", "E-1", 3, 36, ship, ""),
        orderLine("100002", "00B03", "EML", "E-1", 5, 60, ship, ""),
        orderLine("100002", "00B04", "EML", "Q-9", 1, 10, ship, ""),
        orderLine("100002", "00B05", "ERS", "G-3", 1, -450, ship, "", {{"GSART", xq::Value(1.0, 1)}}),
    };
    makeTable(folder / (x + "AUFTRAG.DBF"), xl + "auftrag", orders,
              {{xl + "aukd.ntx", "kdnr", ""},
               {xl + (x.empty() ? "aukdfakt.ntx" : "aukdfkt.ntx"), "kdnr + fakt_nr", ""},
               {xl + "aufnr.ntx", "auf_nr", ""},
               {xl + "aufart.ntx", "artnr", ""}});
    // The one order text belongs to 00A02, so a list can be checked with and without a text line.
    makeTable(folder / (x + "AUFTXT.DBF"), xl + "auftxt",
              {{{"KDNR", std::string("100001")}, {"AUF_NR", std::string("00A02")},
                {"TEXT", std::string("Bitte vor Weihnachten liefern")}}},
              {{xl + "autxt.ntx", "kdnr+auf_nr", ""}});
    // 00A02 carries LF_ADR "01"; together with its customer number this gives the key 100001 + 01
    // of this address.
    makeTable(folder / (x + "LF_ADR.DBF"), "lf_adr",
              {{{"KDNR", std::string("100001")}, {"ADR_NO", std::string("01")}, {"ADR1", std::string("Lager Süd")},
                {"ZIP", std::string("80331")}, {"CITY", std::string("München")}}},
              {{xl + "lf_adr.ntx", "kdnr + adr_no", ""}});
}

Root::Root() {
    fs::path r = dir_.path();
    makeTable(r / "Artikel.DBF", "artikel", articles(), deskArticleIndexes());
    // Groups 040, 060 and 888 have articles but no record here, so their name lookup finds
    // nothing.
    makeTable(r / "atgrpneu.dbf", "atgrpneu",
              {{{"ARTGRP", std::string("010")}, {"NAME", std::string("E-Gitarren")}},
               {{"ARTGRP", std::string("030")}, {"NAME", std::string("Verstärker")}}},
              {{"ATGRPNEU.NTX", "artgrp", ""}});
    // The single record holds the rate 0.75 that the worked figures of article U-1 use.
    makeTable(r / "xq_cnf.dbf", "xq_cnf", {{{"INVUSD", xq::Value(0.75, 8, 4)}}}, {});
    makeTable(r / "SECFOR.DBF", "secfor",
              {{{"USR_NAME", std::string("VKA")}, {"FULLNAME", std::string("Karin Vogel")}, {"FEMALE", true}}},
              {{"sec_usr.ntx", "usr_name", ""}});
    makeTable(r / "lf_adr.dbf", "lf_adr",
              {{{"KDNR", std::string("100001")}, {"ADR_NO", std::string("01")}, {"ADR1", std::string("Lager Süd ")},
                {"ZIP", std::string("80331")}, {"CITY", std::string("München")}}},
              {{"lf_adr.ntx", "kdnr + adr_no", ""}});
    // The order tables start without records but with their index files. A test that needs orders
    // calls writeOrderData, which writes over them.
    makeTable(r / "AUFTRAG.DBF", "auftrag", {}, orderIndexes("", true));
    makeTable(r / "XAUFTRAG.DBF", "xauftrag", {}, orderIndexes("x", false));
    fs::create_directories(branch());
    makeTable(branch() / "AUFTRAG.DBF", "auftrag", {}, orderIndexes("", true));
    makeTable(branch() / "Kunden.dbf", "kunden", {{{"KDNR", std::string("300001")}}}, {{"kdnum.ntx", "kdnr", ""}});
}

// Replaces the state of the previous call, so a reference from an earlier call must not be used
// afterwards. The settings text is parsed here; a change to it takes effect with the next call.
PrintHub& Root::hub(const std::string& branchCode, const fs::path& folder) {
    hub_ = std::make_unique<PrintHub>();
    hub_->user = "MKL";
    hub_->printer = "Buero";
    hub_->branch = branchCode;
    hub_->workDir = folder.empty() ? path() : folder;
    hub_->settings = settings::Settings(settings::IniFile::parse(settingsText));
    hub_->paths.add("c:\\temp\\", path() / "temp");
    hub_->clock = [] { return Clock{xq::Date::fromYmd(2026, 12, 17), 9, 5}; };
    // Must follow the branch assignment, because the date format set on the session depends on it.
    hub_->applyBranch();
    return *hub_;
}

std::string Root::run(const std::vector<std::string>& args, const fs::path& folder, bool answerBoxes) {
    // Removes the log of the previous run, so the returned text belongs to this start alone. If
    // the start logs nothing, the file cannot be opened and the result is an empty string.
    fs::remove(log());
    // The arguments begin with the list code, without a program name, so the branch code is the
    // second one. A shorter list gives an empty branch.
    PrintHub& h = hub(args.size() > 1 ? args[1] : std::string(), folder);
    if (answerBoxes) winui::setScripted(log());
    print::setScriptLog(log());
    dispatch(h, common::handover::parse(args));
    // The scripted state lies outside the hub and would last into the next test, so it is switched
    // off again before the log is read.
    if (answerBoxes) winui::setScripted({});
    print::setScriptLog({});
    std::ifstream in(log(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void expectGolden(const std::string& name, const std::string& text) {
    testkit::expectGoldenFile(fs::path(XQ_SOURCE_DIR) / "printhub" / "testdata" / name, text);
}

}  // namespace xq::printhub::testing

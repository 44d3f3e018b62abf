/*
 * Builds small data sets in a temporary folder and checks the rows, customer names and window the
 * backorder functions make of them. The fixture opens the home tables in the desk's own session
 * and leaves them open, while the export and branch tables are filled through a second session and
 * closed again, so that the view has to open them itself. Tests that need other data close, lock
 * or replace tables before calling the view. Expected rows are compared as finished text, so
 * column widths and padding count as much as the figures.
 */
#include "console/orders/backorders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/screen.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace {

namespace fs = std::filesystem;

using Values = std::initializer_list<std::pair<const char*, const char*>>;

// Appends one record and fills it from field name and text pairs, choosing the setter by the type
// in the table's own definition. Numbers go through std::stod, while dates are given as yyyymmdd
// and logicals as "T". Fields not named keep what append gave them, which is how open lines get
// their blank FAKT_NR.
void add(xbase::Table& t, Values values) {
    ASSERT_TRUE(t.append());
    for (auto [f, v] : values) {
        int i = t.field(f);
        char type = t.fieldDef(i).type;
        if (type == 'N') t.putNum(i, std::stod(v));
        else if (type == 'L') t.putLogical(i, std::string(v) == "T");
        else if (type == 'D') t.putDate(i, stod(v));
        else t.putStr(i, v);
    }
    t.commit();
    t.unlock();
}

// A data root with the home, export and branch data sets the backorder view reads.
struct BackorderTest : ::testing::Test {
    // The order of the members matters: the screen is built on the backend and the desk on the
    // screen. Destruction runs backwards, so both sessions are gone before the folder they read
    // from.
    testkit::TempFolder root{"backorders"};
    tui::MemoryBackend backend{43, 80};
    tui::Screen screen{backend};
    std::unique_ptr<desk::Desk> desk;
    xbase::Session other;   // tables of other sets, filled before the view looks

    // Opens a program's table below the temporary root and creates the file only when it is not
    // there yet. A second call for the same table therefore adds to the earlier records, which the
    // tests use to extend the data of SetUp. Tables of the same name from several branches need
    // different aliases within one session.
    xbase::Table& make(xbase::Session& s, const char* program, const char* table, const char* alias = "") {
        const common::Catalogue& cat = common::catalogueOf(program);
        const desk::BuildProfile& p = *desk::buildProfile(program);
        fs::path folder = root.path() / p.dataFolder;
        const common::TableDef& def = cat.table(table);
        fs::path dir = (folder / def.folder).lexically_normal();
        fs::create_directories(dir);
        if (!xbase::Table::exists(dir / (def.table + ".dbf")))
            common::createTable(dir / (def.table + ".dbf"), *common::tableLayout(def.layoutName()));
        common::OpenOptions o;
        if (*alias) o.alias = alias;
        return common::openTable(s, {folder, nullptr}, def, o);
    }

    void SetUp() override {
        desk = std::make_unique<desk::Desk>(*desk::buildProfile("deskhome"), screen);
        desk->dataDir = root.path();
        desk->userCode = "MKL";
        xbase::Session& s = desk->session;
        xbase::Table& art = make(s, "deskhome", "artikel");
        // LF_UNIT turns ordered pieces into units, 100 / 12 giving 8 in the supplier row, and
        // EXPSTOCK supplies the 3 of the "Lager 2" row.
        add(art, {{"ARTCODE", "EG-0100-SB"}, {"LF_UNIT", "12"}, {"EXPSTOCK", "3"}});
        xbase::Table& bs = make(s, "deskhome", "bestpos");
        add(bs, {{"ARTNR", "EG-0100-SB"}, {"BESTANZ", "100"}, {"BESTAM", "20261101"}, {"CONF_DATE", "20270115"}});
        // This line is kept out by FOR_EXP and the next by ERLEDIGTAM; if either slipped through,
        // the supplier total would rise above 8.
        add(bs, {{"ARTNR", "EG-0100-SB"}, {"BESTANZ", "50"}, {"FOR_EXP", "T"}});
        add(bs, {{"ARTNR", "EG-0100-SB"}, {"BESTANZ", "70"}, {"ERLEDIGTAM", "20261201"}});
        xbase::Table& kd = make(s, "deskhome", "kunden");
        add(kd, {{"KDNR", "100001"}, {"NAME1", "Musikhaus Nord"}});
        add(kd, {{"KDNR", "100002"}, {"NAME1", "Musikhaus Süd"}});
        xbase::Table& auf = make(s, "deskhome", "auftrag");
        // Of these four lines the home desk counts only the first, 2 pieces. The others each test
        // one reason for leaving a line out: AUF_ART "DIS", a filled FAKT_NR, and an article
        // number that merely begins with the one asked for.
        add(auf, {{"KDNR", "100001"}, {"ARTNR", "EG-0100-SB"}, {"ANZ", "2"}, {"AUF_ART", "NOR"}, {"AUF_VOM", "20261210"}});
        add(auf, {{"KDNR", "100002"}, {"ARTNR", "EG-0100-SB"}, {"ANZ", "5"}, {"AUF_ART", "DIS"}});
        add(auf, {{"KDNR", "100002"}, {"ARTNR", "EG-0100-SB"}, {"ANZ", "9"}, {"FAKT_NR", "000123"}});
        add(auf, {{"KDNR", "100002"}, {"ARTNR", "EG-0100-SBX"}, {"ANZ", "4"}});
        // LF_UNIT and EXPSTOCK come from the record ART stands on, so the table is placed on its
        // article before any test runs.
        art.goTop();

        xbase::Table& xkd = make(other, "deskexport", "xkd");
        add(xkd, {{"KDNR", "600001"}, {"NAME1", "Export Müsic"}});
        add(make(other, "deskexport", "xauftrag"), {{"KDNR", "600001"}, {"ARTNR", "EG-0100-SB"}, {"ANZ", "3"}});
        add(make(other, "deskbritain", "kunden", "UKKD"), {{"KDNR", "300001"}, {"NAME1", "Music Ltd"}});
        add(make(other, "deskbritain", "auftrag", "UKAUF"),
            {{"KDNR", "300001"}, {"ARTNR", "EG-0100-SB"}, {"ANZ", "4"}, {"AUF_ART", "DIS"}});
        // Customer 300009 is deliberately absent from the British customers, so this line must
        // appear under the not-found text. Together with the 4 pieces above it makes the UK total
        // of 5.
        add(make(other, "deskbritain", "auftrag", "UKAUF"), {{"KDNR", "300009"}, {"ARTNR", "EG-0100-SB"}, {"ANZ", "1"}});
        // The Benelux tables exist but stay empty, which must give a total of 0, not "----". The
        // Polish ones exist so that a test can lock them, and no Czech table is made at all.
        make(other, "deskbenelux", "kunden", "BNKD");
        make(other, "deskbenelux", "auftrag", "BNAUF");
        make(other, "deskpoland", "kunden", "PLKD");
        make(other, "deskpoland", "auftrag", "PLAUF");
        // Open handles here would stand in the way of the exclusive open of the Polish lines and
        // of the view's own opens.
        other.closeAll();
    }
    void TearDown() override {
        desk->session.closeAll();
        other.closeAll();
    }
};

TEST_F(BackorderTest, EveryDataSetWithItsTotals) {
    // The Polish lines are held exclusively by someone; the Czech data set is not there at all.
    xbase::TableOptions ex;
    ex.mode = xbase::OpenMode::Exclusive;
    // The handle has to live until the rows are built, because the lock ends with it and the
    // Polish lines would then be readable.
    auto held = xbase::Table::open(root.path() / "xq_pl" / "auftrag.dbf", ex);

    std::vector<std::string> rows = backorderRows(*desk, "EG-0100-SB");
    std::string all;
    for (const auto& r : rows) all += r + "\n";
    const DateFormat df{"dd.mm.yy", 1924};
    // Each row is searched together with its line end, so extra text after the last column is
    // noticed. Text before the row is not, since the search may start anywhere.
    auto expectRow = [&](const std::string& r) { EXPECT_NE(all.find(r + "\n"), std::string::npos) << r << "\n" << all; };
    // 100 pieces in units of 12: 8; the export-reserved and the completed order are not listed.
    expectRow(xq::padr("offene LF-Bestellungen", 30) + " │ 01.11.26 │      8 │ 15.01.27");
    EXPECT_EQ(all.find("     50 │"), std::string::npos);
    // Home: the scheduled order and the invoiced line are left out.
    expectRow(xq::padr("Musikhaus Nord", 30) + " │ 10.12.26 │      2 │   .  .  ");
    EXPECT_EQ(all.find("Musikhaus Süd"), std::string::npos) << all;
    // Export and the British branch, whose scheduled order is listed; a missing customer is named.
    // Names are padded by characters, so the columns stay in line after an umlaut.
    expectRow("Export Müsic" + std::string(18, ' ') + " │   .  .   │      3 │   .  .  ");
    expectRow(xq::padr("Music Ltd", 30) + " │   .  .   │      4 │   .  .  ");
    // The not-found text is cut to the 30 characters of the name column, here just after "nicht".
    expectRow(xq::padr("Kunde zur Kd-Nr. 300009 nicht", 30) + " │   .  .   │      1 │   .  .  ");
    // The two data sets that cannot be read are notes, and their totals are unknown.
    expectRow(xq::padr("CZ: Daten nicht vorhanden", 63));
    expectRow(xq::padr("PL: Daten gesperrt / nicht lesbar", 63));
    expectRow("Lieferanten-Rückstände total                     8            ");
    expectRow("Qualitätskontrolle, Lager 2                      3            ");
    expectRow("Kunden-Rückstände Ger  total                     2            ");
    expectRow("Kunden-Rückstände Exp  total                     3            ");
    expectRow("Kunden-Rückstände UK   total                     5            ");
    expectRow("Kunden-Rückstände CZ   total                  ----            ");
    expectRow("Kunden-Rückstände PL   total                  ----            ");
    // A data set that was read and has no open lines shows 0, in contrast to the unknown totals
    // above.
    expectRow("Kunden-Rückstände BN   total                     0            ");
    (void)df;
}

// A customer is found by its number whatever orders its table has: the full list of the data set
// (whose first order is the search word), or none at all.
// The export desk lists the home lines; a home customer that is not there is named as such.
TEST_F(BackorderTest, TheExportDeskNamesAMissingHomeCustomer) {
    // No customer 100009 exists in the home data, so the 6 pieces must be listed under the "Ger."
    // form of the not-found text.
    add(make(other, "deskhome", "auftrag"), {{"KDNR", "100009"}, {"ARTNR", "EG-0100-SB"}, {"ANZ", "6"}});
    other.closeAll();
    desk->session.closeAll();
    // This desk gets only a profile, the screen and the data root; none of its tables is opened
    // beforehand.
    desk::Desk exportDesk(*desk::buildProfile("deskexport"), screen);
    exportDesk.dataDir = root.path();
    std::string all;
    for (const auto& r : backorderRows(exportDesk, "EG-0100-SB")) all += r + "\n";
    EXPECT_NE(all.find(xq::padr("Musikhaus Nord", 30) + " │ 10.12.26 │      2 │"), std::string::npos) << all;
    EXPECT_NE(all.find(std::string("Ger.Kunde zur Kd-Nr. 100009 ni │   .  .   │      6 │")), std::string::npos) << all;
    // 13 is 2 + 5 + 6: the scheduled order over 5, which the home desk leaves out, counts here.
    // The invoiced 9 and the 4 of the longer article number stay out.
    EXPECT_NE(all.find("Kunden-Rückstände Ger  total                    13            "), std::string::npos) << all;
}

TEST_F(BackorderTest, TheCustomerOfANumberWhateverOrdersTheTableHas) {
    struct Case {
        const char* program;
        const char* table;
        const char* kdnr;
        std::string expected;
    };
    // Blanks around a number are ignored, an empty number finds nobody, and "30000" must not match
    // 300001 although it is its beginning.
    const Case cases[] = {
        {"deskexport", "xkd", "600001", "Export Müsic"},
        {"deskexport", "xkd", " 600001 ", "Export Müsic"},
        {"deskexport", "xkd", "600009", "Kunde zur Kd-Nr. 600009 nicht vorhanden !!!"},
        {"deskexport", "xkd", "", "Kunde zur Kd-Nr.  nicht vorhanden !!!"},
        {"deskbritain", "kunden", "300001", "Music Ltd"},
        {"deskbritain", "kunden", "30000", "Kunde zur Kd-Nr. 30000 nicht vorhanden !!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.table + " '" + c.kdnr + "'");
        xbase::Table& kd = make(other, c.program, c.table, "KDCHECK");
        // With one order only, the lookup could not be started from a wrong one, and the check
        // below would prove nothing.
        ASSERT_GT(kd.orderCount(), 1);
        kd.setOrder(common::orders::KD_SEARCH);   // xkdsuch in the export set
        kd.goTop();
        EXPECT_EQ(xq::trim(CGETEXPKD(kd, c.kdnr)), c.expected);
        // Whether a customer is missing is read from the expected text; only then does CGETGERKD
        // put "Ger." in front, a found name being the same from both functions.
        const bool missing = c.expected.rfind("Kunde zur", 0) == 0;
        EXPECT_EQ(xq::trim(CGETGERKD(kd, c.kdnr)), missing ? "Ger." + c.expected : c.expected);
        EXPECT_EQ(kd.order(), common::orders::KD_SEARCH.number);   // the caller's order and place stay
        // The path is fetched first, since closing the session ends the table that kd refers to.
        fs::path file = kd.path();
        other.closeAll();
        // Opened directly, the same file has no orders, so the number must be found without any
        // index.
        auto plain = xbase::Table::open(file);
        ASSERT_EQ(plain->orderCount(), 0);
        EXPECT_EQ(xq::trim(CGETEXPKD(*plain, c.kdnr)), c.expected);
    }
}

// A table lacking a field the view reads fails when the view takes it, naming the table and the
// field, instead of listing empty or uncounted rows.
TEST_F(BackorderTest, ATableLackingAFieldFailsNamingTableAndField) {
    struct Case {
        const char* layout;
        const char* alias;   // the desk's area it stands in for; "": passed to the function itself
        const char* field;
    };
    const Case cases[] = {
        {"bestpos", "BS", "FOR_EXP"},      {"bestpos", "BS", "CONF_DATE"}, {"artikel", "ART", "LF_UNIT"},
        {"artikel", "ART", "EXPSTOCK"},    {"auftrag", "AUF", "FAKT_NR"},  {"auftrag", "", "LFTERMIN"},
        {"xkd", "", "NAME1"},              {"kunden@branch", "", "KDNR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " without " + c.field);
        testkit::TempFolder dir("spoilt");
        common::TableLayout layout = *common::tableLayout(c.layout);
        // A misspelt field name would remove nothing; the table would then be accepted and the
        // case reported as "taken".
        std::erase_if(layout.fields, [&](const xbase::FieldDef& f) { return f.name == c.field; });
        fs::path file = dir.path() / (std::string(c.alias) + "spoilt.dbf");
        common::createTable(file, layout);
        // Only UnknownFieldError is caught; any other exception leaves the lambda and fails the
        // test.
        auto expectNamed = [&](const std::function<void()>& take, const std::string& table) {
            try {
                take();
                ADD_FAILURE() << "taken";
            } catch (const common::UnknownFieldError& e) {
                EXPECT_EQ(e.table, table);
                EXPECT_EQ(e.field, c.field);
            }
        };
        if (*c.alias) {
            // The path of the good table is kept so that it can be reopened under its alias
            // afterwards; otherwise the next case would meet this one's spoilt table.
            std::string saved = desk->session.area(c.alias).path().string();
            desk->session.close(c.alias);
            xbase::TableOptions o;
            o.alias = c.alias;
            desk->session.open(file, o).goTop();
            // The table has no records, so the error must come from resolving the fields, not from
            // reading a row. The expected name is alias and file, such as "BS (BSspoilt.dbf)".
            expectNamed([&] { backorderRows(*desk, "EG-0100-SB"); }, std::string(c.alias) + " (" + file.filename().string() + ")");
            desk->session.close(c.alias);
            o.alias = c.alias;
            desk->session.open(saved, o);
            continue;
        }
        auto t = xbase::Table::open(file);
        // Without an alias the table goes by its file name in capitals.
        std::string table = "SPOILT (spoilt.dbf)";
        if (std::string(c.layout) == "auftrag") {
            std::vector<std::string> rows;
            expectNamed([&] { NGETATBOS(*t, 0, [](std::string_view) { return std::string(); }, "EG", false, {}, rows); },
                        table);
        } else {
            expectNamed([&] { CGETEXPKD(*t, "600001"); }, table);
        }
    }
}

TEST_F(BackorderTest, TheWindowShowsTheRowsAndCloses) {
    desk->kit.entry.dateFormat = desk->profile.dateFormat;
    // The key is queued before the call because DISPATSTATUS returns only after input. No keys
    // left shows that Esc was read, and the empty window list that the window was taken down.
    backend.feed(tui::key::kEsc);
    DISPATSTATUS(*desk);
    EXPECT_EQ(backend.keysLeft(), 0u);
    EXPECT_TRUE(screen.windows().empty());
}

// The window opens below the menu line: no piece of the menu is left on the window's title row.
TEST_F(BackorderTest, TheWindowLeavesTheMenuLineWhole) {
    desk->kit.entry.dateFormat = desk->profile.dateFormat;
    const std::string menu = " Neu   Druck   Löschen   Fertig   Fakturieren   Storno   Liste   Prod.   zurück";
    screen.say(0, 0, menu);
    // No key is fed, so the call stops at its first wait and the window is still on the screen to
    // be examined.
    ASSERT_TRUE(tui::runUntilWaiting([&] { DISPATSTATUS(*desk); }));
    int titleRow = -1;
    for (int r = 0; r < 43 && titleRow < 0; ++r)
        if (screen.rowText(r).find("Rückstände von Lieferanten") != std::string::npos) titleRow = r;
    ASSERT_GE(titleRow, 0) << screen.dump();
    // "zurück" is the last word of the menu and would be left standing beside the title if the
    // window opened on row 0.
    EXPECT_EQ(screen.rowText(titleRow).find("zurück"), std::string::npos) << screen.dump();
    EXPECT_EQ(screen.rowText(0).rfind(menu, 0), 0u) << screen.dump();
}

}  // namespace
}  // namespace xq::orders

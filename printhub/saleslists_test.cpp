/*
 * Runs the print program with argument lists as the order desk passes them and checks the text log
 * of each run. Every test but the last sets up its own data root and, where the list needs more
 * than that, writes the tables or text files to be read. The log is then compared with a stored
 * golden file or searched for single pieces. Several tests rewrite or remove the same file and run
 * again, so the order of steps inside a test matters. The last test calls the date rule directly.
 */
#include "printhub/saleslists.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/catalogue.h"
#include "common/handover.h"
#include "printhub/printhub_testsupport.h"
#include "printhub/shipments.h"

using namespace xq::printhub;
using namespace xq::printhub::testing;
namespace handover = xq::common::handover;
namespace fs = std::filesystem;

namespace {

bool contains(const std::string& log, const std::string& part) { return log.find(part) != std::string::npos; }

// The total is passed in and not computed, so callers keep `ges` in step with `ger` and `uk`
// themselves: G-1 has 5 + 2 = 7.
Fields hit(std::string artnr, double ger, double uk, double ges, double ums) {
    return {{"ARTNR", artnr}, {"QTY_GER", xq::Value(ger, 6)}, {"QTY_UK", xq::Value(uk, 6)},
            {"QTY_GES", xq::Value(ges, 6)}, {"UMS_GES", xq::Value(ums, 10, 2)}};
}

TEST(HitLists, HomeAndExportForms) {
    Root root;
    // The home table has no export columns: they print 0.
    makeTable(root.path() / "HIT_1.DBF", handover::homeHitTable(),
              {hit("G-1", 5, 2, 7, 6293), hit("E-1", 1, 0, 1, 12), hit("U-1", 0, 0, 0, 0)},
              {{"HIT_1.NTX", handover::hitIndexKey(2), ""}});
    // The 2 has to agree with `hitIndexKey(2)` above: the index file is built for the sort that
    // the command line names.
    expectGolden("hitlist_home.txt", root.run(handover::argv(handover::hitList("GER", "HIT_1.DBF", "HIT_1.NTX", 2, "030"))));
    Fields exp1 = {{"ARTNR", std::string("E-1")}, {"QTY_GES", xq::Value(3.0, 6)}, {"UMS_GES", xq::Value(30.0, 10, 2)}};
    Fields exp2 = {{"ARTNR", std::string("G-1")}, {"QTY_GES", xq::Value(9.0, 6)}, {"UMS_GES", xq::Value(6300.0, 10, 2)}};
    // E-1 is written first with 3 and G-1 second with 9, so G-1 ahead in the log shows that the
    // rows follow quantity and not record order.
    makeTable(root.path() / "HIT_2.DBF", handover::exportHitTable(), {exp1, exp2},
              {{"HIT_2.NTX", handover::hitIndexKey(5), ""}});
    std::string log = root.run(handover::argv(handover::hitListExport("EXP", "HIT_2.DBF", "HIT_2.NTX", "030")));
    EXPECT_LT(log.find("\"G-1\""), log.find("\"E-1\"")) << log;   // by quantity
    EXPECT_TRUE(contains(log, "\"EUR  Total\"")) << log;

    struct Case {
        std::vector<Fields> rows;
        std::vector<std::string> args;
        std::string message;
    };
    // The arguments are list code, branch, table and index, then for GER a sort number, which EXP
    // leaves out, and the article group. A home table with nothing but zero quantities gives the
    // same message as an export table without records, while an export table with a zero row has a
    // text of its own. The last case has a sale, so that the unknown group 777 is what stops it.
    const std::vector<Case> cases = {
        {{hit("U-1", 0, 0, 0, 0)}, {"7", "GER", "HIT_3.DBF", "HIT_3.NTX", "1", "030"},
         "Keine HitListen-Daten für ArtGrp  030  Verstärker gefunden !"},
        {{}, {"7", "EXP", "HIT_3.DBF", "HIT_3.NTX", "030"}, "Keine HitListen-Daten für ArtGrp  030  Verstärker gefunden !"},
        {{hit("U-1", 0, 0, 0, 0)}, {"7", "EXP", "HIT_3.DBF", "HIT_3.NTX", "030"},
         "Export - Keine Artikel mit verkaufte Menge != 0"},
        {{hit("U-1", 1, 0, 1, 0)}, {"7", "GER", "HIT_3.DBF", "HIT_3.NTX", "1", "777"}, "Name ArtGrp '777' nicht gefunden !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Both branches get the home layout here, and the file names stay the same, so each case
        // replaces the table of the case before.
        makeTable(root.path() / "HIT_3.DBF", handover::homeHitTable(), c.rows, {{"HIT_3.NTX", handover::hitIndexKey(1), ""}});
        log = root.run(c.args);
        EXPECT_TRUE(contains(log, c.message)) << log;
        // The message has to come in place of a list, not beside one.
        EXPECT_FALSE(contains(log, "document ")) << log;
    }
}

TEST(RepresentativesList, StockOrMarkedCodes) {
    Root root;
    // The test writes no table: the articles are those the root brings, so a change to that data
    // shows up here and in the golden file.
    std::string log = root.run({"6", "GER"});
    EXPECT_TRUE(contains(log, "\"XQ - Vertreterliste\"")) << log;
    EXPECT_TRUE(contains(log, "\"G-1\"")) << log;
    EXPECT_FALSE(contains(log, "\"Z-1\"")) << log;   // no stock, an ordinary code
    EXPECT_FALSE(contains(log, "\"A-003\"")) << log;   // negative stock
    // The totals line holds the value total only.
    expectGolden("representatives_list.txt", log);
}

TEST(DeletionNote, ContactLinesGoOnToPageTwo) {
    Root root;
    // The command line below carries no path, so the program has to find the contact lines under
    // exactly this folder and name.
    fs::path file = root.path() / "temp" / "MKL" / "XQPrint17.Log";
    fs::create_directories(file.parent_path());
    std::string text;
    // The log must show the name in UTF-8, without the blanks and line ends around it. The hex
    // escape ends after fc because l is no hex digit; a letter from a to f in that place would be
    // swallowed.
    for (int i = 1; i <= 50; ++i) text += "  Kontakt " + std::to_string(i) + " M\xfcller  \r\n";   // CP1252
    // Binary mode keeps the line ends as written on Windows too, and the temporary stream closes
    // at the end of this statement, before the program reads the file.
    std::ofstream(file, std::ios::binary) << text;
    auto call = handover::deletionNote("EXP", 3, "100001", "Musikhaus Klang", "60311", "Frankfurt");
    std::string log = root.run(handover::argv(call));
    EXPECT_TRUE(contains(log, "\"XQEXP - Kundenlöschung   -   Vertr.-Gebiet     3\"")) << log;
    EXPECT_TRUE(contains(log, "\"Kontakt 1 Müller\"")) << log;
    EXPECT_TRUE(contains(log, "page 2\n")) << log;
    EXPECT_TRUE(contains(log, "\"Kontakt 50 Müller\"")) << log;
    // The program leaves the file in place, so the test removes it itself to show that the note
    // still prints without contact lines.
    EXPECT_TRUE(fs::exists(file));
    fs::remove(file);
    log = root.run(handover::argv(call));
    EXPECT_TRUE(contains(log, "pages 1")) << log;
    EXPECT_FALSE(contains(log, "Kontakt")) << log;
}

TEST(LineTables, HeadOnEveryPage) {
    Root root;
    fs::path folder = root.path() / "temp" / "MKL";
    // Four lines to match the 4 passed below as page head; the 130 body lines run past one page,
    // so that the head has to repeat.
    std::vector<std::string> lines = {"  Umsatz Kunde 100001  ", "Artikel", "2026", "-----"};
    for (int i = 1; i <= 130; ++i) lines.push_back("Zeile " + std::to_string(i));
    ASSERT_TRUE(handover::writeLineTable(folder / "MKL_UMDE.DBF", lines));
    std::string name = handover::lineTableName("MKL", "_UMDE.DBF");
    expectGolden("line_table.txt", root.run(handover::argv(handover::lineTable("GER", name, 4))));

    // Three records with four head lines leave no body, which counts as no data. With 0 head lines
    // the same three are all body, and the list prints.
    ASSERT_TRUE(handover::writeLineTable(folder / "MKL_UMDE.DBF", {"a", "b", "c"}));
    std::string log = root.run(handover::argv(handover::lineTable("GER", name, 4)));
    EXPECT_TRUE(contains(log, "KEINE Daten zum Drucken gefunden !")) << log;
    log = root.run(handover::argv(handover::lineTable("GER", name, 0)));
    EXPECT_TRUE(contains(log, "text 12.00 185.00 right Courier New 10 \"1\"")) << log;
    EXPECT_TRUE(contains(log, "\"a\"")) << log;
}

// Lays out the register so that its rows take different ways through `invoices`. Under GER the
// check finds R10001 with mark DV, R10002 with LA and R10003 without a mark; G10004 is of another
// kind, and R10005 has been shipped. R10003 stands first in the file so that the sorting by number
// shows.
void writeInvoices(const fs::path& folder) {
    auto invoice = [](std::string no, std::string kind, std::string kdnr, xq::Date out, Fields more = {}) {
        Fields f = {{"BELEGNUM", no}, {"BELEGART", kind}, {"KDNR", kdnr}, {"DATUM", xq::Date::fromYmd(2026, 12, 16)},
                    {"RAUS_AM", out}};
        f.insert(f.end(), more.begin(), more.end());
        return f;
    };
    // Scripted runs take the clock's day as dispatch date, so R10005 reaches the dispatch list
    // only while the root's clock shows this same day.
    const xq::Date today = xq::Date::fromYmd(2026, 12, 17);
    makeTable(folder / "FAKTSYS.DBF", "faktsys",
              {invoice("R10003", "R", "100002", xq::Date()),
               invoice("R10001", "R", "100001", xq::Date(), {{"DVERSAND", true}}),
               invoice("R10002", "R", "100001", xq::Date(), {{"LF_ADR", std::string("01")}}),
               invoice("G10004", "G", "100001", xq::Date()),
               invoice("R10005", "R", "100002", today, {{"RAUS_PER", std::string("Spedition  ")}})},
              {{"faktnr.ntx", "belegnum", ""}});
    makeTable(folder / "FAKT_DV.DBF", "fakt_dv",
              {{{"BELEGNUM", std::string("R10001")}, {"NAME", std::string("Bühne Süd")}, {"ORT", std::string("Köln")}}},
              {{"fakt_dv.ntx", "belegnum", ""}});
}

TEST(Shipments, CheckAndDispatchList) {
    Root root;
    writeOrderData(root.path(), "kunden");
    writeInvoices(root.path());
    expectGolden("shipment_check.txt", root.run(handover::argv(handover::shipmentCheck("GER"))));
    expectGolden("dispatch_list.txt", root.run(handover::argv(handover::dispatchList("GER"))));

    // An empty register is no error: both lists still print, with one line saying that there is
    // nothing.
    makeTable(root.path() / "FAKTSYS.DBF", "faktsys", {}, {{"faktnr.ntx", "belegnum", ""}});
    std::string log = root.run(handover::argv(handover::shipmentCheck("GER")));
    EXPECT_TRUE(contains(log, "\"keine Rechnungen\"")) << log;
    log = root.run(handover::argv(handover::dispatchList("XQ")));
    EXPECT_TRUE(contains(log, "\"kein Versand\"")) << log;

    // RAUS_AM is left out and so stays empty, which makes the row an unshipped invoice and leads
    // to the customer lookup that has to fail.
    makeTable(root.path() / "FAKTSYS.DBF", "faktsys",
              {{{"BELEGNUM", std::string("R10009")}, {"BELEGART", std::string("R")}, {"KDNR", std::string("100077")}}},
              {{"faktnr.ntx", "belegnum", ""}});
    log = root.run(handover::argv(handover::shipmentCheck("GER")));
    EXPECT_TRUE(contains(log, "Für ReNr 'R10009' und KdNr '100077' KD-Daten nicht gefunden !")) << log;
    EXPECT_FALSE(contains(log, "document ")) << log;
}

TEST(Shipments, DispatchDateOfThisYearUpToToday) {
    const xq::Date today = xq::Date::fromYmd(2026, 12, 17);
    struct Case {
        xq::Date date;
        bool accepted;
    };
    // Around 17.12.2026 the day itself and 1 January pass, the next day is too late, and the same
    // day a year earlier falls in the wrong year.
    const Case cases[] = {
        {today, true},
        {xq::Date::fromYmd(2026, 1, 1), true},
        {xq::Date::fromYmd(2026, 12, 18), false},
        {xq::Date::fromYmd(2025, 12, 17), false},
        {xq::Date(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(dispatchDateAccepted(c.date, today), c.accepted) << xq::dtos(c.date);
}

}  // namespace

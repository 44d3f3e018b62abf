/*
 * Runs the backorder totals, the backorder list and the export conditions as whole program starts
 * and checks the text of the scripted log. A test first writes its tables into a temporary root,
 * then hands the argument list built by the handover functions to Root::run, which returns the log
 * of that start. Tables written later in a test replace or join the earlier ones, so the order of
 * the steps matters. Complete outputs are compared with golden files, single messages and left-out
 * rows by searching the log.
 */
#include "printhub/orderlists.h"

#include <gtest/gtest.h>

#include "common/catalogue.h"
#include "common/handover.h"
#include "printhub/printhub_testsupport.h"

using namespace xq::printhub;
using namespace xq::printhub::testing;
namespace handover = xq::common::handover;
namespace fs = std::filesystem;

namespace {

bool contains(const std::string& log, const std::string& part) { return log.find(part) != std::string::npos; }

Fields backorder(std::string kdnr, std::string artnr, double qty, double value, xq::Date date) {
    return {{"KDNR", kdnr}, {"ARTNR", artnr}, {"ANZ", xq::Value(qty, 5)}, {"GESAMT", xq::Value(value, 10, 2)},
            {"LFTERMIN", date}};
}

// The backorder table as the desk writes it, in the working folder under a temporary name.
void writeBackorders(const fs::path& folder, const std::vector<Fields>& records) {
    // Both file names must match the ones the test passes in its call, and the index takes its key
    // from the handover constant.
    makeTable(folder / "BO_4711.DBF", handover::backorderTable(), records,
              {{"BO_4711.NTX", std::string(handover::kBackorderIndexKey), ""}});
}

TEST(BackorderTotals, OpenLinesPerArticle) {
    Root root;
    writeOrderData(root.path(), "kunden");
    // The order data gives the totals something to add up: E-1 stands on three lines, 2 + 3 + 5 =
    // 10 pieces for 24 + 36 + 60 = 120.
    expectGolden("backorder_totals.txt", root.run(handover::argv(handover::backorderTotals("GER"))));
    // Branch XQ leaves the lines of an article it does not know out.
    std::string log = root.run(handover::argv(handover::backorderTotals("XQ")));
    EXPECT_FALSE(contains(log, "Q-9")) << log;
    EXPECT_TRUE(contains(log, "\"XQ - Rückstands-Summenliste\"")) << log;
    // No open line: the message row and no total.
    writeOrderData(root.branch(), "kunden@branch");
    // Replaces the order table written one line earlier with one that has no records; the branch
    // customers stay.
    makeTable(root.branch() / "AUFTRAG.DBF", "auftrag", {},
              {{"aukd.ntx", "kdnr", ""}, {"aukdfakt.ntx", "kdnr + fakt_nr", ""}, {"aufnr.ntx", "auf_nr", ""},
               {"aufart.ntx", "artnr", ""}});
    expectGolden("backorder_totals_empty.txt",
                 root.run(handover::argv(handover::backorderTotals("ENG")), root.branch()));
}

TEST(BackorderList, RowsPerBranchAndLayout) {
    Root root;
    writeOrderData(root.path(), "kunden");
    const xq::Date ship = xq::Date::fromYmd(2026, 12, 22);
    // One article the article table knows, one it lacks (Q-9), and one with the far date
    // 2999-12-31.
    writeBackorders(root.path(), {backorder("100001", "G-1", 2, 1798, ship), backorder("100002", "Q-9", 1, 10, ship),
                                  backorder("100009", "E-1", 3, 36, xq::Date::fromYmd(2999, 12, 31))});
    auto call = [](const char* branch) {
        return handover::argv(handover::backorders(branch, "BO_4711.DBF", "BO_4711.NTX", "Rückstände aller Artikel"));
    };
    expectGolden("backorders_ger.txt", root.run(call("GER")));
    std::string xq = root.run(call("XQ"));
    EXPECT_FALSE(contains(xq, "Q-9")) << xq;
    EXPECT_TRUE(contains(xq, "\"XQ - Rückstände aller Artikel\"")) << xq;
    writeOrderData(root.branch(), "kunden@branch");
    writeBackorders(root.branch(), {backorder("100002", "Q-9", 1, 10, ship)});
    std::string eng = root.run(call("ENG"), root.branch());
    EXPECT_TRUE(contains(eng, "\"Article No. Q-9 for CustID. 100002 not found !!!\"")) << eng;
    // The settings text is parsed anew at each run. The test user is MKL, so this entry also
    // covers lower case and the blank after the comma.
    root.settingsText = "[printhub]\nshort_backorder_users = ABC, mkl\n";
    expectGolden("backorders_short.txt", root.run(call("GER")));

    // A first message row: no totals.
    root.settingsText = "";
    // The unknown article is written first and its code also sorts before G-1, so its message row
    // precedes the normal row.
    writeBackorders(root.path(), {backorder("100002", "0-MISSING", 1, 10, ship), backorder("100001", "G-1", 2, 1798, ship)});
    std::string log = root.run(call("GER"));
    EXPECT_TRUE(contains(log, "\"Auftrags-Artikel Nr. '0-MISSING' für KdNr '100002' nicht gefunden!!!\"")) << log;
    EXPECT_TRUE(contains(log, "\"     1,798.00\"")) << log;
    // Equal first and last positions mean that the log holds no second run of 83 dashes, which a
    // rule above totals would add.
    EXPECT_EQ(log.find(std::string(83, '-')), log.rfind(std::string(83, '-'))) << log;   // the head's rule only
    EXPECT_FALSE(contains(log, "1.798,00")) << log;

    log = root.run(handover::argv(handover::backorders("GER", "NOPE.DBF", "NOPE.NTX", "x")));
    EXPECT_TRUE(contains(log, " NOPE.DBF  nicht gefunden !")) << log;
}

}  // namespace

namespace {

TEST(ExportConditions, ListNamesAfterTheBasicPrice) {
    Root root;
    writeOrderData(root.path(), "xkd", "X");
    auto cond = [](std::string group, double r1, double r2, double list) {
        return Fields{{"KDNR", std::string("100001")}, {"ARTGRP", group}, {"R1", xq::Value(r1, 7, 2)},
                      {"R2", xq::Value(r2, 7, 2)}, {"PREIS", xq::Value(list, 2)}};
    };
    // The records are written as 030, 010, 040, so table order and the index order 010, 030, 040
    // differ and the golden file shows which one the list follows.
    makeTable(root.path() / "XKDKOND.DBF", "xkdkond",
              {cond("030", 10, 5, 17), cond("010", 2.5, 0, 1), cond("040", 0, 0, 25)},
              {{"xkdkond.ntx", "kdnr+artgrp", ""}});
    expectGolden("export_conditions.txt", root.run(handover::argv(handover::exportConditions("EXP", "100001"))));

    // Customer 100002 exists but has no condition record: the log must hold the message and no
    // dumped document.
    std::string log = root.run(handover::argv(handover::exportConditions("EXP", "100002")));
    EXPECT_TRUE(contains(log, "  Keine Kondititionen für Kunden\n  \n  100002  Gitarren Werner")) << log;
    EXPECT_FALSE(contains(log, "document ")) << log;
    log = root.run(handover::argv(handover::exportConditions("EXP", "100077")));
    EXPECT_TRUE(contains(log, "Kunde mit KdNr '100077' nicht gefunden !")) << log;
    writeOrderData(root.path(), "kunden");
    // XKDKOND.DBF is still in the folder from the steps above, so the refusal comes from the
    // branch code and not from a lacking table.
    log = root.run(handover::argv(handover::exportConditions("GER", "100001")));
    EXPECT_TRUE(contains(log, " Table 'XKDKOND.DBF'  -  nur EXPORT !")) << log;
}

}  // namespace

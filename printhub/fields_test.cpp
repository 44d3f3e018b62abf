// A table that lacks a field a list needs stops the list when the table is opened: the error box
// names the table and the field, and nothing is printed.
#include "printhub/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/handover.h"
#include "platform/xbase/table.h"
#include "printhub/printhub_testsupport.h"
#include "printhub/tables.h"

using namespace xq::printhub;
using namespace xq::printhub::testing;
namespace fs = std::filesystem;
namespace handover = xq::common::handover;

namespace {

// Plain case-sensitive substring search, so the file names in the cases below have to be spelled
// as the message prints them, such as Kunden.dbf but FAKTSYS.DBF.
bool contains(const std::string& log, const std::string& part) { return log.find(part) != std::string::npos; }

// Takes a copy of a complete layout and removes the one named field, so that the table built from
// it differs from a good one in that field alone.
xq::common::TableLayout without(const xq::common::TableLayout& layout, const std::string& field) {
    xq::common::TableLayout out = layout;
    out.fields.erase(std::remove_if(out.fields.begin(), out.fields.end(),
                                    [&](const xq::xbase::FieldDef& f) { return f.name == field; }),
                     out.fields.end());
    // The offsets copied from the full layout no longer fit once a field is gone, since the fields
    // behind the gap would point too far, so all of them are cleared.
    for (auto& f : out.fields) f.offset = 0;
    // Guards the cases against a misspelt field name: with no match nothing would be erased, and a
    // complete table would be tested. It is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_EQ(out.fields.size() + 1, layout.fields.size()) << field;
    return out;
}

// The lookup result is dereferenced at once, so the name has to be one the catalogue knows.
const xq::common::TableLayout& catalogueLayout(const std::string& name) { return *xq::common::tableLayout(name); }

// Fills just two of the quantity columns. The row therefore fits the complete hit table as well as
// the one without QTY_UK.
Fields hitRow() {
    return {{"ARTNR", std::string("G-1")}, {"QTY_GER", xq::Value(5.0, 6)}, {"QTY_GES", xq::Value(5.0, 6)},
            {"UMS_GES", xq::Value(4495.0, 10, 2)}};
}

// Writes both invoice tables with their number index. The shipment cases pass one reduced and one
// complete layout, or two complete ones when the customer table is the one at fault.
void writeInvoiceTables(const fs::path& folder, const xq::common::TableLayout& invoices,
                        const xq::common::TableLayout& addresses) {
    makeTable(folder / "FAKTSYS.DBF", invoices, {}, {{"faktnr.ntx", "belegnum", ""}});
    makeTable(folder / "FAKT_DV.DBF", addresses, {}, {{"fakt_dv.ntx", "belegnum", ""}});
}

TEST(PrintFields, AListStopsAtATableWithoutAFieldItNeeds) {
    struct Case {
        const char* field;
        const char* file;   // as the message names it
        std::function<void(Root&)> prepare;
        std::vector<std::string> args;
    };
    // The table named in a case lacks the field named there, while the other tables it prepares
    // are complete, so the message can be traced to that one gap.
    const std::vector<Case> cases = {
        {"AKTBESTAND", "Artikel.DBF",
         [](Root& r) {
             makeTable(r.path() / "Artikel.DBF", without(catalogueLayout("artikel"), "AKTBESTAND"), {},
                       deskArticleIndexes());
         },
         {"1", "GER"}},
        {"NAME", "atgrpneu.dbf",
         [](Root& r) {
             makeTable(r.path() / "atgrpneu.dbf", without(catalogueLayout("atgrpneu"), "NAME"), {},
                       {{"ATGRPNEU.NTX", "artgrp", ""}});
             // The hit table is complete and holds a row here, which leaves the group table as the
             // one that stops the list.
             makeTable(r.path() / "HIT_1.DBF", handover::homeHitTable(), {hitRow()},
                       {{"HIT_1.NTX", handover::hitIndexKey(1), ""}});
         },
         handover::argv(handover::hitList("GER", "HIT_1.DBF", "HIT_1.NTX", 1, "030"))},
        // The quantity columns may be missing (they count as 0); the article and the turnover not.
        {"UMS_GES", "HIT_1.DBF",
         [](Root& r) {
             makeTable(r.path() / "HIT_1.DBF", without(handover::homeHitTable(), "UMS_GES"), {},
                       {{"HIT_1.NTX", handover::hitIndexKey(1), ""}});
         },
         handover::argv(handover::hitList("GER", "HIT_1.DBF", "HIT_1.NTX", 1, "030"))},
        {"ANZ", "BO_4711.DBF",
         [](Root& r) {
             writeOrderData(r.path(), "kunden");
             makeTable(r.path() / "BO_4711.DBF", without(handover::backorderTable(), "ANZ"), {},
                       {{"BO_4711.NTX", std::string(handover::kBackorderIndexKey), ""}});
         },
         handover::argv(handover::backorders("GER", "BO_4711.DBF", "BO_4711.NTX", "Rückstände"))},
        {"GESAMT", "AUFTRAG.DBF",
         [](Root& r) {
             makeTable(r.path() / "AUFTRAG.DBF", without(catalogueLayout("auftrag"), "GESAMT"), {},
                       {{"aukd.ntx", "kdnr", ""},
                        {"aukdfakt.ntx", "kdnr + fakt_nr", ""},
                        {"aufnr.ntx", "auf_nr", ""},
                        {"aufart.ntx", "artnr", ""}});
         },
         handover::argv(handover::backorderTotals("GER"))},
        {"RAUS_AM", "FAKTSYS.DBF",
         [](Root& r) {
             writeOrderData(r.path(), "kunden");
             writeInvoiceTables(r.path(), without(catalogueLayout("faktsys"), "RAUS_AM"), catalogueLayout("fakt_dv"));
         },
         handover::argv(handover::shipmentCheck("GER"))},
        {"ORT", "FAKT_DV.DBF",
         [](Root& r) {
             writeOrderData(r.path(), "kunden");
             writeInvoiceTables(r.path(), catalogueLayout("faktsys"), without(catalogueLayout("fakt_dv"), "ORT"));
         },
         handover::argv(handover::shipmentCheck("GER"))},
        {"NAME1", "Kunden.dbf",
         [](Root& r) {
             writeOrderData(r.path(), "kunden");
             // Written after writeOrderData, which is given the name kunden too, so that the
             // reduced customer table is the last one written.
             makeTable(r.path() / "Kunden.dbf", without(catalogueLayout("kunden"), "NAME1"), {},
                       {{"kdnum.ntx", "kdnr", ""}});
             writeInvoiceTables(r.path(), catalogueLayout("faktsys"), catalogueLayout("fakt_dv"));
         },
         handover::argv(handover::shipmentCheck("GER"))},
        {"PREIS", "XKDKOND.DBF",
         [](Root& r) {
             writeOrderData(r.path(), "xkd", "X");
             makeTable(r.path() / "XKDKOND.DBF", without(catalogueLayout("xkdkond"), "PREIS"), {},
                       {{"xkdkond.ntx", "kdnr+artgrp", ""}});
         },
         handover::argv(handover::exportConditions("EXP", "100001"))},
        {"ZEILE", "MKL_UMDE.DBF",
         [](Root& r) {
             fs::create_directories(r.path() / "temp" / "MKL");
             // The one column is named TEXT instead of ZEILE. The row gives the list something to
             // print if it did not insist on the field.
             makeTable(r.path() / "temp" / "MKL" / "MKL_UMDE.DBF", xq::common::TableLayout::of("MKL_UMDE", "TEXT,C,128,0"),
                       {{{"TEXT", std::string("Umsatz")}}}, {});
         },
         handover::argv(handover::lineTable("GER", handover::lineTableName("MKL", "_UMDE.DBF"), 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // A fresh folder and hub for each case keep the tables of one case from influencing the
        // next.
        Root root;
        c.prepare(root);
        std::string log = root.run(c.args);
        EXPECT_TRUE(contains(log, "has no field " + std::string(c.field))) << log;
        EXPECT_TRUE(contains(log, c.file)) << log;
        // A printed list leaves "document " in the log, as the test below expects of a good run,
        // so its absence shows that nothing was printed.
        EXPECT_FALSE(contains(log, "document ")) << log;
        // Stopping with an error must still close the tables opened up to then.
        EXPECT_TRUE(root.hub().session.aliases().empty());
    }
}

TEST(PrintFields, AHitTableWithoutAQuantityColumnPrintsItAsZero) {
    Root root;
    makeTable(root.path() / "HIT_1.DBF", without(handover::homeHitTable(), "QTY_UK"), {hitRow()},
              {{"HIT_1.NTX", handover::hitIndexKey(1), ""}});
    PrintHub& h = root.hub();
    // An ASSERT, because the next lines dereference the optional handles, which are empty when the
    // opening fails.
    ASSERT_TRUE(AOPEN_HITDBF(h, "HIT_1.DBF", "HIT_1.NTX").ok());
    EXPECT_EQ(h.fields.hit->QTY_UK, -1);
    EXPECT_GE(h.fields.hit->QTY_GER, 0);
    closeTables(h);
    // Closing has to drop the handles too: field positions left behind would belong to a table
    // that is no longer open.
    EXPECT_FALSE(h.fields.hit.has_value());
    // The same table now goes through a whole print run: the missing column must not stop it, so
    // the article appears and a document comes out.
    std::string log = root.run(handover::argv(handover::hitList("GER", "HIT_1.DBF", "HIT_1.NTX", 1, "030")));
    EXPECT_TRUE(contains(log, "\"G-1\"")) << log;
    EXPECT_TRUE(contains(log, "document ")) << log;
}

}  // namespace

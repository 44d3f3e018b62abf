/*
 * Checks the plan lookups and the complaint dialogue against a desk with its own temporary plan,
 * built by start() from a program name and a few records. Keys are put into the backend queue
 * before the function that reads them is called; then the screen text, the return value or the
 * reopened table is compared. start() has to run before g is used, since it creates the desk, its
 * settings and the plan. A prepared complaint lives outside the desk, between AGETREKLAMAT and
 * PUTREKL2DBF, so a test that prepares one leaves it empty for the next.
 */
#include "console/orders/production.h"

#include <gtest/gtest.h>

#include "common/catalogue.h"
#include "common/production_plan_testsupport.h"
#include "console/orders/goods_testsupport.h"
#include "platform/textui/keys.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace {

namespace key = tui::key;
using testing::GoodsDesk;

// One plan record in short form: origin goes to BO_POINTER, aufNr to KD_ORD_NO, and finished
// decides whether EINBUCH gets a date. The other fields that start() fills are the same for each
// record.
struct PlanLine {
    const char* origin;
    const char* aufNr;
    const char* kdnr;
    bool finished;
};

std::string ini(const std::filesystem::path& prod) { return "[production]\nplan_folder = " + prod.string() + "\n"; }

struct ProductionTest : ::testing::Test {
    std::unique_ptr<GoodsDesk> g;
    // May be called several times in one test: each call replaces the desk and its folder, so the
    // cases of a loop do not see each other's records.
    void start(const char* program, std::initializer_list<PlanLine> lines) {
        g = std::make_unique<GoodsDesk>(program, "");
        std::filesystem::path prod = g->dir.path() / "prod";
        g->d().settings = settings::Settings(settings::IniFile::parse(ini(prod)));
        auto t = common::testing::createProductionPlan(prod);
        for (const auto& l : lines) {
            t->append();
            t->putStr(t->field("BO_POINTER"), l.origin);
            t->putStr(t->field("KD_ORD_NO"), l.aufNr);
            t->putStr(t->field("KDNR"), l.kdnr);
            t->putStr(t->field("ARTNR"), "EB-0100-SB");
            t->putDate(t->field("PRODDATE"), Date::fromYmd(2026, 12, 1));
            // An empty EINBUCH is what makes a record count as still in production; the tests
            // below rely on that for their finished and unfinished lines.
            if (l.finished) t->putDate(t->field("EINBUCH"), Date::fromYmd(2026, 12, 10));
            t->commit();
        }
        // Closed here so that the code under test opens the plan itself, through the plan_folder
        // setting.
        t->close();
    }
};

TEST_F(ProductionTest, LinesAreFoundByTheOriginCodeOfTheirDataSet) {
    start("deskhome", {{"01", "A1000", "012345", false},
                       {"02", "A2000", "012345", false},
                       {"09", "A3000", "400001", false},
                       {"01", "A4000", "012345", true}});
    // The same order number is asked for with both values of depot, because the lookup key is
    // origin code plus number: "01" + "A1000" is found as an order line and missed as a depot
    // line.
    struct Case {
        const char* aufNr;
        bool depot;
        bool planned;
    };
    const Case cases[] = {
        {"A1000", false, true},  {"A1000", true, false},   // an order line is not a depot line
        {"A2000", true, true},   {"A2000", false, false},  // the depot line by its depot code
        {"A3000", false, false},                          // planned under the Polish code
        {"A4000", false, false},                          // finished: may be deleted
        {"ZZZZZ", false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(LISINPROD(g->d(), c.aufNr, c.depot), c.planned) << c.aufNr << " " << c.depot;
    // A program without origin codes yields an empty result, so callers have to test it before
    // they read a code from it.
    EXPECT_FALSE(originCodes("deskusa"));
    EXPECT_EQ(originCodes("deskexport")->order, "05");
}

// A plan without its index, or lacking a field of its layout, is unreadable: the message names
// what is missing, and the lines count as planned.
TEST_F(ProductionTest, AnUnreadablePlanCountsLinesAsPlanned) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> spoil;
        const char* named;
    };
    const Case cases[] = {
        {"no index file", [](const std::filesystem::path& prod) { std::filesystem::remove(prod / "bassplan.cdx"); },
         "bassplan.cdx"},
        {"no EINBUCH",
         [](const std::filesystem::path& prod) {
             // Works on a copy of the catalogue's layout, so the other tests keep the full one.
             // The plan is created anew without the field, and reset() drops the handle before the
             // desk opens the file.
             common::TableLayout layout = *common::tableLayout("bassplan");
             std::erase_if(layout.fields, [](const xbase::FieldDef& f) { return f.name == "EINBUCH"; });
             common::testing::createProductionPlan(prod, &layout).reset();
         },
         "table PLAN (bassplan.dbf) has no field EINBUCH"},
    };
    for (const auto& c : cases) {
        start("deskhome", {});
        c.spoil(g->dir.path() / "prod");
        // The call is made twice: here without a key, to catch the message while it waits, and
        // below with Enter queued, to get the return value.
        std::string shown = g->screenWhenWaiting([&] { LISINPROD(g->d(), "A1000", false); });
        EXPECT_NE(shown.find("Der Produktionsplan ist nicht lesbar"), std::string::npos) << c.what << "\n" << shown;
        EXPECT_NE(shown.find(c.named), std::string::npos) << c.what << "\n" << shown;
        g->backend.feed(key::kEnter);
        EXPECT_TRUE(LISINPROD(g->d(), "A1000", false)) << c.what;
    }
}

TEST_F(ProductionTest, StatusWindowListsThePlanRecords) {
    start("deskhome", {{"01", "A1000", "012345", false}, {"01", "A1000", "012345", true}});
    std::string shown = g->screenWhenWaiting([&] { LOOKATPROD(g->d(), "A1000", false); });
    EXPECT_NE(shown.find("Status of Order# A1000"), std::string::npos) << shown;
    EXPECT_NE(shown.find("EB-0100-SB"), std::string::npos) << shown;
    // The unfinished record shows a blank date in the last column and the finished one its EINBUCH
    // date; both are listed, so this window does not filter by state.
    EXPECT_NE(shown.find(" 1 │ 01.12.2026 │   .  .    "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" 1 │ 01.12.2026 │ 10.12.2026"), std::string::npos) << shown;
    std::string none = g->screenWhenWaiting([&] { LOOKATPROD(g->d(), "B9999", false); });
    EXPECT_NE(none.find("Es gibt keinen Produktionsauftrag für diese Order!"), std::string::npos) << none;
}

TEST_F(ProductionTest, CustomerProductionOrdersOfTheExportBuildAreThoseInProduction) {
    // One record for each reason to be listed or left out: A1000 is unfinished and belongs to the
    // customer, A2000 is finished, A3000 belongs to another customer number.
    start("deskexport", {{"05", "A1000", "600001", false}, {"05", "A2000", "600001", true}, {"05", "A3000", "600002", false}});
    g->addCustomer("600001", "Export Music", "Rue 1", "FR", "75001", "Paris");
    std::string shown = g->screenWhenWaiting([&] { KDAUPRODBROW(g->d()); });
    EXPECT_NE(shown.find("Produktionsaufträge for Export Music"), std::string::npos) << shown;
    EXPECT_NE(shown.find("A1000"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("A2000"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("A3000"), std::string::npos) << shown;
    // One queued key is enough to end the list: the call returns instead of waiting for more
    // input, which is what the false result means.
    g->backend.feed('z');
    EXPECT_FALSE(g->runUntilWaiting([&] { KDAUPRODBROW(g->d()); }));
}

// A customer without production orders gets a message instead of an empty window.
TEST_F(ProductionTest, CustomerWithoutProductionOrdersIsToldSo) {
    struct Case {
        const char* program;
        const char* kdnr;
        const char* message;
    };
    // The home and Polish cases have no record under customer 100001 at all, while the export case
    // has one that is finished, so both ways to an empty list are covered. The Polish program
    // shows the English text.
    const Case cases[] = {
        {"deskhome", "100001", "Für Musikhaus Knapp gibt es keine Produktionsaufträge!"},
        {"deskexport", "600001", "Für Musikhaus Knapp gibt es keine Produktionsaufträge!"},   // only finished ones
        {"deskpoland", "100001", "There are no Production Orders for Musikhaus Knapp !"},
    };
    for (const auto& c : cases) {
        start(c.program, {{"01", "A1000", "012345", false}, {"05", "A2000", "600001", true}});
        g->addCustomer(c.kdnr, "Musikhaus Knapp", "Ring 1", "D", "50667", "Köln");
        std::string shown = g->screenWhenWaiting([&] { KDAUPRODBROW(g->d()); });
        EXPECT_NE(shown.find(c.message), std::string::npos) << c.program << "\n" << shown;
        // A column word of the list must be absent, which tells a message alone from a message
        // over an empty window.
        EXPECT_EQ(shown.find("Instrument"), std::string::npos) << c.program << "\n" << shown;
    }
}

TEST_F(ProductionTest, DefectCodesAreTheHomeListsPositions) {
    start("deskexport", {});
    auto list = defectList(g->d());
    ASSERT_EQ(list.size(), 13u);
    // Searched by part of the label, so the test depends neither on the row nor on the rest of the
    // label text.
    auto it = std::find_if(list.begin(), list.end(), [](const DefectEntry& e) { return e.label.find("Gurtbefestigung") != std::string::npos; });
    ASSERT_NE(it, list.end());
    EXPECT_EQ(it->code, "05");
    g->addCustomer("600001", "Export Music", "Rue 1", "FR", "75001", "Paris");
    // Three steps down reach the entry with code "05": the code stored is the entry's own and not
    // the number of steps or its row.
    g->backend.feed({key::kDown, key::kDown, key::kDown, key::kEnter});
    g->backend.type("2");
    g->backend.feed(key::kEnter);
    auto parts = AGETREKLAMAT(g->d());
    ASSERT_EQ(parts, 2);
    ASSERT_TRUE(preparedComplaint());
    EXPECT_EQ(preparedComplaint()->code, "05");
    // The text keeps its trailing blanks up to 18 characters, the width of DEF_TEXT in the table.
    EXPECT_EQ(preparedComplaint()->text, "Gurtbefestigung   ");
    EXPECT_TRUE(preparedComplaint()->info.empty());
    preparedComplaint().reset();
}

TEST_F(ProductionTest, EscInTheDefectListTakesTheUnspecifiedDefectAndIsStored) {
    start("deskhome", {});
    g->addCustomer("012345", "Muster GmbH", "Hauptstr. 1", "DE", "12345", "Berlin");
    common::createTable(g->dir.path() / "reklamat.dbf", *common::tableLayout("reklamat"));
    // All answers are queued in the order the dialogue asks for them: the defect list, the number
    // of parts, then the free text with further Enters to finish.
    g->backend.feed(key::kEsc);
    g->backend.type("1");
    g->backend.feed(key::kEnter);
    g->backend.type("Gehäuse gerissen");
    g->backend.feed({key::kEnter, key::kEnter, key::kEnter});
    ASSERT_EQ(AGETREKLAMAT(g->d()), 1);
    EXPECT_EQ(preparedComplaint()->code, "14");
    EXPECT_EQ(preparedComplaint()->text, "sonstiger Defekt  ");
    // Storing also empties the prepared complaint, so a second call could not write the same one
    // again.
    PUTREKL2DBF(g->d());
    EXPECT_FALSE(preparedComplaint());
    auto t = xbase::Table::open(g->dir.path() / "reklamat.dbf");
    ASSERT_EQ(t->lastRec(), 1u);
    t->goTop();
    // Fields are read by position from 0, as the table is written: 4 is the defect code, 8 the
    // number of parts and 12, the thirteenth field, the free text.
    EXPECT_EQ(t->date(0), g->d().today);
    EXPECT_EQ(xq::trim(t->str(1)), "012345");
    EXPECT_EQ(t->str(4), "14");
    EXPECT_EQ(t->str(5), "sonstiger Defekt  ");
    EXPECT_EQ(xq::trim(t->str(6)), "MKL");
    EXPECT_EQ(t->num(8), 1);
    EXPECT_EQ(xq::trim(t->str(12)), "Gehäuse gerissen");
    // Written with its index (the home build builds the missing file).
    t->attachIndex(g->dir.path() / "reklamat.ntx");
    ASSERT_TRUE(t->setOrder(std::string_view("reklamat")));
    EXPECT_TRUE(t->seek(Value(std::string("012345"))));
}

TEST_F(ProductionTest, ATableWithoutTheFieldsIsNotWritten) {
    start("deskhome", {});
    Complaint c;
    c.code = "01";
    c.parts = 1;
    auto file = g->dir.path() / "reklamat.dbf";
    // The file does not exist yet, and appendComplaint reports that in the text it returns. The
    // next two steps create unsuitable tables under the same name.
    EXPECT_NE(appendComplaint(file, c, common::lockUi()).find("nicht zugänglich"), std::string::npos);
    xbase::Table::create(file, "DATUM,D,8,0;KDNR,C,6,0;ANZ,N,5,0");
    EXPECT_NE(appendComplaint(file, c, common::lockUi()).find("zu wenige Felder"), std::string::npos);
    xbase::Table::create(file, "DATUM,D,8,0;KDNR,C,6,0;NAME1,C,40,0;ORT,C,35,0;DEFEKT,N,2,0;DEF_TEXT,C,18,0;USER,C,3,0;"
                               "ARTNR,C,20,0;ANZ,N,5,0;LANDED,N,10,2;ARTGRP,C,3,0;LF,C,2,0");
    // The message counts from 1: field 5 is index 4, DEFEKT, numeric in this table although the
    // code is text such as "14".
    EXPECT_NE(appendComplaint(file, c, common::lockUi()).find("(Feld 5)"), std::string::npos);
    EXPECT_EQ(xbase::Table::open(file)->lastRec(), 0u);
}

}  // namespace
}  // namespace xq::orders

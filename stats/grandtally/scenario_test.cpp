// The overall statistics as a user runs them on the demo data: the criteria window, the period
// typed, "Start", the result window with its named master groups, the workbook. Every window is
// drawn to a picture under the build folder's scenarios/grandtally.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "common/catalogue.h"
#include "common/winkit/sheetops.h"
#include "platform/values/text.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/winui/drive_testsupport.h"
#include "stats/grandtally/grandtally.h"
#include "tools/xqdemo/demo_root_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::winui::testing;

namespace xq::grandtally {
namespace {

constexpr const char* kProgram = "grandtally";
const xq::Date kToday = xq::Date::fromYmd(2026, 12, 17);

// The program as the desk starts it for the demo user on the demo root in `root`.
void startOnDemo(GrandTally& g, const fs::path& root) {
    g.workDir = root;
    g.settings = settings::Settings::load(root / "xq.ini");
    g.user.code = "DEM";
    g.user.whole = "DEM";
    g.clock = [] { return std::string("09:00:00"); };
    ASSERT_EQ(prepare(g), "");
}

TEST(GrandTallyScenario, ThisYearOnTheDemoDataWithNamedGroupsAndTheWorkbook) {
    testkit::TempFolder root("grandtally_scenario");
    demo::testing::copyScenarioRoot(root.path(), kToday);

    GrandTally g;
    ASSERT_NO_FATAL_FAILURE(startOnDemo(g, root.path()));
    fs::path book = root.path() / "grandtally.xlsx";
    g.deliver = [&book](SheetApp& app) {
        std::string error;
        app.saveAs(book, &error);
        return error;
    };

    std::vector<TallyRow> shown;
    ModalDriver drive(kProgram);
    drive
        .then("01_criteria",
              [](QWidget& w) {
                  auto& d = dynamic_cast<StartWindow&>(w);
                  typeInto(d, StartWindow::kFrom, QStringLiteral("01012026"));
                  typeInto(d, StartWindow::kTo, QStringLiteral("17122026"));
                  shoot(d, kProgram, "02_criteria_typed");
                  clickControl(d, StartWindow::kStart);   // returns when the result window closed
                  clickControl(d, StartWindow::kCancel);
              })
        .then("03_result", [&shown](QWidget& w) {
            auto& r = dynamic_cast<ResultWindow&>(w);
            shown = r.rows();
            clickControl(r, ResultWindow::kExcel);
            clickControl(r, ResultWindow::kOk);
        });
    {
        StartWindow w(g);
        w.exec();
    }
    g.session.closeAll();

    // The demo's master groups are article groups and every demo order line carries its
    // article's group: every row has a named group.
    ASSERT_GE(shown.size(), 5u);
    for (const TallyRow& row : shown) {
        EXPECT_NE(row.artgrp, "   ");
        EXPECT_NE(row.agname, "unbekannt   ") << "group \"" << row.artgrp << "\"";
    }
    EXPECT_TRUE(fs::exists(book));
}

// The chain positions of a period by invoice date, read with the engine: their euro values summed
// (the demo's master groups are its article groups; a group kept out of the statistics not counted).
double chainSales(const fs::path& root, Date from, Date to) {
    const common::TableDef& def = *common::catalogueOf("grandtally").findAlias("FXP");
    xbase::TableOptions o;
    o.readOnly = true;
    auto t = xbase::Table::open(common::tableFile({root, nullptr}, def), o);
    t->closeIndexes();
    double sum = 0;
    for (t->goTop(); !t->eof(); t->skip()) {
        const Date d = t->date(t->field("INV_DATE"));
        if (t->deleted() || d.empty() || d < from || d > to || xq::trim(t->str(t->field("ARTGRP"))) == "888") continue;
        sum += t->num(t->field("VAL_EURO"));
    }
    return sum;
}

// With the comparison: every market a triple, the chain-sales column of both periods as the
// positions have them, and each row's total the sum of its ten markets.
TEST(GrandTallyScenario, ComparisonWithTheYearBeforeOnTheDemoData) {
    testkit::TempFolder root("grandtally_scenario_comparison");
    demo::testing::copyScenarioRoot(root.path(), kToday);

    GrandTally g;
    ASSERT_NO_FATAL_FAILURE(startOnDemo(g, root.path()));

    std::vector<TallyRow> shown;
    ModalDriver drive(kProgram);
    drive
        .then("04_criteria_comparison",
              [](QWidget& w) {
                  auto& d = dynamic_cast<StartWindow&>(w);
                  typeInto(d, StartWindow::kFrom, QStringLiteral("01012026"));
                  typeInto(d, StartWindow::kTo, QStringLiteral("17122026"));
                  QTest::mouseClick(d.control(StartWindow::kComparison), Qt::LeftButton, {}, QPoint(8, 8));
                  ASSERT_TRUE(d.isChecked(StartWindow::kComparison));
                  clickControl(d, StartWindow::kStart);
                  clickControl(d, StartWindow::kCancel);
              })
        .then("05_result_comparison", [&shown](QWidget& w) {
            auto& r = dynamic_cast<ResultWindow&>(w);
            shown = r.rows();
            clickControl(r, ResultWindow::kOk);
        });
    {
        StartWindow w(g);
        w.exec();
    }
    g.session.closeAll();
    EXPECT_EQ(drive.pending(), 0u);

    ASSERT_GE(shown.size(), 5u);
    double fxPy = 0, fxRy = 0;
    for (const TallyRow& row : shown) {
        fxPy += row.py[kFX];
        fxRy += row.ry[kFX];
        double py = 0, ry = 0;
        for (int m = 0; m < kMarkets; ++m) {
            py += row.py[size_t(m)];
            ry += row.ry[size_t(m)];
        }
        EXPECT_NEAR(row.py[kAll], py, 0.005) << row.artgrp;
        EXPECT_NEAR(row.ry[kAll], ry, 0.005) << row.artgrp;
    }
    EXPECT_NEAR(fxRy, chainSales(root.path(), Date::fromYmd(2026, 1, 1), Date::fromYmd(2026, 12, 17)), 0.01);
    EXPECT_NEAR(fxPy, chainSales(root.path(), Date::fromYmd(2025, 1, 1), Date::fromYmd(2025, 12, 17)), 0.01);
}

}  // namespace
}  // namespace xq::grandtally

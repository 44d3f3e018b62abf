// The overall statistics as a user runs them on the demo data: the criteria window, the period
// typed, "Start", the result window with its named master groups, the workbook. Every window is
// drawn to a picture under the build folder's scenarios/grandtally.
#include <QApplication>
#include <gtest/gtest.h>

#include "common/winkit/sheetops.h"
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

TEST(GrandTallyScenario, ThisYearOnTheDemoDataWithNamedGroupsAndTheWorkbook) {
    testkit::TempFolder root("grandtally_scenario");
    demo::DemoOptions o;
    o.customers = 40;
    o.articles = 200;
    o.today = kToday;
    o.birthdaysSoon = false;
    demo::testing::copyDemoRoot(root.path(), o);

    GrandTally g;
    g.workDir = root.path();
    g.settings = settings::Settings::load(root.path() / "xq.ini");
    g.user.code = "DEM";
    g.user.whole = "DEM";
    g.clock = [] { return std::string("09:00:00"); };
    ASSERT_EQ(prepare(g), "");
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

}  // namespace
}  // namespace xq::grandtally

// The customer statistics as a user runs them on the demo data: the start window, the German
// market's window, "All Customers", "St&art Statistic", the customer search, "&Print" (the preview)
// and "To Excel". The totals are checked against the order lines read with the table engine;
// every window is drawn to a picture under the build folder's scenarios/repboard, with the printed
// report's first page.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "common/catalogue.h"
#include "platform/print/render.h"
#include "platform/sheet/xlsx_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "platform/winui/drive_testsupport.h"
#include "stats/repboard/repboard.h"
#include "tools/xqdemo/demo_root_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::winui::testing;

namespace xq::repboard {
namespace {

constexpr const char* kProgram = "repboard";
const Date kToday = Date::fromYmd(2026, 12, 17);

// Quantity and euro turnover of the German market's invoiced lines of a period, read with the
// engine.
struct Expected {
    double qty = 0, euro = 0;
};

Expected fromLines(const fs::path& root, const char* alias, Date from, Date to, const common::StatisticsRates& r) {
    const common::TableDef& def = *common::catalogueOf("repboard").findAlias(alias);
    xbase::TableOptions o;
    o.readOnly = true;
    auto t = xbase::Table::open(common::tableFile({root, nullptr}, def), o);
    t->closeIndexes();
    Expected e;
    for (t->goTop(); !t->eof(); t->skip()) {
        if (t->deleted()) continue;
        const Date d = t->date(t->field("FAKT_DATUM"));
        if (d.empty() || d < from || d > to) continue;
        if (xq::trim(t->str(t->field("ARTNR"))).rfind("SON", 0) == 0) continue;
        if (!LKDISNAT(xq::trim(t->str(t->field("KDNR"))), 1)) continue;
        e.qty += t->num(t->field("ANZ"));
        e.euro += *CONV2EURO(t->num(t->field("GESAMT")), t->str(t->field("CURR")), r);
    }
    return e;
}

TEST(RepBoardScenario, GermanMarketAllCustomersSearchPrintAndWorkbook) {
    testkit::TempFolder root("repboard_scenario");
    demo::testing::copyScenarioRoot(root.path(), kToday);

    RepBoard b;
    b.workDir = root.path();
    b.settings = settings::Settings::load(root.path() / "xq.ini");
    b.user.code = "DEM";
    b.user.whole = "DEM";
    b.today = kToday;
    ASSERT_EQ(prepare(b), "");
    const fs::path book = root.path() / "repboard.xlsx";
    b.deliver = [&book](SheetApp& app) {
        std::string error;
        app.saveAs(book, &error);
        return error;
    };

    std::vector<RepRow> rows;
    RepFooter footer;
    std::string searched;
    print::Document report("none");
    ModalDriver drive(kProgram);
    drive
        .then("01_start",
              [](QWidget& w) {
                  clickControl(dynamic_cast<StartWindow&>(w), 10);   // Germany; returns when it closed
                  clickControl(dynamic_cast<StartWindow&>(w), StartWindow::kExit);
              })
        .then("02_market",
              [&](QWidget& w) {
                  auto& m = dynamic_cast<MarketWindow&>(w);
                  clickControl(m, MarketWindow::kAll);
                  ASSERT_TRUE(m.isChecked(MarketWindow::kAll));
                  clickControl(m, MarketWindow::kStart);
                  rows = m.rows();
                  footer = m.footer();
                  shoot(m, kProgram, "03_market_result");
                  clickControl(m, MarketWindow::kSearch);   // the search window comes and goes
                  const Customer* c = m.currentCustomer();
                  if (c) searched = c->kdnr;
                  report = m.reportDocument();
                  clickControl(m, MarketWindow::kPrint);    // the preview comes and goes
                  clickControl(m, MarketWindow::kExcel);
                  clickControl(m, MarketWindow::kClose);
              })
        .then("04_search",
              [](QWidget& w) {
                  auto& s = dynamic_cast<SearchWindow&>(w);
                  typeInto(s, SearchWindow::kNumber, QStringLiteral("011002"));
                  shoot(s, kProgram, "04_search_typed");
                  clickControl(s, SearchWindow::kFind);
              })
        .then("05_preview", [](QWidget& w) {
            EXPECT_TRUE(findButton(w, QStringLiteral("Schließen")));
            clickButton(w, QStringLiteral("Schließen"));
        });
    {
        StartWindow w(b);
        w.exec();
    }
    EXPECT_EQ(drive.pending(), 0u);
    b.session.closeAll();

    // The totals of the grid against the German lines of the two periods.
    const Periods p = periodsFor(2026, kToday);
    const Expected ty = fromLines(root.path(), "CAUF", p.tyFrom, p.tyTo, b.rates);
    const Expected ly = fromLines(root.path(), "CPOS", p.lyFrom, p.lyTo, b.rates);
    ASSERT_GT(ty.euro, 0);
    ASSERT_FALSE(rows.empty());
    EXPECT_NEAR(footer.toTy, ty.euro, 0.01);
    EXPECT_NEAR(footer.toLy, ly.euro, 0.01);
    EXPECT_DOUBLE_EQ(footer.qtyTy, ty.qty);
    EXPECT_DOUBLE_EQ(footer.qtyLy, ly.qty);
    EXPECT_EQ(searched, "011002");

    // The report as printed, as a PDF page to look at; the workbook with the same totals.
    EXPECT_GE(report.pageCount(), 1);
    const fs::path pdf = root.path() / "report.pdf";
    ASSERT_TRUE(print::writePdf(report, pdf).ok);
    shootPdfPage(pdf, kProgram, "06_report_page1");
    ASSERT_TRUE(fs::exists(book));
    const std::string shared = sheet::testing::zipEntry(book, "xl/sharedStrings.xml");
    EXPECT_NE(shared.find("Statistic for All Customers, Germay"), std::string::npos);
}

}  // namespace
}  // namespace xq::repboard

// The sales statistics as a user runs them on the demo data: the start window, the German market's
// criteria window with the comparison, the result window, "&Drucken" on the PDF printer chosen in
// the printer box; the export's criteria window for all customers; the rights window. The German
// totals are checked against the order lines read with the table engine; every window and the
// printout's first page are drawn to pictures under the build folder's scenarios/salesboard.
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "common/catalogue.h"
#include "platform/print/render.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "platform/winui/drive_testsupport.h"
#include "stats/salesboard/windows.h"
#include "tools/xqdemo/demo_root_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::winui::testing;

namespace xq::salesboard {
namespace {

constexpr const char* kProgram = "salesboard";
const Date kToday = Date::fromYmd(2026, 12, 17);

std::set<fs::path> pdfs(const fs::path& folder) {
    std::set<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".pdf") out.insert(e.path());
    return out;
}

// The euro value of the German market's lines of a period by invoice date, read with the engine:
// customers of the market, groups counted in statistics.
double germanLines(const fs::path& root, const char* alias, Date from, Date to, SalesBoard& sb) {
    const common::TableDef& def = *common::catalogueOf("salesboard").findAlias(alias);
    xbase::TableOptions o;
    o.readOnly = true;
    auto t = xbase::Table::open(common::tableFile({root, nullptr}, def), o);
    t->closeIndexes();
    const std::string own = sb.ownCustomers();
    double sum = 0;
    for (t->goTop(); !t->eof(); t->skip()) {
        if (t->deleted()) continue;
        const Date d = t->date(t->field("FAKT_DATUM"));
        if (d.empty() || d < from || d > to) continue;
        if (!LKDISNAT(t->str(t->field("KDNR")), "DE", own)) continue;
        if (!sb.groups.LIS4STAT(sb.groups.CGETGRPNUM(t->str(t->field("ARTGRP"))))) continue;
        sum += common::NCOMPEURO(t->num(t->field("GESAMT")), t->str(t->field("CURR")), sb.rates);
    }
    return sum;
}

// The printer box: the PDF printer chosen.
void choosePdfPrinter(QWidget& w) {
    auto* box = w.findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    box->setCurrentText(QString::fromUtf8(print::kPdfPrinterName.data(), qsizetype(print::kPdfPrinterName.size())));
    shoot(w, kProgram, "05_printer_chosen");
    clickButton(w, QStringLiteral("OK"));
}

TEST(SalesBoardScenario, MarketWithComparisonPrintExportAndRights) {
    testkit::TempFolder root("salesboard_scenario");
    demo::testing::copyScenarioRoot(root.path(), kToday);

    SalesBoard sb;
    sb.workDir = root.path();
    sb.settings = settings::Settings::load(root.path() / "xq.ini");
    sb.user.code = "DEM";
    sb.user.whole = "DEM";
    sb.clock = [] { return std::string("09:00:00"); };
    ASSERT_EQ(prepare(sb), "");
    const fs::path pdfFolder = root.path() / "pdf";

    ResultGrid market, exported;
    std::set<fs::path> printed;
    ModalDriver drive(kProgram);
    drive
        .then("01_start",
              [&](QWidget& w) {
                  auto& s = dynamic_cast<StartWindow&>(w);
                  clickControl(s, marketByCode("DE")->button);   // returns when its windows closed
                  printed = pdfs(pdfFolder);
                  clickControl(s, marketByCode("XP")->button);
                  clickControl(s, StartWindow::kSettings);
                  clickControl(s, StartWindow::kQuit);
              })
        .then("02_market_criteria",
              [](QWidget& w) {
                  auto& c = dynamic_cast<MarketCriteria&>(w);
                  typeInto(c, MarketCriteria::kFrom, QStringLiteral("01012026"));
                  typeInto(c, MarketCriteria::kTo, QStringLiteral("17122026"));
                  clickControl(c, MarketCriteria::kComparison);
                  ASSERT_TRUE(c.isChecked(MarketCriteria::kComparison));
                  shoot(c, kProgram, "02_market_criteria_set");
                  clickControl(c, MarketCriteria::kStart);   // the result window comes and goes
                  clickControl(c, MarketCriteria::kBack);
              })
        .then("03_market_result",
              [&](QWidget& w) {
                  auto& r = dynamic_cast<ResultWindow&>(w);
                  market = r.result();
                  clickControl(r, ResultWindow::kPrint);   // the printer box comes and goes
                  clickControl(r, ResultWindow::kBack);
              })
        .then("04_printer", choosePdfPrinter)
        .then("06_export_criteria",
              [](QWidget& w) {
                  auto& c = dynamic_cast<ExportCriteria&>(w);
                  typeInto(c, ExportCriteria::kFrom, QStringLiteral("01012026"));
                  typeInto(c, ExportCriteria::kTo, QStringLiteral("17122026"));
                  if (!c.isChecked(ExportCriteria::kAll)) clickControl(c, ExportCriteria::kAll);
                  clickControl(c, ExportCriteria::kStart);
                  clickControl(c, ExportCriteria::kBack);
              })
        .then("07_export_result",
              [&](QWidget& w) {
                  auto& r = dynamic_cast<ResultWindow&>(w);
                  exported = r.result();
                  clickControl(r, ResultWindow::kBack);
              })
        .then("08_rights", [](QWidget& w) {
            auto& r = dynamic_cast<RightsWindow&>(w);
            EXPECT_TRUE(r.hasUsers());
            clickControl(r, RightsWindow::kClose);
        });
    {
        StartWindow w(sb);
        sb.parent = &w;
        w.exec();
        sb.parent = nullptr;
    }
    EXPECT_EQ(drive.pending(), 0u);

    // The German run: with the comparison, triples per salesperson, "99" and the totals; the
    // totals' this-year and previous-year columns against the lines read with the engine (each
    // cell is rounded to whole euros).
    ASSERT_FALSE(market.empty);
    ASSERT_TRUE(market.comparison);
    ASSERT_GE(market.cols.size(), 6u);
    const size_t n = market.cols.size();
    const double ty = germanLines(root.path(), "AUF", Date::fromYmd(2026, 1, 1), kToday, sb);
    const double ly = germanLines(root.path(), "POVJ", Date::fromYmd(2025, 1, 1), Date::fromYmd(2025, 12, 17), sb);
    ASSERT_GT(ty, 0);
    const double slack = 0.5 * double(market.rows.size()) + 0.5;
    EXPECT_NEAR(market.footer[n - 2], ty, slack);
    EXPECT_NEAR(market.footer[n - 3], ly, slack);
    EXPECT_FALSE(exported.empty);
    EXPECT_EQ(exported.title.rfind("Export : Alle Kunden", 0), 0u) << exported.title;

    // The printout went to the PDF printer: one file, pictured.
    ASSERT_EQ(printed.size(), 1u);
    shootPdfPage(*printed.begin(), kProgram, "09_printout_page1");
}

}  // namespace
}  // namespace xq::salesboard

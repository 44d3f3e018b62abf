// The revenue list as a user runs it on the demo data: the window, the period typed, "&Start",
// the grid and the area totals, "&Drucken" answered with the PDF question's "Ja". The totals are
// checked against the registers read with the table engine; every window and the first and last
// PDF pages are drawn to pictures under the build folder's scenarios/turnoverboard.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

#include "common/catalogue.h"
#include "common/statistics.h"
#include "platform/values/number.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "platform/winui/drive_testsupport.h"
#include "stats/turnoverboard/window.h"
#include "tools/xqdemo/demo_root_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::winui::testing;

namespace xq::turnoverboard {
namespace {

constexpr const char* kProgram = "turnoverboard";
const Date kToday = Date::fromYmd(2026, 12, 17);

std::set<fs::path> pdfs(const fs::path& folder) {
    std::set<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".pdf") out.insert(e.path());
    return out;
}

// What a register holds for the period, read with the engine: the documents and their euro sum
// (credit notes negative; the total amount, as the window's preset choice).
struct Expected {
    int documents = 0;
    double euro = 0;
};

Expected fromRegister(const fs::path& root, const char* alias, Date from, Date to,
                      const common::StatisticsRates& rates, const char* value = "GESBETRAG") {
    const common::TableDef& def = *common::catalogueOf("turnoverboard").findAlias(alias);
    xbase::TableOptions o;
    o.readOnly = true;
    auto t = xbase::Table::open(common::tableFile({root, nullptr}, def), o);
    t->closeIndexes();
    const bool chain = std::string_view(alias) == "FXH";
    const int date = t->field(chain ? "INV_DATE" : "DATUM");
    Expected e;
    for (t->goTop(); !t->eof(); t->skip()) {
        if (t->deleted() || t->date(date).empty() || t->date(date) < from || t->date(date) > to) continue;
        ++e.documents;
        if (chain) {
            e.euro += xq::round(t->num(t->field("VAL_EURO")) * (t->logical(t->field("CREDITNOTE")) ? -1 : 1), 2);
            continue;
        }
        const double sign = xq::trim(t->str(t->field("BELEGART"))) == "R" ? 1 : -1;
        const double eur = common::NCOMPEURO(t->num(t->field(value)), t->str(t->field("CURRENCY")), rates);
        e.euro += xq::round(eur * sign, 2);
    }
    return e;
}

// The list on the demo root in `root`, its rates read and the demo user's work table open.
void openOn(RevenueList& list, const fs::path& root) {
    list.place.folder = root;
    ASSERT_EQ(GETKURSE(list), "");
    ASSERT_EQ(openWorkTable(list, "DEM"), "");
}

TEST(TurnoverBoardScenario, StartPrintToPdfOnTheDemoData) {
    testkit::TempFolder root("turnoverboard_scenario");
    demo::testing::copyScenarioRoot(root.path(), kToday);
    const settings::Settings s = settings::Settings::load(root.path() / "xq.ini");
    const fs::path pdfFolder = root.path() / "pdf";

    RevenueList list;
    ASSERT_NO_FATAL_FAILURE(openOn(list, root.path()));

    const Date from = Date::fromYmd(2026, 12, 1), to = kToday;
    std::vector<GridRow> shown;
    RunResult result;
    std::set<fs::path> written;
    QString grandTotalShown;
    {
        RevenueWindow w(list, "DEM Demo", s);
        ModalDriver drive(kProgram);
        drive
            .then("01_window",
                  [&](QWidget& wd) {
                      auto& d = dynamic_cast<RevenueWindow&>(wd);
                      typeInto(d, RevenueWindow::kFrom, QStringLiteral("01122026"));
                      typeInto(d, RevenueWindow::kTo, QStringLiteral("17122026"));
                      EXPECT_FALSE(d.control(RevenueWindow::kPrint)->isEnabled());
                      clickControl(d, RevenueWindow::kStart);
                      ASSERT_TRUE(d.control(RevenueWindow::kPrint)->isEnabled());
                      shown = d.rows();
                      result = d.result();
                      grandTotalShown = d.text(RevenueWindow::kGrandTotal);
                      // A credit note selected: red behind it.
                      for (size_t i = 0; i < shown.size(); ++i)
                          if (shown[i].value < 0) {
                              d.grid()->setCurrentRow(int(i));
                              break;
                          }
                      shoot(d, kProgram, "02_window_after_start");
                      clickControl(d, RevenueWindow::kPrint);   // returns when the question is answered
                      written = pdfs(pdfFolder);
                      clickControl(d, RevenueWindow::kQuit);
                  })
            .thenAnswer("03_pdf_question", QStringLiteral("Ja"), QStringLiteral("PDF"));
        w.exec();
        EXPECT_EQ(drive.pending(), 0u);
    }

    // The registers of the period, read with the engine, against the totals of the window.
    const common::StatisticsRates& r = list.rates;
    const Expected home = fromRegister(root.path(), "FAKT", from, to, r);
    const Expected cz = fromRegister(root.path(), "FAKTCZ", from, to, r);
    const Expected pl = fromRegister(root.path(), "FAKTPL", from, to, r);
    const Expected uk = fromRegister(root.path(), "FAKTUK", from, to, r);
    const Expected bn = fromRegister(root.path(), "FAKTBN", from, to, r);
    const Expected xp = fromRegister(root.path(), "XFAKT", from, to, r);
    const Expected fx = fromRegister(root.path(), "FXH", from, to, r);
    ASSERT_GT(home.documents, 0);
    ASSERT_GT(cz.documents + pl.documents + uk.documents + bn.documents, 0);
    EXPECT_EQ(int(shown.size()),
              home.documents + cz.documents + pl.documents + uk.documents + bn.documents + xp.documents + fx.documents);
    const auto& t = result.areaTotals;
    EXPECT_NEAR(t[0] + t[1] + t[2], home.euro, 0.011);
    EXPECT_NEAR(t[3], cz.euro, 0.011);
    EXPECT_NEAR(t[4], pl.euro, 0.011);
    EXPECT_NEAR(t[5], uk.euro, 0.011);
    EXPECT_NEAR(t[6], bn.euro, 0.011);
    EXPECT_NEAR(t[7], xp.euro, 0.011);
    EXPECT_NEAR(t[8], fx.euro, 0.011);
    const double all = home.euro + cz.euro + pl.euro + uk.euro + bn.euro + xp.euro + fx.euro;
    EXPECT_NEAR(result.grandTotal, all, 0.05);
    EXPECT_EQ(grandTotalShown.toStdString(), xq::alltrim(xq::transform(Value(all, 12, 0), "@E 99,999,999")));
    // The demo's Swiss and Austrian customers count in their areas.
    EXPECT_NE(t[1], 0);
    EXPECT_NE(t[2], 0);

    // The list went to the PDF printer: one file, pictured.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_GT(fs::file_size(*written.begin()), 1000u);
    // A page per area with documents, then the totals page.
    int pages = 0;
    while (pages < 12 && shootPdfPage(*written.begin(), kProgram, "04_pdf_page" + std::to_string(pages + 1), pages + 1))
        ++pages;
    EXPECT_GE(pages, 2);
}

// A quarter with chain sales, the goods value chosen and the export area switched off: the chain
// heads count with their euro value (credit notes negative), the registers with their goods value,
// and the export register not at all.
TEST(TurnoverBoardScenario, GoodsValueOfAQuarterWithChainSalesAndExportSwitchedOff) {
    testkit::TempFolder root("turnoverboard_scenario_quarter");
    demo::testing::copyScenarioRoot(root.path(), kToday);

    RevenueList list;
    ASSERT_NO_FATAL_FAILURE(openOn(list, root.path()));

    const Date from = Date::fromYmd(2026, 10, 1), to = kToday;
    std::vector<GridRow> shown;
    RunResult result;
    {
        RevenueWindow w(list, "DEM Demo", settings::Settings{});
        ModalDriver drive(kProgram);
        drive.then("05_quarter_goods_value_without_export", [&](QWidget& wd) {
            auto& d = dynamic_cast<RevenueWindow&>(wd);
            typeInto(d, RevenueWindow::kFrom, QStringLiteral("01102026"));
            typeInto(d, RevenueWindow::kTo, QStringLiteral("17122026"));
            QTest::mouseClick(d.control(RevenueWindow::kGoodsOnly), Qt::LeftButton, {}, QPoint(8, 8));
            QTest::mouseClick(d.control(RevenueWindow::kFirstArea + 7), Qt::LeftButton, {}, QPoint(8, 8));
            ASSERT_FALSE(d.isChecked(RevenueWindow::kFirstArea + 7));
            clickControl(d, RevenueWindow::kStart);
            shown = d.rows();
            result = d.result();
            for (size_t i = 0; i < shown.size(); ++i)
                if (shown[i].beleg.rfind("FX-", 0) == 0) {
                    d.grid()->setCurrentRow(int(i));
                    break;
                }
            shoot(d, kProgram, "05_quarter_goods_value_without_export");
            clickControl(d, RevenueWindow::kQuit);
        });
        w.exec();
        EXPECT_EQ(drive.pending(), 0u);
    }

    const common::StatisticsRates& r = list.rates;
    const Expected home = fromRegister(root.path(), "FAKT", from, to, r, "WARENWERT");
    const Expected cz = fromRegister(root.path(), "FAKTCZ", from, to, r, "WARENWERT");
    const Expected pl = fromRegister(root.path(), "FAKTPL", from, to, r, "WARENWERT");
    const Expected uk = fromRegister(root.path(), "FAKTUK", from, to, r, "WARENWERT");
    const Expected bn = fromRegister(root.path(), "FAKTBN", from, to, r, "WARENWERT");
    const Expected fx = fromRegister(root.path(), "FXH", from, to, r);
    ASSERT_GT(fx.documents, 0);
    int chainRows = 0, exportRows = 0, credits = 0;
    for (const GridRow& g : shown) {
        chainRows += g.beleg.rfind("FX-", 0) == 0;
        exportRows += g.beleg.rfind("XP-", 0) == 0;
        credits += g.beleg.rfind("FX-", 0) == 0 && g.euro < 0;
    }
    EXPECT_EQ(chainRows, fx.documents);
    EXPECT_GT(credits, 0);
    EXPECT_EQ(exportRows, 0);
    EXPECT_EQ(int(shown.size()), home.documents + cz.documents + pl.documents + uk.documents + bn.documents + fx.documents);
    const auto& t = result.areaTotals;
    EXPECT_NEAR(t[0] + t[1] + t[2], home.euro, 0.011);
    EXPECT_NEAR(t[3], cz.euro, 0.011);
    EXPECT_NEAR(t[4], pl.euro, 0.011);
    EXPECT_NEAR(t[5], uk.euro, 0.011);
    EXPECT_NEAR(t[6], bn.euro, 0.011);
    EXPECT_EQ(t[7], 0);
    EXPECT_NEAR(t[8], fx.euro, 0.011);
    EXPECT_NEAR(result.grandTotal, home.euro + cz.euro + pl.euro + uk.euro + bn.euro + fx.euro, 0.05);
}

}  // namespace
}  // namespace xq::turnoverboard

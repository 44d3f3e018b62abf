// The maintenance program as an operator runs it by hand: the selection window, one data set
// chosen with the mouse, the question for the live folder, the info window following the run and
// the result box; afterwards the log and the packed tables are read back. Every window is drawn
// to a picture under the build folder's scenarios/caretaker.
#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

#include "caretaker/caretaker_testsupport.h"
#include "caretaker/window.h"
#include "platform/winui/drive_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::winui::testing;

namespace xq::caretaker {
namespace {

constexpr const char* kProgram = "caretaker";

InfoWindow* infoWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* info = qobject_cast<InfoWindow*>(w); info && info->isVisible()) return info;
    return nullptr;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(CaretakerScenario, SelectionWindowRunOfTheDomesticDataSet) {
    testing::ProgramFolder pf;
    pf.addMarketTables();
    const uint32_t customersBefore = testing::recordCount(pf.data() / "KUNDEN.DBF");
    QString infoAtEnd;
    ModalDriver drive(kProgram);
    drive
        .then("01_selection",
              [](QWidget& w) {
                  auto* list = w.findChild<QTableWidget*>();
                  ASSERT_NE(list, nullptr);
                  // Row 5 is the domestic data set "GER/XP" in XQ93\: a click on its mark ticks it.
                  QRect mark = list->visualItemRect(list->item(4, 0));
                  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, mark.center());
                  ASSERT_EQ(list->item(4, 0)->checkState(), Qt::Checked);
                  shoot(w, kProgram, "02_selection_ticked");
                  clickButton(w, QStringLiteral("Start Reorg"));
              })
        .thenAnswer("03_live_folder_question", QStringLiteral("Ja"), QStringLiteral("aktuellen Datenbestand"))
        .then("04_result", [&infoAtEnd](QWidget& box) {
            EXPECT_TRUE(boxText(box).contains(QStringLiteral("Reorg OK  -  XQ"))) << boxText(box).toStdString();
            if (InfoWindow* info = infoWindow()) {
                infoAtEnd = info->text();
                shoot(*info, kProgram, "05_info_window_at_the_end");
            }
            clickButton(box, QStringLiteral("OK"));
        });
    EXPECT_EQ(runWindowed(pf.settings()), 0);

    // The info window followed the run to its last line.
    EXPECT_TRUE(infoAtEnd.contains(QStringLiteral("*** Prgr-Ende - Reorg durchgeführt"))) << infoAtEnd.toStdString();
    // One log of the run, the table packed (its deleted record gone), nothing mailed.
    std::vector<fs::path> logs;
    for (const auto& e : fs::directory_iterator(pf.logs())) logs.push_back(e.path());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].filename().string().substr(0, 3), "XQ_");
    std::string log = readAll(logs[0]);
    EXPECT_NE(log.find(" BackUp ausführen:    NEIN\r\n"), std::string::npos);
    EXPECT_NE(log.find(" KUNDEN       wird gepackt ...\r\n"), std::string::npos);
    EXPECT_LT(testing::recordCount(pf.data() / "KUNDEN.DBF"), customersBefore);
    EXPECT_FALSE(fs::exists(pf.mail()) && !fs::is_empty(pf.mail()));
}

// "Abbruch" in the selection window ends the program with the cancel box; nothing is logged.
TEST(CaretakerScenario, CancelInTheSelectionWindow) {
    testing::ProgramFolder pf;
    ModalDriver drive(kProgram);
    drive.thenClick("06_selection_cancel", QStringLiteral("Abbruch"))
        .thenAnswer("07_cancelled", QStringLiteral("OK"), QStringLiteral("Abbruch durch User"));
    EXPECT_EQ(runWindowed(pf.settings()), 0);
    EXPECT_TRUE(!fs::exists(pf.logs()) || fs::is_empty(pf.logs()));
}

}  // namespace
}  // namespace xq::caretaker

// bomkeeper as a user meets it: the main window, a new model entered in its real dialog, then
// deleted after the real question; the model table read back with the table engine. Every window
// is drawn to a picture under the build folder's scenarios/bomkeeper.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "bomkeeper/bomkeeper_testsupport.h"
#include "bomkeeper/windows.h"
#include "platform/values/text.h"
#include "platform/winui/drive_testsupport.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;
using namespace xq::winui::testing;

namespace xq::bomkeeper {
namespace {

constexpr const char* kProgram = "bomkeeper";

QAbstractButton* barButton(QWidget& w, int id) {
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
        if (b->property("xqControlId").toInt() == id) return b;
    return nullptr;
}

// The models in the table (deleted ones left out): code -> description.
std::map<std::string, std::string> models(const fs::path& root) {
    std::map<std::string, std::string> out;
    xbase::TableOptions o;
    o.readOnly = true;
    o.mode = xbase::OpenMode::Shared;
    auto t = xbase::Table::open(root / "qk_model.dbf", o);
    t->closeIndexes();
    for (t->goTop(); !t->eof(); t->skip())
        if (!t->deleted()) out[xq::alltrim(t->str(t->field("MODEL")))] = xq::alltrim(t->str(t->field("DESCR")));
    return out;
}

TEST(BomkeeperScenario, ANewModelThroughItsDialogAndDeletedAfterTheQuestion) {
    testing::BomRoot root;
    root.model("ABC123", "Stratocaster Classic");
    root.partType("001", "Body");
    root.supplier("S01", "Wood Ltd");
    root.article("BODY-S", "010", "Body alder");
    std::unique_ptr<PartsBook> book = root.open();
    MainWindow w(*book);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    shoot(w, kProgram, "01_main");

    {
        ModalDriver drive(kProgram);
        drive.then("02_new_model", [](QWidget& d) {
            auto edits = d.findChildren<QLineEdit*>();
            ASSERT_GE(edits.size(), 2);
            typeInto(*edits[0], QStringLiteral("tel52"));   // "@!": upper case as typed
            typeInto(*edits[1], QStringLiteral("Telecaster 52"));
            shoot(d, kProgram, "03_new_model_typed");
            clickButton(d, QStringLiteral("OK"));
        });
        QAbstractButton* add = barButton(w, bar::kNewModel);
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(add, Qt::LeftButton);
    }
    EXPECT_EQ(models(root.path()), (std::map<std::string, std::string>{{"ABC123", "Stratocaster Classic"},
                                                                       {"TEL52", "Telecaster 52"}}));
    shoot(w, kProgram, "04_main_with_new_model");

    int row = -1;
    for (int r = 0; r < w.modelGrid()->model()->rowCount(); ++r)
        if (w.modelGrid()->model()->cellText(r, 0) == "TEL52") row = r;
    ASSERT_GE(row, 0);
    w.modelGrid()->view()->setCurrentRow(row);
    {
        ModalDriver drive(kProgram);
        drive.thenAnswer("05_delete_question", QStringLiteral("Ja"), QStringLiteral("TEL52"));
        QTest::mouseClick(barButton(w, bar::kDelModel), Qt::LeftButton);
    }
    EXPECT_EQ(models(root.path()), (std::map<std::string, std::string>{{"ABC123", "Stratocaster Classic"}}));
}

}  // namespace
}  // namespace xq::bomkeeper

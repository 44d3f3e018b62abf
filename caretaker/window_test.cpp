#include "caretaker/window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>
#include <QTableWidget>
#include <QPushButton>

namespace xq::caretaker {
namespace {

QPushButton* button(QWidget& w, const QString& text) {
    for (auto* b : w.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

TEST(CaretakerWindow, SelectionDialogListsTheEightRowsAndEnablesStartWhenAnyIsChosen) {
    RunContext ctx;
    ctx.programFolder = "G:\\BRELTON\\";
    SelectionDialog dlg(ctx);
    auto* list = dlg.findChild<QTableWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 8);
    EXPECT_EQ(list->item(4, 1)->text(), QStringLiteral("GER/XP"));
    EXPECT_EQ(list->item(4, 2)->text(), QStringLiteral("XQ93\\"));
    EXPECT_EQ(list->item(7, 2)->text(), QStringLiteral("XQ_LNY\\"));
    QPushButton* start = button(dlg, QStringLiteral("Start Reorg"));
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(start->isEnabled());
    list->item(6, 0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(start->isEnabled());
    ASSERT_EQ(dlg.chosen().size(), 1u);
    EXPECT_EQ(dlg.chosen()[0]->code, "PR");
    dlg.setAll(true);
    EXPECT_EQ(dlg.chosen().size(), 8u);
    dlg.setAll(false);
    EXPECT_FALSE(start->isEnabled());
}

TEST(CaretakerWindow, ArticleOnlyRunOnlyWithoutRowsAndBackup) {
    RunContext ctx;
    ctx.programFolder = "G:\\BRELTON\\";
    SelectionDialog dlg(ctx);
    QPushButton* articles = button(dlg, QStringLiteral("Reorg  ARTIKEL  VK-, BO-, Lieferdaten      GER"));
    ASSERT_NE(articles, nullptr);
    EXPECT_TRUE(articles->isEnabled());
    auto* backup = dlg.findChild<QCheckBox*>();
    ASSERT_NE(backup, nullptr);
    backup->setChecked(true);
    EXPECT_FALSE(articles->isEnabled());
    backup->setChecked(false);
    dlg.findChild<QTableWidget*>()->item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(articles->isEnabled());
    dlg.setAll(false);
    EXPECT_TRUE(articles->isEnabled());
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    articles->click();
    EXPECT_EQ(dlg.result(), SelectionDialog::kArticleOnly);
}

TEST(CaretakerWindow, InfoWindowShowsTheLogWithoutCarriageReturns) {
    InfoWindow w;
    w.setInfo(" Reorg durchführen\r\n\r\n Prgr-Verzeichnis:    G:\\BRELTON\\\r\n");
    EXPECT_EQ(w.text(), QStringLiteral(" Reorg durchführen\n\n Prgr-Verzeichnis:    G:\\BRELTON\\\n"));
}

}  // namespace
}  // namespace xq::caretaker

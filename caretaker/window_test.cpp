/*
 * Drives the selection dialog and the info window as real widgets, without starting a run. The
 * dialog tests find controls by type or caption, change marks or boxes and check which buttons
 * become enabled. The info window tests feed text in, directly or through the view of a context's
 * log, and check the shown text and the scroll position.
 */
#include "caretaker/window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace xq::caretaker {
namespace {

// Compares the caption exactly, blanks included, and gives null when none matches, so callers
// assert the pointer before use.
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
    // Setting the mark raises itemChanged just as a click would, so this also covers the path to
    // updateButtons.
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
    // QDialog answers Esc with reject(), which SelectionDialog overrides to do nothing; the dialog
    // is shown first, as isVisible() would be false otherwise.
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

// At the end of a long run the window shows the newest lines of the log, not its start: the last
// 60 lines are in the window and it is scrolled to the last of them.
TEST(CaretakerWindow, InfoWindowFollowsTheLastSixtyLines) {
    RunContext ctx;
    InfoWindow w;
    w.show();
    ctx.log.setView([&w](const std::string& t) { w.setInfo(t); });
    for (int i = 1; i <= 150; ++i) ctx.log.show(" Zeile " + std::to_string(i) + "\r\n");
    const QString text = w.text();
    EXPECT_FALSE(text.contains(QStringLiteral(" Zeile 90\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(" Zeile 150\n")));
    EXPECT_LE(text.count(QChar('\n')), 60);
    auto* view = w.findChild<QPlainTextEdit*>();
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);   // more lines than the window shows
    EXPECT_EQ(bar->value(), bar->maximum());
    // The cursor is checked too, since setInfo moves it to the end before it sets the scroll bar.
    EXPECT_TRUE(view->viewport()->rect().contains(view->cursorRect()));
}

}  // namespace
}  // namespace xq::caretaker

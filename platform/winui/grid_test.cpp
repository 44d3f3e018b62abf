/*
 * Checks the grid model by reading its roles directly, and the grid view by showing it, sending
 * keys to its scrolling table and measuring what it lays out. The fixtures own both data and
 * model. The column callbacks read that data when asked, so a changed value shows without
 * rebuilding the columns, while added rows call for refresh(). Geometry is judged by helpers that
 * return a fault text, empty when nothing is wrong. They also return empty for a hidden grid, so
 * those tests wait until the window is exposed.
 */
#include "platform/winui/grid.h"
#include "platform/winui/gridcheck_testsupport.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QTableView>
#include <QTest>

using namespace xq::winui;

namespace {

// One record behind the statistics grid; the difference column is computed from the two years and
// not stored.
struct Row {
    QString group;
    double lastYear, thisYear;
};

// A statistics grid: a frozen label column, a triple under a super header, totals in the footer.
struct StatGrid {
    // The expected values below rest on these figures: lastYear adds up to 190, and the
    // differences are 20, -20, 50 and 0. Only row 1 falls, so only it turns red. All groups start
    // with "0", which the search test relies on.
    std::vector<Row> rows = {{"001 - Gitarren", 100, 120}, {"002 - Saiten", 80, 60}, {"017 - Zubehör", 0, 50},
                             {"020 - Verstärker", 10, 10}};
    GridModel model;
    // The callbacks capture this, so a StatGrid has to stay where it was built: a copy's model
    // would still read the rows of the original.
    StatGrid() {
        model.setRowCount([this] { return static_cast<int>(rows.size()); });
        // Columns are filled by position, in the field order of GridColumn: title, width, align,
        // value, foreground, background, footer, footerForeground. Reordering those fields would
        // break these lists. An empty {} leaves that callback unset, and the fields after the last
        // one given keep their defaults.
        model.addColumn({"Artikel-Gruppe", 120, Qt::AlignLeft | Qt::AlignVCenter,
                         [this](int r) { return rows[static_cast<size_t>(r)].group; }, {}, {},
                         [] { return QStringLiteral("Totals ->"); }, {}});
        model.addColumn({"2010", 58, Qt::AlignRight | Qt::AlignVCenter,
                         [this](int r) { return QString::number(rows[static_cast<size_t>(r)].lastYear); }, {}, {},
                         [this] {
                             // Summed anew on each call, so the footer follows the rows: 100 + 80
                             // + 0 + 10 gives 190, and one more row with 1 gives 191.
                             double t = 0;
                             for (auto& r : rows) t += r.lastYear;
                             return QString::number(t);
                         },
                         {}});
        model.addColumn({"2011", 58, Qt::AlignRight | Qt::AlignVCenter,
                         [this](int r) { return QString::number(rows[static_cast<size_t>(r)].thisYear); }, {}, {}, {}, {}});
        // The leading space belongs to the title and has to come back unchanged from headerData.
        model.addColumn({" Diff.", 58, Qt::AlignRight | Qt::AlignVCenter,
                         [this](int r) {
                             auto& x = rows[static_cast<size_t>(r)];
                             return QString::number(x.thisYear - x.lastYear);
                         },
                         [this](int r) -> std::optional<QColor> {
                             auto& x = rows[static_cast<size_t>(r)];
                             // Strictly less, so an unchanged group such as row 3 (10 and 10)
                             // stays black.
                             if (x.thisYear < x.lastYear) return QColor(255, 0, 0);
                             return QColor(0, 0, 0);
                         },
                         {}, {}, {}});
        // Even rows are greenish and odd rows grey, counted from 0.
        model.setRowBackground([](int r) { return r % 2 ? QColor(230, 230, 230) : QColor(190, 215, 190); });
    }
};

}  // namespace

TEST(WinGrid, ModelServesTextsColoursAndAlignment) {
    StatGrid g;
    EXPECT_EQ(g.model.rowCount(), 4);
    EXPECT_EQ(g.model.columnCount(), 4);
    EXPECT_EQ(g.model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), " Diff.");
    // Row 1 is 60 - 80 = -20, which also makes its text red.
    EXPECT_EQ(g.model.data(g.model.index(1, 3), Qt::DisplayRole).toString(), "-20");
    EXPECT_EQ(g.model.data(g.model.index(1, 3), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(g.model.data(g.model.index(0, 3), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
    EXPECT_EQ(g.model.data(g.model.index(0, 1), Qt::BackgroundRole).value<QColor>(), QColor(190, 215, 190));
    EXPECT_EQ(g.model.data(g.model.index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(230, 230, 230));
    EXPECT_EQ(g.model.data(g.model.index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(g.model.footerText(0), "Totals ->");
    EXPECT_EQ(g.model.footerText(1), "190");
    // This column has no footer callback, and its footer reads as empty text.
    EXPECT_EQ(g.model.footerText(2), "");

    g.rows.push_back({"030 - Noten", 1, 2});
    // Needed after the push_back: the count callback would already say 5, but attached views learn
    // of new rows only through the model.
    g.model.refresh();
    EXPECT_EQ(g.model.rowCount(), 5);
    EXPECT_EQ(g.model.footerText(1), "191");
}

TEST(WinGrid, AColumnWithoutAnAlignmentStandsLeft) {
    xq::winui::GridModel model;
    model.setRowCount(2);
    model.addColumn(xq::winui::gridColumn("Name", 130, [](int r) { return QString::number(r * 7); }));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
    EXPECT_EQ(model.column(0).width, 130);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), "7");
    // The overload without an alignment takes the one a default GridColumn has, so both stay in
    // step if that default changes.
    EXPECT_EQ(model.data(model.index(1, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignLeft | Qt::AlignVCenter);
}

TEST(WinGrid, FrozenColumnsSuperHeadersAndFooter) {
    StatGrid g;
    GridView view(&g.model);
    view.setFrozenColumns(1);
    view.addSuperHeader(1, 3, "12-Meier");
    view.setFooterVisible(true);
    view.resize(300, 200);
    view.show();
    // Both tables show the same model and hide each other's columns. Column numbers are therefore
    // those of the model in either part: with one frozen column, 0 is shown on the left and 1 to 3
    // on the right.
    EXPECT_FALSE(view.frozenView()->isColumnHidden(0));
    EXPECT_TRUE(view.frozenView()->isColumnHidden(1));
    EXPECT_TRUE(view.scrollView()->isColumnHidden(0));
    EXPECT_FALSE(view.scrollView()->isColumnHidden(3));
    EXPECT_EQ(view.scrollView()->columnWidth(2), 58);
    // One selection model for both tables is what makes a row selected in one part selected in the
    // other.
    EXPECT_EQ(view.frozenView()->selectionModel(), view.scrollView()->selectionModel());
    ASSERT_EQ(view.superHeaders().size(), 1u);
    EXPECT_EQ(view.superHeaders()[0].title, "12-Meier");

    view.setCurrentRow(2);
    EXPECT_EQ(view.currentRow(), 2);
    EXPECT_EQ(view.scrollView()->currentIndex().row(), 2);
}

// A row given a selection colour is painted in it while selected; other rows keep the highlight.
TEST(WinGrid, SelectedRowTakesItsOwnColours) {
    StatGrid g;
    // Without row colours, an unselected cell has a plain background, and the pixels compared
    // below depend on the selection alone.
    g.model.setRowBackground({});
    g.model.setSelectedRowBackground([&g](int r) -> std::optional<QColor> {
        if (g.rows[static_cast<size_t>(r)].thisYear < g.rows[static_cast<size_t>(r)].lastYear) return QColor(255, 0, 0);
        return std::nullopt;
    });
    // Row 1 fell from 80 to 60 and gets red with the default white text; row 0 rose and gets
    // nothing.
    EXPECT_EQ(g.model.selectedRowColours(1), std::make_pair(QColor(255, 0, 0), QColor(Qt::white)));
    EXPECT_FALSE(g.model.selectedRowColours(0));
    // Row 9 lies past the four rows. The callback indexes rows without a check, so the model has
    // to answer nullopt without calling it.
    EXPECT_FALSE(g.model.selectedRowColours(9));

    GridView view(&g.model);
    view.resize(320, 200);
    view.show();
    QTableView* v = view.scrollView();
    // Samples three pixels inside the left edge of a cell at half its height. Column 2 is
    // right-aligned and its numbers are short, so the pixel shows background and not text.
    auto pixelLeftIn = [&](int row) {
        QRect r = v->visualRect(g.model.index(row, 2));
        return v->viewport()->grab().toImage().pixelColor(r.left() + 3, r.center().y());
    };
    view.setCurrentRow(1);
    v->setFocus();
    EXPECT_EQ(pixelLeftIn(1), QColor(255, 0, 0));
    view.setCurrentRow(0);
    EXPECT_NE(pixelLeftIn(0), QColor(255, 0, 0));
    // Row 1 loses its red once it is no longer the selected row.
    EXPECT_NE(pixelLeftIn(1), QColor(255, 0, 0));
}

TEST(WinGrid, IncrementalSearchByTyping) {
    StatGrid g;
    GridView view(&g.model);
    view.setFrozenColumns(1);
    view.setSearchColumn(0);
    view.show();
    view.setCurrentRow(0);
    // Starts away from the expected hit. Row 3 ("020") also begins with "0", so landing on row 0
    // shows that the search does not start at the current row.
    view.setCurrentRow(3);
    QTest::keyClicks(view.scrollView(), "0");
    EXPECT_EQ(view.currentRow(), 0);
    QTest::keyClicks(view.scrollView(), "1");
    EXPECT_EQ(view.currentRow(), 2);   // "001" does not start with "01", "017" does
    QTest::keyClicks(view.scrollView(), "7");
    EXPECT_EQ(view.searchText(), "017");
    EXPECT_EQ(view.currentRow(), 2);
    QTest::keyClicks(view.scrollView(), "9");   // no group 0179: the row and the word stay
    EXPECT_EQ(view.searchText(), "017");
    EXPECT_EQ(view.currentRow(), 2);
    // Backspace takes one character off the word and leaves the rest to type on from.
    QTest::keyClick(view.scrollView(), Qt::Key_Backspace);
    EXPECT_EQ(view.searchText(), "01");
    // Moving with an arrow key drops the word, so the next letter begins a new search. The seek
    // below relies on this: it is asked for "z" and not "01z".
    QTest::keyClick(view.scrollView(), Qt::Key_Down);
    EXPECT_EQ(view.searchText(), "");

    // A seek function (an index seek on a table) replaces the linear search.
    QStringList asked;
    // No group starts with "z", so reaching row 3 can only come from this function. The list
    // records each prefix asked for and shows that one letter leads to one call.
    view.setSeek([&](const QString& p) {
        asked << p;
        return p == "z" ? 3 : -1;
    });
    EXPECT_TRUE(view.typeSearch("z"));
    EXPECT_EQ(view.currentRow(), 3);
    EXPECT_EQ(asked, QStringList{"z"});
}

TEST(WinGrid, SpaceActivatesTheCurrentRowOfATickList) {
    StatGrid g;
    GridView view(&g.model);
    view.show();
    view.setCurrentRow(2);
    std::vector<int> activated;
    QObject::connect(&view, &GridView::rowActivated, [&](int r) { activated.push_back(r); });
    QTest::keyClick(view.scrollView(), Qt::Key_Space);
    EXPECT_TRUE(activated.empty());   // only where asked for
    view.setSpaceActivates(true);
    QTest::keyClick(view.scrollView(), Qt::Key_Space);
    QTest::keyClick(view.scrollView(), Qt::Key_Return);
    // One activation each for the space bar and Return; the first space, pressed before the option
    // was on, added none.
    EXPECT_EQ(activated, (std::vector<int>{2, 2}));
}

namespace {

// An editable column refuses what its check refuses; other columns are not editable; a column
// can carry a picture and bold text.
TEST(GridEdit, ValidatedCellsPicturesAndBold) {
    // The callbacks hold this vector by reference, so an accepted edit lands here and is read back
    // from here.
    std::vector<int> qty = {12, 24};
    GridModel model;
    model.setRowCount([&] { return static_cast<int>(qty.size()); });
    GridColumn name;
    name.title = QStringLiteral("Artikel");
    name.value = [](int r) { return QStringLiteral("A%1").arg(r); };
    name.icon = [](int r) {
        QPixmap pm(8, 8);
        pm.fill(r == 0 ? Qt::red : Qt::green);
        return QIcon(pm);
    };
    model.addColumn(name);
    GridColumn q;
    q.title = QStringLiteral("Menge");
    q.bold = true;
    q.value = [&](int r) { return QString::number(qty[static_cast<size_t>(r)]); };
    q.edit = [&](int r, const QString& text) {
        // toInt() gives 0 for text that is no number, so such input is refused together with zero
        // and negatives. Beyond that only multiples of 12 pass: 13 leaves 1 and is refused, 36 is
        // taken.
        int v = text.toInt();
        if (v <= 0 || v % 12 != 0) return false;
        qty[static_cast<size_t>(r)] = v;
        return true;
    };
    model.addColumn(q);

    // Whether a cell can be edited follows from its column having an edit callback.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("13")));
    EXPECT_EQ(qty[0], 12);
    EXPECT_TRUE(model.setData(model.index(0, 1), QStringLiteral("36")));
    // The new text comes from the value callback reading qty, not from a text kept by the model.
    EXPECT_EQ(model.cellText(0, 1), QStringLiteral("36"));
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("x")));
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(model.data(model.index(0, 1), Qt::FontRole).value<QFont>().bold());
    // An invalid variant leaves the font to the view; only the bold column supplies its own.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::FontRole).isValid());
    model.setColumnHead(0, QStringLiteral("Artikel *"), QColor(255, 204, 0));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Artikel *"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(255, 204, 0));
    // A head colour belongs to its one column; the neighbour still reports none.
    EXPECT_FALSE(model.headerData(1, Qt::Horizontal, Qt::BackgroundRole).isValid());
}

}  // namespace

namespace {

// A proposal-like grid: three frozen columns with one-line heads beside scrolling columns with
// two-line heads under super headers, more rows than fit.
struct WideGrid {
    GridModel model;
    WideGrid() {
        model.setRowCount(60);
        model.addColumn(gridColumn("", 24, [](int) { return QString(); }));
        model.addColumn(gridColumn("Artikel", 120, [](int r) { return QStringLiteral("ART-%1").arg(r); }));
        model.addColumn(gridColumn("Bestand", 60, [](int r) { return QString::number(r * 10); }));
        // Twelve columns after the three frozen ones make indices 3 to 14, which the super headers
        // 5..8 and 9..14 stay within. The line break in the title makes these heads taller than
        // the frozen ones, so the parts line up only if the view evens out the header heights.
        for (int c = 0; c < 12; ++c)
            model.addColumn(gridColumn(QStringLiteral("Spalte\n%1").arg(c), 70, [c](int r) { return QString::number(r * 100 + c); }));
    }
};

}  // namespace

// Reading across, each row of the frozen part stands beside the same row of the scrolling part:
// one header height, one row geometry, the same number of rows, also after scrolling to the end.
TEST(WinGrid, FrozenAndScrollingRowsStandSideBySide) {
    WideGrid g;
    GridView view(&g.model);
    view.setFrozenColumns(3);
    view.addSuperHeader(5, 8, QStringLiteral("Verkäufe"));
    view.addSuperHeader(9, 14, QStringLiteral("Kunden-Rückstände"));
    view.setRowHeightExtra(4);
    view.resize(520, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(xq::winui::testing::frozenRowsFault(view).toStdString(), "");
    // The article of row 7 and its figures share one y.
    QTableView* l = view.frozenView();
    QTableView* r = view.scrollView();
    // Each table measures in its own viewport, so positions are mapped to the grid before they are
    // compared. The column has to be one that the table shows: 1 on the left, 3 on the right.
    auto y = [&](QTableView* v, int row, int col) { return v->viewport()->mapTo(&view, v->visualRect(g.model.index(row, col)).topLeft()).y(); };
    EXPECT_EQ(y(l, 7, 1), y(r, 7, 3));

    // The last of 60 rows does not fit at first, so both parts must scroll, and by the same
    // amount.
    view.setCurrentRow(59);
    QTest::qWait(1);
    EXPECT_EQ(xq::winui::testing::frozenRowsFault(view).toStdString(), "");
    EXPECT_EQ(y(l, 59, 1), y(r, 59, 3));

    // A head changed later (a sorted column marked) keeps the parts together.
    g.model.setColumnHead(1, QStringLiteral("Artikel *"));
    // Lets the event loop run so that pending layout work is done before measuring.
    QTest::qWait(1);
    EXPECT_EQ(xq::winui::testing::frozenRowsFault(view).toStdString(), "");
    int checked = 0;
    EXPECT_EQ(xq::winui::testing::frozenGridFaults(view, &checked).join('\n').toStdString(), "");
    // An empty fault list would also result if no grid had been looked at; the count rules that
    // out.
    EXPECT_EQ(checked, 1);
}

// Cells of two lines (a name and its second line) are shown whole: the row is as high as the
// cells measure themselves, in both parts of a grid with a frozen column.
TEST(WinGrid, TwoLineRowsShowBothLines) {
    GridModel model;
    model.setRowCount(3);
    model.addColumn(gridColumn("Nr.", 40, [](int r) { return QString::number(r); }));
    model.addColumn(gridColumn(" Name", 200, [](int r) { return QStringLiteral("Shenzhen Strings %1\nGuitar Parts Ltd.").arg(r); }));
    GridView view(&model);
    view.setFrozenColumns(1);
    // Only the second column has two lines, but the height must hold for the whole row, or the
    // frozen part would drift from the scrolling one.
    view.setRowLines(2);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(xq::winui::testing::cutCellsFault(view).toStdString(), "");
    EXPECT_EQ(xq::winui::testing::frozenRowsFault(view).toStdString(), "");
}

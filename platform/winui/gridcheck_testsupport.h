#pragma once
// Checks of what a grid with frozen columns draws, for the offscreen tests of every program: the
// frozen part and the scrolling part must read straight across, row for row.
#include <QString>
#include <QStringList>

class QWidget;

namespace xq::winui {
class GridView;
}

namespace xq::winui::testing {

// Empty when the two parts of the grid stand side by side: one header height, and every row that
// either part shows at the same height (y) in both, with the same number of rows on view. Otherwise
// a sentence naming the first difference (for a test's failure message). A grid without frozen
// columns or not shown passes.
QString frozenRowsFault(const GridView& grid);

// The same check for every shown grid with frozen columns inside `root`; one line per faulty grid,
// prefixed by the grid's object name or its position among them. Also returns, in `checked`, how
// many grids with frozen columns were looked at (so that a test can tell it found its grid).
QStringList frozenGridFaults(const QWidget& root, int* checked = nullptr);

// Empty when the lines of every cell of the rows on view fit the cell as it lays them out (a
// name of two lines shows both); else a sentence naming the first cell that is cut.
QString cutCellsFault(const GridView& grid);

}  // namespace xq::winui::testing

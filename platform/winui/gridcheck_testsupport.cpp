/*
 * Measures the frozen and scrolling tables of a grid as laid out and describes the first mismatch
 * in words, with an empty string for none. One check compares the rows of the two parts, another
 * lays out the cell texts again to find cut lines, and a third runs the row check over the grids
 * inside a widget. Hidden grids are skipped and count as faultless, so a grid must be shown and
 * laid out first.
 */
#include "platform/winui/gridcheck_testsupport.h"

#include <QHeaderView>
#include <QTextLayout>
#include <QTableView>

#include "platform/winui/grid.h"

namespace xq::winui::testing {

namespace {

// The top of a row as the grid shows it, in the grid's own coordinates; nullopt when the part
// does not show the row.
std::optional<int> rowTop(const GridView& grid, const QTableView& part, int row, int col) {
    QRect r = part.visualRect(part.model()->index(row, col));
    // A row partly in view counts as shown. QRect::bottom() is the last pixel inside, so a row
    // whose bottom is 0 still shows one pixel line. A hidden column has no valid rectangle.
    if (!r.isValid() || r.bottom() < 0 || r.top() >= part.viewport()->height()) return std::nullopt;
    return part.viewport()->mapTo(&grid, r.topLeft()).y();
}

// Rows a part shows whole (measured in a column the part shows).
int wholeRows(const QTableView& part, int col) {
    int n = 0;
    for (int row = 0; row < part.model()->rowCount(); ++row) {
        QRect r = part.visualRect(part.model()->index(row, col));
        // In a viewport 100 high, a row from 80 to 99 is whole. The column must be a shown one: a
        // hidden one yields an empty rectangle (top 0, bottom -1) that would pass for every row.
        if (r.top() >= 0 && r.bottom() < part.viewport()->height()) ++n;
    }
    return n;
}

}  // namespace

// Goes from the general to the particular, because a difference in header height or start would
// shift every row and hide the real cause behind a row message.
QString frozenRowsFault(const GridView& grid) {
    if (grid.frozenColumns() <= 0 || !grid.isVisible()) return {};
    const QTableView& left = *grid.frozenView();
    const QTableView& right = *grid.scrollView();
    const int columns = grid.model()->columnCountTotal();
    // With every column frozen, the scrolling part has no column to measure in.
    if (grid.frozenColumns() >= columns) return {};
    const int hl = left.horizontalHeader()->height(), hr = right.horizontalHeader()->height();
    if (hl != hr) return QStringLiteral("header heights differ: frozen %1, scrolling %2").arg(hl).arg(hr);
    const int yl = left.viewport()->mapTo(&grid, QPoint(0, 0)).y();
    const int yr = right.viewport()->mapTo(&grid, QPoint(0, 0)).y();
    if (yl != yr) return QStringLiteral("rows start at different heights: frozen %1, scrolling %2").arg(yl).arg(yr);
    for (int row = 0; row < grid.model()->rowCount(); ++row) {
        auto a = rowTop(grid, left, row, 0);
        auto b = rowTop(grid, right, row, grid.frozenColumns());
        // Out of view in both parts is fine; in view in only one is a fault.
        if (!a && !b) continue;
        if (!a || !b || *a != *b)
            return QStringLiteral("row %1 stands at y %2 in the frozen part and at y %3 in the scrolling part")
                .arg(row)
                .arg(a ? QString::number(*a) : QStringLiteral("(not shown)"))
                .arg(b ? QString::number(*b) : QStringLiteral("(not shown)"));
        // Equal tops say nothing about the height of the last row in view, as no row below it
        // would be displaced.
        const int hla = left.rowHeight(row), hrb = right.rowHeight(row);
        if (hla != hrb) return QStringLiteral("row %1 is %2 high in the frozen part, %3 in the scrolling part").arg(row).arg(hla).arg(hrb);
    }
    // Tops and heights can agree while one viewport is shorter, for example by a horizontal scroll
    // bar, and cuts off a row that the other shows whole.
    const int nl = wholeRows(left, 0), nr = wholeRows(right, grid.frozenColumns());
    if (nl != nr)
        return QStringLiteral("the frozen part shows %1 rows (%2 pixels high), the scrolling part %3 (%4 pixels high)")
            .arg(nl)
            .arg(left.viewport()->height())
            .arg(nr)
            .arg(right.viewport()->height());
    return {};
}

QString cutCellsFault(const GridView& grid) {
    for (const QTableView* part : {grid.frozenView(), grid.scrollView()}) {
        if (!part->isVisible()) continue;
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            for (int col = 0; col < grid.model()->columnCountTotal(); ++col) {
                if (part->isColumnHidden(col)) continue;
                QModelIndex i = grid.model()->index(row, col);
                QRect r = part->visualRect(i);
                if (r.bottom() < 0 || r.top() >= part->viewport()->height()) continue;
                // The lines of the text as a cell lays them out; the cell cuts off every line that
                // does not fit below the ones before it.
                QString text = grid.model()->cellText(row, col);
                // QTextLayout breaks lines at the separator character, not at a newline.
                text.replace(QChar('\n'), QChar::LineSeparator);
                QFont font = part->font();
                // A font from the model, such as a bold one, can need more height than the table's
                // own.
                if (QVariant f = i.data(Qt::FontRole); f.isValid()) font = f.value<QFont>();
                QTextLayout layout(text, font);
                QTextOption option;
                // Breaks only at the separators, so a narrow column adds no lines.
                option.setWrapMode(QTextOption::ManualWrap);
                layout.setTextOption(option);
                layout.beginLayout();
                qreal need = 0;
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    // A line has no usable height until its width is set; this width is ample for
                    // any cell.
                    line.setLineWidth(1e6);
                    need += line.height();
                }
                layout.endLayout();
                // Two lines of 15 pixels need 30: a cell of 30 passes, one of 24 is reported.
                if (need > r.height())
                    return QStringLiteral("row %1, column %2 needs %3 pixels for its lines, the cell is %4 high")
                        .arg(row)
                        .arg(col)
                        .arg(need)
                        .arg(r.height());
            }
        }
    }
    return {};
}

QStringList frozenGridFaults(const QWidget& root, int* checked) {
    QStringList faults;
    int n = 0;
    QList<GridView*> grids = root.findChildren<GridView*>();
    // findChildren leaves out the root itself. The cast only fits the list's type; the grid is
    // just read.
    if (auto* self = qobject_cast<const GridView*>(&root)) grids.prepend(const_cast<GridView*>(self));
    for (GridView* g : grids) {
        if (g->frozenColumns() <= 0 || !g->isVisible()) continue;
        // Counts the grids really checked, and also numbers those without an object name in the
        // messages.
        ++n;
        QString fault = frozenRowsFault(*g);
        if (fault.isEmpty()) continue;
        QString name = g->objectName().isEmpty() ? QStringLiteral("grid %1").arg(n) : g->objectName();
        faults << name + QStringLiteral(": ") + fault;
    }
    // The count is optional, and tells "no faults" from "nothing to check".
    if (checked) *checked = n;
    return faults;
}

}  // namespace xq::winui::testing

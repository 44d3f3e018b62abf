#pragma once
// Grids of the windowed programs: a table model over a column description, and a view with frozen
// columns, super headers spanning columns, a footer row and incremental search by typing.
//
// The model knows nothing of tables: a row count and, per column, a value callback and optional
// colour callbacks. A grid over a table gives callbacks that read the record of a row; an array grid
// gives callbacks into the array. refresh() after the data changed.
#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QTableView;
class QAbstractItemView;

namespace xq::winui {

struct GridColumn {
    QString title;
    int width = 80;   // pixels
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    std::function<QString(int row)> value;
    std::function<std::optional<QColor>(int row)> foreground;   // text colour of a cell
    std::function<std::optional<QColor>(int row)> background;   // overrides the row colour
    std::function<QString()> footer;                             // footer text of the column
    std::function<std::optional<QColor>()> footerForeground;
    std::function<QIcon(int row)> icon{};                        // a picture before the text
    bool bold = false;
    // An editable column: called with the text typed into a cell; false refuses it (the cell keeps
    // its value). Cells are edited only on request (F2, double click, or GridView::editCell).
    std::function<bool(int row, const QString& text)> edit{};
    std::optional<QColor> headBackground{};                      // colour of the column head
};

// A column of a title, a width, an alignment and its values; the rest as set afterwards.
inline GridColumn gridColumn(QString title, int width, Qt::Alignment align, std::function<QString(int row)> value) {
    GridColumn c;
    c.title = std::move(title);
    c.width = width;
    c.align = align;
    c.value = std::move(value);
    return c;
}
// The same, left-aligned and centred in the row height.
inline GridColumn gridColumn(QString title, int width, std::function<QString(int row)> value) {
    return gridColumn(std::move(title), width, GridColumn{}.align, std::move(value));
}

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setRowCount(std::function<int()> count) { rowCount_ = std::move(count); }
    void setRowCount(int n) {
        rowCount_ = [n] { return n; };
    }
    int addColumn(GridColumn c);   // returns its index
    const GridColumn& column(int i) const { return columns_.at(static_cast<size_t>(i)); }
    // Changes a column's head text and colour (a sorted column marked in its head).
    void setColumnHead(int i, const QString& title, std::optional<QColor> background = std::nullopt);
    int columnCountTotal() const { return static_cast<int>(columns_.size()); }
    // Background of whole rows (for example alternating colours); a column's own colour wins.
    void setRowBackground(std::function<std::optional<QColor>(int row)> f) { rowBackground_ = std::move(f); }
    // Colours of a row while it is the selected one (for example red behind a credit note); rows
    // without one take the usual highlight. The text of such a row turns to `text` then.
    void setSelectedRowBackground(std::function<std::optional<QColor>(int row)> f, QColor text = Qt::white) {
        selectedBackground_ = std::move(f);
        selectedText_ = text;
    }
    // The selected-row colours the view paints a row with (background, text); nullopt: the usual.
    std::optional<std::pair<QColor, QColor>> selectedRowColours(int row) const;

    // The text a cell shows, and the footer of a column.
    QString cellText(int row, int col) const;
    QString footerText(int col) const;

    // First row from `from` whose text in `col` starts with `prefix` (case-insensitive); -1 if none.
    int findPrefix(int col, const QString& prefix, int from = 0) const;

    // The data changed: rows and cells are read again.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    std::function<int()> rowCount_ = [] { return 0; };
    std::vector<GridColumn> columns_;
    std::function<std::optional<QColor>(int)> rowBackground_;
    std::function<std::optional<QColor>(int)> selectedBackground_;
    QColor selectedText_;
};

class GridBand;

class GridView : public QWidget {
    Q_OBJECT
public:
    explicit GridView(GridModel* model, QWidget* parent = nullptr);

    GridModel* model() const { return model_; }
    // The first n columns stay in place while the others scroll sideways.
    void setFrozenColumns(int n);
    int frozenColumns() const { return frozen_; }
    // A title over columns first..last (inclusive, 0-based).
    void addSuperHeader(int first, int last, const QString& title);
    void clearSuperHeaders();
    void setFooterVisible(bool on);
    bool footerVisible() const;
    // Rows taller than the font by `extra` pixels.
    void setRowHeightExtra(int extra);
    // Rows as high as `lines` lines of text need (cells whose text holds line breaks).
    void setRowLines(int lines);

    // Typing letters moves to the first row whose text in `col` starts with what was typed so far.
    // A seek function replaces the linear search (for example an index seek); it returns a row or -1.
    void setSearchColumn(int col) { searchColumn_ = col; }
    void setSeek(std::function<int(const QString& prefix)> seek) { seek_ = std::move(seek); }
    const QString& searchText() const { return search_; }
    // What typing does; public so that tests and callers can feed it.
    bool typeSearch(const QString& chars);
    void clearSearch() { search_.clear(); }

    // The space bar activates the current row as Return and a double click do (tick lists).
    void setSpaceActivates(bool on) { spaceActivates_ = on; }

    int currentRow() const;
    void setCurrentRow(int row);
    int currentColumn() const;
    // Opens the editor of a cell of an editable column (no-op for other columns).
    void editCell(int row, int col);

    QTableView* frozenView() const { return left_; }
    QTableView* scrollView() const { return right_; }
    void refresh();

    struct SuperHeader {
        int first, last;
        QString title;
    };
    const std::vector<SuperHeader>& superHeaders() const { return supers_; }

signals:
    void currentRowChanged(int row);
    void rowActivated(int row);

protected:
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void applyColumns();
    void relayoutParts();

    GridModel* model_;
    QTableView* left_;
    QTableView* right_;
    GridBand* superLeft_;
    GridBand* superRight_;
    GridBand* footLeft_;
    GridBand* footRight_;
    int frozen_ = 0;
    int searchColumn_ = -1;
    bool spaceActivates_ = false;
    std::function<int(const QString&)> seek_;
    QString search_;
    std::vector<SuperHeader> supers_;
};

}  // namespace xq::winui

#include "platform/winui/grid.h"

#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <cmath>
#include <QVBoxLayout>

namespace xq::winui {

// ---- model ----------------------------------------------------------------------------------

int GridModel::addColumn(GridColumn c) {
    beginResetModel();
    columns_.push_back(std::move(c));
    endResetModel();
    return static_cast<int>(columns_.size()) - 1;
}

QString GridModel::cellText(int row, int col) const {
    if (col < 0 || col >= columnCountTotal() || row < 0) return {};
    const auto& c = columns_[static_cast<size_t>(col)];
    return c.value ? c.value(row) : QString();
}

QString GridModel::footerText(int col) const {
    if (col < 0 || col >= columnCountTotal()) return {};
    const auto& c = columns_[static_cast<size_t>(col)];
    return c.footer ? c.footer() : QString();
}

int GridModel::findPrefix(int col, const QString& prefix, int from) const {
    int n = rowCount();
    for (int r = std::max(0, from); r < n; ++r)
        if (cellText(r, col).trimmed().startsWith(prefix, Qt::CaseInsensitive) ||
            cellText(r, col).startsWith(prefix, Qt::CaseInsensitive))
            return r;
    return -1;
}

void GridModel::refresh() {
    beginResetModel();
    endResetModel();
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : std::max(0, rowCount_()); }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCountTotal(); }

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto& c = columns_.at(static_cast<size_t>(index.column()));
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return cellText(index.row(), index.column());
        case Qt::DecorationRole:
            if (c.icon) return c.icon(index.row());
            return {};
        case Qt::FontRole:
            if (c.bold) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(c.align);
        case Qt::ForegroundRole:
            if (c.foreground)
                if (auto col = c.foreground(index.row())) return *col;
            return {};
        case Qt::BackgroundRole:
            if (c.background)
                if (auto col = c.background(index.row())) return *col;
            if (rowBackground_)
                if (auto col = rowBackground_(index.row())) return *col;
            return {};
        default:
            return {};
    }
}

std::optional<std::pair<QColor, QColor>> GridModel::selectedRowColours(int row) const {
    if (!selectedBackground_ || row < 0 || row >= rowCount()) return std::nullopt;
    if (auto c = selectedBackground_(row)) return std::make_pair(*c, selectedText_);
    return std::nullopt;
}

void GridModel::setColumnHead(int i, const QString& title, std::optional<QColor> background) {
    auto& c = columns_.at(static_cast<size_t>(i));
    c.title = title;
    c.headBackground = background;
    emit headerDataChanged(Qt::Horizontal, i, i);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && columns_.at(static_cast<size_t>(index.column())).edit) f |= Qt::ItemIsEditable;
    return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const auto& c = columns_.at(static_cast<size_t>(index.column()));
    if (!c.edit || !c.edit(index.row(), value.toString())) return false;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= columnCountTotal()) return {};
    if (role == Qt::DisplayRole) return columns_[static_cast<size_t>(section)].title;
    if (role == Qt::BackgroundRole && columns_[static_cast<size_t>(section)].headBackground)
        return *columns_[static_cast<size_t>(section)].headBackground;
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(columns_[static_cast<size_t>(section)].align);
    return {};
}

// ---- bands above and below a view -----------------------------------------------------------

class GridBand : public QWidget {
public:
    enum Kind { Supers, Footer };
    GridBand(GridView* grid, QTableView* view, Kind kind) : QWidget(grid), grid_(grid), view_(view), kind_(kind) {
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QHeaderView* h = view_->horizontalHeader();
        const int offset = view_->frameWidth() + view_->viewport()->x();
        auto drawCell = [&](int x, int w, const QString& text, Qt::Alignment align, const QColor* fg) {
            QStyleOptionHeader opt;
            opt.initFrom(this);
            opt.rect = QRect(x, 0, w, height());
            opt.text = text;
            opt.textAlignment = align;
            style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
            QRect r = opt.rect.adjusted(4, 0, -4, 0);
            p.setPen(fg ? *fg : palette().color(QPalette::ButtonText));
            p.drawText(r, static_cast<int>(align), text);
        };
        GridModel* m = grid_->model();
        if (kind_ == Supers) {
            for (const auto& s : grid_->superHeaders()) {
                int x1 = -1, x2 = -1;
                for (int c = s.first; c <= s.last; ++c) {
                    if (view_->isColumnHidden(c)) continue;
                    int pos = h->sectionViewportPosition(c);
                    if (x1 < 0) x1 = pos;
                    x2 = pos + h->sectionSize(c);
                }
                if (x1 < 0) continue;
                drawCell(offset + x1, x2 - x1, s.title, Qt::AlignCenter, nullptr);
            }
        } else {
            for (int c = 0; c < m->columnCountTotal(); ++c) {
                if (view_->isColumnHidden(c)) continue;
                std::optional<QColor> fg;
                if (m->column(c).footerForeground) fg = m->column(c).footerForeground();
                drawCell(offset + h->sectionViewportPosition(c), h->sectionSize(c), m->footerText(c), m->column(c).align,
                         fg ? &*fg : nullptr);
            }
        }
    }

private:
    GridView* grid_;
    QTableView* view_;
    Kind kind_;
};

// ---- view -----------------------------------------------------------------------------------

namespace {


// Paints a selected row in the colours its model gives it, when it gives any.
class SelectionColours : public QStyledItemDelegate {
public:
    SelectionColours(GridModel* m, QObject* parent) : QStyledItemDelegate(parent), model_(m) {}

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
        QStyledItemDelegate::initStyleOption(o, i);
        if (!(o->state & QStyle::State_Selected)) return;
        if (auto c = model_->selectedRowColours(i.row())) {
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                o->palette.setColor(group, QPalette::Highlight, c->first);
                o->palette.setColor(group, QPalette::HighlightedText, c->second);
            }
        }
    }

private:
    GridModel* model_;
};

// The head of one part of a grid. The frozen and the scrolling part each size their head to their
// own titles; a grid whose scrolling columns carry two-line titles beside one-line frozen ones would
// then start its rows lower on the right than on the left, and every row would stand beside the
// figures of another. So each head is as high as the higher of the two.
class PartHead : public QHeaderView {
public:
    explicit PartHead(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        setSectionsClickable(true);
        setHighlightSections(false);
    }
    void pairWith(PartHead* other) { other_ = other; }
    QSize ownSizeHint() const { return QHeaderView::sizeHint(); }
    QSize sizeHint() const override {
        QSize s = ownSizeHint();
        if (other_) s.setHeight(std::max(s.height(), other_->ownSizeHint().height()));
        return s;
    }

private:
    PartHead* other_ = nullptr;
};

void setupView(QTableView* v, GridModel* m) {
    v->setHorizontalHeader(new PartHead(v));
    v->setItemDelegate(new SelectionColours(m, v));
    v->setModel(m);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only columns with an edit function are editable, and only on request.
    v->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    v->verticalHeader()->hide();
    v->setWordWrap(false);
    v->setTabKeyNavigation(false);
}
}  // namespace

GridView::GridView(GridModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    left_ = new QTableView(this);
    right_ = new QTableView(this);
    setupView(left_, model_);
    setupView(right_, model_);
    right_->setSelectionModel(left_->selectionModel());
    left_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    left_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(left_->verticalScrollBar(), &QScrollBar::valueChanged, right_->verticalScrollBar(), &QScrollBar::setValue);
    connect(right_->verticalScrollBar(), &QScrollBar::valueChanged, left_->verticalScrollBar(), &QScrollBar::setValue);
    // The frozen part keeps room at the bottom for the scrolling part's horizontal scroll bar, so
    // that the rows of both parts stay side by side down to the last one.
    auto* under = new QWidget(this);
    under->setFixedHeight(0);
    connect(right_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this, under](int, int max) {
        under->setFixedHeight(max > 0 ? right_->horizontalScrollBar()->sizeHint().height() : 0);
    });

    superLeft_ = new GridBand(this, left_, GridBand::Supers);
    superRight_ = new GridBand(this, right_, GridBand::Supers);
    footLeft_ = new GridBand(this, left_, GridBand::Footer);
    footRight_ = new GridBand(this, right_, GridBand::Footer);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(superLeft_, 0, 0);
    grid->addWidget(superRight_, 0, 1);
    auto* leftColumn = new QVBoxLayout;
    leftColumn->setSpacing(0);
    leftColumn->addWidget(left_, 1);
    leftColumn->addWidget(under);
    grid->addLayout(leftColumn, 1, 0);
    grid->addWidget(right_, 1, 1);
    grid->addWidget(footLeft_, 2, 0);
    grid->addWidget(footRight_, 2, 1);
    grid->setColumnStretch(1, 1);

    for (QTableView* v : {left_, right_}) {
        v->installEventFilter(this);
        connect(v->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            superRight_->update();
            footRight_->update();
        });
        connect(v->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
            for (QWidget* b : {static_cast<QWidget*>(superLeft_), static_cast<QWidget*>(superRight_),
                               static_cast<QWidget*>(footLeft_), static_cast<QWidget*>(footRight_)})
                b->update();
        });
        connect(v, &QTableView::activated, this, [this](const QModelIndex& i) { emit rowActivated(i.row()); });
    }
    connect(left_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) { emit currentRowChanged(cur.row()); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { applyColumns(); });
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [this] { relayoutParts(); });
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] {
        footLeft_->update();
        footRight_->update();
    });
    superLeft_->hide();
    superRight_->hide();
    applyColumns();
}

void GridView::applyColumns() {
    int n = model_->columnCountTotal();
    int frozenWidth = 0;
    for (int c = 0; c < n; ++c) {
        bool frozen = c < frozen_;
        left_->setColumnHidden(c, !frozen);
        right_->setColumnHidden(c, frozen);
        left_->setColumnWidth(c, model_->column(c).width);
        right_->setColumnWidth(c, model_->column(c).width);
        if (frozen) frozenWidth += model_->column(c).width;
    }
    bool hasFrozen = frozen_ > 0 && n > 0;
    left_->setVisible(hasFrozen);
    // Both parts under one head height while both show.
    auto* leftHead = static_cast<PartHead*>(left_->horizontalHeader());
    auto* rightHead = static_cast<PartHead*>(right_->horizontalHeader());
    leftHead->pairWith(hasFrozen ? rightHead : nullptr);
    rightHead->pairWith(hasFrozen ? leftHead : nullptr);
    relayoutParts();
    left_->setFixedWidth(frozenWidth + 2 * left_->frameWidth());
    superLeft_->setFixedWidth(left_->width());
    footLeft_->setFixedWidth(left_->width());
    bool supers = !supers_.empty();
    superLeft_->setVisible(supers && hasFrozen);
    superRight_->setVisible(supers);
    footLeft_->setVisible(footLeft_->property("on").toBool() && hasFrozen);
    footRight_->setVisible(footLeft_->property("on").toBool());
    for (QWidget* b : {static_cast<QWidget*>(superLeft_), static_cast<QWidget*>(superRight_),
                       static_cast<QWidget*>(footLeft_), static_cast<QWidget*>(footRight_)})
        b->update();
}

void GridView::relayoutParts() {
    // A head's height follows the other part's titles too: both parts lay out again.
    for (QTableView* v : {left_, right_}) v->doItemsLayout();
}

void GridView::setFrozenColumns(int n) {
    frozen_ = std::max(0, n);
    applyColumns();
}

void GridView::addSuperHeader(int first, int last, const QString& title) {
    supers_.push_back({first, last, title});
    applyColumns();
}

void GridView::clearSuperHeaders() {
    supers_.clear();
    applyColumns();
}

void GridView::setFooterVisible(bool on) {
    footLeft_->setProperty("on", on);
    applyColumns();
}

bool GridView::footerVisible() const { return footLeft_->property("on").toBool(); }

void GridView::setRowHeightExtra(int extra) {
    for (QTableView* v : {left_, right_}) {
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + extra);
    }
}

void GridView::setRowLines(int lines) {
    for (QTableView* v : {left_, right_}) {
        // A cell shows a line only while the lines above it and that line fit its height (the
        // last one that does not is cut short with an ellipsis), so the row holds the lines as the
        // text layout sets them, the grid line and a little air.
        QTextLayout layout(QStringList(std::max(1, lines), QStringLiteral("Xg")).join(QChar::LineSeparator), v->font());
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(1e6);
            height += line.height();
        }
        layout.endLayout();
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        v->verticalHeader()->setDefaultSectionSize(int(std::ceil(height)) + 1 + 4);
    }
}

int GridView::currentRow() const { return left_->selectionModel()->currentIndex().row(); }

void GridView::setCurrentRow(int row) {
    if (row < 0 || row >= model_->rowCount() || model_->columnCountTotal() == 0) return;
    left_->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Scroll the scrolling part to the row without moving it sideways.
    int firstScrolling = std::min(frozen_, model_->columnCountTotal() - 1);
    right_->scrollTo(model_->index(row, firstScrolling));
}

int GridView::currentColumn() const {
    QModelIndex i = right_->selectionModel()->currentIndex();
    if (i.isValid() && right_->hasFocus()) return i.column();
    i = left_->selectionModel()->currentIndex();
    return i.isValid() ? i.column() : -1;
}

void GridView::editCell(int row, int col) {
    if (row < 0 || row >= model_->rowCount() || col < 0 || col >= model_->columnCountTotal()) return;
    if (!model_->column(col).edit) return;
    QTableView* v = col < frozen_ ? left_ : right_;
    QModelIndex i = model_->index(row, col);
    v->setCurrentIndex(i);
    v->edit(i);
}

void GridView::refresh() {
    int row = currentRow();
    model_->refresh();
    if (row >= model_->rowCount()) row = model_->rowCount() - 1;
    if (row >= 0) setCurrentRow(row);
}

bool GridView::typeSearch(const QString& chars) {
    if (searchColumn_ < 0 && !seek_) return false;
    QString candidate = search_ + chars;
    int row = seek_ ? seek_(candidate) : model_->findPrefix(searchColumn_, candidate);
    if (row < 0) return false;
    search_ = candidate;
    setCurrentRow(row);
    return true;
}

bool GridView::eventFilter(QObject* obj, QEvent* e) {
    if ((obj == left_ || obj == right_) && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            emit rowActivated(currentRow());
            return true;
        }
        if (spaceActivates_ && k->key() == Qt::Key_Space) {
            emit rowActivated(currentRow());
            return true;
        }
        if (searchColumn_ >= 0 || seek_) {
            if (k->key() == Qt::Key_Backspace) {
                if (!search_.isEmpty()) {
                    QString shorter = search_.left(search_.size() - 1);
                    search_.clear();
                    if (!shorter.isEmpty()) typeSearch(shorter);
                }
                return true;
            }
            QString t = k->text();
            if (!t.isEmpty() && t[0].isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                typeSearch(t);
                return true;
            }
            search_.clear();   // any other key ends the search word
        }
    }
    return QWidget::eventFilter(obj, e);
}

}  // namespace xq::winui

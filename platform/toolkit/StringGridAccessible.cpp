/*
 * Shows a StringGrid to screen readers and UI automation as a table whose cells are small
 * CellAccessible objects, made only when asked for. Qt builds the table through Factory on the
 * first query of a grid. cellAt makes a cell the first time it is asked for, registers it with
 * QAccessible and keeps its id in cells_ under the grid's packed key, so later queries get the
 * same interface. The grid reports changes through the static CountsChanged, CellWritten and
 * CurrentMoved. These drop cells past the new counts, and they post events only while a client is
 * active. Cells read their text, place and state from the grid on every call.
 */
#include "StringGridAccessible.h"

#include <QWindow>

#include "StringGrid.h"

namespace tk {

namespace {

// A cell's place in the grid's viewport while it shows there, else an empty rectangle.
QRect RectInView(const StringGrid *grid, int col, int row)
{
    // A hidden grid shows no cell, so every cell then reports an empty rectangle and counts as
    // offscreen.
    if (!grid->isVisible())
        return {};
    const QRect rect = grid->CellRect(col, row);
    // A cell partly in the viewport keeps its whole rectangle; only one wholly outside it counts
    // as not shown.
    return rect.intersects(grid->viewport()->rect()) ? rect : QRect();
}

// A cell reads the grid each time it is asked, so it never holds a stale text. The table owns
// its cells, so a cell's table outlives it.
class CellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    CellAccessible(StringGridAccessible *table, int col, int row) : table_(table), col_(col), row_(row) {}

    // A cell made before the grid shrank stays registered until ReleaseCellsOutside drops it, and
    // until then it reports itself invalid once its row or column is past the counts or the grid
    // is gone.
    bool isValid() const override
    {
        const StringGrid *grid = table_->Grid();
        return grid && row_ < grid->RowCount() && col_ < grid->ColCount();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return table_->window(); }
    QAccessibleInterface *parent() const override { return table_; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // Only the Name text carries the cell's string; every other text is empty.
    QString text(QAccessible::Text t) const override
    {
        const StringGrid *grid = table_->Grid();
        return t == QAccessible::Name && grid ? grid->Cells(col_, row_) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override { return QAccessible::Cell; }

    // Accessible rectangles are in global screen coordinates, so the viewport's place is mapped; a
    // cell not in view has no rectangle.
    QRect rect() const override
    {
        const StringGrid *grid = table_->Grid();
        const QRect inView = grid ? RectInView(grid, col_, row_) : QRect();
        if (inView.isEmpty())
            return {};
        return {grid->viewport()->mapToGlobal(inView.topLeft()), inView.size()};
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const StringGrid *grid = table_->Grid();
        if (!grid)
            return state;
        if (RectInView(grid, col_, row_).isEmpty())
            state.invisible = state.offscreen = true;
        // The heading takes no click and no key, so only data cells can become current.
        if (row_ >= grid->FixedRows())
            state.selectable = state.focusable = true;
        // The grid has a single current cell, which is reported both as selected and as focused.
        if (isSelected())
            state.selected = state.focused = true;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    bool isSelected() const override
    {
        const StringGrid *grid = table_->Grid();
        return grid && grid->Row() == row_ && grid->Col() == col_;
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return col_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return table_; }

private:
    StringGridAccessible *const table_;
    const int col_;
    const int row_;
};

// Only an object reported under StringGrid's class name gets a table; the constructor links it to
// the grid.
QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    if (object && className == QLatin1String(StringGrid::staticMetaObject.className()))
        return new StringGridAccessible(static_cast<StringGrid *>(object));
    return nullptr;
}

// A null cell, from an index outside the grid or a grid with no table, posts nothing.
void Announce(QAccessibleInterface *cell, QAccessible::Event type)
{
    if (!cell)
        return;
    QAccessibleEvent event(cell, type);
    QAccessible::updateAccessibility(&event);
}

// The query goes through Qt's cache, so the first call may create the table through Factory; note
// that cellAt takes the row first, unlike the grid's column-first calls.
QAccessibleInterface *CellOf(StringGrid *grid, int col, int row)
{
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    return table && table->tableInterface() ? table->tableInterface()->cellAt(row, col) : nullptr;
}

} // namespace

StringGridAccessible::StringGridAccessible(StringGrid *grid)
    : QAccessibleWidget(grid, QAccessible::Table), grid_(grid)
{
    // The grid keeps this pointer so that CountsChanged can reach the table without a query and
    // release its cells even when no client is active.
    grid->accessible_ = this;
}

StringGridAccessible::~StringGridAccessible()
{
    // Each cell registered by cellAt is deleted through its id; grid_ is null once the grid itself
    // is being destroyed, so the grid is then left untouched.
    for (const QAccessible::Id id : std::as_const(cells_))
        QAccessible::deleteAccessibleInterface(id);
    if (grid_)
        grid_->accessible_ = nullptr;
}

void StringGridAccessible::InstallFactory()
{
    // The static local is initialised once, so however often this runs, the factory is installed a
    // single time.
    static const bool installed = (QAccessible::installFactory(Factory), true);
    Q_UNUSED(installed);
}

void StringGridAccessible::CountsChanged(StringGrid *grid, int rowsBefore, int colsBefore)
{
    if (grid->accessible_)
        grid->accessible_->ReleaseCellsOutside();
    if (!QAccessible::isActive())
        return;
    using Change = QAccessibleTableModelChangeEvent;
    const int rows = grid->RowCount();
    const int cols = grid->ColCount();
    // The event stays a ModelReset when both counts changed, or neither did. For example, 10 rows
    // growing to 12 with 4 columns gives RowsInserted for rows 10 to 11 and columns 0 to 3. Going
    // from 10 rows to 7 gives RowsRemoved for rows 7 to 9.
    Change event(grid, Change::ModelReset);
    // Rows and columns come and go at the end only.
    if (cols == colsBefore) {
        event.setModelChangeType(rows > rowsBefore ? Change::RowsInserted : Change::RowsRemoved);
        event.setFirstRow(qMin(rows, rowsBefore));
        event.setLastRow(qMax(rows, rowsBefore) - 1);
        event.setFirstColumn(0);
        event.setLastColumn(cols - 1);
    } else if (rows == rowsBefore) {
        event.setModelChangeType(cols > colsBefore ? Change::ColumnsInserted : Change::ColumnsRemoved);
        event.setFirstColumn(qMin(cols, colsBefore));
        event.setLastColumn(qMax(cols, colsBefore) - 1);
        event.setFirstRow(0);
        event.setLastRow(rows - 1);
    }
    QAccessible::updateAccessibility(&event);
}

void StringGridAccessible::CellWritten(StringGrid *grid, int col, int row)
{
    // A log read writes thousands of cells out of view; only what shows is worth a word.
    if (QAccessible::isActive() && !RectInView(grid, col, row).isEmpty())
        Announce(CellOf(grid, col, row), QAccessible::NameChanged);
}

void StringGridAccessible::CurrentMoved(StringGrid *grid)
{
    // A row of -1 means there is no current cell, so there is nothing to focus.
    if (QAccessible::isActive() && grid->Row() >= 0)
        Announce(CellOf(grid, grid->Col(), grid->Row()), QAccessible::Focus);
}

void *StringGridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

int StringGridAccessible::rowCount() const
{
    return Grid() ? Grid()->RowCount() : 0;
}

int StringGridAccessible::columnCount() const
{
    return Grid() ? Grid()->ColCount() : 0;
}

int StringGridAccessible::childCount() const
{
    // Children are the cells in row-major order, heading rows included: 3 rows of 4 columns give
    // 12 children.
    return rowCount() * columnCount();
}

QAccessibleInterface *StringGridAccessible::child(int index) const
{
    const int cols = columnCount();
    // Index 6 with 4 columns is row 1, column 2; an index past the last cell falls to cellAt,
    // which returns null.
    return index >= 0 && cols > 0 ? cellAt(index / cols, index % cols) : nullptr;
}

// This inverts child(): row 1, column 2 with 4 columns gives 6. Only valid table cells of this
// very table get an index.
int StringGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    auto *cell = child ? const_cast<QAccessibleInterface *>(child)->tableCellInterface() : nullptr;
    if (!cell || !child->isValid() || child->parent() != this)
        return -1;
    return cell->rowIndex() * columnCount() + cell->columnIndex();
}

QAccessibleInterface *StringGridAccessible::childAt(int x, int y) const
{
    StringGrid *grid = Grid();
    if (!grid)
        return nullptr;
    // A point outside the viewport, such as over a scroll bar, has no cell; inside it, CellAt
    // decides which cell the point is on.
    const QPoint pos = grid->viewport()->mapFromGlobal(QPoint(x, y));
    int col = 0;
    int row = 0;
    if (!grid->viewport()->rect().contains(pos) || !grid->CellAt(pos, &col, &row))
        return nullptr;
    return cellAt(row, col);
}

QAccessibleInterface *StringGridAccessible::focusChild() const
{
    const StringGrid *grid = Grid();
    return grid && grid->Row() >= 0 ? cellAt(grid->Row(), grid->Col()) : nullptr;
}

// Indexes outside the counts give null. cells_ is mutable so that this const method can remember
// new cells, and const_cast gives a cell its table as parent.
QAccessibleInterface *StringGridAccessible::cellAt(int row, int column) const
{
    StringGrid *grid = Grid();
    if (!grid || row < 0 || column < 0 || row >= grid->RowCount() || column >= grid->ColCount())
        return nullptr;
    const quint64 key = StringGrid::Key(column, row);
    if (const auto known = cells_.constFind(key); known != cells_.constEnd())
        return QAccessible::accessibleInterface(*known);
    QAccessibleInterface *cell = new CellAccessible(const_cast<StringGridAccessible *>(this), column, row);
    cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

int StringGridAccessible::selectedCellCount() const
{
    // At most one cell is selected: the current one.
    return focusChild() ? 1 : 0;
}

QList<QAccessibleInterface *> StringGridAccessible::selectedCells() const
{
    if (QAccessibleInterface *current = focusChild())
        return {current};
    return {};
}

// Whatever the change, cells past the present counts are dropped; those inside are kept, since
// they read the grid afresh on every call.
void StringGridAccessible::modelChange(QAccessibleTableModelChangeEvent *)
{
    ReleaseCellsOutside();
}

void StringGridAccessible::ReleaseCellsOutside()
{
    const int rows = rowCount();
    const int cols = columnCount();
    // Keys are decoded as StringGrid::Key packs them: row in the high 32 bits, column in the low.
    // After a shrink to 5 rows, a cell keyed with row 7 is deleted and removed.
    cells_.removeIf([rows, cols](const QHash<quint64, QAccessible::Id>::iterator &it) {
        if (int(it.key() >> 32) < rows && int(quint32(it.key())) < cols)
            return false;
        QAccessible::deleteAccessibleInterface(it.value());
        return true;
    });
}

} // namespace tk

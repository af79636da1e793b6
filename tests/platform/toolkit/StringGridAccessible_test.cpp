/*
 * Checks the accessibility interface a StringGrid exposes: a table whose rows and columns follow
 * the grid, including the heading row 0, with cells addressed as (row, column) while the grid's
 * own SetCells takes (column, row). Cell interfaces are created once, reused on every lookup, read
 * the grid's text live, and are unregistered when a shrink or the grid's destruction removes them.
 * Cell states follow the current cell and the scrolling, and the heading row is never selectable.
 */
#include "StringGrid.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace tk;

namespace {

// Returns null when the grid has no table interface; NameAt dereferences the result unchecked.
QAccessibleTableInterface *TableOf(StringGrid &grid)
{
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&grid);
    return table ? table->tableInterface() : nullptr;
}

QString NameAt(StringGrid &grid, int row, int col)
{
    QAccessibleInterface *cell = TableOf(grid)->cellAt(row, col);
    return cell ? cell->text(QAccessible::Name) : QStringLiteral("<none>");
}

// A grid as the windows make one: a caption row, then data rows written at RowCount - 1.
void Fill(StringGrid &grid, int cols, int dataRows)
{
    // Grows the grid one row at a time, as the windows do; Fill(grid, 4, 3) gives 4 rows with
    // "caption c" in row 0 and "r.c" below, so row 3 column 1 reads "3.1".
    grid.SetColCount(cols);
    grid.SetRowCount(1);
    for (int c = 0; c < cols; ++c)
        grid.SetCells(c, 0, QStringLiteral("caption %1").arg(c));
    for (int r = 1; r <= dataRows; ++r) {
        grid.SetRowCount(r + 1);
        for (int c = 0; c < cols; ++c)
            grid.SetCells(c, r, QStringLiteral("%1.%2").arg(r).arg(c));
    }
}

} // namespace

TEST(StringGridAccessible, TableCountsFollowTheGrid)
{
    StringGrid grid;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->childCount(), 0);

    struct Step { int rows, cols; };
    // The steps shrink rows and columns separately, down to zero rows; childCount is always rows
    // times columns, for example 5 x 12 = 60.
    for (const Step step : {Step{1, 3}, Step{5, 3}, Step{5, 12}, Step{2, 12}, Step{2, 1}, Step{0, 1}}) {
        grid.SetRowCount(step.rows);
        grid.SetColCount(step.cols);
        EXPECT_EQ(table->tableInterface()->rowCount(), step.rows);
        EXPECT_EQ(table->tableInterface()->columnCount(), step.cols);
        EXPECT_EQ(table->childCount(), step.rows * step.cols);
    }
}

TEST(StringGridAccessible, CellsByRowAndColumnHeadingIncluded)
{
    StringGrid grid;
    Fill(grid, 4, 3);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&grid);
    QAccessibleTableInterface *t = table->tableInterface();

    EXPECT_EQ(NameAt(grid, 0, 2), "caption 2");
    EXPECT_EQ(NameAt(grid, 3, 1), "3.1");
    // The grid's order is (column, row), so this empties the cell read back at (2, 1).
    grid.SetCells(1, 2, {});
    EXPECT_EQ(NameAt(grid, 2, 1), "");   // an unwritten cell has an empty name
    // Fill(grid, 4, 3) leaves rows and columns 0 to 3, so index 4 and -1 find nothing.
    EXPECT_EQ(t->cellAt(4, 0), nullptr);
    EXPECT_EQ(t->cellAt(0, 4), nullptr);
    EXPECT_EQ(t->cellAt(-1, 0), nullptr);

    QAccessibleInterface *cell = t->cellAt(2, 3);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    ASSERT_NE(cell->tableCellInterface(), nullptr);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 2);
    EXPECT_EQ(cell->tableCellInterface()->columnIndex(), 3);
    EXPECT_EQ(cell->tableCellInterface()->table(), table);
    EXPECT_EQ(cell->parent(), table);
    // Children in row-major order, the same interface however a cell is reached.
    EXPECT_EQ(table->child(2 * 4 + 3), cell);
    EXPECT_EQ(table->indexOfChild(cell), 2 * 4 + 3);
    EXPECT_EQ(table->child(0)->text(QAccessible::Name), "caption 0");
    EXPECT_EQ(table->child(4 * 4), nullptr);
    EXPECT_EQ(QAccessible::accessibleInterface(QAccessible::uniqueId(cell)), cell);
}

TEST(StringGridAccessible, CellReadsWhatWasWrittenAfterItWasFirstRead)
{
    StringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(3);
    // The interface is taken before anything is written, and each text() call reads the grid's
    // current text.
    QAccessibleInterface *cell = TableOf(grid)->cellAt(2, 1);
    EXPECT_EQ(cell->text(QAccessible::Name), "");
    grid.SetCells(1, 2, QString::fromUtf8("10.12.2026 01:00:00"));
    EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8("10.12.2026 01:00:00"));
    grid.SetCells(1, 2, "7");
    // A lookup after writing returns the same pointer, so the cell is not rebuilt on each write.
    EXPECT_EQ(TableOf(grid)->cellAt(2, 1), cell);
    EXPECT_EQ(cell->text(QAccessible::Name), "7");
}

TEST(StringGridAccessible, CellsPastAShrinkAreReleased)
{
    StringGrid grid;
    Fill(grid, 3, 4);
    QAccessibleTableInterface *t = TableOf(grid);
    // Fill(grid, 3, 4) gives 5 rows and 3 columns, so (4, 0) sits in the last row and (0, 2) in
    // the last column.
    const QAccessible::Id kept = QAccessible::uniqueId(t->cellAt(1, 1));
    const QAccessible::Id pastRows = QAccessible::uniqueId(t->cellAt(4, 0));
    const QAccessible::Id pastCols = QAccessible::uniqueId(t->cellAt(0, 2));

    // A row shrink releases only the cells past the rows; the last column's cells survive until
    // the columns shrink.
    grid.SetRowCount(2);
    EXPECT_EQ(QAccessible::accessibleInterface(pastRows), nullptr);
    EXPECT_NE(QAccessible::accessibleInterface(pastCols), nullptr);
    grid.SetColCount(2);
    EXPECT_EQ(QAccessible::accessibleInterface(pastCols), nullptr);
    EXPECT_EQ(t->cellAt(4, 0), nullptr);
    EXPECT_EQ(t->cellAt(0, 2), nullptr);
    // A cell that survives both shrinks keeps its id.
    EXPECT_EQ(QAccessible::uniqueId(t->cellAt(1, 1)), kept);
    EXPECT_EQ(NameAt(grid, 1, 1), "1.1");

    // Grown again, the rows are new and empty, as the grid's own cells are.
    grid.SetRowCount(5);
    grid.SetColCount(3);
    EXPECT_EQ(NameAt(grid, 4, 0), "");
    EXPECT_EQ(NameAt(grid, 0, 2), "");
}

TEST(StringGridAccessible, CellsAreReleasedWithTheGrid)
{
    auto grid = std::make_unique<StringGrid>();
    Fill(*grid, 2, 2);
    const QAccessible::Id table = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(grid.get()));
    const QAccessible::Id cell = QAccessible::uniqueId(TableOf(*grid)->cellAt(2, 1));
    // Destroying the grid unregisters both the table and its cells.
    grid.reset();
    EXPECT_EQ(QAccessible::accessibleInterface(cell), nullptr);
    EXPECT_EQ(QAccessible::accessibleInterface(table), nullptr);
}

TEST(StringGridAccessible, CurrentCellIsSelectedAndFocused)
{
    StringGrid grid;
    // Ten rows' height, so row 40 starts out of view.
    grid.resize(300, 10 * grid.DefaultRowHeight());
    Fill(grid, 3, 40);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&grid);
    QAccessibleTableInterface *t = table->tableInterface();
    EXPECT_EQ(table->focusChild(), nullptr);
    EXPECT_EQ(t->selectedCellCount(), 0);

    // With no current cell, Down goes to the first data row, and Right then moves to column 1.
    QTest::keyClick(&grid, Qt::Key_Down);   // the first data cell
    QTest::keyClick(&grid, Qt::Key_Right);
    ASSERT_EQ(grid.Row(), 1);
    ASSERT_EQ(grid.Col(), 1);
    QAccessibleInterface *current = t->cellAt(1, 1);
    EXPECT_TRUE(current->state().selected);
    EXPECT_TRUE(current->state().focused);
    EXPECT_TRUE(current->tableCellInterface()->isSelected());
    EXPECT_EQ(table->focusChild(), current);
    EXPECT_EQ(t->selectedCells(), QList<QAccessibleInterface *>{current});

    // Other data cells can take the focus and the selection but have neither; heading cells can
    // take neither.
    const QAccessible::State other = t->cellAt(1, 0)->state();
    EXPECT_FALSE(other.selected || other.focused);
    EXPECT_TRUE(other.selectable && other.focusable);
    const QAccessible::State heading = t->cellAt(0, 1)->state();
    EXPECT_FALSE(heading.selectable || heading.focusable || heading.selected);

    // In view: where the grid paints it, on screen; a point there finds it.
    const QRect painted = grid.CellRect(1, 1);
    // The rectangle the grid paints in viewport coordinates, mapped to global screen coordinates.
    const QRect onScreen = current->rect();
    EXPECT_EQ(onScreen, QRect(grid.viewport()->mapToGlobal(painted.topLeft()), painted.size()));
    EXPECT_FALSE(current->state().invisible || current->state().offscreen);
    EXPECT_EQ(table->childAt(onScreen.center().x(), onScreen.center().y()), current);

    // Out of view below, then scrolled away above the top row while the heading stays.
    QAccessibleInterface *far = t->cellAt(40, 2);
    // A cell out of view reports both flags and an empty rectangle.
    EXPECT_TRUE(far->state().invisible && far->state().offscreen);
    EXPECT_TRUE(far->rect().isEmpty());
    // Ctrl+End scrolls to the last cell; the old current cell goes offscreen, while heading row 0
    // stays in view.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(grid.Row(), 40);
    ASSERT_EQ(grid.Col(), 2);
    EXPECT_FALSE(far->state().invisible || far->state().offscreen);
    EXPECT_TRUE(far->state().focused);
    EXPECT_FALSE(current->state().focused);
    EXPECT_TRUE(current->state().offscreen);
    EXPECT_TRUE(current->rect().isEmpty());
    EXPECT_FALSE(t->cellAt(0, 0)->state().offscreen);

    // A shrink that takes the current cell leaves none.
    grid.SetRowCount(10);
    EXPECT_EQ(table->focusChild(), nullptr);
    EXPECT_EQ(t->selectedCellCount(), 0);
}

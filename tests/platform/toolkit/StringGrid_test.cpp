#include "StringGrid.h"

#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tk;

TEST(StringGrid, CellsFollowTheProgramsRowArithmetic)
{
    StringGrid grid;
    grid.SetColCount(6);
    grid.SetRowCount(1);
    EXPECT_EQ(grid.ColCount(), 6);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_FALSE(grid.horizontalHeader()->isVisible() || grid.horizontalHeader()->isVisibleTo(&grid));
    EXPECT_FALSE(grid.verticalHeader()->isVisibleTo(&grid));

    // Row 0 holds the captions like any other row.
    grid.SetCells(0, 0, QString::fromUtf8("Адрес"));
    grid.SetCells(5, 0, QString::fromUtf8("Среда"));
    // A found device appends a row: RowCount + 1, written at RowCount - 1.
    for (int device = 1; device <= 3; ++device) {
        grid.SetRowCount(grid.RowCount() + 1);
        grid.SetCells(0, grid.RowCount() - 1, QString::number(device * 10));
    }
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cells(0, 0), QString::fromUtf8("Адрес"));
    EXPECT_EQ(grid.Cells(0, 3), "30");
    EXPECT_EQ(grid.Cells(1, 3), "");   // never written
    EXPECT_EQ(grid.Cells(9, 9), "");   // outside the grid

    // Shrinking keeps what is left, growing gives empty cells.
    grid.SetCells(3, 1, "x");
    grid.SetRowCount(2);
    grid.SetColCount(4);
    EXPECT_EQ(grid.Cells(0, 1), "10");
    EXPECT_EQ(grid.Cells(3, 1), "x");
    grid.SetRowCount(4);
    grid.SetColCount(6);
    EXPECT_EQ(grid.Cells(0, 3), "");
    EXPECT_EQ(grid.Cells(5, 0), "");
    EXPECT_EQ(grid.Cells(0, 0), QString::fromUtf8("Адрес"));

    // Writing outside the grid changes nothing.
    grid.SetCells(6, 0, "y");
    grid.SetCells(0, 4, "y");
    grid.SetCells(-1, 0, "y");
    EXPECT_EQ(grid.ColCount(), 6);
    EXPECT_EQ(grid.RowCount(), 4);

    // Overwriting a cell replaces its text.
    grid.SetCells(0, 1, "11");
    EXPECT_EQ(grid.Cells(0, 1), "11");
}

TEST(StringGrid, CellsAreNotEditable)
{
    StringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetCells(1, 1, "v");
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(grid.item(1, 1)->flags() & Qt::ItemIsEditable);
}

TEST(StringGrid, ColumnWidthsAndRowHeights)
{
    StringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(3);
    EXPECT_EQ(grid.DefaultColWidth(), 64);
    grid.SetColWidths(1, 200);
    EXPECT_EQ(grid.ColWidths(1), 200);
    // A new default width applies to every column, as in the program's layouts.
    grid.SetDefaultColWidth(70);
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(grid.ColWidths(col), 70);
    grid.SetColWidths(2, 110);
    EXPECT_EQ(grid.ColWidths(2), 110);
    grid.SetColCount(4);
    EXPECT_EQ(grid.ColWidths(3), 70);

    grid.SetDefaultRowHeight(15);
    EXPECT_EQ(grid.DefaultRowHeight(), 15);
    EXPECT_EQ(grid.rowHeight(0), 15);
    EXPECT_EQ(grid.rowHeight(2), 15);
    grid.SetRowCount(5);
    EXPECT_EQ(grid.rowHeight(4), 15);
}

TEST(StringGrid, FixedRowsArePaintedAsTheHeading)
{
    StringGrid grid;
    grid.resize(300, 200);
    grid.SetColCount(2);
    grid.SetRowCount(4);
    grid.SetDefaultRowHeight(20);
    grid.SetDefaultColWidth(100);
    // Cell (1, 0) has no item: the heading colour must not depend on one.
    grid.SetCells(0, 0, "caption");
    grid.SetCells(0, 2, "value");
    const QColor heading = grid.palette().color(QPalette::Button);
    const QColor base = grid.palette().color(QPalette::Base);
    ASSERT_NE(heading, base);

    auto pixel = [&](int col, int row) {
        const QImage image = grid.grab().toImage();
        const int x = grid.viewport()->x() + grid.columnViewportPosition(col) + grid.columnWidth(col) - 5;
        const int y = grid.viewport()->y() + grid.rowViewportPosition(row) + grid.rowHeight(row) / 2;
        return image.pixelColor(x * image.width() / grid.width(), y * image.height() / grid.height());
    };
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(pixel(1, 0), heading);
    EXPECT_EQ(pixel(0, 0), heading);
    EXPECT_EQ(pixel(1, 1), base);
    EXPECT_EQ(pixel(1, 3), base);

    grid.SetFixedRows(2);
    EXPECT_EQ(pixel(1, 1), heading);
    EXPECT_EQ(pixel(1, 2), base);
    grid.SetFixedRows(0);
    EXPECT_EQ(pixel(1, 0), base);
}

TEST(StringGrid, HeadingRowsCannotBeSelected)
{
    StringGrid grid;
    grid.resize(300, 200);
    grid.SetColCount(3);
    grid.SetRowCount(5);
    grid.SetDefaultRowHeight(20);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy clicks(&grid, &QTableWidget::cellClicked);

    auto cellCentre = [&](int col, int row) {
        return QPoint(grid.columnViewportPosition(col) + grid.columnWidth(col) / 2,
                      grid.rowViewportPosition(row) + grid.rowHeight(row) / 2);
    };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(1, 3));
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Col(), 1);
    ASSERT_EQ(clicks.count(), 1);

    // A click on the heading changes nothing and is no click on a cell.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(2, 0));
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(clicks.count(), 1);

    // The keyboard stops at the first data row.
    grid.setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(grid.viewport(), Qt::Key_Up);
    EXPECT_EQ(grid.Row(), 1);
    QTest::keyClick(grid.viewport(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid.Row(), 1);
    QTest::keyClick(grid.viewport(), Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 2);
}

TEST(StringGrid, TopRowScrollsWholeRowsBelowTheHeading)
{
    StringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetDefaultRowHeight(17);
    grid.resize(200, 17 * 6);
    EXPECT_EQ(grid.RowsThatFit(), 6);
    EXPECT_EQ(grid.TopRow(), 1);   // the first row under the heading
    // Rows just added can be scrolled to at once, before the grid is shown or laid out.
    grid.SetRowCount(30);
    grid.SetTopRow(10);
    EXPECT_EQ(grid.TopRow(), 10);
    EXPECT_EQ(grid.rowAt(0), 9);   // whole rows: row 9 begins at the top edge
    grid.SetTopRow(1);
    EXPECT_EQ(grid.TopRow(), 1);
}

#include "StringGrid.h"
#include "Scale.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace tk;

namespace {

// The colour the grid shows at a point of its viewport.
QColor PixelAt(StringGrid &grid, QPoint viewportPoint)
{
    const QImage image = grid.grab().toImage();
    const QPoint p = grid.viewport()->mapTo(&grid, viewportPoint);
    return image.pixelColor(p.x() * image.width() / grid.width(), p.y() * image.height() / grid.height());
}

// Whether anything but the background is painted inside a cell, away from its grid lines.
bool HasInk(StringGrid &grid, int col, int row, const QColor &background)
{
    const QImage image = grid.grab().toImage();
    const QRect cell = grid.CellRect(col, row).adjusted(1, 1, -2, -2);
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QPoint p = grid.viewport()->mapTo(&grid, QPoint(x, y));
            if (image.pixelColor(p.x() * image.width() / grid.width(), p.y() * image.height() / grid.height())
                != background)
                return true;
        }
    return false;
}

void ShowGrid(StringGrid &grid)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
}

} // namespace

TEST(StringGrid, CellsFollowTheProgramsRowArithmetic)
{
    StringGrid grid;
    grid.SetColCount(6);
    grid.SetRowCount(1);
    EXPECT_EQ(grid.ColCount(), 6);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_TRUE(grid.findChildren<QHeaderView *>().isEmpty());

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
    grid.SetColCount(7);
    grid.SetRowCount(5);
    EXPECT_EQ(grid.Cells(6, 0), "");
    EXPECT_EQ(grid.Cells(0, 4), "");

    // Overwriting a cell replaces its text.
    grid.SetCells(0, 1, "11");
    EXPECT_EQ(grid.Cells(0, 1), "11");
}

TEST(StringGrid, CellsAreNotEditable)
{
    StringGrid grid;
    grid.resize(300, 200);
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetCells(1, 1, "v");
    ShowGrid(grid);
    const QPoint cell = grid.CellRect(1, 1).center();
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell);
    QTest::keyClick(&grid, Qt::Key_F2);
    QTest::keyClicks(&grid, "x");
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_TRUE(grid.findChildren<QLineEdit *>().isEmpty());
    EXPECT_EQ(grid.Cells(1, 1), "v");
}

TEST(StringGrid, ColumnWidthsAndRowHeights)
{
    StringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(3);
    // Given in the program's pixels, read back scaled as on screen.
    EXPECT_EQ(grid.DefaultColWidth(), Scaled(64));
    grid.SetColWidths(1, 200);
    EXPECT_EQ(grid.ColWidths(1), Scaled(200));
    // A new default width applies to every column, as in the program's layouts.
    grid.SetDefaultColWidth(70);
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(grid.ColWidths(col), Scaled(70));
    grid.SetColWidths(2, 110);
    EXPECT_EQ(grid.ColWidths(2), Scaled(110));
    grid.SetColCount(4);
    EXPECT_EQ(grid.ColWidths(3), Scaled(70));
    EXPECT_EQ(grid.CellRect(3, 0).left(), 2 * Scaled(70) + Scaled(110));
    // A cell's text has its width less the margins and the grid line.
    EXPECT_EQ(grid.TextWidth(2), Scaled(110) - 5);
    EXPECT_EQ(grid.TextWidth(7), 0);

    grid.SetDefaultRowHeight(15);
    const int row = Scaled(15);
    EXPECT_EQ(grid.DefaultRowHeight(), row);
    EXPECT_EQ(grid.CellRect(0, 0).height(), row);
    EXPECT_EQ(grid.CellRect(0, 2).height(), row);
    grid.SetRowCount(5);
    EXPECT_EQ(grid.CellRect(0, 4).height(), row);
    EXPECT_EQ(grid.CellRect(0, 4).top(), 4 * row);
}

TEST(StringGrid, FixedRowsArePaintedAsTheHeading)
{
    StringGrid grid;
    grid.resize(300, 200);
    grid.SetColCount(2);
    grid.SetRowCount(4);
    grid.SetDefaultRowHeight(20);
    grid.SetDefaultColWidth(100);
    // Cell (1, 0) was never written: the heading colour must not depend on its text.
    grid.SetCells(0, 0, "caption");
    grid.SetCells(0, 2, "value");
    const QColor heading = grid.palette().color(QPalette::Button);
    const QColor base = grid.palette().color(QPalette::Base);
    ASSERT_NE(heading, base);

    auto pixel = [&](int col, int row) {
        const QRect cell = grid.CellRect(col, row);
        return PixelAt(grid, QPoint(cell.right() - 5, cell.center().y()));
    };
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(pixel(1, 0), heading);
    EXPECT_EQ(pixel(0, 0), heading);
    EXPECT_EQ(pixel(1, 1), base);
    EXPECT_EQ(pixel(1, 3), base);
    // The texts are painted, the empty cells are not.
    EXPECT_TRUE(HasInk(grid, 0, 0, heading));
    EXPECT_TRUE(HasInk(grid, 0, 2, base));
    EXPECT_FALSE(HasInk(grid, 1, 0, heading));
    EXPECT_FALSE(HasInk(grid, 1, 2, base));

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
    ShowGrid(grid);
    QSignalSpy clicks(&grid, &StringGrid::cellClicked);
    EXPECT_EQ(grid.Row(), -1);
    EXPECT_EQ(grid.Col(), -1);

    auto cellCentre = [&](int col, int row) { return grid.CellRect(col, row).center(); };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(1, 3));
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Col(), 1);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0], (QList<QVariant>{3, 1}));
    // The current cell is drawn highlighted.
    const QRect current = grid.CellRect(1, 3);
    EXPECT_EQ(PixelAt(grid, QPoint(current.right() - 5, current.center().y())),
              grid.palette().color(QPalette::Highlight));

    // A click or double click on the heading changes nothing and is no click on a cell.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(2, 0));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(2, 0));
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
    QTest::keyClick(grid.viewport(), Qt::Key_PageUp);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(clicks.count(), 1);   // moves by keyboard are no clicks

    // With no heading, row 0 is a data row like the others.
    grid.SetFixedRows(0);
    QTest::keyClick(grid.viewport(), Qt::Key_Up);
    EXPECT_EQ(grid.Row(), 0);
}

TEST(StringGrid, TopRowScrollsWholeRowsBelowTheHeading)
{
    StringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetDefaultRowHeight(17);
    const int row = grid.DefaultRowHeight();
    grid.resize(200, row * 6);
    EXPECT_EQ(grid.RowsThatFit(), 6);
    EXPECT_EQ(grid.TopRow(), 1);   // the first row under the heading
    // Rows just added can be scrolled to at once, before the grid is shown or laid out.
    grid.SetRowCount(30);
    grid.SetTopRow(10);
    EXPECT_EQ(grid.TopRow(), 10);
    EXPECT_EQ(grid.CellRect(0, 10).top(), row);   // whole rows: row 10 begins right under the heading
    EXPECT_TRUE(grid.CellRect(0, 9).isNull());
    grid.SetTopRow(1);
    EXPECT_EQ(grid.TopRow(), 1);
}

TEST(StringGrid, HeadingStaysWhileTheDataRowsScroll)
{
    StringGrid grid;
    grid.resize(300, 20 * 8);
    grid.SetColCount(2);
    grid.SetRowCount(40);
    grid.SetDefaultRowHeight(20);
    grid.SetDefaultColWidth(100);
    grid.SetCells(0, 0, "caption");
    for (int row = 1; row < 40; ++row)
        grid.SetCells(0, row, QString::number(row));
    ShowGrid(grid);
    const QColor heading = grid.palette().color(QPalette::Button);
    const QColor base = grid.palette().color(QPalette::Base);

    // The top row is clamped to the rows there are.
    grid.SetTopRow(-3);
    EXPECT_EQ(grid.TopRow(), 1);
    grid.SetTopRow(1000);
    const QRect last = grid.CellRect(0, 39);
    EXPECT_LE(last.bottom(), grid.viewport()->height() - 1);   // the last row is in view
    EXPECT_GT(last.bottom() + grid.DefaultRowHeight(), grid.viewport()->height() - 1);   // with no empty row below it
    const int top = grid.TopRow();
    EXPECT_GT(top, 20);

    grid.SetTopRow(12);
    EXPECT_EQ(grid.TopRow(), 12);
    EXPECT_EQ(grid.CellRect(0, 0).top(), 0);
    EXPECT_EQ(PixelAt(grid, QPoint(95, 10)), heading);
    EXPECT_TRUE(HasInk(grid, 0, 0, heading));
    EXPECT_EQ(PixelAt(grid, QPoint(95, 30)), base);
    EXPECT_EQ(grid.CellRect(0, 12).top(), grid.DefaultRowHeight());

    // A click right under the heading picks the top row, not the one scrolled away.
    QSignalSpy clicks(&grid, &StringGrid::cellClicked);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(grid.Row(), 12);
    EXPECT_EQ(clicks.count(), 1);
    // A click on the heading is still no click, however far the rows have scrolled.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_EQ(grid.Row(), 12);
    EXPECT_EQ(clicks.count(), 1);

    // The wheel scrolls the data rows only.
    QWheelEvent wheel(QPointF(50, 50), grid.viewport()->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120), Qt::NoButton,
                      {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &wheel);
    EXPECT_GT(grid.TopRow(), 12);
    EXPECT_EQ(grid.CellRect(0, 0).top(), 0);
}

TEST(StringGrid, KeyboardKeepsTheCurrentCellInView)
{
    StringGrid grid;
    grid.resize(250, 20 * 8);
    grid.SetColCount(6);
    grid.SetRowCount(50);
    grid.SetDefaultRowHeight(20);
    grid.SetDefaultColWidth(100);
    ShowGrid(grid);
    // Wider and longer than the view: both scroll bars; a small grid needs none.
    EXPECT_TRUE(grid.verticalScrollBar()->isVisible());
    EXPECT_TRUE(grid.horizontalScrollBar()->isVisible());
    const auto inView = [&](int col, int row) {
        const QRect cell = grid.CellRect(col, row);
        return !cell.isNull() && grid.viewport()->rect().contains(cell);
    };

    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Down);   // no current cell yet: the first data cell
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 0);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.Row(), 49);
    EXPECT_EQ(grid.Col(), 5);
    EXPECT_TRUE(inView(5, 49));
    EXPECT_GT(grid.horizontalScrollBar()->value(), 0);
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.Row(), 49);
    EXPECT_EQ(grid.Col(), 5);
    QTest::keyClick(&grid, Qt::Key_PageUp);
    EXPECT_LT(grid.Row(), 49);
    EXPECT_GT(grid.Row(), 40);
    EXPECT_TRUE(inView(5, grid.Row()));
    QTest::keyClick(&grid, Qt::Key_Home);
    EXPECT_EQ(grid.Col(), 0);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.TopRow(), 1);
    QTest::keyClick(&grid, Qt::Key_PageDown);
    EXPECT_GT(grid.Row(), 2);
    EXPECT_TRUE(inView(0, grid.Row()));

    // Dropping the current cell's row leaves no current cell.
    grid.SetRowCount(3);
    EXPECT_EQ(grid.Row(), -1);
    EXPECT_EQ(grid.Col(), -1);
    grid.SetColCount(2);
    QTRY_VERIFY(!grid.verticalScrollBar()->isVisible());
    QTRY_VERIFY(!grid.horizontalScrollBar()->isVisible());
}

#include "StringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace tk {

namespace {

// Paints the fixed rows as the heading: bold, on the button face, whether or not a cell has
// an item yet.
class HeadingDelegate : public QStyledItemDelegate {
public:
    explicit HeadingDelegate(StringGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.row() < grid_->FixedRows()) {
            option->font.setBold(true);
            option->backgroundBrush = grid_->palette().brush(QPalette::Button);
            option->palette.setColor(QPalette::Text, grid_->palette().color(QPalette::ButtonText));
        }
    }

private:
    StringGrid *grid_;
};

constexpr int kDefaultColWidth = 64;

} // namespace

StringGrid::StringGrid(QWidget *parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setItemDelegate(new HeadingDelegate(this));
    horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

QString StringGrid::Cells(int col, int row) const
{
    const QTableWidgetItem *cell = item(row, col);
    return cell ? cell->text() : QString();
}

void StringGrid::SetCells(int col, int row, const QString &text)
{
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return;   // a cell outside the grid holds nothing
    if (QTableWidgetItem *cell = item(row, col)) {
        cell->setText(text);
        return;
    }
    auto *cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setItem(row, col, cell);
}

int StringGrid::RowCount() const
{
    return rowCount();
}

void StringGrid::SetRowCount(int rows)
{
    setRowCount(qMax(0, rows));
}

int StringGrid::ColCount() const
{
    return columnCount();
}

void StringGrid::SetColCount(int cols)
{
    setColumnCount(qMax(0, cols));
}

int StringGrid::FixedRows() const
{
    return fixedRows_;
}

void StringGrid::SetFixedRows(int rows)
{
    fixedRows_ = qMax(0, rows);
    viewport()->update();
}

int StringGrid::ColWidths(int col) const
{
    return columnWidth(col);
}

void StringGrid::SetColWidths(int col, int width)
{
    setColumnWidth(col, width);
}

int StringGrid::DefaultColWidth() const
{
    return horizontalHeader()->defaultSectionSize();
}

// A new default width applies to every column, also to those already there.
void StringGrid::SetDefaultColWidth(int width)
{
    horizontalHeader()->setDefaultSectionSize(width);
    for (int col = 0; col < columnCount(); ++col)
        setColumnWidth(col, width);
}

int StringGrid::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void StringGrid::SetDefaultRowHeight(int height)
{
    // Qt keeps a row at least as high as its header's minimum, which the hidden header sets
    // from the font; the program's heights are small.
    verticalHeader()->setMinimumSectionSize(qMin(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
    for (int row = 0; row < rowCount(); ++row)
        setRowHeight(row, height);
}

int StringGrid::TopRow() const
{
    return fixedRows_ + verticalScrollBar()->value();
}

void StringGrid::SetTopRow(int row)
{
    // Rows just added may not have reached the scroll range yet.
    updateGeometries();
    verticalScrollBar()->setValue(row - fixedRows_);
}

int StringGrid::RowsThatFit() const
{
    const int rowHeight = DefaultRowHeight();
    return rowHeight > 0 ? height() / rowHeight : 0;
}

int StringGrid::Row() const
{
    return currentRow();
}

int StringGrid::Col() const
{
    return currentColumn();
}

QModelIndex StringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex index = QTableWidget::moveCursor(action, modifiers);
    if (!index.isValid() || index.row() >= fixedRows_)
        return index;
    if (fixedRows_ >= rowCount())
        return currentIndex();
    return model()->index(fixedRows_, index.column());
}

bool StringGrid::OnHeading(const QMouseEvent *e) const
{
    const QModelIndex index = indexAt(e->position().toPoint());
    return index.isValid() && index.row() < fixedRows_;
}

void StringGrid::mousePressEvent(QMouseEvent *e)
{
    headingPress_ = OnHeading(e);
    if (headingPress_) {
        e->accept();
        return;
    }
    QTableWidget::mousePressEvent(e);
}

void StringGrid::mouseMoveEvent(QMouseEvent *e)
{
    if (headingPress_ || OnHeading(e)) {
        e->accept();
        return;
    }
    QTableWidget::mouseMoveEvent(e);
}

void StringGrid::mouseReleaseEvent(QMouseEvent *e)
{
    // A release after a press on a data cell goes to Qt, which ends its drag state there.
    if (headingPress_) {
        headingPress_ = false;
        e->accept();
        return;
    }
    QTableWidget::mouseReleaseEvent(e);
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (OnHeading(e)) {
        e->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(e);
}

} // namespace tk

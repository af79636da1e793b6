/*
 * A scrolled grid of text cells painted straight onto the viewport, with no item model. Texts live
 * in a hash that holds only non-empty cells, and column widths live in a vector whose size is the
 * column count. The removal filters read the row from the key's high 32 bits and the column from
 * its low bits. Fixed rows at the top are bold headings that never scroll. The vertical scroll
 * value counts the data rows scrolled past, so TopRow is fixedRows_ plus that value. Setters
 * recompute the scroll bars and repaint. Mouse and keys move the current cell through MoveCurrent,
 * which scrolls it into view and notifies StringGridAccessible.
 */
#include "StringGrid.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

#include "Scale.h"
#include "StringGridAccessible.h"

namespace tk {

namespace {

// In program pixels; the constructor scales it.
constexpr int kDefaultColWidth = 64;
constexpr int kTextInset = 2;   // between a cell's edge and its text
constexpr int kHorizontalStep = 20;
// Used by minimumSizeHint to reserve room below the heading rows.
constexpr int kLeastDataRows = 3;   // in view however short the window gets

} // namespace

// The row height comes from the font plus the inset on both sides, so it is not scaled again.
StringGrid::StringGrid(QWidget *parent)
    : QAbstractScrollArea(parent), defaultColWidth_(Scaled(kDefaultColWidth)),
      rowHeight_(fontMetrics().height() + 2 * kTextInset)
{
    StringGridAccessible::InstallFactory();
    setFocusPolicy(Qt::StrongFocus);
    // One step is one row, because the vertical value counts rows; the horizontal value is in
    // pixels.
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(kHorizontalStep);
}

StringGrid::~StringGrid()
{
    // Qt releases the accessible table only after this part of the grid is gone.
    if (accessible_)
        accessible_->grid_ = nullptr;
}

QString StringGrid::Cells(int col, int row) const
{
    return cells_.value(Key(col, row));
}

// Writes outside the grid are ignored. The announcement is decided before the write, from the old
// text, and only when accessibility is active and the text changes.
void StringGrid::SetCells(int col, int row, const QString &text)
{
    if (row < 0 || col < 0 || row >= rows_ || col >= ColCount())
        return;
    const bool announce = QAccessible::isActive() && Cells(col, row) != text;
    // An empty text removes the entry, so the hash never holds an empty string.
    if (text.isEmpty())
        cells_.remove(Key(col, row));
    else
        cells_.insert(Key(col, row), text);
    viewport()->update();
    if (announce)
        StringGridAccessible::CellWritten(this, col, row);
}

int StringGrid::RowCount() const
{
    return rows_;
}

// A negative count becomes 0. Shrinking drops the cells in the removed rows and clears a current
// cell that was in them. CountsChanged is given the old row count.
void StringGrid::SetRowCount(int rows)
{
    rows = qMax(0, rows);
    const int before = rows_;
    if (rows < rows_)
        cells_.removeIf([rows](const QHash<quint64, QString>::iterator &it) { return int(it.key() >> 32) >= rows; });
    rows_ = rows;
    if (row_ >= rows_)
        row_ = col_ = -1;
    UpdateScrollBars();
    viewport()->update();
    if (rows != before)
        StringGridAccessible::CountsChanged(this, before, ColCount());
}

int StringGrid::ColCount() const
{
    return int(colWidths_.size());
}

void StringGrid::SetColCount(int cols)
{
    cols = qMax(0, cols);
    const int before = ColCount();
    if (cols < before)
        cells_.removeIf([cols](const QHash<quint64, QString>::iterator &it) { return int(quint32(it.key())) >= cols; });
    // New columns take defaultColWidth_, which is already scaled.
    colWidths_.resize(size_t(cols), defaultColWidth_);
    if (col_ >= cols)
        row_ = col_ = -1;
    UpdateScrollBars();
    viewport()->update();
    if (cols != before)
        StringGridAccessible::CountsChanged(this, rows_, before);
}

int StringGrid::FixedRows() const
{
    return fixedRows_;
}

// A current cell that becomes a heading row is cleared.
void StringGrid::SetFixedRows(int rows)
{
    fixedRows_ = qMax(0, rows);
    if (row_ >= 0 && row_ < fixedRows_)
        row_ = col_ = -1;
    UpdateScrollBars();
    viewport()->update();
}

int StringGrid::ColWidths(int col) const
{
    // Returns 0 outside the columns, and the scaled width otherwise, as on screen.
    return col >= 0 && col < ColCount() ? colWidths_[size_t(col)] : 0;
}

void StringGrid::SetColWidths(int col, int width)
{
    if (col < 0 || col >= ColCount())
        return;
    // Scaled here, so reading the width back gives the screen value: 64 at a factor of 1.25 reads
    // back as 80.
    colWidths_[size_t(col)] = qMax(0, Scaled(width));
    UpdateScrollBars();
    viewport()->update();
}

int StringGrid::DefaultColWidth() const
{
    return defaultColWidth_;
}

void StringGrid::SetDefaultColWidth(int width)
{
    // Every existing column is reset, so earlier per-column widths are lost.
    defaultColWidth_ = qMax(0, Scaled(width));
    std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
    UpdateScrollBars();
    viewport()->update();
}

int StringGrid::TextWidth(int col) const
{
    // Room for text: the width minus the inset on each side minus the 1 px grid line on the right,
    // so 64 gives 59.
    return qMax(0, ColWidths(col) - 2 * kTextInset - 1);
}

QFont StringGrid::CellFont(int row) const
{
    QFont f = font();
    // Rows below fixedRows_ are bold. paintEvent takes CellFont(fixedRows_) as plain and
    // CellFont(0) as bold.
    f.setBold(row < fixedRows_);
    return f;
}

int StringGrid::DefaultRowHeight() const
{
    return rowHeight_;
}

void StringGrid::SetDefaultRowHeight(int height)
{
    rowHeight_ = qMax(1, Scaled(height));
    UpdateScrollBars();
    viewport()->update();
}

int StringGrid::TopRow() const
{
    return fixedRows_ + verticalScrollBar()->value();
}

void StringGrid::SetTopRow(int row)
{
    // Rows just added may not have reached the scroll range yet, nor a grid resized while
    // hidden its viewport: lay that out at the grid's size now.
    if (testAttribute(Qt::WA_PendingResizeEvent))
        setViewportMargins(viewportMargins());
    UpdateScrollBars();
    // setValue clamps to the range, so a row past MaxTopRow ends at the last possible top.
    verticalScrollBar()->setValue(row - fixedRows_);
}

QSize StringGrid::minimumSizeHint() const
{
    QSize hint = QAbstractScrollArea::minimumSizeHint();
    // Room for the headings plus three data rows, the frame on both sides and the horizontal
    // scroll bar.
    const int rows = (fixedRows_ + kLeastDataRows) * rowHeight_;
    hint.setHeight(qMax(hint.height(), rows + 2 * frameWidth() + horizontalScrollBar()->sizeHint().height()));
    return hint;
}

int StringGrid::RowsThatFit() const
{
    // Uses the whole widget height, frame and scroll bar included, not the viewport's.
    return height() / rowHeight_;
}

int StringGrid::Row() const
{
    return row_;
}

int StringGrid::Col() const
{
    return col_;
}

int StringGrid::ColLeft(int col) const
{
    int left = 0;
    for (int c = 0; c < col; ++c)
        left += colWidths_[size_t(c)];
    return left;
}

int StringGrid::TotalWidth() const
{
    return ColLeft(ColCount());
}

// Returns an empty rect outside the grid and for data rows scrolled above the top. Heading rows
// keep their fixed place. With 1 heading row and TopRow 5, row 7 lies at y = (1 + 7 − 5) × height
// = 3 rows down.
QRect StringGrid::CellRect(int col, int row) const
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= rows_)
        return {};
    const int heading = HeadingRows();
    int y = row * rowHeight_;
    if (row >= heading) {
        if (row < TopRow())
            return {};
        y = (heading + row - TopRow()) * rowHeight_;
    }
    return {ColLeft(col) - horizontalScrollBar()->value(), y, colWidths_[size_t(col)], rowHeight_};
}

// Points below the last row or right of the last column return false and leave col and row
// untouched.
bool StringGrid::CellAt(const QPoint &pos, int *col, int *row) const
{
    if (pos.y() < 0 || pos.x() < 0)
        return false;
    const int heading = HeadingRows();
    int r = pos.y() / rowHeight_;
    if (r >= heading)
        r = TopRow() + r - heading;
    if (r >= rows_)
        return false;
    int x = pos.x() + horizontalScrollBar()->value();
    for (int c = 0; c < ColCount(); ++c) {
        x -= colWidths_[size_t(c)];
        if (x < 0) {
            *col = c;
            *row = r;
            return true;
        }
    }
    return false;
}

int StringGrid::HeadingRows() const
{
    // Capped by rows_, so a fixedRows_ larger than the row count does not reserve heading space
    // for rows that are absent.
    return qMin(fixedRows_, rows_);
}

int StringGrid::DataRowsInView() const
{
    // At least 1, so paging and scrolling into view still move in a viewport shorter than one row.
    return qMax(1, viewport()->height() / rowHeight_ - HeadingRows());
}

int StringGrid::MaxTopRow() const
{
    // With 20 rows, 1 fixed and 10 in view, this gives 1 + 9 = 10, so rows 10 to 19 fill the view.
    return fixedRows_ + qMax(0, rows_ - fixedRows_ - DataRowsInView());
}

void StringGrid::UpdateScrollBars()
{
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, MaxTopRow() - fixedRows_);
    v->setPageStep(DataRowsInView());
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, qMax(0, TotalWidth() - viewport()->width()));
    h->setPageStep(viewport()->width());
}

void StringGrid::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollBars();
}

// Painting reads the scroll values itself, so a repaint is enough and the deltas are ignored.
void StringGrid::scrollContentsBy(int, int)
{
    viewport()->update();
}

void StringGrid::paintEvent(QPaintEvent *e)
{
    QPainter painter(viewport());
    const QRect dirty = e->rect();
    const QPalette &pal = palette();
    QStyleOption option;
    option.initFrom(this);
    const QColor lineColor = QColor::fromRgba(uint(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const QFont plain = CellFont(fixedRows_);
    const QFont bold = CellFont(0);
    const int viewWidth = viewport()->width();
    const int viewHeight = viewport()->height();
    const int scrollX = horizontalScrollBar()->value();

    const auto paintRow = [&](int row, int y, bool heading) {
        // Rows outside the dirty rect are skipped. Columns stop at the view width.
        if (y > dirty.bottom() || y + rowHeight_ <= dirty.top())
            return;
        painter.setFont(heading ? bold : plain);
        int x = -scrollX;
        for (int col = 0; col < ColCount() && x < viewWidth; ++col) {
            const QRect cell(x, y, colWidths_[size_t(col)], rowHeight_);
            x += cell.width();
            if (cell.right() < dirty.left() || cell.left() > dirty.right())
                continue;
            const bool current = !heading && row == row_ && col == col_;
            // Only headings and the current cell are filled; other cells keep the viewport
            // background.
            if (heading)
                painter.fillRect(cell, pal.brush(QPalette::Button));
            else if (current)
                painter.fillRect(cell, pal.brush(QPalette::Highlight));
            // Each cell draws its right and bottom lines, so neighbouring cells together form the
            // grid.
            painter.setPen(lineColor);
            painter.drawLine(cell.topRight(), cell.bottomRight());
            painter.drawLine(cell.bottomLeft(), cell.bottomRight());
            const auto text = cells_.constFind(Key(col, row));
            if (text == cells_.constEnd())
                continue;
            painter.setPen(pal.color(heading   ? QPalette::ButtonText
                                     : current ? QPalette::HighlightedText
                                               : QPalette::Text));
            painter.drawText(cell.adjusted(kTextInset, 0, -kTextInset - 1, -1),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *text);
        }
    };

    const int heading = HeadingRows();
    for (int row = 0; row < heading; ++row)
        paintRow(row, row * rowHeight_, true);
    int y = heading * rowHeight_;
    // Data rows from TopRow until the view is full.
    for (int row = TopRow(); row < rows_ && y < viewHeight; ++row, y += rowHeight_)
        paintRow(row, y, false);
}

void StringGrid::mousePressEvent(QMouseEvent *e)
{
    // Cleared first, so a press that misses the cells cannot pair with a later release.
    pressedRow_ = pressedCol_ = -1;
    int col = 0;
    int row = 0;
    if (e->button() != Qt::LeftButton || !CellAt(e->position().toPoint(), &col, &row) || row < fixedRows_) {
        e->accept();   // the heading and the space beside the cells take no click
        return;
    }
    pressedRow_ = row;
    pressedCol_ = col;
    MoveCurrent(col, row);
    e->accept();
}

void StringGrid::mouseReleaseEvent(QMouseEvent *e)
{
    int col = 0;
    int row = 0;
    // A click counts only when the release is on the same cell as the press. The signal gives row
    // before col.
    const bool onPressed = pressedRow_ >= 0 && e->button() == Qt::LeftButton
                           && CellAt(e->position().toPoint(), &col, &row) && row == pressedRow_
                           && col == pressedCol_;
    pressedRow_ = pressedCol_ = -1;
    e->accept();
    if (onPressed)
        emit cellClicked(row, col);
}

// The second press of a double click is a press like the first, so it ends in a click too.
void StringGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The second release then emits cellClicked again, so a double click yields two clicks.
    mousePressEvent(e);
}

void StringGrid::keyPressEvent(QKeyEvent *e)
{
    const int first = fixedRows_;
    const int last = rows_ - 1;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    int row = row_;
    int col = col_;
    switch (e->key()) {
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_Left: --col; break;
    case Qt::Key_Right: ++col; break;
    // Paging moves by the number of data rows in view; the clamp below stops it at the first or
    // last data row.
    case Qt::Key_PageUp: row -= DataRowsInView(); break;
    case Qt::Key_PageDown: row += DataRowsInView(); break;
    case Qt::Key_Home:
        col = 0;
        row = ctrl ? first : row;
        break;
    case Qt::Key_End:
        col = ColCount() - 1;
        row = ctrl ? last : row;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    e->accept();
    // Without data rows or columns the key is still accepted, but nothing moves.
    if (first > last || ColCount() == 0)
        return;
    // This applies to every move key, End and PageDown included.
    if (row_ < 0) {
        // With no current cell yet, the first move key picks the first data cell.
        row = first;
        col = 0;
    }
    // The clamp keeps the current cell inside the data rows, so Down on the last row stays there.
    MoveCurrent(std::clamp(col, 0, ColCount() - 1), std::clamp(row, first, last));
}

void StringGrid::MoveCurrent(int col, int row)
{
    // Compared before the write; scrolling and repainting happen even when the cell does not
    // change.
    const bool moved = row != row_ || col != col_;
    row_ = row;
    col_ = col;
    ScrollIntoView(col, row);
    viewport()->update();
    if (moved)
        StringGridAccessible::CurrentMoved(this);
}

void StringGrid::ScrollIntoView(int col, int row)
{
    const int top = TopRow();
    const int inView = DataRowsInView();
    // A row above the view becomes the top; a row below it becomes the last row in view.
    if (row < top)
        SetTopRow(row);
    else if (row >= top + inView)
        SetTopRow(row - inView + 1);
    QScrollBar *h = horizontalScrollBar();
    const int left = ColLeft(col);
    const int right = left + colWidths_[size_t(col)];
    int x = h->value();
    // The right edge is checked first and the left edge last, so a column wider than the viewport
    // shows its left edge.
    if (right > x + viewport()->width())
        x = right - viewport()->width();
    if (left < x)
        x = left;
    h->setValue(x);
}

} // namespace tk

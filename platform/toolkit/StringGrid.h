// The string grid: a light table of our own that paints its cells itself. Only cells that were
// written hold a string, so a table of thousands of empty rows costs nothing at start-up; it
// has no item model, no header views and no editor. Row 0 onwards are the program's rows: the
// first FixedRows are the heading, painted bold and kept in place while the data rows scroll.
// Used in layouts as a promoted widget (header "StringGrid.h", class tk::StringGrid). Screen
// readers and UI automation read it as a table (StringGridAccessible.h).
#pragma once
#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QString>
#include <vector>

namespace tk {

class StringGridAccessible;

class StringGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit StringGrid(QWidget *parent = nullptr);
    ~StringGrid() override;
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &text);   // outside the grid: ignored
    int RowCount() const;
    void SetRowCount(int rows);      // shrinking drops the cells outside
    int ColCount() const;
    void SetColCount(int cols);
    int FixedRows() const;           // rows kept as the heading, 1 by default
    void SetFixedRows(int rows);
    // Widths and heights are set in the program's pixels and read back scaled (Scale.h).
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int DefaultColWidth() const;
    void SetDefaultColWidth(int width);      // applies to every column, also existing ones
    // The room a cell's text has in a column (its width less the margins and the grid line), and
    // the font a row's texts are drawn in: the heading is bold.
    int TextWidth(int col) const;
    QFont CellFont(int row) const;
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int height);    // the one height of every row
    // The first data row in view, right under the heading; the grid scrolls a whole row at a time.
    int TopRow() const;
    void SetTopRow(int row);         // clamped to the rows there are to scroll
    // How many rows of the default height the grid's height holds.
    int RowsThatFit() const;
    int Row() const;                 // current data row, -1 for none
    int Col() const;
    // A cell's place in the viewport; empty for a cell outside the grid or scrolled away above
    // the top row.
    QRect CellRect(int col, int row) const;

    // A window shortened to fit its screen keeps the heading and a few data rows in view.
    QSize minimumSizeHint() const override;

    // What the layouts' generated code calls for their row and column counts.
    void setRowCount(int rows) { SetRowCount(rows); }
    void setColumnCount(int cols) { SetColCount(cols); }

signals:
    // A click on a data cell, after it became the current cell.
    void cellClicked(int row, int column);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    friend class StringGridAccessible;
    static quint64 Key(int col, int row) { return quint64(quint32(row)) << 32 | quint32(col); }
    int ColLeft(int col) const;
    int TotalWidth() const;
    int HeadingRows() const;         // the heading rows there are, at most the row count
    int DataRowsInView() const;      // whole data rows under the heading, at least 1
    int MaxTopRow() const;
    bool CellAt(const QPoint &pos, int *col, int *row) const;
    void UpdateScrollBars();
    void MoveCurrent(int col, int row);
    void ScrollIntoView(int col, int row);

    QHash<quint64, QString> cells_;
    std::vector<int> colWidths_;
    int rows_ = 0;
    int fixedRows_ = 1;
    int defaultColWidth_;
    int rowHeight_;
    int row_ = -1;
    int col_ = -1;
    int pressedRow_ = -1;
    int pressedCol_ = -1;
    StringGridAccessible *accessible_ = nullptr;   // while a client has asked for the table
};

} // namespace tk

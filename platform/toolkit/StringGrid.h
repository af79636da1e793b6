// The string grid: a QTableWidget whose row 0 is an ordinary row styled as the heading
// (Qt's own headers hidden), so the program's row arithmetic stays its own.
// Used in layouts as a promoted QTableWidget (header "StringGrid.h", class tk::StringGrid).
#pragma once
#include <QTableWidget>

namespace tk {

class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit StringGrid(QWidget *parent = nullptr);
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &text);
    int RowCount() const;
    void SetRowCount(int rows);
    int ColCount() const;
    void SetColCount(int cols);
    int FixedRows() const;           // rows styled as heading, 1 by default
    void SetFixedRows(int rows);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int DefaultColWidth() const;
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int height);   // applies to every row, as DefaultColWidth to columns
    // The first non-heading row in view; the grid scrolls a whole row at a time.
    int TopRow() const;
    void SetTopRow(int row);
    // How many rows of the default height the grid's height holds.
    int RowsThatFit() const;
    int Row() const;                 // selected row, -1 for none
    int Col() const;

protected:
    // The heading rows are fixed: they cannot be selected by mouse or keyboard.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    bool OnHeading(const QMouseEvent *e) const;
    int fixedRows_ = 1;
    bool headingPress_ = false;
};

} // namespace tk

// The string grid as an accessible table, for screen readers and UI automation. Nothing of it
// exists until a client asks for a grid: the grid installs a factory, the table is made on the
// first query, and a cell's interface when that cell is first asked for. The table's rows are the
// grid's rows, heading rows included; its children are the cells in row-major order. The grid
// announces its changes through the static functions below, which do nothing without a client.
#pragma once
#include <QAccessibleWidget>
#include <QHash>

namespace tk {

class StringGrid;

class StringGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit StringGridAccessible(StringGrid *grid);
    ~StringGridAccessible() override;

    static void InstallFactory();
    // The row or column count went from rowsBefore x colsBefore to what the grid has now.
    static void CountsChanged(StringGrid *grid, int rowsBefore, int colsBefore);
    static void CellWritten(StringGrid *grid, int col, int row);
    static void CurrentMoved(StringGrid *grid);

    void *interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    // The grid selects a single cell, never a whole row or column.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

    // The grid, none once it is being destroyed.
    StringGrid *Grid() const { return grid_; }

private:
    friend class StringGrid;
    void ReleaseCellsOutside();

    StringGrid *grid_;
    mutable QHash<quint64, QAccessible::Id> cells_;
};

} // namespace tk

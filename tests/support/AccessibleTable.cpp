/*
 * Reads a table widget's size and cell names through its accessible table interface. Each public
 * function looks the interface up again through TableOf, which records a non-fatal test failure
 * and yields null when the widget is null or offers no table, so callers return 0 or an empty
 * value instead of crashing.
 */
#include "AccessibleTable.h"

#include <QAccessible>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

QAccessibleTableInterface *TableOf(QWidget *table)
{
    QAccessibleInterface *iface = table ? QAccessible::queryAccessibleInterface(table) : nullptr;
    QAccessibleTableInterface *t = iface ? iface->tableInterface() : nullptr;
    if (!t)
        ADD_FAILURE() << "the widget offers no accessible table";
    return t;
}

} // namespace

int AccessibleRowCount(QWidget *table)
{
    QAccessibleTableInterface *t = TableOf(table);
    return t ? t->rowCount() : 0;
}

int AccessibleColumnCount(QWidget *table)
{
    QAccessibleTableInterface *t = TableOf(table);
    return t ? t->columnCount() : 0;
}

QString AccessibleCell(QWidget *table, int row, int col)
{
    QAccessibleTableInterface *t = TableOf(table);
    if (!t)
        return {};
    // cellAt can give null for a position outside the table, and that is reported as its own
    // failure with the position.
    QAccessibleInterface *cell = t->cellAt(row, col);
    if (!cell) {
        ADD_FAILURE() << "no accessible cell at row " << row << ", column " << col;
        return {};
    }
    return cell->text(QAccessible::Name);
}

QStringList AccessibleRow(QWidget *table, int row)
{
    QStringList names;
    // When the table interface is missing, the count is 0 after one failure, so the loop adds
    // nothing and the row comes back empty.
    const int cols = AccessibleColumnCount(table);
    for (int c = 0; c < cols; ++c)
        names << AccessibleCell(table, row, c);
    return names;
}

} // namespace testsupport

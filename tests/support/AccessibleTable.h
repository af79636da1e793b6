// A table widget's text as an assistive client reads it, through Qt's accessibility interface
// (the interface a screen reader or an AT-SPI test driver gets), not through the widget's own
// accessors: what these return is what such a client would see.
//
//   AccessibleRowCount(w), AccessibleColumnCount(w)   the table's size, heading rows included
//   AccessibleCell(w, row, col)                        one cell's name ("" when unwritten)
//   AccessibleRow(w, row)                              a whole row's names
//
// All fail the running test (and return 0 / "" / {}) when w offers no table interface.
#pragma once
#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

int AccessibleRowCount(QWidget *table);
int AccessibleColumnCount(QWidget *table);
QString AccessibleCell(QWidget *table, int row, int col);
QStringList AccessibleRow(QWidget *table, int row);

} // namespace testsupport

// What a screen reader or UI automation client costs the string grid: a walk over every cell of a
// full hour table (1,665 rows of 12 columns) through the accessible table, reading each cell's
// name, rectangle and states, the first time (each cell's interface made) and again (each found).
// The client's own transport (AT-SPI over the message bus) comes on top. Prints figures.
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

#include "StringGrid.h"

namespace {

constexpr int kRows = 1665;
constexpr int kCols = 12;

double WalkMs(QAccessibleTableInterface *table, qsizetype *chars)
{
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            QAccessibleInterface *cell = table->cellAt(r, c);
            *chars += cell->text(QAccessible::Name).size();
            *chars += cell->rect().width() + int(cell->state().offscreen);
        }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tk::StringGrid grid;
    grid.resize(800, 500);
    grid.SetColCount(kCols);
    grid.SetRowCount(kRows);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            grid.SetCells(c, r, r == 0 ? QStringLiteral("caption %1").arg(c) : QStringLiteral("%1.%2").arg(r).arg(c));
    grid.show();
    QApplication::processEvents();

    QAccessibleTableInterface *table = QAccessible::queryAccessibleInterface(&grid)->tableInterface();
    qsizetype chars = 0;
    const double first = WalkMs(table, &chars);
    const double again = WalkMs(table, &chars);
    std::printf("every cell of %d x %d: first walk %.1f ms, again %.1f ms (%lld)\n", kRows, kCols, first, again,
                static_cast<long long>(chars));
    return 0;
}

/*
 * Builds the text of the bench exports from a cell reader over a table, with no file work. The
 * technology export always uses ";" and ".csv". The flow-test export chooses between all ten
 * columns and a reduced set, and can add offsets to three of them.
 */
#include "BenchExport.h"

#include <QStringList>

#include <span>

namespace bench {

namespace {
const QString LineEnd = QStringLiteral("\r\n");
constexpr int TechnologyColumns = 14;
} // namespace

archive::ExportTarget TechnologyExportTarget(const QString &chosen, int)
{
    if (chosen.contains(QLatin1String(".csv")))
        return {chosen, u';'};
    return {chosen + QStringLiteral(".csv"), u';'};
}

QString TechnologyExportText(int rowCount, const CellReader &cell)
{
    QString text;
    // The loop stops at the first row whose column 0 is empty, so rows after a gap are not
    // written.
    for (int row = 0; row < rowCount && !cell(0, row).isEmpty(); ++row) {
        for (int col = 0; col < TechnologyColumns; ++col)
            text += cell(col, row) + u';';
        text += LineEnd;
    }
    return text;
}

QString FlowTestExportText(int first, int last, const CellReader &cell, bool reduced, bool shift, QChar sep)
{
    struct Field {
        int col;
        int shift;
    };
    static const Field full[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}};
    // The second number is the offset added when shift is set; 0 leaves the cell as it stands.
    static const Field fewer[] = {{0, 0}, {1, 470}, {3, 0}, {4, 480}, {7, 0}, {8, 500}, {9, 0}};
    const std::span<const Field> fields = reduced ? std::span<const Field>(fewer) : std::span<const Field>(full);
    QString text;
    for (int row = first; row <= last; ++row) {
        QStringList line;
        for (const Field &f : fields) {
            const QString value = cell(f.col, row);
            // toInt gives 0 for text that is not a number, so such a cell becomes the bare offset;
            // "12" in column 1 becomes "482".
            line << (shift && f.shift ? QString::number(value.toInt() + f.shift) : value);
        }
        // Unlike the other exports, no separator follows the last field.
        text += line.join(sep) + LineEnd;
    }
    return text;
}

} // namespace bench

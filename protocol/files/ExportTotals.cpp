/*
 * Finds the first data row of an archive export by where the caption row ends, and returns that
 * row's energy, volume and mass fields decoded from code page 1251.
 */
#include "ExportTotals.h"

#include <QStringList>

#include "ValueFormat.h"

namespace archive {

std::optional<std::array<QString, 3>> ExportFirstRowTotals(const QByteArray &bytes)
{
    const QByteArray text = bytes.left(ExportReadLimit);
    const qsizetype end = text.indexOf(QByteArrayLiteral(".;\r"));
    if (end < 0)
        return std::nullopt;
    const qsizetype start = end + 4;   // past the CR's LF
    qsizetype stop = start;
    // The row ends at CR or LF, or at the read limit when it has neither.
    while (stop < text.size() && text[stop] != '\r' && text[stop] != '\n')
        ++stop;
    const QStringList fields = Cp1251ToUtf8(text.mid(start, stop - start)).split(u';');
    if (fields.size() < 4)
        return std::nullopt;
    return std::array<QString, 3>{fields[1], fields[2], fields[3]};
}

} // namespace archive

// The totals an archive export holds in its first data row, read back as the initial values of
// a meter: the file is code page 1251 text; the caption row ends with ".", ";", CR (its last
// caption ends with a full stop), and the row after it, past its LF, is the first data row,
// whose second, third and fourth ";"-separated fields are the energy, volume and mass, taken as
// they stand. Only the first 128,000 bytes of a file are read.
#pragma once
#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace archive {

constexpr qsizetype ExportReadLimit = 128000;

// None for a text without the caption row's end (a tab-separated export, or no export at all)
// or a first data row of fewer than four fields.
std::optional<std::array<QString, 3>> ExportFirstRowTotals(const QByteArray &bytes);

} // namespace archive

// What the record decoders' tests share: records built from hex runs, and the cells a decoder
// wrote, looked up by column.
#pragma once
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "McArchiveRecords.h"

namespace recordtest {

using Bytes = std::vector<quint8>;

// A record of `size` bytes, zero but for the hex runs given at their offsets.
inline Bytes Record(std::size_t size, std::initializer_list<std::pair<std::size_t, const char *>> runs)
{
    Bytes r(size, 0);
    for (const auto &[at, hex] : runs) {
        const QByteArray bytes = QByteArray::fromHex(QByteArray(hex));
        for (int i = 0; i < bytes.size(); ++i)
            r.at(at + std::size_t(i)) = quint8(bytes[i]);
    }
    return r;
}

inline QString CellText(const std::vector<archive::Cell> &cells, int col)
{
    for (const archive::Cell &c : cells)
        if (c.col == col)
            return c.text;
    return QStringLiteral("<none>");
}

inline std::vector<int> Columns(const std::vector<archive::Cell> &cells)
{
    std::vector<int> cols;
    for (const archive::Cell &c : cells)
        cols.push_back(c.col);
    std::sort(cols.begin(), cols.end());
    return cols;
}

} // namespace recordtest

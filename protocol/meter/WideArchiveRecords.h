// The 64-byte hour, day, month and year records of the Us family above firmware 0x114 and of the
// newer Mc family as the cells of a table row. Quantities are 32-bit and divided in single
// precision; the normal-operation count gives the derived abnormal time of column 7. The Us hour
// log reads a missing count (0xFFFF) as 0; the newer Mc family shows "--" in every log, keeps 2
// decimals for V and M in its month log and carries four service values in bytes 48 to 55.
#pragma once
#include <QtGlobal>

#include <span>
#include <vector>

#include "McArchiveRecords.h"

namespace archive {

enum class WideFamily { Us, NewerMc };

constexpr int WideRecordSize = 64;

// One non-empty record of the log (LogHour .. LogYear).
std::vector<Cell> WideArchiveCells(WideFamily family, int logKind, std::span<const quint8> record, int fwVersion,
                                   int editionCode);

} // namespace archive

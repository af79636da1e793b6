// The radio-packet log's 64-byte records as the cells of a packet table row: column 0 the record
// time, 1 the packet number, 2 the packet in hex, 3 its kind and 4 its values. The record time is
// big-endian; the values inside the packet are little-endian.
#pragma once
#include <QString>
#include <QtGlobal>

#include <span>
#include <vector>

#include "McArchiveRecords.h"

namespace archive {

// One non-empty record (64 bytes). A packet of no known kind leaves columns 3 and 4 unwritten.
std::vector<Cell> RadioPacketCells(std::span<const quint8> record);

} // namespace archive

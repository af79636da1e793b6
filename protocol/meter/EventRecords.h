// The event-log records of every meter family and firmware generation as the cells of an event
// table row: column 0 the time, 1 the event text, 2 to 4 flow and temperatures, 6 the service
// bytes and 7 the raw event bytes. Which of them a record fills depends on its form and on the
// edition (measured values of time-stamped records and columns 6 and 7 in the factory edition).
// Every value is unsigned: a temperature of 0xFFFF reads 655.35.
#pragma once
#include <QString>
#include <QtGlobal>

#include <span>
#include <vector>

#include "ArchiveValues.h"
#include "McArchiveRecords.h"

namespace archive {

// The Mc family's four record forms (firmware up to 0x1500): a packed date with five state codes
// in 16 bytes (up to 0x515) and in 32 bytes (to 0x799), Unix seconds with the state codes (to
// 0x999), Unix seconds with an event code and its flags (above).
enum class McEventForm { Packed16, Packed32, StampStates, StampCode };
McEventForm McEventFormOf(int fwVersion);
DateField McEventDateField(int fwVersion);

// One non-empty record of the Mc family (16 or 32 bytes by the form).
std::vector<Cell> McEventCells(std::span<const quint8> record, int fwVersion, int editionCode);

// One non-empty 64-byte record of the Us family above 0x114 (withCounters: a record whose byte
// 20 has bit 0 set shows its counters in the factory edition) or of the newer Mc family.
std::vector<Cell> WideEventCells(std::span<const quint8> record, bool withCounters, int editionCode);

// One non-empty 32-byte record of the Us family below 0x112: single-bit event codes.
std::vector<Cell> OlderUsEventCells(std::span<const quint8> record, int editionCode);

// The column-1 texts, apart for their tables of cases.
QString StateCodesText(quint8 flow, quint8 inlet, quint8 outlet, quint8 difference, quint8 magnet);
QString EventCodeText(quint8 code, quint8 flags);
QString OlderUsEventText(quint8 code, quint8 source, quint8 flags);

} // namespace archive

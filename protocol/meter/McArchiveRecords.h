// The Mc family's 32-byte hour, day, month and year records (firmware up to 0x1500) as the
// cells of a table row. Up to firmware 0x799 a record carries a packed date and five time
// counters; from 0x79A a time stamp and one normal-operation counter from which the row derives
// the abnormal-operation time, with the service counters shown in the factory edition only.
#pragma once
#include <QString>
#include <QtGlobal>

#include <span>
#include <vector>

#include "ArchiveValues.h"

namespace archive {

struct Cell {
    int col;
    QString text;
    bool operator==(const Cell &) const = default;
};

constexpr int McRecordSize = 32;

// True for firmware that stamps its records with Unix seconds.
constexpr bool McTimeStamped(int fwVersion) { return fwVersion > 0x799; }

// How a record of the log (LogHour .. LogYear) carries its date.
DateField McDateField(int logKind, int fwVersion);

// The answer as the receive handler holds it (from its start byte to what has come) cut at the
// end its length byte gives.
std::span<const quint8> AnswerBytes(std::span<const quint8> held);

// The cells of one non-empty record of the log (LogHour .. LogYear). record holds 32 bytes.
std::vector<Cell> McRecordCells(int logKind, std::span<const quint8> record, int fwVersion, int editionCode);

// The same record of the Us family below firmware 0x112, always time-stamped; its hour record
// has no operating-hour counters, so the factory edition shows the three byte counters alone.
std::vector<Cell> OlderUsRecordCells(int logKind, std::span<const quint8> record, int editionCode);

} // namespace archive

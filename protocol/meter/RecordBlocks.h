// The walk over one archive-block answer, shared by every record layout: the records at their
// places after the answer head, each either a row of cells or counted empty by its date field.
// A record that does not end before the answer's checksum is not read and counts as empty, so no
// byte past the answer (an earlier exchange's, left in the buffer) ever reaches a row.
#pragma once
#include <QtGlobal>

#include <span>
#include <vector>

#include "ArchiveLayouts.h"
#include "McArchiveRecords.h"

namespace archive {

struct RecordBlock {
    int empty = 0;
    std::vector<std::vector<Cell>> rows;
};

// The rows of one answer in the layout SelectLayout chose for it. answer holds the answer from its
// start byte to its checksum (AnswerBytes).
RecordBlock DecodeBlock(std::span<const quint8> answer, const Layout &layout, int fwVersion, int editionCode);

// The log kind a decoder reads: LogHour .. LogEvents, LogRadioPackets.
int LogKindOf(Decoder decoder);

} // namespace archive

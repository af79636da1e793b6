// The bench adapter's commands on the main window's exchange, for the two windows that send
// them (interface settings, adapter): a frame built in the frame buffer, the reads sent without
// touching RequestKind, and the received answer for the decoders.
#pragma once
#include <QtGlobal>

#include <initializer_list>
#include <span>

#include "PvyrRequests.h"

// Builds an adapter command in the main window's frame buffer.
void BuildAdapterCommand(quint8 address, quint8 cmd, std::span<const quint8> data = {});
inline void BuildAdapterCommand(quint8 address, quint8 cmd, std::initializer_list<quint8> data)
{
    BuildAdapterCommand(address, cmd, std::span(data.begin(), data.size()));
}

// The adapter's reads (and clears) leave RequestKind alone, so a chain they interrupt is not
// mistaken for theirs.
void SendAdapterRead(quint8 address, quint8 cmd, std::span<const quint8> data = {});
// A write goes as a single frame.
void SendAdapterWrite(quint8 address, const pvyr::Request &request);

// The answer held in the frame buffer from its start byte to the last byte received.
std::span<const quint8> ReceivedAnswer();
// Byte n of the answer.
unsigned AnswerByte(int n);
// An answer too short for the bytes a decoder reads shows nothing rather than bytes left over
// from another frame.
bool AnswerHolds(int lastByte);

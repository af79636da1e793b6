// The few ways a window starts a request on the main window's exchange engine. These are the
// only places that set RequestKind for a new request and arm the step timer ExTimer: a read
// chain, the password chain of a protected write, a step list, an archive block, a single
// frame; and the password prompt that protected commands show first. Each stops the time-out of
// the request before, which would otherwise cancel the new one before it is sent.
#pragma once
#include <initializer_list>
#include <vector>

#include <QtGlobal>

#include "Exchange.h"
#include "ModbusRequests.h"
#include "PvyrRequests.h"

// Empties status panel 0 and the prompt (edition 6 offers the meter's factory password in
// clear, unless offerDefault is false), shows the prompt modally and tells whether the user
// confirmed it. A refusal is reported in status panel 0.
bool AskMeterPassword(bool offerDefault = true);

// Sets the kind of the next request and lets the step timer build it after interval ms.
void StartRequest(qint32 kind, int interval);

// A read chain: the read of selector after the first-step pause.
void StartReadChain(qint32 selector);

// A decoder goes on with the next read of its chain, at the interval the timer already has.
void ContinueReadChain(qint32 selector);

// Opens the password session; the write selected by step follows once the meter accepts it.
void StartPasswordChain(qint32 step, int interval);

// Runs a step list (the last code is StepEnd) from its first step, paced by the M-Bus step
// interval. A list longer than StepList keeps its first codes.
void StartStepList(const std::vector<int> &steps, qint32 kind = ReqProtectedWrite);

// An M-Bus step list starts with the C field of a first SND_UD.
void StartMBusStepList(const std::vector<int> &steps, qint32 kind = ReqProtectedWrite);

// Asks for archive block LogBlock after interval ms.
void StartArchiveBlock(int interval);

// Sends the frame a window built in FrameBuf (TxLen bytes) as a single request.
void SendSingleFrame(int expectedCmd, int timeout);
// A proprietary request, or a Modbus register read or write to MeterAddr (the answer is walked
// from its first register), framed and sent as a single request.
void SendPvyrFrame(const pvyr::Request &request);
void SendModbusRegisters(const mb::RegisterRequest &request);

// A command the chosen protocol has no request for (and any command while the modem terminal
// holds the line): nothing is sent, no earlier request is replayed, and status panel 0 says so.
void RefuseForInterface();

// The Windows serial-communication calls the serial component is written against, on Linux
// (termios, ioctl, poll, eventfd). Only what the component uses, with the semantics it relies on:
//  - "\\.\" + name opens /dev/<name>; a name beginning with '/' is a path. Only a character
//    device that passes tcgetattr opens, and only once at a time (flock), like an exclusive open.
//  - A port handle keeps its own receive queue filled from the device, so EV_RXCHAR is raised
//    when bytes arrive and not again while they sit unread.
//  - ReadFile and WriteFile complete before they return (the OVERLAPPED's event is set and
//    GetOverlappedResult gives the count); WaitCommEvent is truly overlapped and is completed
//    inside WaitForSingleObject/WaitForMultipleObjects, which poll the device and eventfds.
//  - A write that runs past the total write time-out ends with the count sent; what is still in
//    the output queue then is discarded, not sent late.
//  - GetLastError is per thread.
// Every device call goes through a replaceable Device (CommDevice.h), so tests can put a fake
// line behind a port.
#pragma once
#include <cstdint>
#include <string>

namespace comm {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BOOL = int;
using HANDLE = void *;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr DWORD MAXDWORD = 0xFFFFFFFFu;
constexpr DWORD INFINITE = 0xFFFFFFFFu;

// CreateFileA
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;

// Error codes (GetLastError)
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_OPERATION_ABORTED = 995;
constexpr DWORD ERROR_IO_INCOMPLETE = 996;
constexpr DWORD ERROR_IO_PENDING = 997;
constexpr DWORD ERROR_IO_DEVICE = 1117;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

// WaitFor...
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Device control block. Flags holds its bit fields as one word (the f* masks below), so a block
// keeps its layout of 28 bytes.
struct DCB {
    DWORD DCBlength = 0;
    DWORD BaudRate = 0;
    DWORD Flags = 0;
    WORD wReserved = 0;
    WORD XonLim = 0;
    WORD XoffLim = 0;
    BYTE ByteSize = 0;
    BYTE Parity = 0;
    BYTE StopBits = 0;
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    WORD wReserved1 = 0;
};
static_assert(sizeof(DCB) == 28);

// DCB flag word
constexpr DWORD fBinary = 0x0001;
constexpr DWORD fParity = 0x0002;
constexpr DWORD fOutxCtsFlow = 0x0004;
constexpr DWORD fOutxDsrFlow = 0x0008;
constexpr DWORD fDtrControlMask = 0x0030;
constexpr DWORD DTR_CONTROL_DISABLE = 0x0000;
constexpr DWORD DTR_CONTROL_ENABLE = 0x0010;
constexpr DWORD DTR_CONTROL_HANDSHAKE = 0x0020;
constexpr DWORD fDsrSensitivity = 0x0040;
constexpr DWORD fTXContinueOnXoff = 0x0080;
constexpr DWORD fOutX = 0x0100;
constexpr DWORD fInX = 0x0200;
constexpr DWORD fErrorChar = 0x0400;
constexpr DWORD fNull = 0x0800;
constexpr DWORD fRtsControlMask = 0x3000;
constexpr DWORD RTS_CONTROL_DISABLE = 0x0000;
constexpr DWORD RTS_CONTROL_ENABLE = 0x1000;
constexpr DWORD RTS_CONTROL_HANDSHAKE = 0x2000;
constexpr DWORD RTS_CONTROL_TOGGLE = 0x3000;
constexpr DWORD fAbortOnError = 0x4000;

constexpr BYTE NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
constexpr BYTE ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout = 0;
    DWORD ReadTotalTimeoutMultiplier = 0;
    DWORD ReadTotalTimeoutConstant = 0;
    DWORD WriteTotalTimeoutMultiplier = 0;
    DWORD WriteTotalTimeoutConstant = 0;
};

struct COMSTAT {
    DWORD Flags = 0;
    DWORD cbInQue = 0;
    DWORD cbOutQue = 0;
};

// Internal holds the completion status (an error code, 0 for success), InternalHigh the count.
struct OVERLAPPED {
    std::uintptr_t Internal = 0;
    std::uintptr_t InternalHigh = 0;
    DWORD Offset = 0;
    DWORD OffsetHigh = 0;
    HANDLE hEvent = nullptr;
};

// Comm events (SetCommMask, WaitCommEvent)
constexpr DWORD EV_RXCHAR = 0x0001;
constexpr DWORD EV_CTS = 0x0008;
constexpr DWORD EV_DSR = 0x0010;
constexpr DWORD EV_RLSD = 0x0020;
constexpr DWORD EV_ERR = 0x0080;
constexpr DWORD EV_RING = 0x0100;

// Line errors (ClearCommError)
constexpr DWORD CE_RXOVER = 0x0001;
constexpr DWORD CE_OVERRUN = 0x0002;
constexpr DWORD CE_RXPARITY = 0x0004;
constexpr DWORD CE_FRAME = 0x0008;
constexpr DWORD CE_BREAK = 0x0010;
constexpr DWORD CE_TXFULL = 0x0100;
constexpr DWORD CE_IOE = 0x0400;
constexpr DWORD CE_MODE = 0x8000;

// Modem status (GetCommModemStatus)
constexpr DWORD MS_CTS_ON = 0x0010;
constexpr DWORD MS_DSR_ON = 0x0020;
constexpr DWORD MS_RING_ON = 0x0040;
constexpr DWORD MS_RLSD_ON = 0x0080;

// EscapeCommFunction
constexpr DWORD SETRTS = 3;
constexpr DWORD CLRRTS = 4;
constexpr DWORD SETDTR = 5;
constexpr DWORD CLRDTR = 6;

// PurgeComm
constexpr DWORD PURGE_TXABORT = 0x0001;
constexpr DWORD PURGE_RXABORT = 0x0002;
constexpr DWORD PURGE_TXCLEAR = 0x0004;
constexpr DWORD PURGE_RXCLEAR = 0x0008;

HANDLE CreateFileA(const char *name, DWORD access, DWORD shareMode, void *security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL CloseHandle(HANDLE handle);

BOOL GetCommState(HANDLE port, DCB *dcb);
BOOL SetCommState(HANDLE port, const DCB *dcb);
BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS *timeouts);
BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS *timeouts);
BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue);
BOOL SetCommMask(HANDLE port, DWORD mask);
BOOL WaitCommEvent(HANDLE port, DWORD *mask, OVERLAPPED *overlapped);
BOOL ReadFile(HANDLE port, void *buffer, DWORD count, DWORD *done, OVERLAPPED *overlapped);
BOOL WriteFile(HANDLE port, const void *buffer, DWORD count, DWORD *done, OVERLAPPED *overlapped);
BOOL GetOverlappedResult(HANDLE port, OVERLAPPED *overlapped, DWORD *count, BOOL wait);
BOOL ClearCommError(HANDLE port, DWORD *errors, COMSTAT *stat);
// Not a Windows call: ClearCommError from what the port already holds, without reading the
// device for more. Enough where the answer only matters when the queue is empty.
BOOL ClearCommErrorHeld(HANDLE port, DWORD *errors, COMSTAT *stat);
BOOL GetCommModemStatus(HANDLE port, DWORD *status);
BOOL EscapeCommFunction(HANDLE port, DWORD function);
BOOL PurgeComm(HANDLE port, DWORD flags);

HANDLE CreateEventA(void *security, BOOL manualReset, BOOL initialState, const char *name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Only "wait for any" (waitAll FALSE) is supported, which is all the component needs.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE *objects, BOOL waitAll, DWORD milliseconds);

DWORD GetLastError();
void SetLastError(DWORD code);
void Sleep(DWORD milliseconds);

// The system's message text for an error code (FormatMessage); empty for an unknown code.
std::string SystemErrorText(DWORD code);

} // namespace comm

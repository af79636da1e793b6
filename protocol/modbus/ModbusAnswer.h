// A Modbus RTU answer as the receive handler judges it, without window code: the checksum over
// everything received, whether it answers the request in progress, which function it is, where
// its register data lie and how many registers they carry, which register block a request start
// belongs to, the exception texts, and the bounded walk the register decoders make over a block map.
//
// An answer is the request's only when it comes from the address the request went to (any
// address for the test address, none for the broadcast address) with the request's function or
// its exception, and a read's data are exactly the registers asked for. A whole frame of another
// request at the front of the bytes is told apart by the length its own head gives, so the bytes
// after it can be judged on their own.
//
// Positions are those of the answer in the receive buffer from byte 0. Nothing here reads past
// the bytes it is given: a field that the answer does not hold reads as absent.
#pragma once
#include <QString>
#include <QtGlobal>

#include <optional>
#include <span>

namespace mb {

// Functions of the meter; the three addressed by serial number go to MbSerialAddress.
enum : quint8 {
    MbRead = 0x03,
    MbWrite = 0x10,
    MbReadBySerial = 0x41,
    MbWriteRegBySerial = 0x42,
    MbWriteBySerial = 0x43,
    MbExceptionFlag = 0x80,
};
constexpr quint8 MbSerialAddress = 0xFD;
constexpr quint8 MbTestAddress = 0xFE;        // every meter answers it, each with its own address
constexpr quint8 MbBroadcastAddress = 0xFF;   // no meter answers it

// Register blocks by their first register.
enum : quint16 {
    MbIdentFirst = 0x0000,
    MbParamFirst = 0x0100,
    MbClockFirst = 0x0200,
    MbClockNewerFirst = 0x0210,
    MbInterfaceFirst = 0x0300,
    MbCurrentFirst = 0x1000,
    MbLastHourFirst = 0x1100,
    MbLastDayFirst = 0x1200,
    MbPasswordRegister = 0x2000,
};

enum class Block { None, Ident, Param, Clock, Interface, Current, LastHour, LastDay };
// The block a read that starts at register first belongs to.
Block BlockOf(int first);

// The request an answer is judged against: the address and function it was sent with, and the
// registers a read asked for. The default is a request that no answer belongs to.
struct Request {
    quint8 address = MbBroadcastAddress;
    quint8 function = 0;
    int registers = 0;
};

struct Answer {
    enum Kind {
        BadChecksum,   // the CRC over all bytes is not 0 (also an answer still arriving)
        Foreign,       // a whole frame from another address or of another function
        WrongCount,    // a read of the request whose data are not the registers asked for
        Read,          // 0x03 or 0x41
        ReadShort,     // a read whose length disagrees with its byte count
        Write,         // 0x10
        WriteRegBySerial,
        WriteBySerial,
        Exception,     // function with bit 7 set
        Other,         // any other function
    } kind = BadChecksum;
    int length = 0;      // the bytes the frame takes from the start; 0 with BadChecksum
    quint8 function = 0;
    int byteCount = 0;   // the count byte of a read (position 2, or 8 by serial); 0 when absent
    int dataStart = 0;   // first data byte of a read
    int dataBytes = 0;   // data bytes a whole read of this request carries (Read only)
    std::optional<quint8> exceptionCode;
    // The register and count echoed by a write answer (0x10: positions 2-5, 0x43: 8-11, 0x42: the
    // register at 8-9); absent in an answer too short for them.
    std::optional<int> echoRegister;
    std::optional<int> echoCount;

    int Registers() const { return dataBytes / 2; }
};

// Judges everything received since the request: one frame when the CRC over all of it is right;
// otherwise a whole Foreign or WrongCount frame at the front, which more bytes follow, else
// BadChecksum. A read by serial number is whole when the bytes after its first five, or the data
// alone (all but eleven bytes), match its count byte.
Answer CheckAnswer(std::span<const quint8> rx, const Request &request);

// The register count a decoder may walk: the requested count, cut to what the answer carries.
int BoundRegisterCount(int requested, const Answer &answer);

// The words after ExchangeErrorText() for an exception code; empty for a code without one.
QString ExceptionText(int code);
// The whole status text of an exception answer, ExchangeErrorText(words); empty for a code
// without words.
QString ExceptionStatusText(int code);

// One block of a decoder's register map: it starts at `first`, spans `length` registers and reads
// the first `used` of them.
struct MapBlock {
    quint16 first;
    quint16 length;
    quint16 used;
};

// A decoder's walk over its map, in the map's order: a block is taken when the walk stands at its
// first register and registers are left. Taking it moves the walk on by its length, whether or
// not it is decoded; it is decoded (visit(index, position of its first data byte)) only when the
// registers it reads lie inside the answer's data. `available` is the number of registers the
// answer carries from the walk's start. Returns the registers the walk passed.
template <class Visit>
int WalkMap(std::span<const MapBlock> map, qint32 &regAddr, qint32 &regCount, int dataStart, int available,
            Visit &&visit)
{
    int passed = 0;
    for (std::size_t i = 0; i < map.size(); ++i) {
        const MapBlock &b = map[i];
        if (regAddr != b.first || regCount <= 0)
            continue;
        if (passed + b.used <= available)
            visit(int(i), dataStart + 2 * passed);
        regAddr += b.length;
        regCount -= b.length;
        passed += b.length;
    }
    return passed;
}

// The register whose high byte is at position; 0 when the bytes given do not hold it.
quint16 Word(std::span<const quint8> rx, int position);
// Two registers, the low word first.
quint32 Long(std::span<const quint8> rx, int position);

} // namespace mb

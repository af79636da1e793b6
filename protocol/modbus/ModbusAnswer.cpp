/*
 * Judges received Modbus RTU bytes against the request that was sent and reads register fields out
 * of them. CheckAnswer tests the CRC over all bytes and passes a whole frame to Judge. Judge uses
 * FromRequest to set aside frames from other meters or of other functions, then sorts the frame by
 * function and fills in its lengths, data start and echoed fields. When the CRC fails, HeadLengths
 * finds where a frame at the front would end, so that frame can be judged alone.
 */
#include "ModbusAnswer.h"

#include <array>

#include "ExchangeTexts.h"
#include "PvyrFrame.h"

namespace mb {

namespace {

// The 16-bit field at position, high byte first, or none when it would reach into the CRC. In an
// 8-byte 0x10 answer, position 4 reads bytes 4-5, while position 6 is absent.
std::optional<int> Field16(std::span<const quint8> rx, int position)
{
    // A field counts only before the two CRC bytes.
    if (position < 0 || position + 2 > int(rx.size()) - 2)
        return std::nullopt;
    return rx[position] * 256 + rx[position + 1];
}

} // namespace

Block BlockOf(int first)
{
    // Each block is a half-open range from its first register; the identification range also
    // repeats from 0x8000 to 0x801B.
    if ((first >= 0 && first < 0x001C) || (first >= 0x8000 && first < 0x801C))
        return Block::Ident;
    if (first >= 0x0100 && first < 0x010D)
        return Block::Param;
    if (first >= 0x0200 && first < 0x0218)
        return Block::Clock;
    if (first >= 0x0300 && first < 0x030E)
        return Block::Interface;
    if (first >= 0x1000 && first < 0x1014)
        return Block::Current;
    if (first >= 0x1100 && first < 0x1112)
        return Block::LastHour;
    if (first >= 0x1200 && first < 0x1212)
        return Block::LastDay;
    return Block::None;
}

namespace {

bool FromRequest(const Request &request, quint8 address, quint8 function)
{
    if (request.address == MbBroadcastAddress)
        return false;
    if (request.address != MbTestAddress && address != request.address)
        return false;
    // For a read, 0x83 also counts as the request's, so its exception code can be shown.
    return function == request.function || function == (request.function | MbExceptionFlag);
}

// One frame whose CRC is right.
Answer Judge(std::span<const quint8> rx, const Request &request)
{
    Answer a;
    const int size = int(rx.size());
    a.length = size;
    // rx has at least two bytes here, because CheckAnswer returns before judging anything shorter.
    a.function = rx[1];
    if (!FromRequest(request, rx[0], a.function)) {
        a.kind = Answer::Foreign;
        return a;
    }
    switch (a.function) {
    case MbRead:
        a.kind = Answer::ReadShort;
        // The five bytes are address, function, count and the two CRC bytes, so a read of two
        // registers is 9 bytes with count 4.
        if (size >= 5) {
            a.byteCount = rx[2];
            a.dataStart = 3;
            if (size - 5 == a.byteCount)
                a.kind = Answer::Read;
        }
        break;
    case MbReadBySerial:
        a.kind = Answer::ReadShort;
        // The eleven bytes are the eight-byte head, the count and the CRC; a count equal to size -
        // 5 is accepted as well.
        if (size >= 11) {
            a.byteCount = rx[8];
            a.dataStart = 9;
            if (size - 5 == a.byteCount || size - 11 == a.byteCount)
                a.kind = Answer::Read;
        }
        break;
    case MbWrite:
        a.kind = Answer::Write;
        a.echoRegister = Field16(rx, 2);
        a.echoCount = Field16(rx, 4);
        break;
    case MbWriteRegBySerial:
        a.kind = Answer::WriteRegBySerial;
        a.echoRegister = Field16(rx, 8);
        break;
    case MbWriteBySerial:
        a.kind = Answer::WriteBySerial;
        a.echoRegister = Field16(rx, 8);
        a.echoCount = Field16(rx, 10);
        break;
    default:
        if (a.function & MbExceptionFlag) {
            a.kind = Answer::Exception;
            if (size >= 5)
                a.exceptionCode = rx[2];
        } else {
            a.kind = Answer::Other;
        }
        break;
    }
    if (a.kind == Answer::Read) {
        // The data between the head and the CRC; a register more or less is another request's.
        const int data = size - a.dataStart - 2;
        // With dataStart 3 and size 9 the data are 4 bytes, which fit a request of 2 registers and
        // no other.
        if (data == 2 * request.registers)
            a.dataBytes = data;
        else
            a.kind = Answer::WrongCount;
    }
    return a;
}

// The lengths the head of a frame at the front gives it (0: none); a read by serial number has
// one for each form of its count byte.
std::array<int, 2> HeadLengths(std::span<const quint8> rx)
{
    const int size = int(rx.size());
    if (size < 2)
        return {};
    const quint8 function = rx[1];
    if (function & MbExceptionFlag)
        return {5, 0};
    switch (function) {
    // A read needs its count byte at position 2 before its length is known; a shorter front gives
    // 0.
    case MbRead: return {size >= 3 ? 5 + rx[2] : 0, 0};
    case MbReadBySerial: return size >= 9 ? std::array<int, 2>{5 + rx[8], 11 + rx[8]} : std::array<int, 2>{};
    case MbWrite: return {8, 0};
    case MbWriteRegBySerial:
    case MbWriteBySerial: return {14, 0};
    default: return {};
    }
}

} // namespace

Answer CheckAnswer(std::span<const quint8> rx, const Request &request)
{
    const int size = int(rx.size());
    if (size < 2)
        return {};
    if (pvyr::Crc16Modbus(rx) == 0)
        return Judge(rx, request);
    // Not one frame: another request's whole frame may lead, with this request's answer after it.
    for (const int n : HeadLengths(rx)) {
        // A length of 0 (none), one that leaves no bytes after it, or a front that fails its own
        // CRC is not taken as a frame at the front.
        if (n < 4 || n >= size || pvyr::Crc16Modbus(rx.first(std::size_t(n))) != 0)
            continue;
        const Answer a = Judge(rx.first(std::size_t(n)), request);
        // A front frame that is this request's own answer is not returned, so the whole still
        // reads as BadChecksum.
        if (a.kind == Answer::Foreign || a.kind == Answer::WrongCount)
            return a;
    }
    return {};
}

int BoundRegisterCount(int requested, const Answer &answer)
{
    // The smaller of the two, so a decoder never walks past the data bytes the answer was judged
    // to carry.
    return requested > answer.Registers() ? answer.Registers() : requested;
}

QString ExceptionText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("Неверная команда сообщения.");
    case 2: return QStringLiteral("Неверный номер регистра.");
    case 3: return QStringLiteral("Выход параметров за допустимые границы.");
    case 12: return QStringLiteral("Парольная сессия закрыта теплосчетчиком.");
    case 13: return QStringLiteral("Передан неверный пароль.");
    case 14: return QStringLiteral("Парольная сессия не открыта.");
    default: return {};
    }
}

QString ExceptionStatusText(int code)
{
    const QString words = ExceptionText(code);
    // An empty text stays empty rather than becoming a status with no words.
    return words.isEmpty() ? words : ExchangeErrorText(words);
}

quint16 Word(std::span<const quint8> rx, int position)
{
    // Unlike Field16, this may read the CRC bytes; only the end of rx bounds it.
    if (position < 0 || position + 2 > int(rx.size()))
        return 0;
    return quint16(rx[position] * 256 + rx[position + 1]);
}

quint32 Long(std::span<const quint8> rx, int position)
{
    // The word at position is the low half: bytes 00 01 00 02 give 0x00020001.
    return quint32(Word(rx, position)) | quint32(Word(rx, position + 2)) << 16;
}

} // namespace mb

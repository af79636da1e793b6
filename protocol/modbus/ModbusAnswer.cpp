#include "ModbusAnswer.h"

#include "PvyrFrame.h"

namespace mb {

namespace {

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

Answer CheckAnswer(std::span<const quint8> rx)
{
    Answer a;
    const int size = int(rx.size());
    if (size < 2 || pvyr::Crc16Modbus(rx) != 0)
        return a;
    a.function = rx[1];
    switch (a.function) {
    case MbRead:
        a.kind = Answer::ReadShort;
        if (size >= 5) {
            a.byteCount = rx[2];
            a.dataStart = 3;
            if (size - 5 == a.byteCount) {
                a.kind = Answer::Read;
                a.dataBytes = a.byteCount;
            }
        }
        break;
    case MbReadBySerial:
        a.kind = Answer::ReadShort;
        if (size >= 11) {
            a.byteCount = rx[8];
            a.dataStart = 9;
            if (size - 5 == a.byteCount || size - 11 == a.byteCount) {
                a.kind = Answer::Read;
                a.dataBytes = size - 11;
            }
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
    return a;
}

int BoundRegisterCount(int requested, const Answer &answer)
{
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

quint16 Word(std::span<const quint8> rx, int position)
{
    if (position < 0 || position + 2 > int(rx.size()))
        return 0;
    return quint16(rx[position] * 256 + rx[position + 1]);
}

quint32 Long(std::span<const quint8> rx, int position)
{
    return quint32(Word(rx, position)) | quint32(Word(rx, position + 2)) << 16;
}

} // namespace mb

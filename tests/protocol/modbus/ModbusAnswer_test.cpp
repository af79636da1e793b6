// Whether a Modbus answer is the request's own: its address, its function or the exception to it,
// a read's register count against the request's, the forms addressed by serial number, and a
// whole frame of another request ahead of the request's own answer.
#include <QByteArray>

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "ModbusAnswer.h"
#include "PvyrFrame.h"

namespace {

using Bytes = std::vector<quint8>;

Bytes Hex(const char *text)
{
    const QByteArray b = QByteArray::fromHex(text);
    return {b.begin(), b.end()};
}

// The frame given in hex with its CRC, low byte first.
Bytes Frame(const char *hex)
{
    Bytes b = Hex(hex);
    const quint16 crc = pvyr::Crc16Modbus(b);
    b.push_back(quint8(crc));
    b.push_back(quint8(crc >> 8));
    return b;
}

// The first frame is taken by value, so the result is a new buffer of a followed by b.
Bytes Join(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using K = mb::Answer::Kind;

// Each request is given as address, function and the register count a read must carry.
const mb::Request ReadTwoAt1{0x01, mb::MbRead, 2};
const mb::Request WriteAt1{0x01, mb::MbWrite, 2};
const mb::Request ReadTwoBySerial{mb::MbSerialAddress, mb::MbReadBySerial, 2};

TEST(ModbusAnswerMatch, AddressFunctionAndCountOfOneFrame)
{
    struct Case {
        const char *name;
        mb::Request request;
        Bytes answer;
        K kind;
        int registers;
    };
    // A plain read answer's count byte is twice the registers: 04 for two. In the serial forms, FD
    // and the function are followed by four serial bytes, 0000, then the count byte. That count
    // may cover the data only (04) or the six head bytes too (0A = 6 + 4). An exception sets the
    // top bit of the function asked: 83, 90 or C1.
    const Case cases[] = {
        {"read from the address asked", ReadTwoAt1, Frame("0103040001 0002"), K::Read, 2},
        {"read from another address", ReadTwoAt1, Frame("0203040001 0002"), K::Foreign, 0},
        {"write echo to a read", ReadTwoAt1, Frame("011010000002"), K::Foreign, 0},
        {"one register more", ReadTwoAt1, Frame("010306000100020003"), K::WrongCount, 0},
        {"one register less", ReadTwoAt1, Frame("0103020001"), K::WrongCount, 0},
        {"no register", ReadTwoAt1, Frame("010300"), K::WrongCount, 0},
        {"count byte disagreeing with the length", ReadTwoAt1, Frame("0103050001 0002"), K::ReadShort, 0},
        {"exception to the read", ReadTwoAt1, Frame("018302"), K::Exception, 0},
        {"exception from another address", ReadTwoAt1, Frame("028302"), K::Foreign, 0},
        {"exception to a write", ReadTwoAt1, Frame("019002"), K::Foreign, 0},
        {"write echo", WriteAt1, Frame("011010000002"), K::Write, 0},
        {"read answer to a write", WriteAt1, Frame("0103040001 0002"), K::Foreign, 0},
        {"exception to the write", WriteAt1, Frame("01900D"), K::Exception, 0},
        {"test address: any meter's own address", {mb::MbTestAddress, mb::MbRead, 2}, Frame("0703040001 0002"),
         K::Read, 2},
        {"test address: count still checked", {mb::MbTestAddress, mb::MbRead, 3}, Frame("0703040001 0002"),
         K::WrongCount, 0},
        {"broadcast: nothing answers it", {mb::MbBroadcastAddress, mb::MbWrite, 2}, Frame("FF1010000002"),
         K::Foreign, 0},
        {"no request sent", {}, Frame("0103040001 0002"), K::Foreign, 0},
        {"by serial, count over the data", ReadTwoBySerial, Frame("FD41 3C4D1A2B 0000 04 00010002"), K::Read, 2},
        {"by serial, count over the six head bytes too", ReadTwoBySerial, Frame("FD41 3C4D1A2B 0000 0A 00010002"),
         K::Read, 2},
        {"by serial, a register more", ReadTwoBySerial, Frame("FD41 3C4D1A2B 0000 06 000100020003"), K::WrongCount,
         0},
        {"by serial from a meter's own address", ReadTwoBySerial, Frame("0141 3C4D1A2B 0000 04 00010002"),
         K::Foreign, 0},
        {"by serial, plain read answer", ReadTwoBySerial, Frame("FD03040001 0002"), K::Foreign, 0},
        {"exception to the read by serial", ReadTwoBySerial, Frame("FDC102"), K::Exception, 0},
        {"write by serial echo", {mb::MbSerialAddress, mb::MbWriteBySerial, 2},
         Frame("FD43 3C4D1A2B 0000 0306 0002"), K::WriteBySerial, 0},
        {"register by serial echo", {mb::MbSerialAddress, mb::MbWriteRegBySerial, 1},
         Frame("FD42 3C4D1A2B 0000 0300 0005"), K::WriteRegBySerial, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const mb::Answer a = mb::CheckAnswer(c.answer, c.request);
        EXPECT_EQ(a.kind, c.kind);
        // length is the whole answer's size for a single frame, and Registers() is non-zero only
        // for a Read.
        EXPECT_EQ(a.length, int(c.answer.size()));
        EXPECT_EQ(a.Registers(), c.registers);
        // A foreign or wrongly counted answer carries neither an echoed register nor an exception
        // code.
        if (c.kind == K::Foreign || c.kind == K::WrongCount) {
            EXPECT_FALSE(a.echoRegister);
            EXPECT_FALSE(a.exceptionCode);
        }
    }
}

TEST(ModbusAnswerMatch, WholeFrameOfAnotherRequestAheadOfTheAnswer)
{
    const Bytes own = Frame("0103040001 0002");
    struct Case {
        const char *name;
        mb::Request request;
        Bytes lead;
        K kind;
    };
    // The lead is another request's whole frame with a valid CRC. A longer read from the same
    // address counts as WrongCount, while everything else is Foreign.
    const Case cases[] = {
        {"late answer of another meter", ReadTwoAt1, Frame("0203040005 0006"), K::Foreign},
        {"late answer of a longer read", ReadTwoAt1, Frame("010306000500060007"), K::WrongCount},
        {"late write echo", ReadTwoAt1, Frame("011010000002"), K::Foreign},
        {"late exception of another meter", ReadTwoAt1, Frame("038302"), K::Foreign},
        {"late read by serial, count over the head too", ReadTwoAt1, Frame("FD41 3C4D1A2B 0000 0A 00050006"),
         K::Foreign},
        {"late read by serial, count over the data", ReadTwoAt1, Frame("FD41 3C4D1A2B 0000 04 00050006"),
         K::Foreign},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes held = Join(c.lead, own);
        const mb::Answer first = mb::CheckAnswer(held, c.request);
        EXPECT_EQ(first.kind, c.kind);
        // length covers only the lead frame, so a caller can drop those bytes and check what
        // follows.
        EXPECT_EQ(first.length, int(c.lead.size()));
        EXPECT_EQ(first.Registers(), 0);
        // The request's own answer, right after the lead, is matched as a two-register read.
        const mb::Answer rest = mb::CheckAnswer(std::span(held).subspan(c.lead.size()), c.request);
        EXPECT_EQ(rest.kind, K::Read);
        EXPECT_EQ(rest.Registers(), 2);
        // Only its head arrived so far: the other frame is not whole yet.
        EXPECT_EQ(mb::CheckAnswer(std::span(c.lead).first(c.lead.size() - 1), c.request).kind, K::BadChecksum);
    }
}

TEST(ModbusAnswerMatch, OwnAnswerWithBytesAfterItOrStillArrivingIsNoFrame)
{
    const Bytes own = Frame("0103040001 0002");
    // Unlike a whole foreign frame ahead, each of these gives BadChecksum with length 0: loose
    // bytes before or after the answer, the answer's first bytes alone, and an empty buffer.
    const struct {
        const char *name;
        Bytes held;
    } cases[] = {
        {"stray bytes after the answer", Join(own, Hex("A500FF"))},
        {"the answer's first bytes", Bytes(own.begin(), own.begin() + 5)},
        {"noise before the answer", Join(Hex("00FF33"), own)},
        {"two bytes", Hex("0103")},
        {"nothing", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const mb::Answer a = mb::CheckAnswer(c.held, ReadTwoAt1);
        EXPECT_EQ(a.kind, K::BadChecksum);
        EXPECT_EQ(a.length, 0);
    }
}

// The status texts of the exception codes, shown alike by every window that judges a Modbus answer.
TEST(ModbusExceptionText, CodesWithWordsAndWithout)
{
    // Only codes 1, 2, 3, 12, 13 and 14 have a text; any other code, 0 included, gives an empty
    // string.
    const struct {
        int code;
        const char *text;
    } cases[] = {
        {1, "Извините, ошибка обмена. Неверная команда сообщения."},
        {2, "Извините, ошибка обмена. Неверный номер регистра."},
        {3, "Извините, ошибка обмена. Выход параметров за допустимые границы."},
        {12, "Извините, ошибка обмена. Парольная сессия закрыта теплосчетчиком."},
        {13, "Извините, ошибка обмена. Передан неверный пароль."},
        {14, "Извините, ошибка обмена. Парольная сессия не открыта."},
        {0, ""},
        {4, ""},
        {11, ""},
        {15, ""},
        {255, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mb::ExceptionStatusText(c.code), QString::fromUtf8(c.text)) << c.code;
}

} // namespace

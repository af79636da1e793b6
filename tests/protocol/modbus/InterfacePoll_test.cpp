// The pulse check's interface poll: its request, and which replies count as its answer.
#include <QByteArray>
#include <gtest/gtest.h>

#include "InterfacePoll.h"
#include "PvyrFrame.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// QByteArray::fromHex skips the spaces between the pairs.
Bytes Hex(const char *text)
{
    const QByteArray b = QByteArray::fromHex(text);
    return {b.begin(), b.end()};
}

// A frame with its CRC-16 appended, low byte first.
Bytes WithCrc(Bytes b)
{
    const std::uint16_t crc = pvyr::Crc16Modbus(b);
    b.push_back(std::uint8_t(crc));
    b.push_back(std::uint8_t(crc >> 8));
    return b;
}

// This builds a read answer: address, function, count byte, then data bytes of 0x11 and the CRC.
// The default of 32 data bytes matches the 16 registers the poll asks for.
Bytes Answer(std::uint8_t address = 1, std::uint8_t function = 3, std::uint8_t count = 32, std::size_t data = 32)
{
    Bytes b{address, function, count};
    b.resize(3 + data, 0x11);
    return WithCrc(b);
}

TEST(InterfacePoll, Request)
{
    EXPECT_EQ(mb::InterfacePollRequest(), Hex("01 03 10 00 00 10 40 C6"));
}

TEST(InterfacePoll, OnlyTheWholeAnswerCounts)
{
    const Bytes echo = mb::InterfacePollRequest();
    const Bytes answer = Answer();
    Bytes echoed = echo;
    echoed.insert(echoed.end(), answer.begin(), answer.end());
    const Bytes half(answer.begin(), answer.begin() + 20);
    // An echo of the 8-byte request ahead of the answer is reported in echo and does not spoil a
    // Valid result. A different address or count, or a count byte promising more data than
    // arrived, leaves the check Waiting rather than failing. Only the 20-byte cut of a true answer
    // reads as BadChecksum.
    const struct {
        const char *name;
        Bytes held;
        mb::PollCheck::Kind kind;
        std::size_t echo;
    } cases[] = {
        {"answer", Answer(), mb::PollCheck::Valid, 0},
        {"echo, then the answer", echoed, mb::PollCheck::Valid, 8},
        {"echo only", echo, mb::PollCheck::Waiting, 8},
        {"half an answer", half, mb::PollCheck::BadChecksum, 0},
        {"two bytes", Hex("0103"), mb::PollCheck::Waiting, 0},
        {"another address", Answer(2), mb::PollCheck::Waiting, 0},
        {"another count", Answer(1, 3, 30, 30), mb::PollCheck::Waiting, 0},
        {"a count that lies", Answer(1, 3, 32, 30), mb::PollCheck::Waiting, 0},
        {"exception", WithCrc(Hex("01 83 02")), mb::PollCheck::Exception, 0},
        {"password exception", WithCrc(Hex("01 90 0D")), mb::PollCheck::Exception, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const mb::PollCheck r = mb::CheckInterfacePoll(c.held);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.echo, c.echo);
    }
    // The cut answer still reports the count byte it promised (32) and the bytes held (20).
    const mb::PollCheck split = mb::CheckInterfacePoll(half);
    EXPECT_EQ(split.lengthByte, 32);
    EXPECT_EQ(split.count, 20u);
    EXPECT_EQ(mb::CheckInterfacePoll(WithCrc(Hex("01 83 02"))).exceptionCode, 2);
}

} // namespace

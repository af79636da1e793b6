// The simulated meter's Modbus side, answered without a line: addresses, blocks, counts, the
// password session, protected and broadcast writes, and the functions addressed by serial number.
#include <gtest/gtest.h>

#include "SimHandlers.h"

using namespace sim;

namespace {

// Holds an Mc-family meter state and the default handler tables, and answers each request directly
// through AnswerModbusRequest, with no line or timing involved. State persists between calls
// within one test, so a session opened by one Ask still holds for the next.
struct Meter {
    MeterState state = MeterState::Of(Family::Mc);
    HandlerTables tables = HandlerTables::Default();

    // The answer to a request given in hex without its CRC, as hex with its CRC; "" for silence.
    std::string Ask(std::string_view hex)
    {
        const Bytes body = Hex(hex);
        // The first two hex bytes become the slave address and the function, and modbus::Frame
        // appends the CRC, so each test request can be written without one.
        const Bytes frame = modbus::Frame(body[0], body[1], std::span(body).subspan(2));
        // The parse result is dereferenced without a check, so every request passed to Ask must be
        // a well-formed frame.
        const auto request = modbus::Parse(frame);
        const Reply reply = AnswerModbusRequest(state, tables.modbus, *request);
        // An empty Reply stands for silence and maps to the empty string, which the tests compare
        // against for requests the meter ignores.
        return reply ? HexText(*reply) : std::string();
    }
    // Builds an expected answer the same way Ask builds its request, so expected strings are also
    // written without a CRC.
    static std::string Framed(std::string_view hex)
    {
        const Bytes body = Hex(hex);
        return HexText(modbus::Frame(body[0], body[1], std::span(body).subspan(2)));
    }
};

TEST(ModbusMeter, AnswersItsAddressAndTheTestAddressOnly)
{
    Meter m;
    // 17 is 0x11, so the first request is addressed to the meter, and 0xFE is answered too; each
    // reply carries the address the request used.
    m.state.address = 17;
    EXPECT_EQ(m.Ask("11 03 00 02 00 01"), Meter::Framed("11 03 02 09 01"));
    EXPECT_EQ(m.Ask("FE 03 00 02 00 01"), Meter::Framed("FE 03 02 09 01"));
    EXPECT_EQ(m.Ask("01 03 00 02 00 01"), "");
    EXPECT_EQ(m.Ask("FF 03 00 02 00 01"), "") << "broadcast";
    // This uses the same clock value as the broadcast write in SessionLetsTheProtectedWriteIn, so
    // a clock that differs from it shows the write was dropped and not merely left unanswered.
    EXPECT_EQ(m.Ask("00 10 10 00 00 02 04 56 78 12 34"), "") << "address 0";
    EXPECT_NE(m.state.clock.Now(), 0x12345678) << "a write to address 0 is not carried out";
}

TEST(ModbusMeter, RefusesWithTheExceptionOfTheFault)
{
    Meter m;
    // Each request is paired with its exception answer, which is the function with bit 7 set (0x05
    // to 0x85, 0x03 to 0x83, 0x10 to 0x90) followed by the exception code.
    const std::pair<const char *, const char *> cases[] = {
        {"01 05 00 00 FF 00", "01 85 01"},        // a function the meter has not
        {"01 03 04 00 00 01", "01 83 02"},        // a register of no block
        {"01 03 00 10 00 10", "01 83 03"},        // beyond the block's end
        {"01 03 10 00 00 00", "01 83 03"},        // no register
        {"01 10 01 00 00 01 02 00 08", "01 90 0E"},                // protected, no session
        {"01 10 20 00 00 02 04 04 D2 00 01", "01 90 0D"},          // wrong password
        {"01 10 20 00 00 02 04 21 B3 00 02", "01 90 0E"},          // closing what is not open
    };
    for (const auto &[request, answer] : cases)
        EXPECT_EQ(m.Ask(request), Meter::Framed(answer)) << request;
    // No refused write reaches the write log, including the ones with a wrong password or on a
    // session that is not open.
    EXPECT_TRUE(m.state.modbus.writes.empty());
}

TEST(ModbusMeter, SessionLetsTheProtectedWriteIn)
{
    Meter m;
    EXPECT_EQ(m.Ask("01 10 20 00 00 02 04 21 B3 00 01"), Meter::Framed("01 10 20 00 00 02"));
    EXPECT_TRUE(m.state.session.open);
    EXPECT_EQ(m.Ask("01 10 01 00 00 02 04 00 10 09 C4"), Meter::Framed("01 10 01 00 00 02"));
    EXPECT_EQ(m.Ask("01 03 01 00 00 02"), Meter::Framed("01 03 04 00 10 09 C4")) << "read back";
    EXPECT_EQ(m.Ask("01 10 20 00 00 02 04 21 B3 00 02"), Meter::Framed("01 10 20 00 00 02"));
    EXPECT_FALSE(m.state.session.open);
    // Only the protected write at 0x0100 is logged; the session writes to 0x2000 do not appear in
    // modbus.writes.
    ASSERT_EQ(m.state.modbus.writes.size(), 1u);
    EXPECT_EQ(m.state.modbus.writes[0].first, 0x0100);

    // Broadcast: carried out in silence.
    EXPECT_EQ(m.Ask("FF 10 10 00 00 02 04 56 78 12 34"), "");
    // The clock keeps running after it is set, so the check allows a margin of 5 rather than
    // requiring equality.
    EXPECT_GE(m.state.clock.Now(), 0x12345678);
    EXPECT_LE(m.state.clock.Now(), 0x12345678 + 5);
}

TEST(ModbusMeter, SerialNumberFunctionsForTheMeterNamed)
{
    Meter m;   // factory number 12345678: serial bytes 56 78 12 34
    EXPECT_EQ(m.Ask("FD 41 56 78 12 34 00 00 00 02 00 01"), Meter::Framed("FD 41 56 78 12 34 00 00 08 09 01"))
        << "the count covers the six bytes after the function";
    // A serial number that does not match gets silence, so only the named meter answers at 0xFD.
    EXPECT_EQ(m.Ask("FD 41 3C 4D 1A 2B 00 00 00 02 00 01"), "") << "another meter's number";
    // The write starts at 0x0306 with two registers, 00 02 and 00 64, so 0x0307 holds 0x64 = 100.
    EXPECT_EQ(m.Ask("FD 43 56 78 12 34 00 00 03 06 00 02 04 00 02 00 64"),
              Meter::Framed("FD 43 56 78 12 34 00 00 03 06 00 02"));
    EXPECT_EQ(m.state.modbus.held.at(0x0307), 100);
    // Register 0x0400 belongs to no block, so the answer is exception 2 under 0x41 | 0x80 = 0xC1,
    // without the serial bytes.
    EXPECT_EQ(m.Ask("FD 41 56 78 12 34 00 00 04 00 00 01"), Meter::Framed("FD C1 02"));
}

TEST(ModbusMeter, ImagesFollowTheFirmware)
{
    Meter m;
    // The register map is chosen from fwVersion on each request, so changing the version between
    // calls on the same Meter changes the answers.
    m.state.identity.fwVersion = 0x519;
    EXPECT_EQ(m.Ask("01 03 00 00 00 01"), Meter::Framed("01 03 02 10 10")) << "map 519 starts with the type";
    EXPECT_EQ(m.Ask("01 03 01 02 00 01"), Meter::Framed("01 03 02 00 1E")) << "whole degrees";
    EXPECT_EQ(m.Ask("01 03 02 10 00 01"), Meter::Framed("01 83 02")) << "no clock at 0x0210";
    // Nine registers from 0x0200 run past the eight-register clock block, so this gives exception
    // 3 rather than 2.
    EXPECT_EQ(m.Ask("01 03 02 00 00 09"), Meter::Framed("01 83 03")) << "eight clock registers";
    m.state.identity.fwVersion = 0x901;
    // At 0x901 the same register reads 0x0BB8 = 3000, in hundredths, where 0x519 gave 0x1E = 30 in
    // whole degrees.
    EXPECT_EQ(m.Ask("01 03 01 02 00 01"), Meter::Framed("01 03 02 0B B8")) << "hundredths";
    EXPECT_EQ(m.Ask("01 03 10 08 00 02"), Meter::Framed("01 03 04 1B 8A 11 A8"));
}

} // namespace

// This test sits outside the anonymous namespace but still uses its Meter helper, which is visible
// in the same file.
TEST(ModbusMeter, AddressWrittenBySerialNumberMovesTheMeter)
{
    Meter m;   // factory number 12345678: serial bytes 56 78 12 34
    m.state.address = 1;
    // Function 0x42 writes register 0x0300, the address, by serial number, and the reply echoes
    // the whole request.
    EXPECT_EQ(m.Ask("FD 42 56 78 12 34 00 00 03 00 00 05"), Meter::Framed("FD 42 56 78 12 34 00 00 03 00 00 05"))
        << "no password session needed";
    EXPECT_EQ(m.state.address, 5);
    // After the move the meter answers only at address 5, and register 0x0300 reads back that
    // address.
    EXPECT_EQ(m.Ask("05 03 03 00 00 01"), Meter::Framed("05 03 02 00 05"));
    EXPECT_EQ(m.Ask("FD 42 3C 4D 1A 2B 00 00 03 00 00 07"), "") << "another meter's number";
    // Even with a matching serial number, register 0x0100 is refused with exception 2, and the
    // address stays at 5.
    EXPECT_EQ(m.Ask("FD 42 56 78 12 34 00 00 01 00 00 07"), Meter::Framed("FD C2 02")) << "only the address register";
    EXPECT_EQ(m.state.address, 5);
}

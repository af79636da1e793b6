// The simulated meter's M-Bus side, telegram by telegram: addressing, acknowledgements, the
// records that SND_UD writes, and what REQ_UD2 returns after each readout selection.
#include "SimChecksums.h"
#include "SimMeter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>

using namespace sim;

namespace {

Bytes Long(std::uint8_t c, std::uint8_t a, const std::string &dataHex)
{
    const Bytes data = Hex(dataHex);
    return mbus::LongFrame(c, a, data.front(), std::span<const std::uint8_t>(data).subspan(1));
}

// A plain text as it travels: last character first.
std::string Reversed(const std::string &name)
{
    // Each character becomes " %02X", which is three characters plus the terminator in b. The
    // leading space lets the result be appended straight to a hex string, so "RHC" gives " 43 48
    // 52".
    std::string hex;
    char b[4];
    for (auto it = name.rbegin(); it != name.rend(); ++it) {
        std::snprintf(b, sizeof b, " %02X", static_cast<unsigned char>(*it));
        hex += b;
    }
    return hex;
}

// The checksum is c + a truncated to a byte: Short(0x7B, 1) is 10 7B 01 7C 16.
Bytes Short(std::uint8_t c, std::uint8_t a) { return {0x10, c, a, static_cast<std::uint8_t>(c + a), 0x16}; }

class MBusMeter : public ::testing::Test {
protected:
    std::optional<Bytes> Ask(const Bytes &frame) { return meter.Answer(Protocol::MBus, frame); }
    // The records of a RSP_UD after its checks.
    Bytes Records(const std::optional<Bytes> &answer)
    {
        // A frame of 21 bytes holds no records: 19 bytes up to the end of the fixed header, then
        // the checksum and the stop byte.
        if (!answer || answer->size() < 21) {
            ADD_FAILURE() << "no RSP_UD";
            return {};
        }
        const Bytes &f = *answer;
        EXPECT_EQ(f[0], 0x68);
        // The length byte counts from the control field to the last record. The whole frame is
        // that plus the four start bytes, the checksum and the stop byte.
        EXPECT_EQ(f[1] + 6u, f.size());
        EXPECT_EQ(f[4], 0x08);
        EXPECT_EQ(f[6], 0x72);
        // The checksum covers the bytes from the control field at index 4 up to the byte before
        // the checksum itself.
        EXPECT_EQ(f[f.size() - 2], MBusSum(std::span<const std::uint8_t>(f).subspan(4, f.size() - 6)));
        EXPECT_EQ(f.back(), 0x16);
        return Bytes(f.begin() + 19, f.end() - 2);
    }
    std::mutex lock;
    SimMeter meter{lock, MeterState::Of(Family::Mc)};
};

TEST_F(MBusMeter, AddressesAndAcknowledgements)
{
    const Bytes ack{0xE5};
    // Addresses 1 and 254 are answered; 2 and 255 are not. Another test shows 255 is a broadcast,
    // carried out without an answer.
    EXPECT_EQ(Ask(Short(0x40, 1)), ack);
    EXPECT_EQ(Ask(Short(0x40, 254)), ack);
    EXPECT_EQ(Ask(Short(0x40, 2)), std::nullopt);
    EXPECT_EQ(Ask(Short(0x40, 255)), std::nullopt);
    EXPECT_EQ(Ask(Long(0x73, 1, "BD")), ack);
    EXPECT_EQ(meter.State().mbus.baudCode, 0xBD);
    // A new primary address answers from the next telegram on.
    EXPECT_EQ(Ask(Long(0x53, 1, "51 01 7A 11")), ack);
    EXPECT_EQ(Ask(Short(0x7B, 1)), std::nullopt);
    EXPECT_TRUE(Ask(Short(0x7B, 0x11)).has_value());
    // Eight telegrams were sent, but only six control fields are listed: three of the four 0x40
    // telegrams and one of the two 0x7B telegrams appear. So not every unanswered telegram is
    // recorded.
    EXPECT_EQ(meter.State().mbus.cFields, Hex("40 40 40 73 53 7B"));
}

TEST_F(MBusMeter, WritesAreAppliedRecordByRecord)
{
    const Bytes ack{0xE5};
    // A wrong password gets no answer at all and leaves the session closed.
    EXPECT_EQ(Ask(Long(0x73, 1, "51 03 FD 13 00 00 01")), std::nullopt);   // wrong password
    EXPECT_FALSE(meter.State().session.open);
    EXPECT_EQ(Ask(Long(0x73, 1, "51 03 FD 13 B3 21 01")), ack);            // 8627
    EXPECT_TRUE(meter.State().session.open);
    // 13:05:09 on Monday 07.07.2007; broadcast, so carried out without an answer.
    EXPECT_EQ(Ask(Long(0x53, 255, "51 06 6D 09 05 2D E7 07 00")), std::nullopt);
    EXPECT_EQ(Ask(Long(0x73, 1, "51 04 FD 72 43 80 A0 A3")), ack);
    EXPECT_EQ(Ask(Long(0x53, 1, "51 04 7C 02 4C 50 81 21 08 00")), ack);
    EXPECT_EQ(Ask(Long(0x73, 1, "51 81 80 40 7C 02 44 4D 09 82 80 40 92 28 E8 03")), ack);   // two records
    EXPECT_EQ(Ask(Long(0x53, 1, "51 8C 40 78 78 56 34 12")), ack);
    EXPECT_EQ(Ask(Long(0x73, 1, "51 84 80 40 14 D4 30 00 00")), ack);
    EXPECT_EQ(Ask(Long(0x53, 1, "51 09 7C 04 74 44 70 52 0F")), ack);
    EXPECT_EQ(Ask(Long(0x73, 1, "51 0D 7C 04 55 4E 45 4D 06 52 59 56 74 72 50")), ack);
    EXPECT_EQ(Ask(Long(0x53, 1, "51 06 FD 13 B3 21 03 03 D2 04")), ack);   // password 1234
    EXPECT_EQ(Ask(Long(0x73, 1, "51 03 FD 13 D2 04 02")), ack);
    const MeterState s = meter.State();
    EXPECT_FALSE(s.session.open);
    EXPECT_EQ(s.session.password, 1234);
    // The clock runs on from 13:05:09 on Monday 07.07.2007.
    const std::int64_t set = sim::MeterClock::SecondsOf({2007, 7, 7, 13, 5, 9});
    EXPECT_GE(s.clock.Now(), set);
    EXPECT_LE(s.clock.Now(), set + 5);
    EXPECT_EQ(s.clock.Weekday(), 1);
    EXPECT_TRUE(s.clock.summerTime);
    EXPECT_EQ(s.mbus.paramList, 0x082181u);
    EXPECT_EQ(s.mbus.pulseMode[1], 9);
    EXPECT_EQ(s.mbus.pulseWeight[1], 1000);
    EXPECT_EQ(s.mbus.deviceSerial[0], 0x12345678u);
    EXPECT_EQ(s.mbus.initialVolume[1], 12500u);
    EXPECT_EQ(s.mbus.reportDay, 15);
    EXPECT_EQ(s.mbus.menu, "PrtVYR");
}

TEST_F(MBusMeter, RequestForUserDataReturnsTheSelectedReadoutOnce)
{
    struct Case {
        const char *name;
        std::string firstRecord;   // the first bytes of the records
    } cases[] = {
        {"RHC", "02 FD 0C 10 10 0C FD 0E 01 09 02 01"},
        {"RSC", "0A 7C 03 6E 4D 46 08 00"},
        {"RED", "8C 40 78 44 33 22 11"},
        {"REI", "01 7A 01"},
        {"RRC", "06 6D 00 1E AA 0F 33 00"},
        {"", "04 FB 0C 87 D6 12 00"},
    };
    for (const Case &c : cases) {
        // The empty name sends no selection, so the default readout is what gets checked.
        if (*c.name) {
            ASSERT_EQ(Ask(Long(0x73, 1, "51 08 7C 03" + Reversed(c.name))), Bytes{0xE5}) << c.name;
        }
        const Bytes records = Records(Ask(Short(0x7B, 1)));
        const Bytes first = Hex(c.firstRecord);
        ASSERT_GE(records.size(), first.size()) << c.name;
        EXPECT_EQ(Bytes(records.begin(), records.begin() + first.size()), first) << c.name;
        // The selection is used up: the next request gets the current values.
        EXPECT_EQ(Records(Ask(Short(0x5B, 1)))[0], 0x04) << c.name;
    }
    // The header comes from the identity.
    const Bytes f = *Ask(Short(0x7B, 1));
    // These are the eight bytes that follow index 6, at the start of the fixed header.
    EXPECT_EQ(Bytes(f.begin() + 7, f.begin() + 15), Hex("78 56 34 12 70 69 01 04"));
    // Any bytes as the answer.
    meter.WithState([](MeterState &s) { s.mbus.rawAnswer = Hex("68 03 03 68 08 01 72 7B 16"); });
    EXPECT_EQ(Ask(Short(0x5B, 1)), Hex("68 03 03 68 08 01 72 7B 16"));
}

} // namespace

// The radio-module answers as the values of their writes: codes to list items, identifiers to
// hexadecimal texts, and groups read and written back unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PvyrFrame.h"
#include "RadioAnswers.h"

using namespace pvyr;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A whole answer frame around the data bytes, as it lies in the frame buffer.
struct Frame {
    // Sized for the data plus five framing bytes, then cut to the length BuildFrame returns, so
    // Answer sees exactly one frame.
    explicit Frame(std::uint8_t code, const Bytes &data) : bytes(data.size() + 5)
    {
        bytes.resize(BuildFrame(bytes, 0, code, data));
    }
    ident::IdentAnswer Answer() const { return ident::IdentAnswer(bytes.data(), int(bytes.size())); }
    Bytes bytes;
};

// A 14-byte stack group led by the mode, handshake and acknowledgement codes; bytes 8 to 13,
// 0xFFFF and 0x00278D00, are the 65535 and 2592000 the stack test expects.
Bytes Stack(std::uint8_t mode, std::uint8_t handshake, std::uint8_t ack)
{
    return {mode, handshake, ack, 2, 8, 255, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x27, 0x8D, 0x00};
}

// A 13-byte parameter group with the mode at offset 1, the period code at 9 and the packet format
// at 12; the only 7 is at offset 4 and comes back as txPowerIndex.
Bytes Params(std::uint8_t period, std::uint8_t mode = 1, std::uint8_t format = 2)
{
    return {0, mode, 1, 0x63, 7, 5, 1, 5, 3, period, 1, 3, format};
}

} // namespace

TEST(RadioAnswers, DataProtocolFlagsReadAndWrittenBack)
{
    // The first two cases differ only in bit 0x08 against 0x10 of the second byte: 0x08 sets tout,
    // 0x10 sets tin.
    const struct {
        const char *name;
        Bytes data;
        bool tin, tout;
    } cases[] = {
        {"return temperature", {0x81, 0x88, 0x05, 0xA0}, false, true},
        {"supply temperature", {0x81, 0x90, 0x05, 0xA0}, true, false},
        {"every flag of both formats", {0x87, 0xBF, 0xFF, 0xFF}, true, true},
        {"none", {0x00, 0x00, 0x00, 0x03}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = DecodeNBFiDataProtocol(Frame(0x94, c.data).Answer());
        ASSERT_TRUE(p);
        EXPECT_EQ(p->tin, c.tin);
        EXPECT_EQ(p->tout, c.tout);
        EXPECT_EQ(WriteNBFiDataProtocol(*p).data, c.data);
    }
    // The bits the write keeps at zero are not read.
    const auto p = DecodeNBFiDataProtocol(Frame(0x94, {0xFF, 0xFF, 0x05, 0xA0}).Answer());
    ASSERT_TRUE(p);
    // 0xFF, 0xFF come back through the masks 0x87 and 0xBF.
    EXPECT_EQ(WriteNBFiDataProtocol(*p).data, (Bytes{0x87, 0xBF, 0x05, 0xA0}));
    // 0x05 0xA0 read most significant first: 5 * 256 + 160 = 1440.
    EXPECT_EQ(p->userPacketInterval, 1440);
}

TEST(RadioAnswers, RadioAndStackCodesNameTheirItems)
{
    // The bytes are the uplink code, the downlink code, the band, then two raw powers; codes 0x22,
    // 0x04 and band 21 name no item and decode to -1.
    const struct {
        const char *name;
        Bytes data;
        int uplink, downlink, band;
    } radios[] = {
        {"first items", {0x14, 0x00, 0x00, 15, 1}, 0, 0, 0},
        {"last items", {0x32, 0x11, 20, 1, 15}, 14, 11, 20},
        {"downlink 4 is code 10", {0x21, 0x0A, 1, 1, 15}, 13, 4, 1},
        {"codes of no item", {0x22, 0x04, 21, 1, 15}, -1, -1, -1},
    };
    for (const auto &c : radios) {
        SCOPED_TRACE(c.name);
        const auto r = DecodeNBFiRadio(Frame(0x98, c.data).Answer());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->uplinkIndex, c.uplink);
        EXPECT_EQ(r->downlinkIndex, c.downlink);
        EXPECT_EQ(r->bandIndex, c.band);
        EXPECT_EQ(r->txPower, c.data[3]);
        EXPECT_EQ(r->rfPower, c.data[4]);
        // A -1 index has no code to write back, so only rows naming items are compared.
        if (c.uplink >= 0) {
            EXPECT_EQ(WriteNBFiRadio(*r).data, c.data);
        }
    }

    // Acknowledgement codes 16 and 32 become items 5 and 6; mode 5, handshake 2 and
    // acknowledgement 3 name no item.
    const struct {
        const char *name;
        Bytes data;
        int mode, handshake, ack;
    } stacks[] = {
        {"MACK_16", Stack(4, 1, 16), 4, 1, 5},
        {"MACK_32", Stack(0, 0, 32), 0, 0, 6},
        {"codes of no item", Stack(5, 2, 3), -1, -1, -1},
    };
    for (const auto &c : stacks) {
        SCOPED_TRACE(c.name);
        const auto s = DecodeNBFiStack(Frame(0x99, c.data).Answer());
        ASSERT_TRUE(s);
        EXPECT_EQ(s->modeIndex, c.mode);
        EXPECT_EQ(s->handshakeIndex, c.handshake);
        EXPECT_EQ(s->ackIndex, c.ack);
        EXPECT_EQ(s->heartbeatInterval, 65535);
        EXPECT_EQ(s->infoInterval, 2592000);
        if (c.mode >= 0) {
            EXPECT_EQ(WriteNBFiStack(*s).data, c.data);
        }
    }
}

TEST(RadioAnswers, IdentifiersAsUpperCaseHexadecimal)
{
    Bytes nbfi(40);
    // Byte i is 0xA0 + i, so each hex pair shows its offset: broadcast identifier bytes 1 to 3,
    // modem identifier 5 to 7, key 8 to 39.
    for (std::size_t i = 0; i < nbfi.size(); ++i)
        nbfi[i] = std::uint8_t(0xA0 + i);
    const auto ids = DecodeNBFiIds(Frame(0x95, nbfi).Answer());
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->broadcastId, "A1A2A3");
    EXPECT_EQ(ids->modemId, "A5A6A7");
    EXPECT_EQ(ids->key.size(), 64);
    EXPECT_TRUE(ids->key.startsWith("A8A9AAAB"));
    EXPECT_TRUE(ids->key.endsWith("C5C6C7"));

    Bytes lora(36);
    // Byte i is 0xDA - i: the four identifiers take bytes 0 to 7, 8 to 15, 16 to 31 and 32 to 35,
    // so all 36 come back from the write.
    for (std::size_t i = 0; i < lora.size(); ++i)
        lora[i] = std::uint8_t(0xDA - i);
    const auto l = DecodeLoRaWANIds(Frame(0x91, lora).Answer());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->devEui, "DAD9D8D7D6D5D4D3");
    EXPECT_EQ(l->appEui, "D2D1D0CFCECDCCCB");
    EXPECT_EQ(l->appKey, "CA9C1B6E043C6E8F3EAA92F0A8AC2D55");
    EXPECT_EQ(l->devAddr, "BAB9B8B7");
    EXPECT_EQ(WriteLoRaWANIds(*l).data, lora);
}

TEST(RadioAnswers, SendingPeriodByEdition)
{
    // With the flag false, codes 16 and 18 select item 3 like 6, 7 and 19; with it true they
    // select items 4 and 6.
    const struct {
        int code;
        int hoursOnly, withMinutes;   // the item selected, -1 none
    } cases[] = {{2, -1, -1}, {3, 0, 0}, {6, 3, 3}, {7, 3, 3}, {16, 3, 4}, {18, 3, 6}, {19, 3, 3}, {0, -1, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const Frame f(0x92, Params(std::uint8_t(c.code)));
        EXPECT_EQ(DecodeLoRaWANParams(f.Answer(), false)->sendPeriodIndex, c.hoursOnly);
        EXPECT_EQ(DecodeLoRaWANParams(f.Answer(), true)->sendPeriodIndex, c.withMinutes);
    }
    const auto p = DecodeLoRaWANParams(Frame(0x92, Params(5)).Answer(), false);
    ASSERT_TRUE(p);
    EXPECT_EQ(WriteLoRaWANParams(*p).data, Params(5));

    const auto unknown = DecodeLoRaWANParams(Frame(0x92, Params(5, 2, 3)).Answer(), false);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->modeIndex, -1);
    EXPECT_EQ(unknown->packetFormatIndex, -1);
    EXPECT_EQ(unknown->txPowerIndex, 7);
}

TEST(RadioAnswers, AnswerShorterThanItsGroupGivesNothing)
{
    // Each answer is one byte short: the groups need 4, 5, 14, 40, 36 and 13 bytes.
    EXPECT_FALSE(DecodeNBFiDataProtocol(Frame(0x94, {0x81, 0x01, 0x05}).Answer()));
    EXPECT_FALSE(DecodeNBFiRadio(Frame(0x98, {0x14, 0, 0, 15}).Answer()));
    EXPECT_FALSE(DecodeNBFiStack(Frame(0x99, Bytes(13)).Answer()));
    EXPECT_FALSE(DecodeNBFiIds(Frame(0x95, Bytes(39)).Answer()));
    EXPECT_FALSE(DecodeLoRaWANIds(Frame(0x91, Bytes(35)).Answer()));
    EXPECT_FALSE(DecodeLoRaWANParams(Frame(0x92, Bytes(12)).Answer(), true));
    // A longer answer gives its group.
    EXPECT_TRUE(DecodeNBFiRadio(Frame(0x98, Bytes(64)).Answer()));
}

// The choice of record layout and the block-advance rule: pure tables of cases.
#include <gtest/gtest.h>

#include <array>

#include "ArchiveLayouts.h"
#include "Exchange.h"
#include "PvyrFrame.h"
#include "PvyrRequests.h"

#include <QByteArray>

using namespace archive;

// Each row pins what SelectLayout returns for one log, family and firmware. Neighbouring firmwares
// such as 0x999 and 0x99A, 0x1101 and 0x1102, 0x111 and 0x112, or 0x114 and 0x115 fall on opposite
// sides of a change, so moving a boundary by one makes a row fail. A row with no decoder expects
// no layout, and its zeros are never compared.
TEST(ArchiveLayout, SelectionByLogFamilyAndFirmware)
{
    const struct {
        int log, family, fw;
        std::optional<Decoder> decoder;
        int r, s, l, g;
        bool twoByte;
    } cases[] = {
        {LogHour, FamilyMc, 0x700, Decoder::McHL, 4, 32, 416, 32, false},
        {LogDay, FamilyMc, 0x999, Decoder::McDL, 4, 32, 160, 32, false},
        {LogMonth, FamilyMc, 0x99A, Decoder::McML, 4, 32, 96, 32, true},
        {LogYear, FamilyMc, 0x1500, Decoder::McYL, 4, 32, 64, 32, true},
        {LogHour, FamilyMc, 0x1501, Decoder::NwMcHL, 2, 64, 800, 64, true},
        {LogEvents, FamilyMc, 0x515, Decoder::McEL, 8, 16, 64, 32, false},
        {LogEvents, FamilyMc, 0x1000, Decoder::McEL, 4, 32, 128, 32, true},
        {LogRadioPackets, FamilyMc, 0x1101, std::nullopt, 0, 0, 0, 0, false},
        {LogRadioPackets, FamilyMc, 0x1102, Decoder::McPL, 2, 64, 320, 32, true},
        {LogHour, FamilyUs, 0x111, Decoder::SFUsHL, 4, 32, 416, 32, true},
        {LogHour, FamilyUs, 0x112, std::nullopt, 0, 0, 0, 0, false},
        {LogYear, FamilyUs, 0x114, std::nullopt, 0, 0, 0, 0, false},
        {LogYear, FamilyUs, 0x115, Decoder::UsYL, 2, 64, 128, 64, true},
        {LogRadioPackets, FamilyUs, 0x200, std::nullopt, 0, 0, 0, 0, false},
        {LogHour, FamilyUnknown, 0x901, std::nullopt, 0, 0, 0, 0, false},
        {LogAll, FamilyMc, 0x901, std::nullopt, 0, 0, 0, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "log " << c.log << " family " << c.family << " fw " << std::hex << c.fw);
        const auto layout = SelectLayout(c.log, c.family, c.fw);
        // ASSERT rather than EXPECT: if only one side had a value, the dereferences below would be
        // invalid, so a mismatch ends the test here.
        ASSERT_EQ(layout.has_value(), c.decoder.has_value());
        if (!layout)
            continue;
        EXPECT_EQ(layout->decoder, *c.decoder);
        EXPECT_EQ(layout->records, c.r);
        EXPECT_EQ(layout->recordSize, c.s);
        EXPECT_EQ(layout->blockLimit, c.l);
        EXPECT_EQ(layout->groupSize, c.g);
        // The first record follows a six-byte head, or a seven-byte head when the layout's twoByte
        // flag is set.
        EXPECT_EQ(FirstRecordByte(*layout), c.twoByte ? 7 : 6);
    }
}

// SkipLimit may stop below the layout's own blockLimit. Mc hour on 0x1501 has an 800-block layout
// but skips end at 416, and Mc radio packets on 0x1102 end at 160 against a limit of 320. An
// unknown family gives 0.
TEST(ArchiveLayout, SkipsNeverReachTheLayoutsLimit)
{
    // An older Us meter's hour log ends at 416 although the family may skip to 800.
    EXPECT_EQ(SkipLimit(FamilyUs, LogHour, 0x111), 416);
    EXPECT_EQ(SkipLimit(FamilyUs, LogHour, 0x200), 800);
    EXPECT_EQ(SkipLimit(FamilyMc, LogHour, 0x1501), 416);
    EXPECT_EQ(SkipLimit(FamilyMc, LogDay, 0x901), 160);
    EXPECT_EQ(SkipLimit(FamilyMc, LogRadioPackets, 0x1102), 160);
    EXPECT_EQ(SkipLimit(FamilyUnknown, LogHour, 0x901), 0);
}

TEST(ArchiveLayout, BlockAdvance)
{
    constexpr Layout hour{Decoder::McHL, 4, 32, 416, 32, false};
    constexpr Layout day{Decoder::McDL, 4, 32, 160, 32, false};
    constexpr Layout year{Decoder::McYL, 4, 32, 64, 32, false};
    // Two 64-byte records a block and groups of 64 blocks, so group marks fall on multiples of 64
    // rather than 32.
    constexpr Layout wide{Decoder::UsHL, 2, 64, 800, 64, true};
    // When empty equals the layout's record count, the whole block was empty. The block then jumps
    // to the next multiple of groupSize (1 to 32, 41 to 64). If it was itself a group start, it
    // marks block / groupSize, so 32 marks 1. A mark right after the previous one (1 then 2) ends
    // the log, while a gap (1 then 3) goes on. The gauge is the next block against blockLimit: 32
    // of 416 gives 8, 128 of 416 gives 31.
    const struct {
        const char *what;
        Layout layout;
        int block, empty;
        std::vector<int> flagsBefore;
        quint8 stopBefore;
        int nextBlock;
        std::vector<int> flagsAfter;
        BlockNext next;
        int gauge;
        bool endReached;
    } cases[] = {
        {"hour 51 -> 52, 12.5 rounds to 12", hour, 51, 0, {}, 0, 52, {}, BlockNext::Request, 12, false},
        {"hour 52 -> 53", hour, 52, 3, {}, 0, 53, {}, BlockNext::Request, 13, false},
        {"day 3 -> 4, 2.5 rounds to 2", day, 3, 0, {}, 0, 4, {}, BlockNext::Request, 2, false},
        {"empty block 1 goes to 32 without a mark", hour, 1, 4, {}, 0, 32, {}, BlockNext::Request, 8, false},
        {"empty 41 goes to 64", hour, 41, 4, {}, 0, 64, {}, BlockNext::Request, 15, false},
        {"empty group start marks it", hour, 32, 4, {}, 0, 64, {1}, BlockNext::Request, 15, false},
        {"two empty group starts end the log", hour, 64, 4, {1}, 0, 96, {1, 2}, BlockNext::Stopped, -1, true},
        {"a gap between marks goes on", hour, 96, 4, {1}, 0, 128, {1, 3}, BlockNext::Request, 31, false},
        {"a filled group start goes on", hour, 64, 3, {1}, 0, 65, {1}, BlockNext::Request, 16, false},
        {"last hour block", hour, 415, 0, {}, 0, 416, {}, BlockNext::Complete, 100, false},
        {"last year block", year, 63, 1, {}, 0, 64, {}, BlockNext::Complete, 100, false},
        {"user stop", day, 10, 0, {}, 1, 11, {}, BlockNext::Stopped, -1, false},
        {"wide layout groups of 64", wide, 128, 2, {1}, 0, 192, {1, 2}, BlockNext::Stopped, -1, true},
        {"wide layout block 1", wide, 1, 2, {}, 0, 64, {}, BlockNext::Request, 8, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // One flag per group, indexed by group number; the whole array is compared afterwards, so
        // a mark in the wrong group fails the row.
        std::array<quint8, EmptyGroupFlags> flags{};
        for (int g : c.flagsBefore)
            flags[std::size_t(g)] = 1;
        // A non-zero stopBefore still lets the block advance (10 to 11), but the answer becomes
        // Stopped; a gauge of -1 in the table skips the gauge check for such rows.
        BlockState state{c.block, c.stopBefore, 0, flags};
        const BlockAdvance result = AdvanceBlock(state, c.empty, c.layout);
        EXPECT_EQ(state.block, c.nextBlock);
        EXPECT_EQ(result.next, c.next);
        if (c.gauge >= 0) {
            EXPECT_EQ(result.gauge, c.gauge);
        }
        EXPECT_EQ(state.endReached, c.endReached ? 1 : 0);
        // stop ends at 1 when it was already asked for or when two empty group starts in a row
        // reached the end.
        EXPECT_EQ(state.stop, (c.endReached || c.stopBefore) ? 1 : 0);
        std::array<quint8, EmptyGroupFlags> expected{};
        for (int g : c.flagsAfter)
            expected[std::size_t(g)] = 1;
        EXPECT_EQ(flags, expected);
    }
}

// GaugePercent rounds half to even, so 12.5 and 2.5 go down while 37.5 and 7.5 go up; 33 of 64 is
// 51.56 and gives 52. A limit of 0 gives 100 instead of dividing.
TEST(ArchiveLayout, GaugeRoundsTiesToEven)
{
    EXPECT_EQ(GaugePercent(52, 416), 12);   // 12.5
    EXPECT_EQ(GaugePercent(156, 416), 38);  // 37.5
    EXPECT_EQ(GaugePercent(4, 160), 2);     // 2.5
    EXPECT_EQ(GaugePercent(12, 160), 8);    // 7.5
    EXPECT_EQ(GaugePercent(33, 64), 52);    // 51.56
    EXPECT_EQ(GaugePercent(1, 0), 100);
}

// The frames of the archive reads and of clearing, as they go out (address byte 0 or the
// adapter's, CRC-8 at the end).
TEST(ArchiveRequests, FramesToTheByte)
{
    // Only the n bytes BuildFrame reports are turned into spaced upper-case hex, so each expected
    // string is compared as text.
    const auto frame = [](const pvyr::Request &r, quint8 address) {
        std::array<std::uint8_t, 64> buf{};
        const std::size_t n = pvyr::BuildFrame(buf, address, r.cmd, r.data);
        return QByteArray(reinterpret_cast<const char *>(buf.data()), qsizetype(n)).toHex(' ').toUpper();
    };
    const pvyr::Meter mc901{FamilyMc, 0x901, 0}, mc1000{FamilyMc, 0x1000, 0}, us{FamilyUs, 0x200, 0},
        mc1101{FamilyMc, 0x1101, 0}, mc1102{FamilyMc, 0x1102, 0};
    // Each frame reads 5A, the address, a length counting the whole frame including the CRC, the
    // command, its data and the CRC-8. Block 300 is 0x012C: firmware 0x1000 and the Us meter send
    // both bytes, while 0x901 sends only 2C. The same read with address 7 changes the CRC from 59
    // to 08, so the address is covered by it.
    const struct {
        const char *what;
        pvyr::Request request;
        quint8 address;
        const char *bytes;
    } cases[] = {
        {"hour block 3, 0x901", *pvyr::ReadArchiveBlock(LogHour, 3, mc901), 0, "5A 00 07 10 50 03 59"},
        {"hour block 300, 0x1000", *pvyr::ReadArchiveBlock(LogHour, 300, mc1000), 0, "5A 00 08 10 50 01 2C 39"},
        {"hour block 300, 0x901: low byte", *pvyr::ReadArchiveBlock(LogHour, 300, mc901), 0, "5A 00 07 10 50 2C 3B"},
        {"year block 2, family 1", *pvyr::ReadArchiveBlock(LogYear, 2, us), 0, "5A 00 08 10 60 00 02 1F"},
        {"adapter 7", *pvyr::ReadArchiveBlock(LogHour, 3, mc901), 7, "5A 07 07 10 50 03 08"},
        {"clear year, family 1", pvyr::ClearLogs(LogYear, us), 0, "5A 00 06 33 13 D6"},
        {"clear all, 0x1101", pvyr::ClearLogs(LogAll, mc1101), 0, "5A 00 06 33 03 4B"},
        {"clear all, 0x1102", pvyr::ClearLogs(LogAll, mc1102), 0, "5A 00 06 33 FF 9C"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(frame(c.request, c.address).toStdString(), c.bytes) << c.what;
}

// The 64-byte archive records of the Us family and the newer Mc meters, the older Us family's
// 32-byte records and the radio packets, as table cells and as walks over whole answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Regional.h"
#include "ArchiveLayouts.h"
#include "Exchange.h"
#include "RadioPacketRecords.h"
#include "RecordBlocks.h"
#include "RecordCells.h"
#include "WideArchiveRecords.h"

using namespace archive;
using namespace recordtest;

namespace {

using Bytes = std::vector<quint8>;

// The separator is fixed to '.' so the expected texts read the same on any system. TearDown hands
// it back to the system's choice.
class WideRecords : public ::testing::Test {
protected:
    void SetUp() override { tk::SetDecimalSeparator(u'.'); }
    void TearDown() override { tk::SetDecimalSeparator(QChar()); }
};

// A 7-byte head comes first, so records start at byte 7. One 00 byte follows them, and byte 2 is
// patched with the total length. Two 64-byte records give 7 + 128 + 1 = 136 = 0x88. The length is
// cast to quint8, so more than 255 bytes would wrap.
Bytes Answer(const std::vector<Bytes> &records)
{
    Bytes a{0x5A, 0x00, 0x00, 0x90, 0x50, 0x00, 0x01};
    for (const Bytes &r : records)
        a.insert(a.end(), r.begin(), r.end());
    a.push_back(0x00);
    a[2] = quint8(a.size());
    return a;
}

// These are the edition numbers the decoders take as their last argument; only these four are used
// here.
constexpr int Factory = 0, BrandUser = 1, BrandService = 2, MakerService = 6;
// 01.03.2024 00:00:00, 01.01.2024, 01.01.2025, 01.03.2024 05:00:00
constexpr const char *March2024 = "65E11A80", *January2024 = "65920080", *MarchFive = "65E160D0";

// Us defaults to firmware 0x118 and the BrandUser edition, while NewerMc always passes firmware
// 0x1501.
std::vector<Cell> Us(int log, const Bytes &r, int fw = 0x118, int edition = BrandUser)
{
    return WideArchiveCells(WideFamily::Us, log, r, fw, edition);
}
std::vector<Cell> NewerMc(int log, const Bytes &r, int edition = BrandUser)
{
    return WideArchiveCells(WideFamily::NewerMc, log, r, 0x1501, edition);
}

} // namespace

TEST_F(WideRecords, UsQuantitiesByFirmwareAndInSinglePrecision)
{
    // Bytes 4..7 hold 0x00BC614E = 12345678, shown as 12345.678. Bytes 8..11 hold 12345, which
    // firmware 0x117 divides by 10 and 0x118 by 1000. Bytes 16..17 hold 0x0929 = 2345, shown as
    // 23.45. Bytes 18..19 hold 0x8000, read unsigned as 327.68. The word at byte 20 is 20, and the
    // hour log shows 60 - 20 = 40 in column 7.
    const Bytes r = Record(64, {{0, MarchFive}, {4, "00BC614E00003039000030390929800000140001"}});
    const auto older = Us(LogHour, r, 0x117);
    EXPECT_EQ(CellText(older, 0), "01.03.2024 05:00:00");
    EXPECT_EQ(CellText(older, 1), "12345.678");
    EXPECT_EQ(CellText(older, 2), "1234.5");
    EXPECT_EQ(CellText(older, 3), "1234.5");
    const auto newer = Us(LogHour, r, 0x118);
    EXPECT_EQ(CellText(newer, 2), "12.345");
    EXPECT_EQ(CellText(newer, 4), "23.45");
    EXPECT_EQ(CellText(newer, 5), "327.68");
    EXPECT_EQ(CellText(newer, 6), "20");
    EXPECT_EQ(CellText(newer, 7), "40");

    // Each raw value goes big-endian into both bytes 4..7 and bytes 8..11, and the expected text
    // shows float rounding. 16384001 / 1000 becomes the float nearest 16384.001, printed
    // 16384.002. 20000001 lies above 2^24 and becomes 20000000 before dividing.
    const struct {
        quint32 raw;
        float divisor;
        int decimals;
        const char *text;
    } quantities[] = {
        {16384001, 1000.0f, 3, "16384.002"},
        {20000001, 1000.0f, 3, "20000.000"},
        {10485763, 10.0f, 1, "1048576.2"},
    };
    for (const auto &q : quantities) {
        Bytes v = r;
        for (int i = 0; i < 4; ++i)
            v[std::size_t(4 + i)] = v[std::size_t(8 + i)] = quint8(q.raw >> (24 - 8 * i));
        // A divisor of 10 is reached through firmware 0x117 and read in column 2. A divisor of
        // 1000 is reached through 0x118 and read in column 1.
        const auto cells = Us(LogDay, v, q.divisor == 10.0f ? 0x117 : 0x118);
        EXPECT_EQ(CellText(cells, q.decimals == 3 ? 1 : 2), q.text) << q.raw;
    }
    // Column 4 reads bytes 16..17 as a signed hundredth: 0x8001 is -32767, shown as -327.67, and
    // 0xFFFF is -0.01.
    for (const auto &[hex, text] : {std::pair{"8001", "-327.67"}, {"FFFF", "-0.01"}, {"0000", "0.00"}})
        EXPECT_EQ(CellText(Us(LogHour, Record(64, {{0, March2024}, {16, hex}})), 4), text) << hex;
}

TEST_F(WideRecords, OperationTimesByLogAndFamily)
{
    const struct {
        WideFamily family;
        int log;
        const char *stamp;
        const char *normal;
        const char *col6, *col7;
    } cases[] = {
        {WideFamily::Us, LogHour, March2024, "FFFF", "0", "60"},
        {WideFamily::Us, LogHour, March2024, "004B", "75", "-15"},
        {WideFamily::Us, LogDay, March2024, "FFFF", "--", "--"},
        {WideFamily::Us, LogDay, March2024, "0014", "20", "4"},
        {WideFamily::Us, LogMonth, March2024, "0258", "600", "96"},
        {WideFamily::Us, LogMonth, January2024, "0258", "600", "144"},
        {WideFamily::Us, LogYear, "67748580", "1F40", "8000", "784"},   // 01.01.2025
        {WideFamily::NewerMc, LogHour, March2024, "FFFF", "--", "--"},
        {WideFamily::NewerMc, LogHour, March2024, "002D", "45", "15"},
        {WideFamily::NewerMc, LogHour, March2024, "004B", "75", "-15"},
        {WideFamily::NewerMc, LogMonth, March2024, "0258", "600", "96"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.log << " " << c.normal);
        const auto cells = WideArchiveCells(c.family, c.log, Record(64, {{0, c.stamp}, {20, c.normal}}), 0x118, BrandUser);
        // The BrandUser edition gives columns 0..7 in every case, whatever the word holds.
        EXPECT_EQ(Columns(cells), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(CellText(cells, 6), c.col6);
        EXPECT_EQ(CellText(cells, 7), c.col7);
    }
}

TEST_F(WideRecords, ServiceColumnsByEdition)
{
    // Byte 8 holds 1234567, and byte 22 holds FFFF 0001 0002. Byte 48 holds 012C 015E FFFF 0000,
    // which is 300, 350, 65535 and 0.
    const Bytes r = Record(64, {{0, March2024}, {8, "0012D687"}, {22, "FFFF00010002"}, {48, "012C015EFFFF0000"}});
    // The Us family: columns 8 to 10 in the factory edition only, a missing hour count as 0.
    EXPECT_EQ(Columns(Us(LogHour, r, 0x118, BrandService)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    const auto usHour = Us(LogHour, r, 0x118, Factory);
    EXPECT_EQ(Columns(usHour), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(CellText(usHour, 8), "0");
    EXPECT_EQ(CellText(Us(LogDay, r, 0x118, Factory), 8), "--");

    // The newer Mc meters: in every service edition, with the four service values.
    EXPECT_EQ(Columns(NewerMc(LogDay, r, BrandUser)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (int edition : {Factory, BrandService, MakerService}) {
        SCOPED_TRACE(edition);
        // In the NewerMc hour log, 300 becomes 30.0 and 350 becomes 3.50, and FFFF reads unsigned
        // as 655.35. Column 8 shows "--" for FFFF, where the Us factory hour log showed 0.
        const auto hour = NewerMc(LogHour, r, edition);
        EXPECT_EQ(Columns(hour), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15, 16, 17}));
        EXPECT_EQ(CellText(hour, 8), "--");
        EXPECT_EQ(CellText(hour, 9), "1");
        EXPECT_EQ(CellText(hour, 14), "30.0");
        EXPECT_EQ(CellText(hour, 15), "3.50");
        EXPECT_EQ(CellText(hour, 16), "655.35");
        EXPECT_EQ(CellText(hour, 17), "0.00");
        // The month log carries the same four service values in columns 12..15 instead of 14..17.
        const auto month = NewerMc(LogMonth, r, edition);
        EXPECT_EQ(Columns(month), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15}));
        EXPECT_EQ(CellText(month, 12), "30.0");
    }
    // Taken alone, FFFF at byte 48 is 65535 / 10 = 6553.5, so that word is unsigned too.
    EXPECT_EQ(CellText(NewerMc(LogHour, Record(64, {{0, March2024}, {48, "FFFF"}}), Factory), 14), "6553.5");
    // V and M divided by 1000, with 2 decimals in the month log.
    EXPECT_EQ(CellText(NewerMc(LogMonth, r), 2), "1234.57");
    EXPECT_EQ(CellText(NewerMc(LogDay, r), 2), "1234.567");
    // Column 1, from bytes 4..7, keeps three decimals even in the month log.
    EXPECT_EQ(CellText(NewerMc(LogMonth, Record(64, {{0, March2024}, {4, "0012D687"}})), 1), "1234.567");
}

TEST_F(WideRecords, TwoRecordsAnAnswerFromByteSeven)
{
    // This runs for each family and log. An all-FF record ahead of a real one counts as one empty
    // record and yields one row, whose column 0 shows the date alone.
    for (const auto &[family, fw] : {std::pair{FamilyUs, 0x118}, {FamilyMc, 0x1501}}) {
        for (int log : {LogHour, LogDay, LogMonth, LogYear}) {
            const auto layout = SelectLayout(log, family, fw);
            ASSERT_TRUE(layout);
            const Bytes r = Record(64, {{0, March2024}});
            RecordBlock block = DecodeBlock(Answer({Bytes(64, 0xFF), r}), *layout, fw, BrandUser);
            EXPECT_EQ(block.empty, 1);
            ASSERT_EQ(block.rows.size(), 1u);
            EXPECT_EQ(CellText(block.rows[0], 0), "01.03.2024");
            // Only one of these two records counts as empty: the one whose byte 0 is FF. A record
            // with FF only in byte 1 is still decoded.
            block = DecodeBlock(Answer({Record(64, {{1, "FF"}}), Record(64, {{0, "FF"}})}), *layout, fw, BrandUser);
            EXPECT_EQ(block.empty, 1) << "a second byte of FF is a time stamp of 2021";
        }
    }
}

TEST_F(WideRecords, OlderUsRecordsAreMcTimeStampRowsFromByteSeven)
{
    // This is a 32-byte record with 1234567 in three bytes at byte 4. Bytes 17..18 hold 20,
    // followed by the single bytes 01 to 06.
    const Bytes r = Record(32, {{0, March2024}, {4, "12D687"}, {17, "0014010203040506"}});
    for (int fw : {0x100, 0x111}) {
        for (int log : {LogHour, LogDay, LogMonth, LogYear}) {
            const auto layout = SelectLayout(log, FamilyUs, fw);
            ASSERT_TRUE(layout);
            EXPECT_EQ(FirstRecordByte(*layout), 7);
            // The FF record among four gives an empty count of 1 and three rows. Each of those
            // rows reads 1234567 as 1234.567.
            const RecordBlock block = DecodeBlock(Answer({r, Bytes(32, 0xFF), r, r}), *layout, fw, Factory);
            EXPECT_EQ(block.empty, 1);
            ASSERT_EQ(block.rows.size(), 3u);
            EXPECT_EQ(CellText(block.rows[0], 1), "1234.567");
        }
    }
    // The hour log takes column 8 from byte 19 alone (1), while the day log reads bytes 19..20 as
    // 0x0102 = 258. Column 7 is 60 - 20 in the hour log and 24 - 20 in the day log.
    const auto hour = OlderUsRecordCells(LogHour, r, Factory);
    EXPECT_EQ(Columns(hour), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(CellText(hour, 7), "40");
    EXPECT_EQ(CellText(hour, 8), "1");
    EXPECT_EQ(CellText(hour, 10), "3");
    const auto day = OlderUsRecordCells(LogDay, r, Factory);
    EXPECT_EQ(CellText(day, 7), "4");
    EXPECT_EQ(CellText(day, 8), "258");
    // Outside the factory edition, only columns 0..7 come back.
    EXPECT_EQ(Columns(OlderUsRecordCells(LogHour, r, BrandUser)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(WideRecords, RadioPackets)
{
    const struct {
        const char *packet;   // record bytes 4 to 12
        const char *dump, *kind, *text, *number;
    } cases[] = {
        {"EE0012345678AABB05", "EE0012345678", "W5S", "Ser.# 12345678", "5"},
        {"102700000000000000", "1027000000000000", "W5D", "Q = 5.000 Gcal; ", "0"},
        {"0F2700000000000000", "0F27000000000000", "<none>", "<none>", "0"},
        {"6140E2010005000000", "6140E20100050000", "W5M", "Q = 123.456 Gcal; UL total = 5", "0"},
        {"7340E201F90000960C", "7340E201F9000096", "W5W", "Q = 16900.672 Gcal; U = 3.22 V", "12"},
        {"730000000000001600", "7300000000000016", "W5W", "Q = 0.000 Gcal; U = 2.22 V", "0"},
        {"5140E2010008151600", "5140E20100081516", "W5A", "Magn; Q = 123.456 Gcal; T = 21 C; U = 2.22 V", "0"},
        {"5140E2010003FF80C8", "5140E2010003FF80", "W5A", "Q = 123.456 Gcal; T = 255 C; U = 3.00 V", "200"},
        {"5100000000010000C8", "5100000000010000", "W5A", "TDir; Q = 0.000 Gcal; T = 0 C; U = 2.00 V", "200"},
        {"01FFFFFFFFFFFFFF00", "01FFFFFFFFFFFFFF", "<none>", "<none>", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.packet);
        // The packet sits at bytes 4..12 behind the time stamp. Column 1 is its last byte in
        // decimal, 0C giving 12. Column 2 dumps its first eight bytes, but only six for the EE
        // packet. Kinds 0F and 01 get no kind and no text, and no packet has a column 5.
        const auto cells = RadioPacketCells(Record(64, {{0, MarchFive}, {4, c.packet}}));
        EXPECT_EQ(CellText(cells, 0), "01.03.2024 05:00:00");
        EXPECT_EQ(CellText(cells, 1), c.number);
        EXPECT_EQ(CellText(cells, 2), QString::fromLatin1(c.dump));
        EXPECT_EQ(CellText(cells, 3), c.kind);
        EXPECT_EQ(CellText(cells, 4), c.text);
        EXPECT_EQ(CellText(cells, 5), "<none>");
    }
}

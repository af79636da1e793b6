// The event records of every family and firmware generation as table cells and as walks over
// whole answers: where records start, which are empty, the texts of the state and event codes,
// and the columns each edition fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Regional.h"
#include "ArchiveLayouts.h"
#include "EventRecords.h"
#include "Exchange.h"
#include "RecordBlocks.h"
#include "RecordCells.h"

using namespace archive;
using namespace recordtest;

namespace {

using Bytes = std::vector<quint8>;

class EventRecords : public ::testing::Test {
protected:
    // Fixes the decimal separator to a point so expected numbers such as "1.2345" match; TearDown
    // puts a null QChar back so later tests do not inherit it.
    void SetUp() override { tk::SetDecimalSeparator(u'.'); }
    void TearDown() override { tk::SetDecimalSeparator(QChar()); }
};

// An answer of the layout: head (5A, address, length, 90, archive code, block number) and records.
Bytes Answer(const Layout &layout, const std::vector<Bytes> &records)
{
    Bytes a{0x5A, 0x00, 0x00, 0x90, 0x40, 0x01};
    // A two-byte block number adds a seventh head byte, matching FirstRecordByte for such layouts.
    if (layout.twoByteHead)
        a.push_back(0x01);
    for (const Bytes &r : records)
        a.insert(a.end(), r.begin(), r.end());
    // Left 0, not computed; the length below still counts it.
    a.push_back(0x00);   // the checksum's place
    // The length byte counts every byte: a six-byte head, four 32-byte records and the checksum
    // place give 135.
    a[2] = quint8(a.size());
    return a;
}

// Editions passed to the cell builders: Factory adds the service columns that BrandUser leaves
// out, as the column lists below show.
constexpr int Factory = 0, BrandUser = 1;
constexpr const char *March2024 = "65E11B6C";   // 01.03.2024 00:03:56
// The text that state bytes 00 05 00 04 00 at record offset 10 produce, matching the first row of
// StateCodesJoinTheirTexts.
const QString Joined = QStringLiteral("V - Ok; Tвх - КЗ; Tвых - Ok; dT - Ошб; Магн.поле - нет");

} // namespace

// Each firmware pins the record count and size, the first record byte and the event form. Between
// 0x515 and 0x516 the record size changes. Between 0x999 and 0x99A the first record moves to byte
// 7 and column 1 switches from state texts to event codes.
TEST_F(EventRecords, TheFirmwareChoosesTheFormAndWhereRecordsStart)
{
    const struct {
        int fw;
        int records, size, firstByte;
        McEventForm form;
    } cases[] = {
        {0x515, 8, 16, 6, McEventForm::Packed16},
        {0x516, 4, 32, 6, McEventForm::Packed32},
        {0x799, 4, 32, 6, McEventForm::Packed32},
        {0x999, 4, 32, 6, McEventForm::StampStates},
        {0x99A, 4, 32, 7, McEventForm::StampCode},
        {0x1500, 4, 32, 7, McEventForm::StampCode},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fw);
        const auto layout = SelectLayout(LogEvents, FamilyMc, c.fw);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->records, c.records);
        EXPECT_EQ(layout->recordSize, c.size);
        EXPECT_EQ(FirstRecordByte(*layout), c.firstByte);
        EXPECT_EQ(McEventFormOf(c.fw), c.form);

        // The first record a row, the second erased, the rest a second row.
        const Bytes row = c.fw <= 0x799 ? Record(std::size_t(c.size), {{0, "2E6A0705"}, {10, "0005000400"}})
                                        : Record(std::size_t(c.size), {{0, March2024}, {10, "0005000400"}, {21, "10"}});
        // Records up to 0x799 begin with a packed date. Later ones begin with the time stamp and
        // carry event code 0x10 at byte 21. The all-0xFF record at index 1 is counted in empty and
        // left out of rows.
        std::vector<Bytes> records(std::size_t(c.records), row);
        records[1] = Bytes(std::size_t(c.size), 0xFF);
        const RecordBlock block = DecodeBlock(Answer(*layout, records), *layout, c.fw, BrandUser);
        EXPECT_EQ(block.empty, 1);
        ASSERT_EQ(block.rows.size(), std::size_t(c.records - 1));
        // Up to 0x999 column 1 is the state text from offset 10; from 0x99A it is the event code's
        // text, and 0x10 reads Старт.
        EXPECT_EQ(CellText(block.rows[0], 1), c.fw <= 0x999 ? Joined : QStringLiteral("Старт"));
    }
}

TEST_F(EventRecords, PackedDateRecordsShowTheirValuesInEveryEdition)
{
    // The value bytes at offset 4 give 0x3039 = 12345 as 1.2345, 0xFFFF = 65535 as 655.35 with no
    // sign, and 0x0929 = 2345 as 23.45.
    Bytes r = Record(32, {{0, "2E6A0705"}, {4, "3039FFFF0929"}, {10, "0005000400"},
                          {16, "0C000000000C000305"}});
    for (int fw : {0x510, 0x600}) {
        SCOPED_TRACE(fw);
        const auto user = McEventCells(r, fw, BrandUser);
        EXPECT_EQ(Columns(user), (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ(CellText(user, 0), "10.03.2023 07:05");
        EXPECT_EQ(CellText(user, 1), Joined);
        EXPECT_EQ(CellText(user, 2), "1.2345");
        EXPECT_EQ(CellText(user, 3), "655.35");   // unsigned
        EXPECT_EQ(CellText(user, 4), "23.45");
    }
    // Only the 32-byte records have the service bytes, shown in the factory edition.
    EXPECT_EQ(Columns(McEventCells(r, 0x515, Factory)), (std::vector<int>{0, 1, 2, 3, 4}));
    // The service bytes at 16 split as 0C00, 0000, 0x000C = 12, 0x0003 = 3 and 05.
    const auto factory = McEventCells(r, 0x600, Factory);
    EXPECT_EQ(Columns(factory), (std::vector<int>{0, 1, 2, 3, 4, 6}));
    EXPECT_EQ(CellText(factory, 6), "0C00 / 0000 / 12 / 3 / 05");
    // 31 July of a packed date is a record, a 15th month an erased one.
    EXPECT_FALSE(IsEmptyRecord(Record(16, {{0, "2EFF"}}), McEventDateField(0x515)));
    EXPECT_TRUE(IsEmptyRecord(Record(16, {{0, "2FFF"}}), McEventDateField(0x515)));
}

TEST_F(EventRecords, StateCodesJoinTheirTexts)
{
    const struct {
        quint8 flow, in, out, dt, magnet;
        const char *text;
    } cases[] = {
        {0, 5, 0, 4, 0, "V - Ok; Tвх - КЗ; Tвых - Ok; dT - Ошб; Магн.поле - нет"},
        {1, 1, 1, 1, 1, "V - Мин; Tвх - Мин; Tвых - Мин; dT - Отр; Магн.поле - есть"},
        {2, 2, 2, 2, 2, "V - Макс; Tвх - Макс; Tвых - Макс; dT - Мин; Магн.поле - было"},
        {3, 3, 3, 3, 3, "V - Рев; Tвх - Обр (I); Tвых - Обр (I); dT - Мах; Магн.поле - есть"},
        {4, 4, 4, 5, 4, "V - Стоп; Tвх - Обр (U); Tвых - Обр (U); dT - < -5 C; Магн.поле - нет"},
        {5, 6, 6, 6, 6, "V - Обр; Tвх - Ok; Tвых - Ok; dT - < 0,5 C; Магн.поле - нет"},
        {6, 7, 255, 7, 255, "V - Ok; Tвх - Ok; Tвых - Ok; dT - Ok; Магн.поле - нет"},
    };
    // Codes outside a table fall back to Ok for flow, sensors and difference, and to нет for the
    // magnet (flow 6, inputs 7, magnet 255). Magnet codes 1 and 3 both read есть.
    for (const auto &c : cases)
        EXPECT_EQ(StateCodesText(c.flow, c.in, c.out, c.dt, c.magnet), QString::fromUtf8(c.text));
    // "Мах" is written in Cyrillic letters.
    EXPECT_TRUE(StateCodesText(0, 0, 0, 3, 0).contains(QString::fromUtf8("\xD0\x9C\xD0\xB0\xD1\x85")));
}

TEST_F(EventRecords, EventCodesAndTheirFlags)
{
    const struct {
        quint8 code, flags;
        const char *text;
    } cases[] = {
        {0x10, 0xFF, "Старт"},
        {0x20, 0x06, "Авария: бат. магн. "},
        {0x20, 0x00, "Авария: нет"},
        {0x20, 0x01, "Авария: "},
        {0x20, 0xFF, "Авария: бат. магн. расх. темп. разн.темп. расх.обр. "},
        {0x40, 0x06, "Событие: "},
        {0x81, 0x18, "Изменение по ИК: парам. имп.вх. "},
        {0x82, 0x18, "Изменение по инт.: парам. имп.вх. "},
        {0x82, 0x60, "Изменение по инт.: ЧРВ инт. "},
        {0x82, 0x87, "Изменение по инт.: "},
        {0x01, 0x00, ""},
        {0x30, 0x06, ""},
    };
    // Code 0x20 writes one text per set flag bit, each followed by a space, and нет when no bit is
    // set; bit 0 alone adds nothing. 0x81 and 0x82 share flag texts under different prefixes, 0x40
    // drops its flags, and codes 0x01 and 0x30 give an empty text.
    for (const auto &c : cases)
        EXPECT_EQ(EventCodeText(c.code, c.flags), QString::fromUtf8(c.text)) << std::hex << int(c.code);
}

TEST_F(EventRecords, TimeStampedRecordsShowValuesAndServiceBytesInTheFactoryEdition)
{
    // On 0x901 the states come from offset 10, with magnet code 5 reading нет. In the factory
    // edition, offset 4 gives 0x0001 as 0.0001 and 0xFFFF as 655.35. The service bytes at 24 give
    // ABCD, 0102, 0xFFFF / 10 = 6553.5 and 0x0001 / 100 = 0.01.
    const Bytes r = Record(32, {{0, March2024}, {4, "0001FFFF0929"}, {10, "0102030405"},
                                {20, "01200006"}, {24, "ABCD0102FFFF0001"}});
    const auto states = McEventCells(r, 0x901, BrandUser);
    EXPECT_EQ(Columns(states), (std::vector<int>{0, 1}));
    EXPECT_EQ(CellText(states, 0), "01.03.2024 00:03:56") << "time stamp";
    EXPECT_EQ(CellText(states, 1), "V - Мин; Tвх - Макс; Tвых - Обр (I); dT - Ошб; Магн.поле - нет");

    const auto factoryStates = McEventCells(r, 0x901, Factory);
    EXPECT_EQ(Columns(factoryStates), (std::vector<int>{0, 1, 2, 3, 4, 6}));
    EXPECT_EQ(CellText(factoryStates, 2), "0.0001");
    EXPECT_EQ(CellText(factoryStates, 3), "655.35");
    EXPECT_EQ(CellText(factoryStates, 6), "ABCD / 0102 / 6553.5 / 0.01");

    // From 0x1000 column 1 comes from the event code instead: byte 21 = 0x20 with flag byte 0x06
    // gives the alarm text, and column 7 shows bytes 20 to 23 as hex.
    const auto codes = McEventCells(r, 0x1000, Factory);
    EXPECT_EQ(Columns(codes), (std::vector<int>{0, 1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(CellText(codes, 1), "Авария: бат. магн. ");
    EXPECT_EQ(CellText(codes, 7), "01200006");
    EXPECT_EQ(Columns(McEventCells(r, 0x1000, BrandUser)), (std::vector<int>{0, 1}));
}

TEST_F(EventRecords, UsCounterRecordsInTheFactoryEdition)
{
    // With the first argument true, the factory edition and a non-zero byte 20, column 1 lists the
    // counters at 35, 39, 43, 47 and 51, here 7, 1, 2, 3 and 4.
    Bytes r = Record(64, {{0, March2024}, {20, "01100000"}, {35, "0700000001000000020000000300000004"}});
    EXPECT_EQ(CellText(WideEventCells(r, true, Factory), 1), "7 / 1 / 2 / 3 / 4");
    EXPECT_TRUE(CellText(WideEventCells(r, true, Factory), 7).startsWith("01"));
    // The newer Mc meters, and other editions, show the event text.
    EXPECT_EQ(CellText(WideEventCells(r, false, Factory), 1), "Старт");
    EXPECT_EQ(CellText(WideEventCells(r, true, BrandUser), 1), "Старт");
    // Clearing byte 20 turns column 1 back into the event text.
    r[20] = 0x00;
    EXPECT_EQ(CellText(WideEventCells(r, true, Factory), 1), "Старт");

    // Two records an answer, from byte 7: one of them empty gives one row.
    for (int family : {FamilyUs, FamilyMc}) {
        const auto layout = SelectLayout(LogEvents, family, family == FamilyUs ? 0x120 : 0x1501);
        ASSERT_TRUE(layout);
        // DecodeBlock gets firmware 0x120 for both families; only the layout differs between the
        // two passes.
        const RecordBlock block = DecodeBlock(Answer(*layout, {r, Bytes(64, 0xFF)}), *layout, 0x120, Factory);
        EXPECT_EQ(block.empty, 1);
        ASSERT_EQ(block.rows.size(), 1u);
        EXPECT_EQ(CellText(block.rows[0], 0), "01.03.2024 00:03:56");
    }
}

TEST_F(EventRecords, OlderUsEventsHaveSingleBitCodes)
{
    const struct {
        quint8 code, source, flags;
        const char *text;
    } cases[] = {
        {1, 0xFF, 0xFF, "Старт"},
        {2, 0xFF, 0x08, "Авария: расх. "},
        {2, 0x00, 0x00, "Авария: нет"},
        {4, 0, 0, "Событие: "},
        {8, 0x01, 0xFF, "Изменение по ИК."},
        {8, 0x03, 0x00, "Изменение по ИК.инт."},
        {8, 0x02, 0x00, "Изменение по инт."},
        {8, 0x00, 0xFF, "Изменение по "},
        {0x10, 0, 0, ""},
        {3, 0, 0, ""},
    };
    // Code 1 gives Старт, 2 the alarm prefix with flag texts, 4 the event prefix and 8 the change
    // text; 3 and 0x10 give nothing. For code 8 the source adds ИК. for bit 0 and инт. for bit 1,
    // or both for 3.
    for (const auto &c : cases)
        EXPECT_EQ(OlderUsEventText(c.code, c.source, c.flags), QString::fromUtf8(c.text)) << int(c.code);
    const Bytes r = Record(32, {{0, March2024}, {4, "000A0001FFFF"}, {20, "00020008"}, {24, "0102030400640064"}});
    const auto cells = OlderUsEventCells(r, Factory);
    EXPECT_EQ(Columns(cells), (std::vector<int>{0, 1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(CellText(cells, 1), "Авария: расх. ");
    // The service bytes at 24 read 0102, 0304, then 0x0064 = 100 as 10.0 and 100 again as 1.00;
    // bytes 20 to 23 give code 2 with flag 0x08.
    EXPECT_EQ(CellText(cells, 6), "0102 / 0304 / 10.0 / 1.00");
    EXPECT_EQ(Columns(OlderUsEventCells(r, BrandUser)), (std::vector<int>{0, 1}));
}

// Device lists as file bytes: the saved device list and collector configuration, the list
// reader, the name rule and the model texts.
#include <gtest/gtest.h>

#include "DeviceList.h"

using namespace devlist;

namespace {

// Only the first two model names are set; ModelByType pairs them with the HM and WM type codes,
// and the EM, GM and PM names stay empty.
const ModelNames Names{QStringLiteral("ZKP-T MBus"), QStringLiteral("Вода"), {}, {}, {}};
// These values are copied into every collector (Trs) row, after the manufacturer field.
const LineSettings Line{QStringLiteral("RS232"), QStringLiteral("2400"), QStringLiteral("8"), QStringLiteral("1"),
                        QStringLiteral("Even")};

// The fields are address, serial number, model, manufacturer, version and type code, as the CSV
// output below shows them in the same order.
std::vector<DeviceRow> Rows()
{
    return {
        {"5", "31000001", "", "ZKP", "01", "04"},
        {"7", "", "", "", "", ""},                                   // an empty address kept
        {"9", "31200002", "Теплосчетчик", "ZKP", "02", "0C"},
        {"12", "45000001", "", "AAA", "01", "07"},
    };
}

TEST(DeviceList, SavedListsByteForByte)
{
    // Each field is followed by ";" and each row ends in CR LF, written as UTF-8. A blank model is
    // filled from the type code: 04 gives "HM " plus the heat name, and 07 gives "WM " plus the
    // water name. Row 9 keeps its own model text.
    EXPECT_EQ(ListFileBytes(ListFormat::Csv, Rows(), Names, Line),
              QStringLiteral("5;31000001;HM ZKP-T MBus;ZKP;01;04;\r\n"
                             "7;;ZKP-T MBus;;;;\r\n"
                             "9;31200002;Теплосчетчик;ZKP;02;0C;\r\n"
                             "12;45000001;WM Вода;AAA;01;07;\r\n")
                  .toUtf8());
    // Same fields and order as CSV, with tab as the separator.
    EXPECT_EQ(ListFileBytes(ListFormat::Txt, {Rows()[0]}, Names, Line), QByteArray("5\t31000001\tHM ZKP-T MBus\tZKP\t01\t04\t\r\n"));
    // Only rows with a serial number; the Cyrillic model in code page 1251.
    EXPECT_EQ(ListFileBytes(ListFormat::Trs, Rows(), Names, Line),
              QByteArray("HM ZKP-T MBus;31000001;01;ZKP;RS232;5;2400;8;1;Even;04;\r\n"
                         "\xD2\xE5\xEF\xEB\xEE\xF1\xF7\xE5\xF2\xF7\xE8\xEA;31200002;02;ZKP;RS232;9;2400;8;1;Even;0C;\r\n"
                         "WM \xC2\xEE\xE4\xE0;45000001;01;AAA;RS232;12;2400;8;1;Even;07;\r\n"));
    for (ListFormat f : {ListFormat::Csv, ListFormat::Txt, ListFormat::Trs})
        EXPECT_TRUE(ListFileBytes(f, {}, Names, Line).isEmpty()) << "header only: an empty file";
    // Saved lists take an empty model name as it is.
    EXPECT_EQ(ListFileBytes(ListFormat::Csv, {{"1", "1", "", "", "", "02"}}, Names, Line), QByteArray("1;1;EM ;;;02;\r\n"));
}

TEST(DeviceList, NameRule)
{
    struct Case {
        const char *chosen;
        int filter;
        const char *name;
        ListFormat format;
    } cases[] = {
        {"/d/list", 1, "/d/list.csv", ListFormat::Csv},
        {"/d/list", 2, "/d/list.txt", ListFormat::Txt},
        {"/d/list", 3, "/d/list.trs", ListFormat::Trs},
        {"/d/list.txt", 1, "/d/list.txt", ListFormat::Txt},
        {"/d/list.csv", 3, "/d/list.csv", ListFormat::Csv},
        {"/d/a.csv.txt", 1, "/d/a.csv.txt", ListFormat::Txt},
        {"/d/a.trs.csv", 1, "/d/a.trs.csv", ListFormat::Trs},
        {"/d/list.dat", 2, "/d/list.dat.txt", ListFormat::Txt},
    };
    for (const Case &c : cases) {
        // Filters 1, 2 and 3 stand for csv, txt and trs. A name that already ends in one of these
        // keeps it, and that extension sets the format whatever the filter; only the last
        // extension counts ("a.csv.txt" is Txt). Any other extension gets the filter's extension
        // appended ("list.dat" with filter 2 becomes "list.dat.txt").
        const ListTarget t = ListTargetOf(QString::fromUtf8(c.chosen), c.filter);
        EXPECT_EQ(t.fileName, QString::fromUtf8(c.name)) << c.chosen;
        EXPECT_EQ(t.format, c.format) << c.chosen;
    }
}

TEST(DeviceList, ModelTexts)
{
    const ModelNames all{"H", "W", "E", "G", "P"};
    struct Case {
        const char *type, *model;
    } cases[] = {{"0C", "HM H"}, {"04", "HM H"}, {"06", "WM W"}, {"07", "WM W"}, {"16", "WM W"},
                 {"02", "EM E"}, {"03", "GM G"}, {"19", "PM P"}, {"05", ""},     {"", ""}};
    // With the last argument true, a type whose name is empty gives "", and unknown or empty type
    // codes such as "05" give "" too.
    for (const Case &c : cases)
        EXPECT_EQ(ModelByType(c.type, all, true), QString::fromLatin1(c.model)) << c.type;
    EXPECT_EQ(ModelByType("07", Names, false), "WM Вода");
    EXPECT_EQ(ModelByType("02", Names, true), "") << "a search leaves the column empty";
    EXPECT_EQ(ModelByType("02", Names, false), "EM ");
}

// Collects only the serial number of each entry read, in file order.
std::vector<QString> Serials(const QByteArray &bytes)
{
    std::vector<QString> out;
    for (const ListEntry &e : ReadListText(bytes))
        out.push_back(e.serial);
    return out;
}

TEST(DeviceList, ReaderTakesOneEntryALine)
{
    using V = std::vector<QString>;
    struct Case {
        const char *what;
        QByteArray bytes;
        V serials;
    } cases[] = {
        {"CR LF", "31000001\r\n31200002\r\n", V{"31000001", "31200002"}},
        {"blanks and a trailing ;", "  31000001 \t\r\n31200002;\r\n", V{"31000001", "31200002"}},
        {"blank lines", "\r\n\r\n31000001\r\n \r\n\r\n31200002\r\n\r\n", V{"31000001", "31200002"}},
        {"no final LF", "31000001\n31200002", V{"31000001", "31200002"}},
        {"one line only", "31000001", V{"31000001"}},
        {"empty", "", V{}},
        {"NUL at the ends", QByteArray("\0" "31000001\0\n", 11), V{"31000001"}},
        {"0xFF kept", "\xFF" "1\n", V{QString(QChar(0xFF)) + u'1'}},
        {"blank inside kept", "3100 0001\n", V{"3100 0001"}},
        {"a trailing ; once", "31000001;;\n", V{""}},
    };
    // Each non-blank line gives one entry. Blanks and NUL are trimmed at the ends only, and each
    // byte becomes one character (0xFF gives U+00FF). One trailing ";" is dropped, so "31000001;;"
    // keeps one ";", becomes a collector line and has no second field to serve as a serial number.
    for (const Case &c : cases)
        EXPECT_EQ(Serials(c.bytes), c.serials) << c.what;
}

TEST(DeviceList, ReaderTakesCollectorLines)
{
    // In a collector line the fields are taken in order as model, serial number, version and
    // manufacturer. "OnlyModel;" loses its single ";" and is read as a plain line whose text is
    // the serial number.
    const auto entries = ReadListText(QByteArray(
        "\xD2\xE5\xEF\xEB\xEE;31200002;02;ZKP;RS232;9;2400;8;1;Even;0C;\r\n"
        "Model; 31000001 ;\r\n"
        "OnlyModel;\r\n"));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].collectorLine);
    EXPECT_EQ(entries[0].model, QString::fromLatin1("\xD2\xE5\xEF\xEB\xEE")) << "single-byte form";
    EXPECT_EQ(entries[0].serial, "31200002");
    EXPECT_EQ(entries[0].version, "02");
    EXPECT_EQ(entries[0].manufacturer, "ZKP");
    // One ";" is left once the trailing one is gone: the serial number has none after it.
    EXPECT_EQ(entries[1].model, "Model");
    EXPECT_EQ(entries[1].serial, "") << "fewer than two \";\" leave the serial number empty";
    EXPECT_FALSE(entries[2].collectorLine);
    EXPECT_EQ(entries[2].serial, "OnlyModel");
}

TEST(DeviceList, SavedCollectorFileReadsBack)
{
    // Read back, the Trs file gives three entries because row 7 was not written. toLatin1 returns
    // the model's original bytes, since the reader maps each byte to a single character.
    const auto entries = ReadListText(ListFileBytes(ListFormat::Trs, Rows(), Names, Line));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].serial, "31200002");
    EXPECT_EQ(entries[1].model.toLatin1(), QByteArray("\xD2\xE5\xEF\xEB\xEE\xF1\xF7\xE5\xF2\xF7\xE8\xEA"));
    EXPECT_EQ(entries[2].manufacturer, "AAA");
}

} // namespace

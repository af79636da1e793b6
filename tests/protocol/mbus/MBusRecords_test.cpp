// The M-Bus long-frame check and record walk as bytes: the records of every data code keep their
// place and never read past the checksum byte, the outside telegrams of many makers are taken or
// refused as a whole, and a request names the meter whose long frame answers it.
#include <gtest/gtest.h>

#include <QByteArray>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MBusRecords.h"
#include "TestData.h"

using mbus::LongCheck;
using mbus::Record;

namespace {

std::vector<quint8> Hex(const char *text)
{
    const QByteArray b = QByteArray::fromHex(text);
    return {b.begin(), b.end()};
}

// A record alone, followed by a checksum-like byte that the parser must never reach.
Record Parse(const char *hex)
{
    std::vector<quint8> bytes = Hex(hex);
    const int end = int(bytes.size());
    bytes.push_back(0xAA);
    return mbus::ParseRecord(bytes, 0, end);
}

const char *KindName(Record::Kind k)
{
    switch (k) {
    case Record::Data: return "data";
    case Record::Filler: return "filler";
    case Record::End: return "end";
    case Record::Bad: return "bad";
    }
    return "?";
}

const char *CheckName(LongCheck c)
{
    switch (c) {
    case LongCheck::Incomplete: return "incomplete";
    case LongCheck::BadSync: return "sync";
    case LongCheck::BadCommand: return "command";
    case LongCheck::BadChecksum: return "checksum";
    case LongCheck::BadRecords: return "records";
    case LongCheck::Valid: return "valid";
    }
    return "?";
}

TEST(MBusRecord, LengthsOfEveryDataCode)
{
    struct Case {
        const char *record;
        Record::Kind kind;
        int next;   // -1: the whole record
    } cases[] = {
        {"0013", Record::Data, -1},
        {"0113 01", Record::Data, -1},
        {"0513 00002041", Record::Data, -1},          // 32-bit real: 4 bytes
        {"0613 010203040506", Record::Data, -1},
        {"0713 0102030405060708", Record::Data, -1},  // 64-bit integer: 8 bytes
        {"0813", Record::Data, -1},
        {"0E13 010203040506", Record::Data, -1},
        {"0D13 03414243", Record::Data, -1},          // LVAR 3: three text bytes
        {"0D13 C3123456", Record::Data, -1},          // LVAR 0xC3: three BCD bytes
        {"0D13 D2 1234", Record::Data, -1},
        {"0D13 E1 05", Record::Data, -1},
        {"0D13 F0 0102030405060708090A0B0C0D0E0F10", Record::Data, -1},   // 4 x (0xF0 - 0xEC)
        {"0D13 FB", Record::Bad, 0},                   // LVAR outside the ranges
        {"0D13 CA 00", Record::Bad, 0},
        {"0D13 05 0102", Record::Bad, 0},              // text beyond the frame
        {"2F", Record::Filler, 1},
        {"0F 010203", Record::End, 1},                 // manufacturer data
        {"1F 01", Record::End, 1},
        {"7F", Record::End, 1},
        {"0413 3930", Record::Bad, 0},                 // cut short
        {"84", Record::Bad, 0},
        {"8480808080808080808080 0013", Record::Bad, 0},   // eleven DIFEs
        {"84808080808080808080 00 13 00000000", Record::Data, -1},   // ten
        {"04 93 808080808080808080 00 00000000", Record::Data, -1},    // ten VIFEs
        {"04 93 80808080808080808080 00 00000000", Record::Bad, 0},     // eleven
        {"04 FC 02 4142 00 00000000", Record::Data, -1},   // text, then the VIFE after 0xFC
        {"04 7C 05 4142", Record::Bad, 0},
    };
    for (const Case &c : cases) {
        const std::vector<quint8> bytes = Hex(c.record);
        const Record r = Parse(c.record);
        EXPECT_STREQ(KindName(r.kind), KindName(c.kind)) << c.record;
        if (c.kind != Record::Bad) {
            EXPECT_EQ(r.next, c.next < 0 ? int(bytes.size()) : c.next) << c.record;
        }
    }
}

TEST(MBusRecord, ValuesNamesAndSubUnits)
{
    struct Case {
        const char *record;
        int dataCode, subUnit;
        quint32 vif;
        qint64 value;
        const char *digits, *name;
    } cases[] = {
        {"041339300000", 4, 0, 0x13, 12345, "", ""},
        {"0259FFFF", 2, 0, 0x59, -1, "", ""},             // temperatures are signed
        {"0213FFFF", 2, 0, 0x13, 65535, "", ""},
        {"84401410270000", 4, 1, 0x14, 10000, "", ""},
        {"8480401410270000", 4, 2, 0x14, 10000, "", ""},
        {"04FB0C87D61200", 4, 0, 0xFB0C, 1234567, "", ""},
        {"017C02444D05", 1, 0, 0x7C, 5, "", "MD"},
        {"047C024C5003000500", 4, 0, 0x7C, 0x050003, "", "PL"},
        {"02FD0C1510", 2, 0, 0xFD0C, 0x1015, "", ""},
        {"0CFD0E01090001", 12, 0, 0xFD0E, 0, "01000901", ""},
        {"4413 39300000", 4, 0, 0x13, 12345, "", ""},     // the storage bit takes no part
        {"0A7C036E4D46 5043", 10, 0, 0x7C, 0, "4350", "FMn"},
        {"01 FC 03 414243 1F 07", 1, 0, 0xFC1F, 7, "", ""},   // a name only for exactly 0x7C
        {"017C030041 42 09", 1, 0, 0x7C, 9, "", "BA"},     // read last first, a zero byte ends the name
    };
    for (const Case &c : cases) {
        const Record r = Parse(c.record);
        ASSERT_EQ(r.kind, Record::Data) << c.record;
        EXPECT_EQ(r.dataCode, c.dataCode) << c.record;
        EXPECT_EQ(r.subUnit, c.subUnit) << c.record;
        EXPECT_EQ(r.vif, c.vif) << c.record;
        EXPECT_EQ(r.value, c.value) << c.record;
        EXPECT_EQ(r.digits.toStdString(), c.digits) << c.record;
        EXPECT_EQ(r.name.toStdString(), c.name) << c.record;
    }
    // A name longer than the name text holds is cut; the record keeps its length.
    std::string longName = "017C28";
    for (int i = 0; i < 40; ++i)
        longName += "41";
    longName += "01";
    const Record r = Parse(longName.c_str());
    EXPECT_EQ(r.kind, Record::Data);
    EXPECT_EQ(r.name.size(), mbus::MaxNameLength);
    EXPECT_EQ(r.value, 1);
    EXPECT_EQ(mbus::ManufacturerText(0x0421).toStdString(), "AAA");
    EXPECT_EQ(mbus::ManufacturerText(0x8421).toStdString(), "AAA");
}

TEST(MBusLongFrame, Checks)
{
    auto frame = [](const char *body, int extraL = 0) {
        std::vector<quint8> b = Hex(body);
        std::vector<quint8> f{0x68, quint8(b.size() + extraL), quint8(b.size()), 0x68};
        f.insert(f.end(), b.begin(), b.end());
        quint8 sum = 0;
        for (quint8 x : b)
            sum = quint8(sum + x);
        f.push_back(sum);
        f.push_back(0x16);
        return f;
    };
    const char *header = "0801727856341221040104000000";
    const auto good = frame((std::string(header) + "0413393000000F0102").c_str());
    EXPECT_STREQ(CheckName(mbus::CheckLongFrame(good).check), "valid");
    // Noise before the frame: F moves to the first 0x68.
    std::vector<quint8> noisy{0x00, 0xFF};
    noisy.insert(noisy.end(), good.begin(), good.end());
    const auto f = mbus::CheckLongFrame(noisy);
    EXPECT_STREQ(CheckName(f.check), "valid");
    EXPECT_EQ(f.start, 2);
    EXPECT_STREQ(CheckName(mbus::CheckLongFrame({noisy.data(), noisy.size() - 1}).check), "incomplete");

    struct Case {
        std::vector<quint8> bytes;
        const char *check;
    } cases[] = {
        {frame((std::string(header) + "041339300000").c_str(), 1), "incomplete"},
        {frame((std::string("087278") + std::string(header).substr(6)).c_str()), "command"},
        {frame("0801780000"), "command"},
        {frame("0801700000"), "command"},
        {frame("080172"), "records"},                                      // no room for the header
        {frame((std::string(header) + "0413393000").c_str()), "records"},   // cut short
        {frame((std::string(header) + "2F2F").c_str()), "valid"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(CheckName(mbus::CheckLongFrame(c.bytes).check), c.check);
    auto bad = good;
    bad[bad.size() - 2] ^= 1;
    EXPECT_STREQ(CheckName(mbus::CheckLongFrame(bad).check), "checksum");
    bad = good;
    bad.back() = 0x17;
    EXPECT_STREQ(CheckName(mbus::CheckLongFrame(bad).check), "sync");
    bad = good;
    bad[3] = 0x67;
    EXPECT_STREQ(CheckName(mbus::CheckLongFrame(bad).check), "sync");
    // A second L that differs is not looked at.
    bad = good;
    bad[2] = 0x01;
    EXPECT_STREQ(CheckName(mbus::CheckLongFrame(bad).check), "valid");
}

TEST(MBusLongFrame, AddressThatAnswersARequest)
{
    const std::pair<const char *, std::optional<int>> cases[] = {
        {"107B057016", 5},                          // REQ_UD2 to a primary address
        {"107B007B16", 0},
        {"107BFA7516", 250},
        {"107BFD7816", std::nullopt},               // the device selected by its secondary address
        {"107BFE7916", std::nullopt},               // the test address: each meter its own
        {"107BFF7A16", std::nullopt},               // broadcast
        {"68030368730751CB16", 7},                  // a long or control frame's A field
        {"6803036873FE51C216", std::nullopt},
        {"E5", std::nullopt},                       // no address at all
        {"107B05", std::nullopt},                   // not a whole short frame
        {"", std::nullopt},
    };
    for (const auto &[hex, address] : cases) {
        SCOPED_TRACE(hex);
        const std::optional<quint8> got = mbus::AnsweringAddress(Hex(hex));
        EXPECT_EQ(got ? std::optional<int>(*got) : std::nullopt, address);
        if (address)
            EXPECT_EQ(mbus::TelegramAddress(Hex(hex)), quint8(*address));
    }
    // The address a telegram names, the ones no single device answers included.
    const std::pair<const char *, std::optional<int>> named[] = {
        {"107BFF7A16", 255}, {"6803036873FE51C216", 254}, {"107BFD7816", 253}, {"E5", std::nullopt},
        {"107B05", std::nullopt}, {"", std::nullopt},
    };
    for (const auto &[hex, address] : named) {
        const std::optional<quint8> got = mbus::TelegramAddress(Hex(hex));
        EXPECT_EQ(got ? std::optional<int>(*got) : std::nullopt, address) << hex;
    }
}

// What each outside telegram gets; those not named are taken.
struct Expected {
    const char *folder;
    std::size_t count;
    std::map<std::string, std::string> notTaken;
};

TEST(MBusLongFrame, OutsideTelegramsAreTakenOrRefusedWhole)
{
    SKIP_WITHOUT_TEST_DATA();
    const std::string appError = "command";
    const Expected sets[] = {
        {"mbus-frames/test-frames", 76,
         {{"EDC", "command"}, {"manual_frame2", "command"}, {"sen_pollusonic_2", "command"}}},
        {"mbus-frames/error-frames", 20,
         {{"application_busy", appError}, {"buffer_too_long", appError}, {"too_many_difes", appError},
          {"too_many_readouts", appError}, {"too_many_records", appError}, {"too_many_vifes", appError},
          {"premature_end_of_record", appError}, {"unimplemented_ci", appError}, {"unspecified_error", appError},
          {"error", "short"}, {"too_short_header", "records"}, {"premature_end_of_data1", "records"},
          {"premature_end_of_data2", "records"}, {"premature_end_of_dif1", "records"},
          {"premature_end_of_dif2", "records"}, {"premature_end_of_vif1", "records"},
          {"premature_end_of_var_vif1", "records"}, {"too_long_var_vif", "records"}, {"too_many_dife", "records"},
          {"too_many_vife", "records"}}},
        {"mbus-frames-more", 60,
         {{"gombus/snd_ud_secondary_write", "command"}, {"m-bus-parser/ci76_lsb_frame", "command"},
          {"pymeterbus/ci76_unknown_pl", "command"}, {"pymeterbus/ci78_issue10", "command"},
          {"pymeterbus/rsp_ud_without_header", "short"}}},
    };
    for (const Expected &set : sets) {
        const auto files = testsupport::HexFilesIn(QString::fromLatin1(set.folder));
        EXPECT_EQ(files.size(), set.count) << set.folder;
        for (const auto &file : files) {
            std::string name = file.name.toStdString();
            name = name.substr(std::string(set.folder).size() + 1);
            const std::string stem = name.substr(name.rfind('/') + 1);
            std::string got = file.bytes.size() <= 9 ? "short" : CheckName(mbus::CheckLongFrame(file.bytes).check);
            std::string want = "valid";
            for (const std::string &key : {name, stem})
                if (set.notTaken.count(key))
                    want = set.notTaken.at(key);
            EXPECT_EQ(got, want) << set.folder << "/" << name;
        }
    }
}

TEST(MBusLongFrame, UnsupportedTelegrams)
{
    SKIP_WITHOUT_TEST_DATA();
    std::map<std::string, std::string> got;
    for (const auto &file : testsupport::HexFilesIn(QStringLiteral("mbus-frames/unsupported-frames")))
        got[file.name.section('/', -1).toStdString()] =
            file.bytes.size() <= 9 ? "short" : CheckName(mbus::CheckLongFrame(file.bytes).check);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got["svm_f22_telegram2"], "valid");
    EXPECT_EQ(got["manual_frame1"], "incomplete");
    for (const auto &[name, check] : got) {
        if (name != "svm_f22_telegram2" && name != "manual_frame1") {
            EXPECT_NE(check, "valid") << name;
        }
    }
}

} // namespace

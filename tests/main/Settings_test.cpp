// settings.cnf and session.save: the texts written, what reads back, and the main window's
// start-up and close through them.
#include <gtest/gtest.h>

#include <tuple>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "Dialogs.h"
#include "FullDisk.h"
#include "HM_Log_Main.h"
#include "ProgramFixture.h"
#include "ProfileFile.h"

namespace {

// The exact bytes BuildSettingsText gives for a default SettingsValues: CRLF line ends, a blank
// line between sections and no line end after the last value. The tests edit a copy of it with
// ReplaceFirst. The meter type is written as two hex digits; the cases below read "c" as 12, which
// is the value 0C gives.
const QByteArray kDefaultSettings =
    "[Meter]\r\nType = 0C\r\n\r\n"
    "[RTC]\r\nASW_Flag = 0\r\nLogDate = 1\r\n\r\n"
    "[M-Bus]\r\nAddr = 1\r\nBR = 2400\r\nCadr = E1\r\nSendTO = 300\r\nSendRpt = 1\r\n\r\n"
    "[Modbus]\r\nAddr = 1\r\nBR = 9600\r\nCadr = N2\r\nSendTO = 500\r\nSendRpt = 1";

// The exact bytes BuildSessionText gives for DefaultSession(). An empty text value is still
// written as its key followed by " = " and nothing after it, as PortNum, SrchDir and Cmd show
// here.
const QByteArray kDefaultSession =
    "[CommPort]\r\nPortNum = \r\nProtType = pVYR\r\nAddrType = prim\r\n\r\n"
    "[RTC]\r\nShift = 0\r\nShiftVal = -3\r\nTimeZone = 360\r\n\r\n"
    "[SrchDev]\r\nType = prim\r\nBegSrAddr = 0\r\nEndSrAddr = 250\r\nSrchDir = \r\nSetAddr = 1\r\n"
    "BegStAddr = 1\r\n\r\n"
    "[SetDev]\r\nBegAddr = 0\r\nEndAddr = 250\r\nPlsWght = 0\r\nCmd = \r\n\r\n"
    "[Common]\r\nSaveDir = /home/user";

// Takes the text by value and replaces only the first match. Keys such as "Addr = 1" appear in
// both bus sections, so the first match is always the M-Bus one. To reach a Modbus key, a case has
// to include more context, for example "Addr = 1\r\nBR = 9600".
QByteArray ReplaceFirst(QByteArray text, const QByteArray &from, const QByteArray &to)
{
    const qsizetype at = text.indexOf(from);
    // A pattern that is not found records a non-fatal failure that names it. Without this, a
    // mistyped case would quietly test the unedited default file.
    EXPECT_GE(at, 0) << from.constData();
    if (at >= 0)
        text.replace(at, from.size(), to);
    return text;
}

// Default SessionValues with only the save folder set, so that building it gives exactly
// kDefaultSession.
SessionValues DefaultSession()
{
    SessionValues v;
    v.CommonSaveDir = QStringLiteral("/home/user");
    return v;
}

// Compares the fields one at a time so that a failure names the field that differs. The
// do-while(0) wrapper lets the macro be used as a single statement.
#define EXPECT_SETTINGS_EQ(a, b)                                                                   \
    do {                                                                                           \
        EXPECT_EQ((a).MeterType, (b).MeterType);                                                   \
        EXPECT_EQ((a).RtcAswFlag, (b).RtcAswFlag);                                                 \
        EXPECT_EQ((a).RtcLogDate, (b).RtcLogDate);                                                 \
        EXPECT_EQ((a).MBus.Addr, (b).MBus.Addr);                                                   \
        EXPECT_EQ((a).MBus.BR, (b).MBus.BR);                                                       \
        EXPECT_EQ((a).MBus.Parity, (b).MBus.Parity);                                               \
        EXPECT_EQ((a).MBus.StopBits, (b).MBus.StopBits);                                           \
        EXPECT_EQ((a).MBus.SendTO, (b).MBus.SendTO);                                               \
        EXPECT_EQ((a).MBus.SendRpt, (b).MBus.SendRpt);                                             \
        EXPECT_EQ((a).Modbus.Addr, (b).Modbus.Addr);                                               \
        EXPECT_EQ((a).Modbus.BR, (b).Modbus.BR);                                                   \
        EXPECT_EQ((a).Modbus.Parity, (b).Modbus.Parity);                                           \
        EXPECT_EQ((a).Modbus.StopBits, (b).Modbus.StopBits);                                       \
        EXPECT_EQ((a).Modbus.SendTO, (b).Modbus.SendTO);                                           \
        EXPECT_EQ((a).Modbus.SendRpt, (b).Modbus.SendRpt);                                         \
    } while (0)

// Compares the session fields one by one, in the order they are written to the file, so that a
// failure names the field.
#define EXPECT_SESSION_EQ(a, b)                                                                    \
    do {                                                                                           \
        EXPECT_EQ((a).CommPortNum, (b).CommPortNum);                                               \
        EXPECT_EQ((a).CommProtType, (b).CommProtType);                                             \
        EXPECT_EQ((a).CommAddrType, (b).CommAddrType);                                             \
        EXPECT_EQ((a).RtcShift, (b).RtcShift);                                                     \
        EXPECT_EQ((a).RtcShiftVal, (b).RtcShiftVal);                                               \
        EXPECT_EQ((a).RtcTimeZone, (b).RtcTimeZone);                                               \
        EXPECT_EQ((a).SrchType, (b).SrchType);                                                     \
        EXPECT_EQ((a).SrchBegAddr, (b).SrchBegAddr);                                               \
        EXPECT_EQ((a).SrchEndAddr, (b).SrchEndAddr);                                               \
        EXPECT_EQ((a).SrchDigitOrder, (b).SrchDigitOrder);                                         \
        EXPECT_EQ((a).SrchSetAddr, (b).SrchSetAddr);                                               \
        EXPECT_EQ((a).SrchBegStAddr, (b).SrchBegStAddr);                                           \
        EXPECT_EQ((a).SetBegAddr, (b).SetBegAddr);                                                 \
        EXPECT_EQ((a).SetEndAddr, (b).SetEndAddr);                                                 \
        EXPECT_EQ((a).SetPlsWght, (b).SetPlsWght);                                                 \
        EXPECT_EQ((a).SetCmd, (b).SetCmd);                                                         \
        EXPECT_EQ((a).CommonSaveDir, (b).CommonSaveDir);                                           \
    } while (0)

// The default values build to the expected bytes, and reading those bytes gives the defaults back.
TEST(ProfileFile, DefaultFilesByteForByte)
{
    EXPECT_EQ(BuildSettingsText(SettingsValues{}), kDefaultSettings);
    EXPECT_EQ(BuildSessionText(DefaultSession()), kDefaultSession);

    SettingsValues settings;
    settings.MBus.Addr = 77;   // overwritten by the file if read
    ReadSettingsText(kDefaultSettings, settings);
    EXPECT_SETTINGS_EQ(settings, SettingsValues{});

    SessionValues session;
    // The file's SaveDir must replace this preset folder, which shows the reader overwrites every
    // value it finds.
    session.CommonSaveDir = QStringLiteral("/start");
    ReadSessionText(kDefaultSession, session);
    EXPECT_SESSION_EQ(session, DefaultSession());
}

// Sets every field to a value that differs from its default, mostly at the edge of its range, and
// checks that build-then-read returns it unchanged.
TEST(ProfileFile, EveryKeyRoundTrips)
{
    SettingsValues s;
    s.MeterType = 0x04;
    s.RtcAswFlag = 1;
    s.RtcLogDate = 30;
    s.MBus.Addr = 250;
    s.MBus.BR = 9600;
    s.MBus.Parity = 2;
    s.MBus.StopBits = 2;
    s.MBus.SendTO = 10000;     // five digits
    s.MBus.SendRpt = 7;
    s.Modbus.Addr = 17;
    s.Modbus.BR = 1200;
    s.Modbus.Parity = 1;
    s.Modbus.StopBits = 1;
    s.Modbus.SendTO = 200;
    s.Modbus.SendRpt = 3;
    SettingsValues readSettings;
    ReadSettingsText(BuildSettingsText(s), readSettings);
    EXPECT_SETTINGS_EQ(readSettings, s);

    SessionValues v;
    v.CommPortNum = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    v.CommProtType = QStringLiteral("mdbs");
    v.CommAddrType = QStringLiteral("brdc");
    v.RtcShift = 1;
    // Both -12 here and 12 in the range cases read back, so the shift value accepts the whole span
    // from -12 to 12.
    v.RtcShiftVal = -12;
    v.RtcTimeZone = -720;     // four characters
    v.SrchType = QStringLiteral("lscd");
    v.SrchBegAddr = 250;
    // A begin address above the end address still reads back, so the reader does not check the
    // pair against each other. SetBegAddr 100 with SetEndAddr 0 shows the same.
    v.SrchEndAddr = 1;
    v.SrchDigitOrder = QStringLiteral("msd");
    v.SrchSetAddr = 0;
    v.SrchBegStAddr = 0;
    v.SetBegAddr = 100;
    v.SetEndAddr = 0;
    v.SetPlsWght = 2;
    v.SetCmd = QStringLiteral("rtc, pls");
    // Besides the non-ASCII text, the value contains "[Common]" and is over 6000 characters long.
    // It reads back whole, so a section header inside a value does not end the value, and the
    // length is not capped.
    v.CommonSaveDir = QStringLiteral("/home/user/Отчёты 2024/[Common]") + QString(6000, QLatin1Char('x'));
    SessionValues readSession;
    ReadSessionText(BuildSessionText(v), readSession);
    EXPECT_SESSION_EQ(readSession, v);
    // Non-ASCII folder names are kept as their UTF-8 bytes.
    EXPECT_TRUE(BuildSessionText(v).contains(QStringLiteral("Отчёты").toUtf8()));
}

// One settings field: of the file as a whole, or of one bus line's block.
struct SettingsField {
    // Exactly one of two paths is used: `top` alone for a file-level field, or `bus` with `line`
    // for a field inside one bus block. The other pointers are null.
    qint32 SettingsValues::*top;
    BusLineValues SettingsValues::*bus;
    qint32 BusLineValues::*line;
    // `v.*bus.*line` groups as `(v.*bus).*line`. A non-null `bus` selects the bus path.
    qint32 Of(const SettingsValues &v) const { return bus ? v.*bus.*line : v.*top; }
};

// Builds a field for a top-level value such as MeterType; the two bus pointers are null.
SettingsField Top(qint32 SettingsValues::*field) { return {field, nullptr, nullptr}; }
// Builds a field inside the M-Bus block. Modbus below does the same for the Modbus block, so one
// case table can reach either bus.
SettingsField MBus(qint32 BusLineValues::*field) { return {nullptr, &SettingsValues::MBus, field}; }
SettingsField Modbus(qint32 BusLineValues::*field) { return {nullptr, &SettingsValues::Modbus, field}; }

// One edit to kDefaultSettings (replace `from` with `to`), the field to look at afterwards, and
// the value it must then hold.
struct SettingsCase {
    const char *from;
    const char *to;
    SettingsField field;
    qint32 expected;
};

// Each value is read in full up to its line end, with blanks around it trimmed. It is kept only if
// it parses completely and lies in its allowed set; otherwise the default stays. Ranges shown
// here: LogDate 0 to 30, Addr 1 to 250, SendTO 200 to 10000 and SendRpt 1 to 7. Only listed baud
// rates are taken, so 4800 is read but 2401 and 19200 are not. A Cadr value must be exactly two
// characters. The letter and the digit are read separately: "O2" gives Parity 2 and StopBits 2,
// while "e1" gives Parity 0, not the 1 that "E1" gives.
TEST(ProfileFile, SettingsValuesReadWholeAndChecked)
{
    const SettingsCase cases[] = {
        // Values read up to their line end, whatever their length.
        {"Type = 0C", "Type = 4", Top(&SettingsValues::MeterType), 4},
        {"Type = 0C", "Type = 04", Top(&SettingsValues::MeterType), 4},
        {"Type = 0C", "Type = c", Top(&SettingsValues::MeterType), 12},
        {"SendTO = 300", "SendTO = 10000", MBus(&BusLineValues::SendTO), 10000},
        {"Addr = 1\r\nBR = 9600", "Addr = 5\r\nBR = 9600", Modbus(&BusLineValues::Addr), 5},
        {"Addr = 1", "Addr =   42  ", MBus(&BusLineValues::Addr), 42},
        {"Cadr = E1", "Cadr = O2", MBus(&BusLineValues::Parity), 2},
        {"Cadr = E1", "Cadr = O2", MBus(&BusLineValues::StopBits), 2},
        {"Cadr = E1", "Cadr = e1", MBus(&BusLineValues::Parity), 0},   // upper case only
        {"Cadr = E1", "Cadr = e1", MBus(&BusLineValues::StopBits), 1},
        {"Cadr = N2", "Cadr = E1", Modbus(&BusLineValues::Parity), 1},
        {"Cadr = N2", "Cadr = E1", Modbus(&BusLineValues::StopBits), 1},
        // Out of the controls' ranges, not numbers, or empty: the default stays.
        {"Type = 0C", "Type = 12", Top(&SettingsValues::MeterType), 12},
        {"Type = 0C", "Type = 05", Top(&SettingsValues::MeterType), 12},
        {"Type = 0C", "Type = 004", Top(&SettingsValues::MeterType), 12},
        {"Type = 0C", "Type = G4", Top(&SettingsValues::MeterType), 12},
        {"ASW_Flag = 0", "ASW_Flag = 2", Top(&SettingsValues::RtcAswFlag), 0},
        {"LogDate = 1", "LogDate = 31", Top(&SettingsValues::RtcLogDate), 1},
        {"LogDate = 1", "LogDate = 0", Top(&SettingsValues::RtcLogDate), 0},
        {"Addr = 1", "Addr = 0", MBus(&BusLineValues::Addr), 1},
        {"Addr = 1", "Addr = 251", MBus(&BusLineValues::Addr), 1},
        {"Addr = 1", "Addr = 1x", MBus(&BusLineValues::Addr), 1},
        {"Addr = 1", "Addr = 99999999999999999999", MBus(&BusLineValues::Addr), 1},
        {"Addr = 1", "Addr = ", MBus(&BusLineValues::Addr), 1},
        {"BR = 2400", "BR = 19200", MBus(&BusLineValues::BR), 2400},
        {"BR = 2400", "BR = 4800", MBus(&BusLineValues::BR), 4800},
        {"BR = 9600", "BR = 2401", Modbus(&BusLineValues::BR), 9600},
        {"Cadr = E1", "Cadr = E3", MBus(&BusLineValues::StopBits), 1},
        {"Cadr = E1", "Cadr = O", MBus(&BusLineValues::Parity), 1},    // one character is not used
        {"Cadr = E1", "Cadr = O22", MBus(&BusLineValues::Parity), 1},
        {"SendTO = 300", "SendTO = 199", MBus(&BusLineValues::SendTO), 300},
        {"SendTO = 500", "SendTO = 10001", Modbus(&BusLineValues::SendTO), 500},
        {"SendRpt = 1", "SendRpt = 8", MBus(&BusLineValues::SendRpt), 1},
        {"SendRpt = 1", "SendRpt = 0", MBus(&BusLineValues::SendRpt), 1},
    };
    for (const auto &c : cases) {
        // Each case starts from fresh defaults, which equal the values in kDefaultSettings, so
        // "the default stays" means the field still holds its value from that text.
        SettingsValues values;
        ReadSettingsText(ReplaceFirst(kDefaultSettings, c.from, c.to), values);
        // The failure message names the edit, because a loop over the table shares one source
        // position.
        EXPECT_EQ(c.field.Of(values), c.expected) << c.from << " -> " << c.to;
    }
}

// A file saved by a text editor as UTF-8 may begin with a byte-order mark; its first section
// still reads.
TEST(ProfileFile, ByteOrderMarkBeforeTheFirstSection)
{
    // Non-default values let the test see that the first section was really read after the marker,
    // not just left at its defaults.
    SettingsValues custom;
    custom.MeterType = 0x04;
    custom.RtcLogDate = 7;
    SettingsValues settings;
    // The three bytes are the UTF-8 form of U+FEFF. They are put in front of the whole text, so
    // they stand just before the first section header.
    ReadSettingsText("\xEF\xBB\xBF" + BuildSettingsText(custom), settings);
    EXPECT_SETTINGS_EQ(settings, custom);

    SessionValues session = DefaultSession();
    session.CommPortNum = QStringLiteral("ttyUSB1");
    session.CommProtType = QStringLiteral("mdbs");
    SessionValues read;
    ReadSessionText("\xEF\xBB\xBF" + BuildSessionText(session), read);
    EXPECT_SESSION_EQ(read, session);
}

// Text values keep every character, a leading U+FEFF (whose UTF-8 form is a byte-order mark)
// included, so that what is written reads back the same.
TEST(ProfileFile, TextValuesKeepALeadingFormatCharacter)
{
    // Three values: a mark followed by a space and a path, a mark alone, and two marks followed by
    // "x". A reader that removed one mark from each value, or trimmed it as a blank, would change
    // all three.
    const QString bom(QChar(0xFEFF));
    const QString values[] = {bom + QStringLiteral(" /home/u"), bom, bom + bom + QStringLiteral("x")};
    for (const QString &value : values) {
        SessionValues v = DefaultSession();
        v.CommPortNum = value;
        // The same value goes in three text keys of different sections, so one loop checks each
        // key's decoding.
        v.SetCmd = value;
        v.CommonSaveDir = value;
        SessionValues read;
        ReadSessionText(BuildSessionText(v), read);
        EXPECT_EQ(read.CommPortNum, value);
        EXPECT_EQ(read.SetCmd, value);
        EXPECT_EQ(read.CommonSaveDir, value);
    }

    // A broken UTF-8 sequence at the end of a value is shown as a replacement character, never
    // dropped (which would leave a trailing blank).
    SessionValues broken;
    // The inner edit adds a broken sequence at the end of PortNum, and the outer edit adds one at
    // the end of SaveDir, the last line of the file with no line end after it.
    ReadSessionText(ReplaceFirst(ReplaceFirst(kDefaultSession, "PortNum = ", "PortNum = a \xC6"),
                                 "SaveDir = /home/user", "SaveDir = /a \xC6"),
                    broken);
    EXPECT_EQ(broken.CommPortNum, QStringLiteral("a \uFFFD"));
    EXPECT_EQ(broken.CommonSaveDir, QStringLiteral("/a \uFFFD"));
}

// Shows that a key is looked up only inside its own section, and that a file that is missing
// something falls back to whatever values were already in the structure passed to the reader.
TEST(ProfileFile, MissingKeysAndSectionsKeepTheDefaults)
{
    SettingsValues custom;
    custom.RtcLogDate = 5;
    custom.MBus.Addr = 9;
    custom.MBus.SendTO = 700;
    custom.Modbus.Addr = 8;
    custom.Modbus.SendTO = 900;
    const QByteArray text = BuildSettingsText(custom);

    // A missing key is not taken from the next section.
    SettingsValues noKey;
    // With the M-Bus SendTO line removed, M-Bus SendTO stays at its default of 300 instead of
    // taking 900 from the Modbus block. Addr, which comes before the removed line, still reads 9.
    ReadSettingsText(ReplaceFirst(text, "SendTO = 700\r\n", ""), noKey);
    EXPECT_EQ(noKey.MBus.SendTO, 300);
    EXPECT_EQ(noKey.Modbus.SendTO, 900);
    EXPECT_EQ(noKey.MBus.Addr, 9);

    // Without its header a section keeps its defaults; the section before it ends at the next
    // header there is, and keeps its values.
    SettingsValues noSection;
    // The keys under the renamed header are not credited to RTC or to M-Bus. RTC still reads 5,
    // M-Bus keeps its defaults, and Modbus, after the next real header, still reads 8.
    ReadSettingsText(ReplaceFirst(text, "[M-Bus]", "[X-Bus]"), noSection);
    EXPECT_EQ(noSection.RtcLogDate, 5);
    EXPECT_EQ(noSection.MBus.Addr, 1);
    EXPECT_EQ(noSection.Modbus.Addr, 8);

    SessionValues session = DefaultSession();
    session.SrchType = QStringLiteral("scnd");
    session.SetBegAddr = 4;
    session.CommonSaveDir = QStringLiteral("/data");
    SessionValues read;
    read.CommonSaveDir = QStringLiteral("/start");
    // With SetDev renamed, SetBegAddr keeps its default of 0 rather than 4. SrchType, before it,
    // and the folder in the later Common section still read.
    ReadSessionText(ReplaceFirst(BuildSessionText(session), "[SetDev]", "[SetDevice]"), read);
    EXPECT_EQ(read.SrchType, QStringLiteral("scnd"));
    EXPECT_EQ(read.SetBegAddr, 0);
    EXPECT_EQ(read.CommonSaveDir, QStringLiteral("/data"));

    SettingsValues fromNothing;
    fromNothing.MBus.Addr = 3;
    // Empty input changes nothing, including a value that was preset to something other than the
    // default.
    ReadSettingsText(QByteArray(), fromNothing);
    EXPECT_EQ(fromNothing.MBus.Addr, 3);
}

// One integer case for the session file: an edit to kDefaultSession, the field to check, and its
// expected value.
struct SessionIntCase {
    const char *from;
    const char *to;
    qint32 SessionValues::*field;
    qint32 expected;
};

// The same for a text field, with the expected value as UTF-8 bytes.
struct SessionTextCase {
    const char *from;
    const char *to;
    QString SessionValues::*field;
    const char *expected;
};

// Ranges shown by the integer cases: TimeZone -720 to 840, ShiftVal -12 to 12, Shift and SetAddr 0
// or 1, search addresses up to 250 with an end of at least 1, and PlsWght 0 to 2. Text keys with a
// fixed set of words (ProtType, AddrType, the search Type and SrchDir) keep their default for an
// unknown word and compare case-sensitively, so "Test" is rejected. PortNum, Cmd and SaveDir take
// any text.
TEST(ProfileFile, SessionValuesReadWholeAndChecked)
{
    const SessionIntCase ints[] = {
        {"TimeZone = 360", "TimeZone = -720", &SessionValues::RtcTimeZone, -720},
        {"TimeZone = 360", "TimeZone = 840", &SessionValues::RtcTimeZone, 840},
        {"TimeZone = 360", "TimeZone = -721", &SessionValues::RtcTimeZone, 360},
        {"TimeZone = 360", "TimeZone = 841", &SessionValues::RtcTimeZone, 360},
        {"ShiftVal = -3", "ShiftVal = 12", &SessionValues::RtcShiftVal, 12},
        {"ShiftVal = -3", "ShiftVal = -13", &SessionValues::RtcShiftVal, -3},
        {"Shift = 0", "Shift = 1", &SessionValues::RtcShift, 1},
        {"Shift = 0", "Shift = 2", &SessionValues::RtcShift, 0},
        {"BegSrAddr = 0", "BegSrAddr = 251", &SessionValues::SrchBegAddr, 0},
        {"EndSrAddr = 250", "EndSrAddr = 0", &SessionValues::SrchEndAddr, 250},
        {"SetAddr = 1", "SetAddr = 0", &SessionValues::SrchSetAddr, 0},
        {"SetAddr = 1", "SetAddr = 5", &SessionValues::SrchSetAddr, 1},
        {"BegStAddr = 1", "BegStAddr = 300", &SessionValues::SrchBegStAddr, 1},
        {"BegAddr = 0", "BegAddr = 7", &SessionValues::SetBegAddr, 7},
        {"EndAddr = 250", "EndAddr = -1", &SessionValues::SetEndAddr, 250},
        {"PlsWght = 0", "PlsWght = 2", &SessionValues::SetPlsWght, 2},
        {"PlsWght = 0", "PlsWght = 3", &SessionValues::SetPlsWght, 0},
        {"PlsWght = 0", "PlsWght = one", &SessionValues::SetPlsWght, 0},
    };
    for (const auto &c : ints) {
        // Starting from DefaultSession makes the defaults equal to the values in kDefaultSession.
        SessionValues values = DefaultSession();
        ReadSessionText(ReplaceFirst(kDefaultSession, c.from, c.to), values);
        EXPECT_EQ(values.*c.field, c.expected) << c.from << " -> " << c.to;
    }

    const SessionTextCase texts[] = {
        // An empty value stays empty instead of taking the next line's first characters.
        {"PortNum = ", "PortNum = ", &SessionValues::CommPortNum, ""},
        {"SrchDir = ", "SrchDir = ", &SessionValues::SrchDigitOrder, ""},
        {"PortNum = ", "PortNum = ttyUSB0", &SessionValues::CommPortNum, "ttyUSB0"},
        {"ProtType = pVYR", "ProtType = mbus", &SessionValues::CommProtType, "mbus"},
        {"ProtType = pVYR", "ProtType = xyz", &SessionValues::CommProtType, "pVYR"},
        {"AddrType = prim", "AddrType = test", &SessionValues::CommAddrType, "test"},
        {"AddrType = prim", "AddrType = Test", &SessionValues::CommAddrType, "prim"},
        {"\nType = prim", "\nType = scnd", &SessionValues::SrchType, "scnd"},
        {"SrchDir = ", "SrchDir = lsd", &SessionValues::SrchDigitOrder, "lsd"},
        {"SrchDir = ", "SrchDir = up", &SessionValues::SrchDigitOrder, ""},
        {"Cmd = ", "Cmd = pls", &SessionValues::SetCmd, "pls"},
        {"Cmd = ", "Cmd = ", &SessionValues::SetCmd, ""},
        // The folder: "cur" keeps the start-up folder, an empty value empties it.
        {"SaveDir = /home/user", "SaveDir = cur", &SessionValues::CommonSaveDir, "/start"},
        {"SaveDir = /home/user", "SaveDir = ", &SessionValues::CommonSaveDir, ""},
        {"SaveDir = /home/user", "SaveDir = /mnt/a b=c", &SessionValues::CommonSaveDir, "/mnt/a b=c"},
        {"[Common]", "[Other]", &SessionValues::CommonSaveDir, "/start"},
    };
    for (const auto &c : texts) {
        SessionValues values;
        // The preset "/start" plays the part of the start-up folder: it is what "cur" and a
        // missing section must leave in place.
        values.CommonSaveDir = QStringLiteral("/start");
        ReadSessionText(ReplaceFirst(kDefaultSession, c.from, c.to), values);
        EXPECT_EQ(values.*c.field, QString::fromUtf8(c.expected)) << c.from << " -> " << c.to;
    }
}

// Builds a tuple of references for each side and compares them field by field, so the cut-file
// check gets one yes-or-no answer.
bool SameSession(const SessionValues &a, const SessionValues &b)
{
    const auto fields = [](const SessionValues &v) {
        return std::tie(v.CommPortNum, v.CommProtType, v.CommAddrType, v.RtcShift, v.RtcShiftVal, v.RtcTimeZone,
                        v.SrchType, v.SrchBegAddr, v.SrchEndAddr, v.SrchDigitOrder, v.SrchSetAddr, v.SrchBegStAddr,
                        v.SetBegAddr, v.SetEndAddr, v.SetPlsWght, v.SetCmd, v.CommonSaveDir);
    };
    return fields(a) == fields(b);
}

// Uses SettingsValues' own operator== to fit the same function-pointer signature as SameSession.
bool SameSettings(const SettingsValues &a, const SettingsValues &b) { return a == b; }

// Cut after any of its lines (a full disk, a hand edit), a file keeps every value before the cut
// and the defaults after it. `lineOf` gives the line each field is written on.
template <typename Values, typename Field>
void ExpectCutFilesKeepTheirValues(const QByteArray &text, const Values &written, Values defaults,
                                   const std::vector<std::pair<int, Field>> &lineOf,
                                   void (*read)(const QByteArray &, Values &),
                                   bool (*same)(const Values &, const Values &))
{
    // Splitting on '\n' leaves each piece except the last ending in '\r', since the files use CRLF
    // and have no line end after the last value.
    const QList<QByteArray> lines = text.split('\n');
    // `cut` runs from 0 (no lines kept) up to the whole text, so every possible cut is tried.
    for (qsizetype cut = 0; cut <= lines.size(); ++cut) {
        // Each cut is tried twice: once ending right after the last value, with its '\r' removed,
        // and once with its CRLF kept. For example, cut 2 of the settings text gives
        // "[Meter]\r\nType = 0C" and then the same text followed by "\r\n". At the full cut both
        // forms equal the whole text.
        for (const bool withLineEnd : {false, true}) {
            QByteArray part = lines.mid(0, cut).join('\n');
            if (!withLineEnd)
                part = part.chopped(part.endsWith('\r') ? 1 : 0);
            else if (cut < lines.size())
                part += '\n';
            // A field is expected to be read only if the line that carries it has index below
            // `cut`, meaning the whole line lies inside the part.
            Values expected = defaults;
            for (const auto &[line, copy] : lineOf)
                if (line < cut)
                    copy(expected, written);
            // The reader starts from the same defaults, so a field after the cut must come out
            // equal to its default.
            Values got = defaults;
            read(part, got);
            EXPECT_TRUE(same(got, expected)) << "cut after line " << cut << ": " << part.toStdString();
        }
    }
}

TEST(ProfileFile, ACutFileKeepsTheValuesBeforeTheCut)
{
    SettingsValues s;
    s.MeterType = 0x04;
    s.RtcAswFlag = 1;
    s.RtcLogDate = 17;
    // Values different from the defaults for each member of both bus blocks, so every line kept by
    // a cut makes a visible difference.
    s.MBus = {9, 4800, 2, 2, 1200, 3};
    s.Modbus = {8, 1200, 1, 1, 900, 5};
    using SettingsCopy = void (*)(SettingsValues &, const SettingsValues &);
    // Each entry is the zero-based index, in the '\n'-split text, of the line that carries a
    // field, together with a function that copies that field. The Cadr line carries both parity
    // and stop bits, so its entry copies both.
    const std::vector<std::pair<int, SettingsCopy>> settingsLines{
        {1, [](SettingsValues &e, const SettingsValues &w) { e.MeterType = w.MeterType; }},
        {4, [](SettingsValues &e, const SettingsValues &w) { e.RtcAswFlag = w.RtcAswFlag; }},
        {5, [](SettingsValues &e, const SettingsValues &w) { e.RtcLogDate = w.RtcLogDate; }},
        {8, [](SettingsValues &e, const SettingsValues &w) { e.MBus.Addr = w.MBus.Addr; }},
        {9, [](SettingsValues &e, const SettingsValues &w) { e.MBus.BR = w.MBus.BR; }},
        {10, [](SettingsValues &e, const SettingsValues &w) { e.MBus.Parity = w.MBus.Parity; e.MBus.StopBits = w.MBus.StopBits; }},
        {11, [](SettingsValues &e, const SettingsValues &w) { e.MBus.SendTO = w.MBus.SendTO; }},
        {12, [](SettingsValues &e, const SettingsValues &w) { e.MBus.SendRpt = w.MBus.SendRpt; }},
        {15, [](SettingsValues &e, const SettingsValues &w) { e.Modbus.Addr = w.Modbus.Addr; }},
        {16, [](SettingsValues &e, const SettingsValues &w) { e.Modbus.BR = w.Modbus.BR; }},
        {17, [](SettingsValues &e, const SettingsValues &w) { e.Modbus.Parity = w.Modbus.Parity; e.Modbus.StopBits = w.Modbus.StopBits; }},
        {18, [](SettingsValues &e, const SettingsValues &w) { e.Modbus.SendTO = w.Modbus.SendTO; }},
        {19, [](SettingsValues &e, const SettingsValues &w) { e.Modbus.SendRpt = w.Modbus.SendRpt; }},
    };
    ExpectCutFilesKeepTheirValues(BuildSettingsText(s), s, SettingsValues{}, settingsLines, &ReadSettingsText, &SameSettings);

    SessionValues v;
    v.CommPortNum = QStringLiteral("ttyUSB3");
    v.CommProtType = QStringLiteral("mdbs");
    v.CommAddrType = QStringLiteral("brdc");
    v.RtcShift = 1;
    v.RtcShiftVal = 5;
    v.RtcTimeZone = -600;
    v.SrchType = QStringLiteral("lscd");
    v.SrchBegAddr = 10;
    v.SrchEndAddr = 20;
    v.SrchDigitOrder = QStringLiteral("lsd");
    v.SrchSetAddr = 0;
    v.SrchBegStAddr = 30;
    v.SetBegAddr = 40;
    v.SetEndAddr = 50;
    v.SetPlsWght = 2;
    v.SetCmd = QStringLiteral("rtc, pls");
    v.CommonSaveDir = QStringLiteral("/srv/Данные");
    SessionValues defaults;
    // The preset folder stands for the start-up folder, so a cut before SaveDir must leave
    // "/start".
    defaults.CommonSaveDir = QStringLiteral("/start");
    using SessionCopy = void (*)(SessionValues &, const SessionValues &);
    // Line indices into the built session text: for example, 0 is "[CommPort]", 25 is the SaveDir
    // line, and the blank lines and headers carry no field.
    const std::vector<std::pair<int, SessionCopy>> sessionLines{
        {1, [](SessionValues &e, const SessionValues &w) { e.CommPortNum = w.CommPortNum; }},
        {2, [](SessionValues &e, const SessionValues &w) { e.CommProtType = w.CommProtType; }},
        {3, [](SessionValues &e, const SessionValues &w) { e.CommAddrType = w.CommAddrType; }},
        {6, [](SessionValues &e, const SessionValues &w) { e.RtcShift = w.RtcShift; }},
        {7, [](SessionValues &e, const SessionValues &w) { e.RtcShiftVal = w.RtcShiftVal; }},
        {8, [](SessionValues &e, const SessionValues &w) { e.RtcTimeZone = w.RtcTimeZone; }},
        {11, [](SessionValues &e, const SessionValues &w) { e.SrchType = w.SrchType; }},
        {12, [](SessionValues &e, const SessionValues &w) { e.SrchBegAddr = w.SrchBegAddr; }},
        {13, [](SessionValues &e, const SessionValues &w) { e.SrchEndAddr = w.SrchEndAddr; }},
        {14, [](SessionValues &e, const SessionValues &w) { e.SrchDigitOrder = w.SrchDigitOrder; }},
        {15, [](SessionValues &e, const SessionValues &w) { e.SrchSetAddr = w.SrchSetAddr; }},
        {16, [](SessionValues &e, const SessionValues &w) { e.SrchBegStAddr = w.SrchBegStAddr; }},
        {19, [](SessionValues &e, const SessionValues &w) { e.SetBegAddr = w.SetBegAddr; }},
        {20, [](SessionValues &e, const SessionValues &w) { e.SetEndAddr = w.SetEndAddr; }},
        {21, [](SessionValues &e, const SessionValues &w) { e.SetPlsWght = w.SetPlsWght; }},
        {22, [](SessionValues &e, const SessionValues &w) { e.SetCmd = w.SetCmd; }},
        {25, [](SessionValues &e, const SessionValues &w) { e.CommonSaveDir = w.CommonSaveDir; }},
    };
    ExpectCutFilesKeepTheirValues(BuildSessionText(v), v, defaults, sessionLines, &ReadSessionText, &SameSession);
}

// WriteWholeFile returns the number of bytes written, or -1 on failure. ReadWholeFile returns
// whether it read the file.
TEST(ProfileFile, WholeFileWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.cnf"));
    const QByteArray big(12000, 'x');
    EXPECT_EQ(WriteWholeFile(path, big), big.size());
    // A shorter write after a 12000-byte one leaves only the new 5 bytes, so the file is
    // truncated, not overwritten in place.
    EXPECT_EQ(WriteWholeFile(path, "short"), 5);   // truncates what was there
    QByteArray read;
    ASSERT_TRUE(ReadWholeFile(path, read));
    EXPECT_EQ(read, QByteArray("short"));

    // A write that fails half-way leaves the file there as it was, and nothing beside it.
    {
        // While `full` is in scope the 12000-byte write fails and returns -1. The checks after the
        // scope show that the old contents survive.
        testsupport::FullDisk full(64);
        EXPECT_EQ(WriteWholeFile(path, big), -1);
    }
    ASSERT_TRUE(ReadWholeFile(path, read));
    EXPECT_EQ(read, QByteArray("short"));
    // Listing hidden files too shows that nothing else is left in the folder after the failed
    // write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.cnf")});

    // The folder is never created.
    const QString missing = dir.filePath(QStringLiteral("Profile/settings.cnf"));
    // The folder "Profile" does not exist, so the write fails, and the checks below show it was
    // not created.
    EXPECT_EQ(WriteWholeFile(missing, "x"), -1);
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("Profile"))).exists());
    EXPECT_FALSE(ReadWholeFile(missing, read));
}

// The main window's start-up and close in a fresh current folder.
class MainWindowProfile : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so cwd_ reads the current path after dir_
    // has been set up.
    testsupport::TempCurrentDir dir_;
    const QString cwd_ = QDir::currentPath();
};

// With no Profile folder and no files, every value comes from the defaults. Only the paths depend
// on the current folder.
TEST_F(MainWindowProfile, FirstStartWithoutProfileFolder)
{
    TFrm_HM_Log window;
    // The settings defaults are set first and then the last session is loaded, in the same order
    // as in ReadsBothFilesAndWritesTheSessionBack.
    window.SetDefaultParam();
    window.SetLastSessionParam();

    EXPECT_EQ(window.SettingsPath, cwd_ + QStringLiteral("/Profile/settings.cnf"));
    EXPECT_EQ(window.SessionPath, cwd_ + QStringLiteral("/Profile/session.save"));
    const SettingsValues s;
    EXPECT_EQ(window.MeterType, s.MeterType);
    EXPECT_EQ(window.MBusBR, s.MBus.BR);
    EXPECT_EQ(window.MBusParity, s.MBus.Parity);
    EXPECT_EQ(window.ModbusStopBits, s.Modbus.StopBits);
    EXPECT_EQ(window.ModbusSendTO, s.Modbus.SendTO);
    // These checks, together with the settings ones above, match the defaults of SettingsValues
    // and SessionValues. The save folder, however, is empty, not the "/home/user" of
    // DefaultSession.
    EXPECT_EQ(window.RtcLogDate, 1);
    EXPECT_EQ(window.CommProtType, QStringLiteral("pVYR"));
    EXPECT_EQ(window.RtcShiftVal, -3);
    EXPECT_EQ(window.RtcTimeZone, 360);
    EXPECT_EQ(window.SrchEndAddr, 250);
    EXPECT_TRUE(window.CommonSaveDir.isEmpty());
    EXPECT_TRUE(window.CommPortNum.isEmpty());
    EXPECT_TRUE(window.SrchDigitOrder.isEmpty());
    EXPECT_TRUE(window.SetCmd.isEmpty());
    EXPECT_EQ(window.SetPlsWght, 0);

    // A new working folder gets its "Profile" folder, and the session is kept.
    window.SaveLastSession();
    QByteArray saved;
    ASSERT_TRUE(ReadWholeFile(window.SessionPath, saved));
    SessionValues expected;
    // The saved bytes equal a default SessionValues, empty folder included, so loading with no
    // files changed no session value.
    EXPECT_EQ(saved, BuildSessionText(expected));
}

TEST_F(MainWindowProfile, FailedWriteIsReported)
{
    // A file named "Profile" leaves no room for the folder.
    ASSERT_GT(WriteWholeFile(cwd_ + QStringLiteral("/Profile"), "x"), 0);
    std::vector<QString> messages;
    // The hook stands in for the message dialog. It records each text, checks that it is an error
    // with only a Cancel button, and answers Cancel, so nothing blocks.
    tk::SetMessageHook([&](const tk::MessageRequest &r) {
        messages.push_back(r.text);
        EXPECT_EQ(r.type, tk::MsgDlgType::Error);
        EXPECT_EQ(r.buttons, unsigned(tk::mbCancel));
        return int(tk::mrCancel);
    });
    TFrm_HM_Log window;
    window.SetLastSessionParam();
    window.SaveLastSession();
    // The hook is removed before `messages`, which the lambda holds by reference, goes out of
    // scope.
    tk::SetMessageHook(nullptr);
    // Exactly one message is shown for the failed save.
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Файл не сохранен.")});
}

TEST_F(MainWindowProfile, AFailedWriteKeepsTheLastSession)
{
    TFrm_HM_Log window;
    window.SetLastSessionParam();
    window.SaveLastSession();
    QByteArray before;
    ASSERT_TRUE(ReadWholeFile(window.SessionPath, before));
    std::vector<QString> messages;
    tk::SetMessageHook([&](const tk::MessageRequest &r) {
        messages.push_back(r.text);
        return int(tk::mrCancel);
    });
    // The first save wrote an empty folder, so the 200-character folder makes the new text 200
    // bytes longer, while FullDisk below gets only the old size plus 10.
    window.CommonSaveDir = QString(200, u'd');
    {
        testsupport::FullDisk full(before.size() + 10);
        window.SaveLastSession();
    }
    tk::SetMessageHook(nullptr);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Файл не сохранен.")});
    QByteArray after;
    ASSERT_TRUE(ReadWholeFile(window.SessionPath, after));
    // The failed write left the earlier session file byte for byte as it was.
    EXPECT_EQ(after, before);
}

TEST_F(MainWindowProfile, ReadsBothFilesAndWritesTheSessionBack)
{
    // The folder is made here because WriteWholeFile does not create it.
    ASSERT_TRUE(QDir(cwd_).mkdir(QStringLiteral("Profile")));
    SettingsValues settings;
    settings.MeterType = 4;
    settings.MBus.SendTO = 10000;
    settings.Modbus.BR = 4800;
    ASSERT_GT(WriteWholeFile(cwd_ + QStringLiteral("/Profile/settings.cnf"), BuildSettingsText(settings)), 0);
    // The session file is the default text with a port set and SaveDir "cur", which the window
    // must resolve to its current folder.
    ASSERT_GT(WriteWholeFile(cwd_ + QStringLiteral("/Profile/session.save"),
                             ReplaceFirst(ReplaceFirst(kDefaultSession, "PortNum = ", "PortNum = ttyACM12"),
                                          "SaveDir = /home/user", "SaveDir = cur")),
              0);

    TFrm_HM_Log window;
    window.SetDefaultParam();
    window.SetLastSessionParam();
    EXPECT_EQ(window.MeterType, 4);
    EXPECT_EQ(window.MBusSendTO, 10000);
    EXPECT_EQ(window.ModbusBR, 4800);
    EXPECT_EQ(window.CommPortNum, QStringLiteral("ttyACM12"));
    EXPECT_EQ(window.CommonSaveDir, cwd_);
    // SettingsText keeps the whole settings file as it was read.
    EXPECT_EQ(window.SettingsText, QString::fromLatin1(BuildSettingsText(settings)));

    window.RtcTimeZone = -100;
    window.SetCmd = QStringLiteral("rtc");
    window.CommonSaveDir = QStringLiteral("/srv/Данные");
    window.SaveLastSession();

    QByteArray saved;
    ASSERT_TRUE(ReadWholeFile(window.SessionPath, saved));
    // Fields not changed above keep what the file gave. The folder is written as the new path, not
    // as "cur".
    SessionValues expected = DefaultSession();
    expected.CommPortNum = QStringLiteral("ttyACM12");
    expected.RtcTimeZone = -100;
    expected.SetCmd = QStringLiteral("rtc");
    expected.CommonSaveDir = QStringLiteral("/srv/Данные");
    EXPECT_EQ(saved, BuildSessionText(expected));

    // A second window reads back the file the first one saved. Only session values are checked, so
    // SetDefaultParam is not needed here.
    TFrm_HM_Log next;
    next.SetLastSessionParam();
    EXPECT_EQ(next.RtcTimeZone, -100);
    EXPECT_EQ(next.SetCmd, QStringLiteral("rtc"));
    EXPECT_EQ(next.CommonSaveDir, QStringLiteral("/srv/Данные"));
}

} // namespace

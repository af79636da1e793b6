// The program-settings window: what it shows of the settings, the values that act at once,
// and settings.cnf written byte for byte.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "FullDisk.h"
#include "HM_Log_Main.h"
#include "ProgramFixture.h"
#include "SoftConfig.h"

namespace {

// The program's windows of the build's edition, with the profile folder in place.
class Windows : public testsupport::ProgramWindows {
public:
    // Profile is made before any caller preparation runs, so a prepare callback can write
    // Profile/settings.cnf without creating the folder itself; with no callback only the empty
    // folder is there at start.
    explicit Windows(const std::function<void(const QDir &)> &prepare = {})
        : ProgramWindows(TFrm_HM_Log::VersionTextForStart, [&](const QDir &dir) {
              dir.mkdir(QStringLiteral("Profile"));
              if (prepare)
                  prepare(dir);
          })
    {
    }
};

// Catches every message box raised while an instance lives: each text and its button set are
// recorded and the box is answered at once, so no dialog blocks the test. A second instance would
// replace the first one's hook, and either destructor clears it for both.
class Messages {
public:
    Messages()
    {
        tk::SetMessageHook([this](const tk::MessageRequest &r) {
            texts.push_back(r.text.toStdString());
            buttons.push_back(r.buttons);
            // Every box gets Cancel as its answer, whatever buttons it offered.
            return int(tk::mrCancel);
        });
    }
    // Clearing the hook here stops later tests from writing into the vectors of a destroyed
    // object.
    ~Messages() { tk::SetMessageHook(nullptr); }
    std::vector<std::string> texts;
    std::vector<unsigned> buttons;
};

// A file that can't be opened yields the text "<missing>", so a failed comparison shows that
// plainly instead of matching against an empty file.
QByteArray ReadSettingsFile()
{
    QFile file(QDir::current().filePath(QStringLiteral("Profile/settings.cnf")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The exact bytes the window saves from untouched controls: CRLF line ends, one blank line between
// sections and no line end after the last value. Type is written as two hex digits, matching the
// MeterType value 0x0C checked below.
const QByteArray kDefaultFile =
    "[Meter]\r\nType = 0C\r\n\r\n[RTC]\r\nASW_Flag = 0\r\nLogDate = 1\r\n\r\n"
    "[M-Bus]\r\nAddr = 1\r\nBR = 2400\r\nCadr = E1\r\nSendTO = 300\r\nSendRpt = 1\r\n\r\n"
    "[Modbus]\r\nAddr = 1\r\nBR = 9600\r\nCadr = N2\r\nSendTO = 500\r\nSendRpt = 1";

// With no settings file at start, one click on save must write kDefaultFile and put the save
// message ending in SettingsPath into the first status panel.
TEST(SoftCfg, LayoutValuesSaveTheDefaultFileByteForByte)
{
    Windows windows;
    Frm_SoftCfg->Btn_Save->click();
    EXPECT_EQ(ReadSettingsFile(), kDefaultFile);
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0),
              QStringLiteral("Данные сохранены в файл ") + Frm_HM_Log->SettingsPath);
}

// Two starts: the first edits every control, checks which values act at once and saves; the second
// starts from that file and must show the same choices. Choices by index are checked through the
// saved text, e.g. M-Bus baud index 3 saves BR = 9600 and Modbus baud index 0 saves BR = 1200.
TEST(SoftCfg, EditedControlsAreSavedAndReadBackAtTheNextStart)
{
    const QByteArray edited =
        "[Meter]\r\nType = 04\r\n\r\n[RTC]\r\nASW_Flag = 1\r\nLogDate = 0\r\n\r\n"
        "[M-Bus]\r\nAddr = 250\r\nBR = 9600\r\nCadr = O2\r\nSendTO = 1230\r\nSendRpt = 7\r\n\r\n"
        "[Modbus]\r\nAddr = 17\r\nBR = 1200\r\nCadr = E1\r\nSendTO = 200\r\nSendRpt = 3";
    {
        Windows windows;
        TFrm_SoftCfg *w = Frm_SoftCfg;
        // Device type index 0 saves Type = 04, where the untouched list saves 0C.
        w->CmBox_DevType->setCurrentIndex(0);
        w->ChBox_AutoSW->setChecked(true);
        // Checking AutoSW saves ASW_Flag = 1, and report data index 0 saves LogDate = 0.
        w->CmBox_ReportData->setCurrentIndex(0);
        w->SpEdit_MBus_Addr->setValue(250);
        w->CmBox_MBus_BaudRate->setCurrentIndex(3);
        // Cadr is the parity letter followed by the stop-bit count: M-Bus parity index 2 with stop
        // bits index 1 saves O2, and Modbus parity index 1 with stop bits index 0 saves E1.
        w->CmBox_MBus_Parity->setCurrentIndex(2);
        w->CmBox_MBus_StopBits->setCurrentIndex(1);
        w->SpEdit_MBus_SendTO->setValue(1230);
        w->SpEdit_MBus_SendRpt->setValue(7);
        w->SpEdit_Modbus_Addr->setValue(17);
        w->CmBox_Modbus_BaudRate->setCurrentIndex(0);
        w->CmBox_Modbus_Parity->setCurrentIndex(1);
        w->CmBox_Modbus_StopBits->setCurrentIndex(0);
        w->SpEdit_Modbus_SendTO->setValue(200);
        w->SpEdit_Modbus_SendRpt->setValue(3);
        // Only the intervals and tries act before the next start.
        EXPECT_EQ(Frm_HM_Log->MBusSendTO, 1230);
        EXPECT_EQ(Frm_HM_Log->MBusSendRpt, 7);
        EXPECT_EQ(Frm_HM_Log->ModbusSendTO, 200);
        EXPECT_EQ(Frm_HM_Log->ModbusSendRpt, 3);
        // The meter type and bus rate keep their start values (0x0C and 2400) until a later start
        // reads them from the saved file.
        EXPECT_EQ(Frm_HM_Log->MeterType, 0x0C);
        EXPECT_EQ(Frm_HM_Log->MBusBR, 2400);
        w->Btn_Save->click();
        EXPECT_EQ(ReadSettingsFile(), edited);
    }
    // The file written above is placed before the windows are built, so this start reads it.
    Windows windows([&](const QDir &dir) {
        QFile file(dir.filePath(QStringLiteral("Profile/settings.cnf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(edited);
    });
    TFrm_SoftCfg *w = Frm_SoftCfg;
    EXPECT_EQ(w->CmBox_DevType->currentIndex(), 0);
    EXPECT_TRUE(w->ChBox_AutoSW->isChecked());
    EXPECT_EQ(w->CmBox_ReportData->currentIndex(), 0);
    EXPECT_EQ(w->SpEdit_MBus_Addr->value(), 250);
    // Rates and stop bits are compared by their text, so the checks hold whatever order the lists
    // have.
    EXPECT_EQ(w->CmBox_MBus_BaudRate->currentText().toStdString(), "9600");
    EXPECT_EQ(w->CmBox_MBus_Parity->currentIndex(), 2);
    EXPECT_EQ(w->CmBox_MBus_StopBits->currentText().toStdString(), "2");
    EXPECT_EQ(w->SpEdit_MBus_SendTO->value(), 1230);
    EXPECT_EQ(w->SpEdit_MBus_SendRpt->value(), 7);
    EXPECT_EQ(w->SpEdit_Modbus_Addr->value(), 17);
    EXPECT_EQ(w->CmBox_Modbus_BaudRate->currentText().toStdString(), "1200");
    EXPECT_EQ(w->CmBox_Modbus_Parity->currentIndex(), 1);
    EXPECT_EQ(w->CmBox_Modbus_StopBits->currentText().toStdString(), "1");
    EXPECT_EQ(w->SpEdit_Modbus_SendTO->value(), 200);
    EXPECT_EQ(w->SpEdit_Modbus_SendRpt->value(), 3);
}

// One file's two baud rates and what the window must show and save for them; name becomes the test
// name's suffix. A rate missing from a bus's list falls back to that bus's default, 2400 for M-Bus
// and 9600 for Modbus, rather than to another rate.
struct RateCase {
    const char *name;
    const char *mbusBR;
    const char *modbusBR;
    const char *mbusShown;
    const char *modbusShown;
};

class UnknownRates : public testing::TestWithParam<RateCase> {};

TEST_P(UnknownRates, ShowAndSaveTheBusDefaultsInsteadOfAnotherRate)
{
    const RateCase &c = GetParam();
    // The same bytes as kDefaultFile except for the two BR values.
    const QByteArray file = QByteArray("[Meter]\r\nType = 0C\r\n\r\n[RTC]\r\nASW_Flag = 0\r\nLogDate = 1\r\n\r\n"
                                       "[M-Bus]\r\nAddr = 1\r\nBR = ")
                            + c.mbusBR + "\r\nCadr = E1\r\nSendTO = 300\r\nSendRpt = 1\r\n\r\n[Modbus]\r\nAddr = 1\r\nBR = "
                            + c.modbusBR + "\r\nCadr = N2\r\nSendTO = 500\r\nSendRpt = 1";
    Windows windows([&](const QDir &dir) {
        QFile f(dir.filePath(QStringLiteral("Profile/settings.cnf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    });
    EXPECT_EQ(Frm_SoftCfg->CmBox_MBus_BaudRate->currentText().toStdString(), c.mbusShown);
    EXPECT_EQ(Frm_SoftCfg->CmBox_Modbus_BaudRate->currentText().toStdString(), c.modbusShown);
    Frm_SoftCfg->Btn_Save->click();
    const QByteArray saved = ReadSettingsFile();
    // Splitting at the [Modbus] header tells the two BR lines apart: the text before it holds only
    // the M-Bus rate. ASSERT_GT also stops the test when indexOf returns -1.
    const int modbus = saved.indexOf("[Modbus]");
    ASSERT_GT(modbus, 0);
    EXPECT_TRUE(saved.left(modbus).contains(QByteArray("BR = ") + c.mbusShown + "\r\n")) << saved.toStdString();
    EXPECT_TRUE(saved.mid(modbus).contains(QByteArray("BR = ") + c.modbusShown + "\r\n")) << saved.toStdString();
}

// The first row keeps listed rates unchanged; 19200 falls back on either bus and 57600 on both.
INSTANTIATE_TEST_SUITE_P(
    Table, UnknownRates,
    testing::Values(RateCase{"Known", "4800", "1200", "4800", "1200"},
                    RateCase{"MBus19200", "19200", "9600", "2400", "9600"},
                    RateCase{"Modbus19200", "2400", "19200", "2400", "9600"},
                    RateCase{"Both57600", "57600", "57600", "2400", "9600"}),
    [](const testing::TestParamInfo<RateCase> &info) { return std::string(info.param.name); });

// rmdir removes only an empty folder, so its success also shows the start wrote nothing into
// Profile; the save must then create the folder again without any message.
TEST(SoftCfg, MissingProfileFolderIsCreated)
{
    Windows windows;
    ASSERT_TRUE(QDir::current().rmdir(QStringLiteral("Profile")));
    Messages messages;
    Frm_SoftCfg->Btn_Save->click();
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(ReadSettingsFile(), kDefaultFile);
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0),
              QStringLiteral("Данные сохранены в файл ") + Frm_HM_Log->SettingsPath);
}

// A plain file named Profile makes the folder impossible to create; the save must show exactly one
// message with only a Cancel button and leave the first status panel empty.
TEST(SoftCfg, FailedWriteIsReported)
{
    Windows windows;
    // A file named "Profile" leaves no room for the folder.
    ASSERT_TRUE(QDir::current().rmdir(QStringLiteral("Profile")));
    QFile blocker(QDir::current().filePath(QStringLiteral("Profile")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Messages messages;
    Frm_SoftCfg->Btn_Save->click();
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Файл не сохранен.");
    EXPECT_EQ(messages.buttons[0], unsigned(tk::mbCancel));
    EXPECT_TRUE(Frm_HM_Log->StatusBar->PanelText(0).isEmpty());
}

// Saving onto a disk that runs full must report the failure and leave the earlier file complete,
// byte for byte.
TEST(SoftCfg, AFailedWriteKeepsTheSavedSettings)
{
    Windows windows([](const QDir &dir) {
        QFile file(dir.filePath(QStringLiteral("Profile/settings.cnf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Meter]\r\nType = 04");
    });
    Messages messages;
    {
        // The full disk lasts only for this block, so the file read after it is not affected.
        testsupport::FullDisk full(16);
        Frm_SoftCfg->Btn_Save->click();
    }
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Файл не сохранен.");
    EXPECT_EQ(ReadSettingsFile(), QByteArray("[Meter]\r\nType = 04"));
}

// Each spin box writes its value straight into the matching main-window field as it changes; the
// table pairs them through member pointers. No save happens, so no settings file may appear.
TEST(SoftCfg, SpinEditsChangeTheStepIntervalsAtOnce)
{
    Windows windows;
    const struct {
        QSpinBox *spin;
        qint32 TFrm_HM_Log::*field;
        int value;
    } cases[] = {
        {Frm_SoftCfg->SpEdit_MBus_SendTO, &TFrm_HM_Log::MBusSendTO, 2000},
        {Frm_SoftCfg->SpEdit_Modbus_SendTO, &TFrm_HM_Log::ModbusSendTO, 10000},
        {Frm_SoftCfg->SpEdit_MBus_SendRpt, &TFrm_HM_Log::MBusSendRpt, 5},
        {Frm_SoftCfg->SpEdit_Modbus_SendRpt, &TFrm_HM_Log::ModbusSendRpt, 2},
    };
    for (const auto &c : cases) {
        c.spin->setValue(c.value);
        // The spin box's object name in the failure message tells which row failed.
        EXPECT_EQ(Frm_HM_Log->*c.field, c.value) << c.spin->objectName().toStdString();
    }
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("Profile/settings.cnf"))));
}

} // namespace

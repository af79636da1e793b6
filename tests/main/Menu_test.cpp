// The main menu: which window each item opens, how it prepares the window for the meter, the
// protocol and the edition, and the read chain it starts in the proprietary protocol.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Scale.h"
#include "AlarmLog.h"
#include "BroadcastSet.h"
#include "CalendarLog.h"
#include "Colors.h"
#include "DevSearch.h"
#include "Dialogs.h"
#include "EI_Config.h"
#include "ExtInterface.h"
#include "FlowVerific.h"
#include "HM_Config.h"
#include "HM_Log_Main.h"
#include "InterfSelect.h"
#include "IrDA_Cfg.h"
#include "IrDA_Veltar.h"
#include "LoRaWAN_Config.h"
#include "ModBus_Cfg.h"
#include "NBFi_Config.h"
#include "Other.h"
#include "ProgramFixture.h"
#include "PswChange.h"
#include "PulsesCheck.h"
#include "RTC.h"
#include "Remote.h"
#include "Sns_Config.h"
#include "TechWin.h"

namespace {

// The program's windows; the interface dialog applies its line when it closes, so it is kept off
// the machine's ports.
class Windows : public testsupport::ProgramWindows {
public:
    // The path is under the temporary current directory and does not exist. When the dialog closes
    // and applies its line, it reaches no real device.
    explicit Windows(const QString &version = QStringLiteral("9.21.051")) : ProgramWindows(version)
    {
        Frm_IrDA_Cfg->CmBox_Port->setEditText(QDir::current().filePath(QStringLiteral("no-such-tty")));
    }
};

// Snapshot of the main window's exchange state: request kind, read-all selector, and whether
// ExTimer runs and at what interval.
struct Exchange {
    int requestKind;
    int selector;
    bool timerOn;
    int interval;
};

Exchange CurrentExchange()
{
    return {Frm_HM_Log->RequestKind, Frm_HM_Log->ReadAllSelector, Frm_HM_Log->ExTimer->Enabled(),
            Frm_HM_Log->ExTimer->Interval()};
}

// Answers every modal window shown while it lives: records its class and the exchange state
// at that moment, lets the test act on it, then ends it (Cancel unless act says otherwise).
class ModalAnswers {
public:
    // The 1 ms timer is how the test reaches a modal window while the call that showed it has not
    // returned yet. Each tick looks for the active modal form.
    explicit ModalAnswers(std::function<int(tk::TForm *)> act = {}) : act_(std::move(act))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // qobject_cast yields null when there is no modal widget or it is not a tk::TForm.
            // Such ticks do nothing.
            auto *form = qobject_cast<tk::TForm *>(QApplication::activeModalWidget());
            // Only a visible form is recorded. The answer below ends it, so one showing gives one
            // entry in shown.
            if (!form || !form->isVisible())
                return;
            shown.push_back(form->metaObject()->className());
            // Recording the exchange state at the moment of showing lets tests check that a read
            // chain had started before the window appeared.
            exchangeWhenShown.push_back(CurrentExchange());
            const int result = act_ ? act_(form) : int(tk::mrCancel);
            // act may already have ended the form, for example by clicking one of its buttons.
            // Then its own result stands. mrNone becomes mrCancel, so the window never stays open.
            if (form->isVisible())
                form->SetModalResult(result == tk::mrNone ? int(tk::mrCancel) : result);
        });
        timer_.start(1);
    }
    std::vector<std::string> shown;
    std::vector<Exchange> exchangeWhenShown;

private:
    std::function<int(tk::TForm *)> act_;
    // Members are destroyed in reverse order, so timer_ goes before act_. No tick can run the
    // handler with act_ already gone, and answering ends with the object's scope.
    QTimer timer_;
};

// A size the program sets, unless the window's layout needs more to show its controls in full.
int SizeFor(int programSize, int layoutMinimum)
{
    // The larger value wins. With programSize 173 at scale 1 and a layout minimum of 180, the
    // window is expected to be 180 high.
    return std::max(tk::Scaled(programSize), layoutMinimum);
}

// Writes the main window's device fields directly, as a meter read would have left them.
void SetDevice(int family, int fw, int typeCode = 0, int modCode = 0)
{
    Frm_HM_Log->DeviceFamily = family;
    Frm_HM_Log->FwVersion = fw;
    Frm_HM_Log->DevTypeCode = typeCode;
    Frm_HM_Log->ModCode = modCode;
}

void SetProtocol(int protocol)
{
    // Index 0 is the proprietary protocol, 1 M-Bus and 2 Modbus. Checking the button must update
    // ProtocolIndex.
    QRadioButton *buttons[] = {Frm_IrDA_Cfg->RdBtn_pVYR, Frm_IrDA_Cfg->RdBtn_MBus, Frm_IrDA_Cfg->RdBtn_ModBus};
    buttons[protocol]->setChecked(true);
    // A fatal assertion here only leaves this helper. The calling test goes on after recording the
    // failure.
    ASSERT_EQ(Frm_IrDA_Cfg->ProtocolIndex, protocol);
}

// ---- Read chains

struct ChainCase {
    const char *item;
    const char *window;
    // The read-all selector the item's chain is expected to set.
    int selector;
};

class ReadChains : public testing::TestWithParam<ChainCase> {};

TEST_P(ReadChains, StartedBeforeTheWindowShowsInTheProprietaryProtocolOnly)
{
    const ChainCase &c = GetParam();
    for (int protocol : {0, 1, 2}) {
        // Fresh windows for each protocol, so one protocol's chain state cannot leak into the
        // next.
        Windows windows(QStringLiteral("9.21.050"));
        SetProtocol(protocol);
        // Known starting values, so any change made by the item shows in the snapshot.
        Frm_HM_Log->RequestKind = 0;
        Frm_HM_Log->ReadAllSelector = -1;
        ModalAnswers answers;
        Frm_HM_Log->findChild<QAction *>(QString::fromLatin1(c.item))->trigger();
        // Exactly the item's window must have been shown, and this check also guards the [0] index
        // below.
        ASSERT_EQ(answers.shown, std::vector<std::string>{c.window}) << "protocol " << protocol;
        const Exchange at = answers.exchangeWhenShown[0];
        // In the proprietary protocol the chain is already running when the window shows: kind 11,
        // the row's selector, and ExTimer on at 200 ms.
        if (protocol == 0) {
            EXPECT_EQ(at.requestKind, 11);
            EXPECT_EQ(at.selector, c.selector);
            EXPECT_TRUE(at.timerOn);
            EXPECT_EQ(at.interval, 200);
        } else {
            EXPECT_EQ(at.requestKind, 0) << "protocol " << protocol;
            EXPECT_EQ(at.selector, -1);
            EXPECT_FALSE(at.timerOn);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReadChains,
                         testing::Values(ChainCase{"ItemHMcfg", "TFrm_HM_Cfg", 1},
                                         ChainCase{"ItemRTC", "TFrm_RTC", 3},
                                         ChainCase{"ItemSensor", "TFrm_SnsCfg", 4},
                                         ChainCase{"ItemIntTrans", "TFrm_ExtInt", 5}),
                         [](const testing::TestParamInfo<ChainCase> &info) { return std::string(info.param.item); });

// ---- Windows shown as they are

struct PlainCase {
    const char *item;
    const char *window;
};

class PlainItems : public testing::TestWithParam<PlainCase> {};

TEST_P(PlainItems, ShowTheirWindowModally)
{
    // The factory edition shows the remote-access window without being modal.
    Windows windows(QStringLiteral("9.21.052"));
    ModalAnswers answers;
    Frm_HM_Log->findChild<QAction *>(QString::fromLatin1(GetParam().item))->trigger();
    EXPECT_EQ(answers.shown, std::vector<std::string>{GetParam().window});
    // None of these items starts a read chain, so ExTimer stays off.
    EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlainItems,
    testing::Values(PlainCase{"ItemIrDA", "TFrm_IrDA_Cfg"}, PlainCase{"ItemSoftCfg", "TFrm_SoftCfg"},
                    PlainCase{"ItemLog", "TFrm_CalendarLog"}, PlainCase{"ItemAlarmLog", "TFrm_AlarmLog"},
                    PlainCase{"ItemRFLog", "TFrm_RFPktLog"}, PlainCase{"ItemPswChange", "TFrm_PswChange"},
                    PlainCase{"ItemRemoteInt", "TFrm_Remote"}, PlainCase{"ItemIntSearch", "TFrm_DevSrch"},
                    PlainCase{"ItemSetParam", "TFrm_BroadSet"}, PlainCase{"ItemSet", "TFrm_LocalSet"},
                    PlainCase{"ItemPovTemp", "TFrm_TempVerific"}, PlainCase{"ItemPovFlow", "TFrm_FlowVerific"},
                    PlainCase{"ItemPlsChk", "TFrm_PlsChk"}, PlainCase{"ItemFlow", "TFrm_Flow"},
                    PlainCase{"ItemAdapter", "TFrm_IR_Adapter"}, PlainCase{"ItemEFuse", "TFrm_eFuse_Blw"},
                    PlainCase{"ItemHelp", "TFrm_HelpFile"}, PlainCase{"ItemAbout1", "TFrm_About"}),
    [](const testing::TestParamInfo<PlainCase> &info) { return std::string(info.param.item); });

TEST(NonModal, TechnologyFactoryAndFactoryEditionRemoteWindowsReturnAtOnce)
{
    // Edition 0 opens all three windows without a modal loop, so the calls return at once and
    // nothing is answered.
    Windows windows(QStringLiteral("9.21.050"));
    ModalAnswers answers;
    Frm_HM_Log->ItemTechRead->trigger();
    Frm_HM_Log->Btn_Other->click();
    Frm_HM_Log->ItemRemoteInt->trigger();
    EXPECT_TRUE(answers.shown.empty());
    // Each window is hidden after the check, so it does not stay open for the rest of the test.
    for (QWidget *w : {(QWidget *)Frm_TechWin, (QWidget *)Frm_Other, (QWidget *)Frm_Remote}) {
        EXPECT_TRUE(w->isVisible()) << w->metaObject()->className();
        w->hide();
    }
    EXPECT_EQ(Frm_Remote->windowTitle().toStdString(), "Дистанционный доступ");
    // In this edition the remote window's memo has a fixed scaled height, and its AT and send
    // controls are all shown.
    EXPECT_EQ(Frm_Remote->Memo_AT->height(), tk::Scaled(365));
    for (QWidget *w : {(QWidget *)Frm_Remote->CmBox_AT, (QWidget *)Frm_Remote->CmBox_Send,
                       (QWidget *)Frm_Remote->Btn_AT, (QWidget *)Frm_Remote->Btn_Send, (QWidget *)Frm_Remote->Lbl_AT,
                       (QWidget *)Frm_Remote->ChBox_CRC})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
}

// ---- Interface-module windows

struct ModuleCase {
    const char *name;
    int family, fw, typeCode, modCode;
    // This number selects which button the answer clicks in the interface question. It is not
    // written to the device.
    int answerModCode;   // what the interface question answers: 14 M-Bus, 22 RS-485, 0 cancelled
    std::vector<std::string> shown;
    // Also the expected selector when a chain runs.
    int selector;        // -1: no chain
};

class InterfaceConfig : public testing::TestWithParam<ModuleCase> {};

TEST_P(InterfaceConfig, ChoosesTheWindowByModule)
{
    const ModuleCase &c = GetParam();
    Windows windows(QStringLiteral("9.21.050"));
    SetDevice(c.family, c.fw, c.typeCode, c.modCode);
    Frm_HM_Log->RequestKind = 0;
    // Clicking the question window's M-Bus or RS-485 button chooses the module. Cancel is applied
    // only if that click left the window open.
    ModalAnswers answers([&](tk::TForm *form) {
        if (form == Frm_InterfSel && c.answerModCode == 14)
            Frm_InterfSel->Btn_MBus->click();
        if (form == Frm_InterfSel && c.answerModCode == 22)
            Frm_InterfSel->Btn_RS485->click();
        return int(tk::mrCancel);
    });
    Frm_HM_Log->ItemIntCfg->trigger();
    EXPECT_EQ(answers.shown, c.shown);
    // A chain leaves RequestKind at 11, otherwise it stays at the preset 0.
    EXPECT_EQ(Frm_HM_Log->RequestKind, c.selector < 0 ? 0 : 11);
    if (c.selector >= 0) {
        EXPECT_EQ(Frm_HM_Log->ReadAllSelector, c.selector);
    }
    // For families 0 and 1 the channel 3/4 boxes of the M-Bus window are hidden for family 0 and
    // shown for family 1, whichever window the item chose.
    if (c.family != 2) {
        for (QCheckBox *box : {Frm_EI_Cfg->ChBox_VP3, Frm_EI_Cfg->ChBox_VhP3, Frm_EI_Cfg->ChBox_VP4,
                               Frm_EI_Cfg->ChBox_VhP4})
            EXPECT_EQ(box->isHidden(), c.family == 0) << box->objectName().toStdString();
    }
}

// The rows show the choice. Type codes 0x1035 and 0x1045 go straight to the radio windows.
// Firmware 0x520 with module code 0 asks the question, code 18 opens Modbus, and firmware 0x517
// opens the M-Bus window directly. Family 1 opens M-Bus for 44, Modbus for 48 and asks for 101.
// Family 2 shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, InterfaceConfig,
    testing::Values(
        ModuleCase{"NBFiWhateverModCode", 0, 0x901, 0x1035, 0, 0, {"TFrm_NBFi_Cfg"}, 8},
        ModuleCase{"LoRaWAN", 0, 0x901, 0x1045, 22, 0, {"TFrm_LoRaWAN_Cfg"}, 12},
        ModuleCase{"QuestionCancelled", 0, 0x520, 0, 0, 0, {"TFrm_InterfSel"}, -1},
        ModuleCase{"QuestionMBus", 0, 0x520, 0, 0, 14, {"TFrm_InterfSel", "TFrm_EI_Cfg"}, 7},
        ModuleCase{"QuestionRS485", 0, 0x520, 0, 150, 22, {"TFrm_InterfSel", "TFrm_ModBus_Cfg"}, 6},
        ModuleCase{"StartUpValuesAsk", 0, 0x901, 0, 0, 0, {"TFrm_InterfSel"}, -1},
        ModuleCase{"KnownModbusModule", 0, 0x520, 0, 18, 0, {"TFrm_ModBus_Cfg"}, 6},
        ModuleCase{"OlderFirmwareMBus", 0, 0x517, 0, 0, 0, {"TFrm_EI_Cfg"}, 7},
        ModuleCase{"UsMBus", 1, 0x100, 0, 44, 0, {"TFrm_EI_Cfg"}, 7},
        ModuleCase{"UsModbus", 1, 0x100, 0, 48, 0, {"TFrm_ModBus_Cfg"}, 6},
        ModuleCase{"UsAsks", 1, 0x100, 0, 101, 14, {"TFrm_InterfSel", "TFrm_EI_Cfg"}, 7},
        ModuleCase{"UnknownFamily", 2, 0x901, 0x1035, 0, 0, {}, -1}),
    [](const testing::TestParamInfo<ModuleCase> &info) { return std::string(info.param.name); });

TEST(InterfaceConfig, LineControlsOfBothModuleWindowsFollowTheFirmware)
{
    Windows windows(QStringLiteral("9.21.050"));
    // The same windows serve both passes, so the 0x520 pass also shows that controls hidden for
    // 0x519 are shown again.
    for (int fw : {0x519, 0x520}) {
        SetDevice(0, fw, 0, 14);
        ModalAnswers answers;
        Frm_HM_Log->ItemIntCfg->trigger();
        for (QWidget *w : {(QWidget *)Frm_EI_Cfg->CmBox_Parity, (QWidget *)Frm_EI_Cfg->Lbl_StopBits,
                           (QWidget *)Frm_ModBus_Cfg->CmBox_StopBits, (QWidget *)Frm_ModBus_Cfg->Lbl_Parity})
            EXPECT_EQ(w->isHidden(), fw == 0x519) << w->objectName().toStdString();
    }
}

struct RadioEditionCase {
    const char *version;
    bool nbfiExtras;
    bool loraWriters;
    int sendPeriods;
};

class RadioModules : public testing::TestWithParam<RadioEditionCase> {};

TEST_P(RadioModules, FactoryControlsByEdition)
{
    const RadioEditionCase &c = GetParam();
    Windows windows(QString::fromLatin1(c.version));
    // The period count before any trigger is the base, which items added later are measured
    // against.
    const int periods = Frm_LoRaWAN_Cfg->CmBox_SendPer->count();
    // The radio-module windows are prepared by triggering the item with this type code. The
    // answers' scope ends before the next device is set.
    SetDevice(0, 0x901, 0x1030);
    {
        ModalAnswers answers;
        Frm_HM_Log->ItemIntCfg->trigger();
    }
    TFrm_NBFi_Cfg *nbfi = Frm_NBFi_Cfg;
    EXPECT_EQ(nbfi->CmBox_Band->isEnabled(), c.nbfiExtras);
    EXPECT_EQ(nbfi->SpEdit_Tx_Pwr->isEnabled(), c.nbfiExtras);
    EXPECT_EQ(!nbfi->GrBox_NBFi->isHidden(), c.nbfiExtras);
    EXPECT_EQ(!nbfi->Btn_FileRead->isHidden(), c.nbfiExtras);

    SetDevice(0, 0x901, 0x1040);
    // Two triggers and a growth of exactly sendPeriods (3 in edition 0, not 6) show that the short
    // periods are added only once.
    for (int i = 0; i < 2; ++i) {   // the short periods are added once
        ModalAnswers answers;
        Frm_HM_Log->ItemIntCfg->trigger();
    }
    TFrm_LoRaWAN_Cfg *lora = Frm_LoRaWAN_Cfg;
    EXPECT_EQ(lora->Edit_AppEUI->isEnabled(), c.loraWriters);
    EXPECT_EQ(lora->CmBox_DR->isEnabled(), c.loraWriters);
    EXPECT_EQ(!lora->Btn_WriteID->isHidden(), c.loraWriters);
    EXPECT_EQ(lora->CmBox_SendPer->count(), periods + c.sendPeriods);
    if (c.sendPeriods) {
        // The last added period is "3 минуты".
        EXPECT_EQ(lora->CmBox_SendPer->itemText(lora->CmBox_SendPer->count() - 1).toStdString(), "3 минуты");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RadioModules,
                         testing::Values(RadioEditionCase{"9.21.050", true, true, 3},
                                         RadioEditionCase{"9.21.056", false, true, 0},
                                         RadioEditionCase{"9.21.052", false, false, 0}),
                         [](const testing::TestParamInfo<RadioEditionCase> &info) {
                             // Index 7 of "9.21.05N" is the edition digit, so "9.21.050" gives
                             // "Edition0".
                             return std::string("Edition") + info.param.version[7];
                         });

// ---- Clock window

struct ClockCase {
    const char *name;
    int family, fw, protocol;
    int height;
    bool reportDay, utc;
};

class ClockWindow : public testing::TestWithParam<ClockCase> {};

TEST_P(ClockWindow, LayoutByFamilyFirmwareAndProtocol)
{
    const ClockCase &c = GetParam();
    // Default edition 1. The clock layout depends only on family, firmware and protocol.
    Windows windows;
    SetProtocol(c.protocol);
    SetDevice(c.family, c.fw);
    ModalAnswers answers;
    Frm_HM_Log->ItemRTC->trigger();
    ASSERT_EQ(answers.shown, std::vector<std::string>{"TFrm_RTC"});
    TFrm_RTC *rtc = Frm_RTC;
    // The program's height for the case, unless the window's layout needs more.
    EXPECT_EQ(rtc->height(), SizeFor(c.height, rtc->minimumSizeHint().height()));
    EXPECT_EQ(!rtc->Lbl_ReportData->isHidden(), c.reportDay);
    EXPECT_EQ(!rtc->CmBox_ReportData->isHidden(), c.reportDay);
    for (QWidget *w : {(QWidget *)rtc->Lbl_UTC, (QWidget *)rtc->SpEdit_UTC, (QWidget *)rtc->Lbl_UTC1})
        EXPECT_EQ(!w->isHidden(), c.utc) << w->objectName().toStdString();
}

// Family-0 firmware 0x799 gives 173 with neither row. 0x800 adds the report day (223), and 0x904
// adds UTC (245). Non-proprietary protocols hide both rows at 245.
INSTANTIATE_TEST_SUITE_P(
    Table, ClockWindow,
    testing::Values(ClockCase{"McOld", 0, 0x799, 0, 173, false, false},
                    ClockCase{"McReportDay", 0, 0x800, 0, 223, true, false},
                    ClockCase{"McUtc", 0, 0x904, 0, 245, true, true},
                    ClockCase{"McUtcMBus", 0, 0x904, 1, 245, false, false},
                    ClockCase{"UsProprietary", 1, 0x100, 0, 245, true, true},
                    ClockCase{"UsModbus", 1, 0x100, 2, 245, false, false}),
    [](const testing::TestParamInfo<ClockCase> &info) { return std::string(info.param.name); });

// ---- Archive windows

struct LogCase {
    const char *name;
    const char *version;
    int family, fw;
    int hourCols, otherCols, gridWidth;
    bool selectLabels;
    bool notesAtStart;
};

class CalendarLogs : public testing::TestWithParam<LogCase> {};

TEST_P(CalendarLogs, ColumnsWidthsAndNotes)
{
    const LogCase &c = GetParam();
    Windows windows(QString::fromLatin1(c.version));
    SetDevice(c.family, c.fw);
    ModalAnswers answers;
    Frm_HM_Log->ItemLog->trigger();
    TFrm_CalendarLog *log = Frm_CalendarLog;
    EXPECT_EQ(log->StrGrid_Hour->ColCount(), c.hourCols);
    for (tk::StringGrid *grid : {log->StrGrid_Day, log->StrGrid_Month, log->StrGrid_Year})
        EXPECT_EQ(grid->ColCount(), c.otherCols) << grid->objectName().toStdString();
    // The widths given; the test's screen is narrower than most of them, and a window placed on
    // it has its tables yield width (the placement's own test).
    EXPECT_EQ(log->StrGrid_Day->maximumWidth(), tk::Scaled(c.gridWidth));
    EXPECT_EQ(log->PageCtrl_Log->maximumWidth(), tk::Scaled(c.gridWidth + 10));
    // The select labels show in every edition except the user edition (9.21.051).
    EXPECT_EQ(!log->Lbl_HourSelect->isHidden(), c.selectLabels);
    EXPECT_EQ(!log->Lbl_MonthSelect->isHidden(), c.selectLabels);
    const QString start = QStringLiteral("нарастающим итогом на начало");
    EXPECT_EQ(log->Lbl_DayLog_Note->text().contains(start), c.notesAtStart);
    EXPECT_EQ(log->Lbl_YearLog_Note->text().contains(start), c.notesAtStart);
    EXPECT_EQ(log->Lbl_HourLog_Note->text().toStdString(),
              "Примечание. Значение энергии и расхода - нарастающим итогом на начало указанного часа.");
    // Grids with 14 or more hour columns have the run-time columns at 12 and 13. The 18-column
    // layout adds four more at 14 to 17, and day and year have them at 12 to 15.
    if (c.hourCols >= 14) {
        EXPECT_EQ(log->StrGrid_Hour->Cells(12, 0).toStdString(), "RunTime, h");
        EXPECT_EQ(log->StrGrid_Hour->Cells(13, 0).toStdString(), "ErRunTime, h");
    }
    if (c.hourCols == 18) {
        EXPECT_EQ(log->StrGrid_Hour->Cells(14, 0).toStdString(), "MCU Temp");
        EXPECT_EQ(log->StrGrid_Hour->Cells(17, 0).toStdString(), "Bat RF, V");
        EXPECT_EQ(log->StrGrid_Day->Cells(12, 0).toStdString(), "MCU Temp");
        EXPECT_EQ(log->StrGrid_Year->Cells(15, 0).toStdString(), "Bat RF, V");
        // Widths of the four extra columns in order, the same in the hour and year grids.
        const int widths[] = {80, 50, 70, 60};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(log->StrGrid_Hour->ColWidths(14 + i), tk::Scaled(widths[i])) << i;
            EXPECT_EQ(log->StrGrid_Year->ColWidths(12 + i), tk::Scaled(widths[i])) << i;
        }
    }
}

// The user edition gets 14 hour columns on firmware 0x799 and 8 on 0x800. The factory and
// maker-service editions get 18 hour and 16 other columns, 1400 wide.
INSTANTIATE_TEST_SUITE_P(
    Table, CalendarLogs,
    testing::Values(LogCase{"UserOlderMc", "9.21.051", 0, 0x799, 14, 12, 1140, false, false},
                    LogCase{"UserNewerMc", "9.21.051", 0, 0x800, 8, 8, 1030, false, true},
                    LogCase{"FactoryNewerMc", "9.21.050", 0, 0x800, 18, 16, 1400, true, true},
                    LogCase{"MakerServiceOlderMc", "9.21.056", 0, 0x700, 18, 16, 1400, true, false},
                    LogCase{"BrandServiceUs", "9.21.052", 1, 0x100, 8, 8, 1030, true, true},
                    LogCase{"FactoryUs", "9.21.050", 1, 0x100, 18, 16, 1400, true, true}),
    [](const testing::TestParamInfo<LogCase> &info) { return std::string(info.param.name); });

struct AlarmCase {
    const char *name;
    const char *version;
    int family, fw;
    int cols, gridWidth;
};

class EventLog : public testing::TestWithParam<AlarmCase> {};

TEST_P(EventLog, ColumnsByFamilyFirmwareAndEdition)
{
    const AlarmCase &c = GetParam();
    Windows windows(QString::fromLatin1(c.version));
    SetDevice(c.family, c.fw);
    ModalAnswers answers;
    Frm_HM_Log->ItemAlarmLog->trigger();
    tk::StringGrid *grid = Frm_AlarmLog->StrGrid_Error;
    EXPECT_EQ(grid->ColCount(), c.cols);
    EXPECT_EQ(grid->maximumWidth(), tk::Scaled(c.gridWidth));   // given, as in the calendar logs
    // The seventh column holds the flags, 150 wide. The eighth holds the events.
    if (c.cols >= 7) {
        EXPECT_EQ(grid->Cells(6, 0).toStdString(), "Флаги");
        EXPECT_EQ(grid->ColWidths(6), tk::Scaled(150));
    }
    if (c.cols == 8) {
        EXPECT_EQ(grid->Cells(7, 0).toStdString(), "События");
    }
}

// Column count follows edition and firmware together. For example, user edition 0x800 has 2
// columns, factory 0x800 has 7, and factory 0xA00 has 8, 1092 wide.
INSTANTIATE_TEST_SUITE_P(
    Table, EventLog,
    testing::Values(AlarmCase{"UserOldMc", "9.21.051", 0, 0x515, 6, 792},
                    AlarmCase{"FactoryMc516", "9.21.050", 0, 0x516, 7, 942},
                    AlarmCase{"MakerServiceMc516", "9.21.056", 0, 0x516, 6, 792},
                    AlarmCase{"UserMc800", "9.21.051", 0, 0x800, 2, 792},
                    AlarmCase{"FactoryMc800", "9.21.050", 0, 0x800, 7, 942},
                    AlarmCase{"FactoryMcA00", "9.21.050", 0, 0xA00, 8, 1092},
                    AlarmCase{"FactoryUs", "9.21.050", 1, 0x100, 8, 1092},
                    AlarmCase{"MakerServiceUs", "9.21.056", 1, 0x100, 2, 792}),
    [](const testing::TestParamInfo<AlarmCase> &info) { return std::string(info.param.name); });

// ---- Meter configuration, sensors, current values

struct MeterCfgCase {
    const char *name;
    int protocol, family, fw;
    int width;
    bool outletUsable;
    const char *inletCaption;
    // channels34 covers the pulse channels 3 and 4. modeItems is the number of entries in the
    // channel-1 mode list.
    bool devType, reportDay, energyDim, channels34;
    int modeItems;
};

class MeterConfig : public testing::TestWithParam<MeterCfgCase> {};

TEST_P(MeterConfig, PreparedByProtocolFamilyAndFirmware)
{
    const MeterCfgCase &c = GetParam();
    Windows windows;
    SetProtocol(c.protocol);
    SetDevice(c.family, c.fw);
    TFrm_HM_Cfg *cfg = Frm_HM_Cfg;
    // Channel 1 set to its pulse-input mode, channel 2 not.
    const int inputMode = c.family == 0 ? 4 : 1;
    // If the list is still too short to select that index, one trigger fills it first. Its answers
    // end before the measured trigger.
    if (cfg->CmBox_Pulses1Mode->count() <= inputMode) {
        ModalAnswers answers;
        Frm_HM_Log->ItemHMcfg->trigger();
    }
    cfg->CmBox_Pulses1Mode->setCurrentIndex(inputMode);
    cfg->CmBox_Pulses2Mode->setCurrentIndex(0);
    ModalAnswers answers;
    // The checks show that the channel controls follow the modes chosen before this trigger, while
    // the mode list itself ends with no selection.
    Frm_HM_Log->ItemHMcfg->trigger();

    EXPECT_EQ(cfg->width(), SizeFor(c.width, cfg->minimumSizeHint().width()));
    EXPECT_EQ(cfg->FlSpEdit_FlowMax->isEnabled(), c.outletUsable);
    EXPECT_EQ(cfg->SpEdit_TOutMin->isEnabled(), c.outletUsable);
    // The outlet captions turn gray together with the disabled outlet controls.
    EXPECT_EQ(tk::FontColor(cfg->Lbl_TOutMax), c.outletUsable ? tk::clBlack : tk::clGray);
    EXPECT_EQ(cfg->Lbl_TIn->text().toStdString(), c.inletCaption);
    EXPECT_EQ(!cfg->CmBox_DevType->isHidden(), c.devType);
    EXPECT_EQ(!cfg->CmBox_ReportData->isHidden(), c.reportDay);
    EXPECT_EQ(!cfg->CmBox_EnergyDim->isHidden(), c.energyDim);
    EXPECT_EQ(!cfg->CmBox_Pulses3Mode->isHidden(), c.channels34);
    EXPECT_EQ(!cfg->Edit_SerialP4->isHidden(), c.channels34);
    EXPECT_EQ(cfg->CmBox_Pulses1Mode->count(), c.modeItems);
    EXPECT_EQ(cfg->CmBox_Pulses1Mode->currentIndex(), -1);

    // Channel 1 is in pulse-input mode, so its controls are on. Channel 2 is not, so its controls
    // are off and gray. The device buttons stay on because at least one channel is in input mode.
    EXPECT_TRUE(cfg->Edit_SerialP1->isEnabled());
    EXPECT_EQ(tk::FontColor(cfg->Lbl_DeviceP1), tk::clBlack);
    EXPECT_FALSE(cfg->Edit_SerialP2->isEnabled());
    EXPECT_EQ(tk::FontColor(cfg->Lbl_InitDimP2), tk::clGray);
    EXPECT_TRUE(cfg->Btn_ReadExDevParam->isEnabled());
    EXPECT_TRUE(cfg->Btn_WriteExDevParam->isEnabled());
}

// The width is 494 for Modbus and 916 otherwise. Family 1 lists 2 modes and family 0 lists 5.
// Energy units are shown for Modbus and from family-1 firmware 0x306 on.
INSTANTIATE_TEST_SUITE_P(
    Table, MeterConfig,
    testing::Values(MeterCfgCase{"ProprietaryMc509", 0, 0, 0x509, 916, true, "Температура \"входа\", град.С", false,
                                 true, false, false, 5},
                    MeterCfgCase{"MBusMc800", 1, 0, 0x800, 916, false, "Температура, град.С", true, false, false,
                                 false, 5},
                    MeterCfgCase{"ModbusMc1501", 2, 0, 0x1501, 494, true, "Температура \"входа\", град.С", true,
                                 false, true, false, 5},
                    MeterCfgCase{"ProprietaryUs", 0, 1, 0x100, 916, true, "Температура \"входа\", град.С", true,
                                 false, false, true, 2},
                    MeterCfgCase{"ProprietaryMc1500", 0, 0, 0x1500, 916, true, "Температура \"входа\", град.С",
                                 true, false, false, false, 5},
                    MeterCfgCase{"ProprietaryUs305", 0, 1, 0x305, 916, true, "Температура \"входа\", град.С", true,
                                 false, false, true, 2},
                    MeterCfgCase{"ProprietaryUs306", 0, 1, 0x306, 916, true, "Температура \"входа\", град.С", true,
                                 false, true, true, 2},
                    MeterCfgCase{"ModbusUs307", 2, 1, 0x307, 494, true, "Температура \"входа\", град.С", true,
                                 false, true, true, 2}),
    [](const testing::TestParamInfo<MeterCfgCase> &info) { return std::string(info.param.name); });

TEST(MeterConfig, NoPulseInputLeavesTheDeviceButtonsOff)
{
    Windows windows;
    SetDevice(0, 0x901);
    ModalAnswers answers;
    Frm_HM_Log->ItemHMcfg->trigger();
    // The first trigger left the mode lists with no selection, so this one finds no channel in
    // pulse-input mode.
    Frm_HM_Log->ItemHMcfg->trigger();   // the modes now have no selection
    EXPECT_FALSE(Frm_HM_Cfg->Btn_ReadExDevParam->isEnabled());
    EXPECT_FALSE(Frm_HM_Cfg->Btn_WriteExDevParam->isEnabled());
    EXPECT_FALSE(Frm_HM_Cfg->Edit_ManP1->isEnabled());
}

struct SensorCase {
    const char *version;
    int family;
    int height;
    bool initialValues;
    double min, max;
    const char *caption;
};

class Sensors : public testing::TestWithParam<SensorCase> {};

TEST_P(Sensors, PreparedByEditionAndFamily)
{
    const SensorCase &c = GetParam();
    Windows windows(QString::fromLatin1(c.version));
    SetDevice(c.family, 0x100);
    ModalAnswers answers;
    Frm_HM_Log->ItemSensor->trigger();
    TFrm_SnsCfg *sns = Frm_SnsCfg;
    // The height given for the edition, unless the layout needs more.
    EXPECT_EQ(sns->height(), SizeFor(c.height, sns->minimumSizeHint().height()));
    for (QWidget *w : {(QWidget *)sns->Lbl_QBeg, (QWidget *)sns->Edit_VBeg, (QWidget *)sns->Edit_MBeg})
        EXPECT_EQ(!w->isHidden(), c.initialValues) << w->objectName().toStdString();
    // The flow-rate step range depends on edition and family. For example, edition 1 with family 0
    // allows 10 to 100.
    EXPECT_DOUBLE_EQ(sns->SpEdit_FlowRate->minimum(), c.min);
    EXPECT_DOUBLE_EQ(sns->SpEdit_FlowRate->maximum(), c.max);
    EXPECT_EQ(sns->Lbl_FlowRate->text().toStdString(), c.caption);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sensors,
    testing::Values(SensorCase{"9.21.051", 0, 315, false, 10.0, 100.0, "Дискрет расходомера, мл/имп."},
                    SensorCase{"9.21.050", 0, 500, true, 3.0, 100.0, "Дискрет расходомера, мл/имп."},
                    SensorCase{"9.21.056", 1, 500, true, 3.0, 500.0, "Дискрет расходомера, л/c"},
                    SensorCase{"9.21.052", 1, 315, false, 10.0, 500.0, "Дискрет расходомера, л/c"}),
    [](const testing::TestParamInfo<SensorCase> &info) { return std::string("Edition") + info.param.version[7]; });

TEST(CurrentValues, DeviceGroupByProtocolAndPulseChannelsByFamily)
{
    Windows windows(QStringLiteral("9.21.050"));
    // One set of windows for all three cases, so each pass must set the group and panels again.
    const struct {
        int protocol, family;
        bool group;   // GrBox_Device enabled afterwards
        bool channels34;
    } cases[] = {{0, 0, false, false}, {1, 1, true, true}, {2, 0, true, false}};
    for (const auto &c : cases) {
        SetProtocol(c.protocol);
        SetDevice(c.family, 0x100);
        ModalAnswers answers;
        Frm_HM_Log->ItemIntTrans->trigger();
        EXPECT_EQ(Frm_ExtInt->GrBox_Device->isEnabled(), c.group) << c.protocol;
        EXPECT_EQ(!Frm_ExtInt->Pnl_Pulses3->isHidden(), c.channels34) << c.protocol;
        EXPECT_EQ(!Frm_ExtInt->Lbl_Pulses4->isHidden(), c.channels34) << c.protocol;
    }
}

// ---- Bus tools, verification, technology, factory

TEST(BusTools, SearchModelTextAndModesByProtocolAndEdition)
{
    const struct {
        const char *version;
        int protocol;
        const char *model;
        bool allSecondary;
    } cases[] = {{"9.21.051", 1, "ZKP-T MBus", true},
                 {"9.21.055", 1, "Велтар MBus", true},
                 {"9.21.052", 2, "ZKP-T modbus", false},
                 {"9.21.050", 2, "Велтар modbus", false}};
    // A new set of windows per case: the model text and modes depend on edition and protocol.
    for (const auto &c : cases) {
        Windows windows(QString::fromLatin1(c.version));
        SetProtocol(c.protocol);
        // The list option is checked first, so the result shows what the item selects. For Modbus,
        // all-secondary is disabled and primary addressing is chosen.
        Frm_DevSrch->RdBtn_ListSecAddr->setChecked(true);
        ModalAnswers answers;
        Frm_HM_Log->ItemIntSearch->trigger();
        EXPECT_EQ(Frm_DevSrch->Edit_HM->text().toStdString(), c.model);
        EXPECT_EQ(Frm_DevSrch->RdBtn_AllSecAddr->isEnabled(), c.allSecondary);
        EXPECT_EQ(Frm_DevSrch->RdBtn_PrimAddr->isChecked(), !c.allSecondary);
    }
}

TEST(BusTools, BusConfigurationProgressAndPulseOption)
{
    for (const char *version : {"9.21.050", "9.21.052"}) {
        Windows windows(QString::fromLatin1(version));
        // A non-zero value and a red bar beforehand show that the item resets the progress to zero
        // and green.
        Frm_BroadSet->PrBar_Set->setValue(40);
        tk::SetColor(Frm_BroadSet->PrBar_Set, tk::clRed);
        ModalAnswers answers;
        Frm_HM_Log->ItemSetParam->trigger();
        // Index 7 is the edition digit. The pulse option shows only in edition 0.
        const bool factory = version[7] == '0';
        EXPECT_EQ(Frm_BroadSet->PrBar_Set->value(), 0);
        EXPECT_EQ(tk::Color(Frm_BroadSet->PrBar_Set), tk::clGreen);
        EXPECT_EQ(!Frm_BroadSet->ChBox_PulsesSet->isHidden(), factory);
        EXPECT_EQ(!Frm_BroadSet->CmBox_PValue->isHidden(), factory);
    }
}

TEST(Verification, FlowPointsPulseCheckStatusAndPasswordEdits)
{
    Windows windows(QStringLiteral("9.21.053"));
    // Stale values are put in first, so the resets the three items perform can be seen.
    Frm_PlsChk->Lbl_Satus->setText(QStringLiteral("x"));
    Frm_PswChange->CurPswText = QStringLiteral("1");
    Frm_PswChange->NewPswText = QStringLiteral("2");
    Frm_PswChange->DblPswText = QStringLiteral("3");
    Frm_FlowVerific->SpEdit_Number->setValue(5);
    ModalAnswers answers;
    Frm_HM_Log->ItemPovFlow->trigger();
    Frm_HM_Log->ItemPlsChk->trigger();
    Frm_HM_Log->ItemPswChange->trigger();
    // The point count is reset from 5 to 3, with the start buttons and error panel shown to match
    // three points.
    EXPECT_EQ(Frm_FlowVerific->SpEdit_Number->value(), 3);
    EXPECT_FALSE(Frm_FlowVerific->Btn_Start3->isHidden());
    EXPECT_TRUE(Frm_FlowVerific->Btn_Start4->isHidden());
    EXPECT_TRUE(Frm_FlowVerific->Pnl_Err5->isHidden());
    EXPECT_EQ(Frm_PlsChk->Lbl_Satus->text().toStdString(), "Проверка не запущена");
    EXPECT_TRUE(Frm_PswChange->CurPswText.isEmpty());
    EXPECT_TRUE(Frm_PswChange->NewPswText.isEmpty());
    EXPECT_TRUE(Frm_PswChange->DblPswText.isEmpty());
}

TEST(Technology, GridCaptionsByFamilyAndFirmware)
{
    Windows windows(QStringLiteral("9.21.050"));
    const struct {
        int family, fw;
        const char *col6, *col8;
    } cases[] = {{0, 0x903, "T\"dir, deg.C", "T\"rev, deg.C"},
                 {0, 0x904, "Pper, ms", "P/Per/PpS/In"},
                 {1, 0x100, "dt/t^2, 1/ms", "Tfv, ns"}};
    // The technology window is non-modal, so it is hidden after each case and refilled on the next
    // trigger.
    for (const auto &c : cases) {
        SetDevice(c.family, c.fw);
        Frm_HM_Log->ItemTechRead->trigger();
        EXPECT_EQ(Frm_TechWin->StrGrid_Meas->Cells(6, 0).toStdString(), c.col6);
        EXPECT_EQ(Frm_TechWin->StrGrid_Meas->Cells(8, 0).toStdString(), c.col8);
        Frm_TechWin->hide();
    }
}

struct FactoryCase {
    const char *version;
    bool calibration;     // the calibration controls usable
    bool diffThreshold;   // its write button usable
    const char *manCode;
};

class FactoryWindow : public testing::TestWithParam<FactoryCase> {};

TEST_P(FactoryWindow, CalibrationControlsAndManufacturerByEdition)
{
    const FactoryCase &c = GetParam();
    Windows windows(QString::fromLatin1(c.version));
    TFrm_Other *other = Frm_Other;
    // Non-white indicator colors beforehand show that opening the window resets both to white.
    tk::SetColor(other->Shape_Low, tk::clRed);
    tk::SetColor(other->Shape_High, tk::clGreen);
    // Calls the main window's click handler directly. The window opens non-modally, which is why
    // it is visible at once.
    Frm_HM_Log->Btn_OtherClick();
    EXPECT_TRUE(other->isVisible());
    other->hide();
    EXPECT_EQ(tk::Color(other->Shape_Low), tk::clWhite);
    EXPECT_EQ(tk::Color(other->Shape_High), tk::clWhite);
    for (QWidget *w : {(QWidget *)other->Edit_KPor, (QWidget *)other->Btn_KWrite, (QWidget *)other->Btn_RCalibr,
                       (QWidget *)other->Edit_BOut, (QWidget *)other->Btn_RTC_Calibr_Write, (QWidget *)other->Btn_SIT})
        EXPECT_EQ(w->isEnabled(), c.calibration) << w->objectName().toStdString();
    EXPECT_EQ(tk::FontColor(other->Lbl_KMax), c.calibration ? tk::clBlack : tk::clGray);
    EXPECT_EQ(tk::FontColor(other->LBL_RTC_Offset_Set), c.calibration ? tk::clBlack : tk::clGray);
    EXPECT_EQ(other->Btn_WriteDiffThrs->isEnabled(), c.diffThreshold);
    EXPECT_EQ(other->Edit_ManCode->text().toStdString(), c.manCode);
    if (c.calibration) {
        EXPECT_EQ(other->Btn_FlowTest->text().toStdString(), "Start flow test");
        EXPECT_EQ(other->Pnl_VolFlowTest->text().toStdString(), "No flow test");
    } else {
        EXPECT_FALSE(other->SpEdit_MF_Length->isEnabled());
        EXPECT_EQ(tk::FontColor(other->Lbl_Set_MF_Length), tk::clGray);
    }
}

// Calibration is usable in editions 0 and 6. The difference-threshold write is usable in editions
// 0, 6 and 2. The manufacturer code differs by edition.
INSTANTIATE_TEST_SUITE_P(Table, FactoryWindow,
                         testing::Values(FactoryCase{"9.21.050", true, true, "ZQK"},
                                         FactoryCase{"9.21.056", true, true, "ZQK"},
                                         FactoryCase{"9.21.052", false, true, "ZQJ"},
                                         FactoryCase{"9.21.051", false, false, "ZQJ"},
                                         FactoryCase{"9.21.055", false, false, "ZQK"}),
                         [](const testing::TestParamInfo<FactoryCase> &info) {
                             return std::string("Edition") + info.param.version[7];
                         });

// ---- Interface dialog and address spinners

TEST(InterfaceDialog, AddressGroupAndMeterAddressByProtocolBeforeShowing)
{
    Windows windows(QStringLiteral("9.21.050"));
    TFrm_IrDA_Cfg *dialog = Frm_IrDA_Cfg;
    // M-Bus with the test-address option, a disabled group and address 0 beforehand.
    SetProtocol(1);
    dialog->RdBtn_TestAddr->setChecked(true);
    dialog->GrBox_DevAddr->setEnabled(false);
    Frm_HM_Log->MeterAddr = 0;
    bool groupWhenShown = false;
    {
        // Records the address group's state while the dialog is up, before Cancel ends it.
        ModalAnswers answers([&](tk::TForm *) {
            groupWhenShown = dialog->GrBox_DevAddr->isEnabled();
            return int(tk::mrCancel);
        });
        Frm_HM_Log->ItemIrDA->trigger();
    }
    EXPECT_TRUE(groupWhenShown);
    // Under M-Bus the item enables the group, sets MeterAddr to 254 and leaves the dialog's
    // primary-address spinner disabled.
    EXPECT_EQ(Frm_HM_Log->MeterAddr, 254);
    EXPECT_FALSE(dialog->SpEdit_PrimAddr->isEnabled());

    // In the proprietary protocol the group is disabled before showing and its caption drawn gray.
    SetProtocol(0);
    dialog->GrBox_DevAddr->setEnabled(true);
    {
        ModalAnswers answers([&](tk::TForm *) {
            groupWhenShown = dialog->GrBox_DevAddr->isEnabled();
            return int(tk::mrCancel);
        });
        Frm_HM_Log->ItemIrDA->trigger();
    }
    EXPECT_FALSE(groupWhenShown);
    EXPECT_EQ(tk::FontColor(dialog->GrBox_DevAddr), tk::clGray);
}

TEST(AddressSpinners, MainWindowsAdapterAndMeterAddressesReachTheOtherWindows)
{
    Windows windows(QStringLiteral("9.21.050"));
    // Setting the main window's adapter address updates the copies in three other windows.
    Frm_HM_Log->SpEdit_Addr->setValue(77);
    for (QSpinBox *spin : {Frm_IrDA_Cfg->SpEdit_Addr, Frm_Other->SpEdit_Addr, Frm_IR_Adapter->SpEdit_Addr})
        EXPECT_EQ(spin->value(), 77) << spin->window()->metaObject()->className();
    // The primary address reaches the dialog, the current-values window and MeterAddr.
    Frm_HM_Log->SpEdit_PrimAddr->setValue(123);
    EXPECT_EQ(Frm_IrDA_Cfg->SpEdit_PrimAddr->value(), 123);
    EXPECT_EQ(Frm_ExtInt->SpEdit_PrimAddr->value(), 123);
    EXPECT_EQ(Frm_HM_Log->MeterAddr, 123);
}

TEST(Quit, ClosesTheMainWindow)
{
    Windows windows;
    const bool quitOnClose = QApplication::quitOnLastWindowClosed();
    // Quitting on close is turned off so that closing the main window does not end the application
    // for the tests that follow. The old setting is restored afterwards.
    QApplication::setQuitOnLastWindowClosed(false);
    Frm_HM_Log->show();
    Frm_HM_Log->ItemQuit->trigger();
    EXPECT_FALSE(Frm_HM_Log->isVisible());
    QApplication::setQuitOnLastWindowClosed(quitOnClose);
}

} // namespace

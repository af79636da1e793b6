// The device-search and bus-configuration windows: creation from the session fields, change
// handlers writing them back, and the start of a bus-wide run.
#include <gtest/gtest.h>

#include "TestWindows.h"

using namespace testwin;

namespace {

// Sets the six search fields on the main window that the search window's FormCreate reads; callers
// then check which fields creation writes back.
void SetSearchSession(const QString &type, int beg, int end, const QString &order, int setAddr, int begSt)
{
    TFrm_HM_Log *m = Frm_HM_Log;
    m->SrchType = type;
    m->SrchBegAddr = beg;
    m->SrchEndAddr = end;
    m->SrchDigitOrder = order;
    m->SrchSetAddr = setAddr;
    m->SrchBegStAddr = begSt;
}

} // namespace

TEST(DeviceSearch, CreationTakesTheSessionFields)
{
    ProgramWindows windows;
    TFrm_DevSrch *w = Frm_DevSrch;
    // In each case the session fields go in, followed by the radio button expected to be ticked,
    // the expected LSB and assignment boxes, and the type and assignment flag the session holds
    // once creation's handlers have run.
    const struct {
        QString type;
        int beg, end;
        QString order;
        int setAddr, begSt;
        QRadioButton *ticked;
        bool lsb, setPrim;
        QString typeAfter;
        int setAddrAfter;
    } cases[] = {
        {"lscd", 0, 250, "lsd", 0, 1, w->RdBtn_ListSecAddr, true, false, "lscd", 0},
        {"scnd", 5, 200, "msd", 1, 10, w->RdBtn_AllSecAddr, false, true, "scnd", 1},
        // Primary mode clears and disables the ticked assignment box, which writes 0 back
        // before the saved 1 is looked at.
        {"prim", 3, 9, "lsd", 1, 20, w->RdBtn_PrimAddr, true, false, "prim", 0},
        // An unknown mode leaves the secondary mode that creation starts from (ticking it here,
        // after the primary case, writes its mode text); an unknown digit order leaves the box.
        {"xxxx", 7, 8, "S", 1, 2, w->RdBtn_AllSecAddr, true, true, "scnd", 1},
    };
    // The layout's mode.
    w->RdBtn_AllSecAddr->setChecked(true);
    // The cases run in order on one window, so each starts from the controls left by the one
    // before; the unknown-mode case relies on the primary case before it.
    w->ChBox_SetPrimAddr->setChecked(false);
    for (const auto &c : cases) {
        SetSearchSession(c.type, c.beg, c.end, c.order, c.setAddr, c.begSt);
        // FormCreate runs again on the already built window, so every case reads the session
        // afresh.
        w->FormCreate();
        SCOPED_TRACE(c.type.toStdString());
        EXPECT_TRUE(c.ticked->isChecked());
        EXPECT_EQ(w->SpEdit_AddrMin->value(), c.beg);
        EXPECT_EQ(w->SpEdit_AddrMax->value(), c.end);
        EXPECT_EQ(w->ChBox_LSB->isChecked(), c.lsb);
        EXPECT_EQ(w->ChBox_SetPrimAddr->isChecked(), c.setPrim);
        EXPECT_EQ(w->SpEdit_Addr->value(), c.begSt);
        // Type and assignment are read after creation because ticking a button or box during
        // creation writes back through its change handler.
        EXPECT_EQ(Frm_HM_Log->SrchType, c.typeAfter);
        EXPECT_EQ(Frm_HM_Log->SrchSetAddr, c.setAddrAfter);
        EXPECT_EQ(Frm_HM_Log->SrchBegAddr, c.beg);
        EXPECT_EQ(Frm_HM_Log->SrchEndAddr, c.end);
        EXPECT_EQ(Frm_HM_Log->SrchBegStAddr, c.begSt);
    }
}

// Each mode button writes its type text into the session and sets which controls are enabled;
// primary mode also unticks the assignment box.
TEST(DeviceSearch, ModeButtonsSetEnablesAndSessionType)
{
    ProgramWindows windows;
    TFrm_DevSrch *w = Frm_DevSrch;
    const struct {
        QRadioButton *button;
        QString type;
        bool range, emptyAddr, lsb, listRead, assign, firstAddr;
    } cases[] = {
        {w->RdBtn_PrimAddr, "prim", true, true, false, false, false, false},
        {w->RdBtn_AllSecAddr, "scnd", false, false, true, false, true, true},
        {w->RdBtn_ListSecAddr, "lscd", false, false, false, true, true, true},
        {w->RdBtn_AllSecAddr, "scnd", false, false, true, false, true, true},
        {w->RdBtn_PrimAddr, "prim", true, true, false, false, false, false},
    };
    // Starting in list mode makes the first case's primary button a real change, and Qt emits
    // toggled only on a change.
    w->RdBtn_ListSecAddr->setChecked(true);
    for (const auto &c : cases) {
        // Ticking assignment before every button lets the primary cases show that the box is
        // cleared, not just disabled.
        w->ChBox_SetPrimAddr->setChecked(true);
        c.button->setChecked(true);
        SCOPED_TRACE(c.type.toStdString());
        EXPECT_EQ(Frm_HM_Log->SrchType, c.type);
        EXPECT_EQ(w->SpEdit_AddrMin->isEnabled(), c.range);
        EXPECT_EQ(w->SpEdit_AddrMax->isEnabled(), c.range);
        EXPECT_EQ(w->ChBox_AddEmptyAddr->isEnabled(), c.emptyAddr);
        EXPECT_EQ(w->ChBox_LSB->isEnabled(), c.lsb);
        EXPECT_EQ(w->Btn_ListRead->isEnabled(), c.listRead);
        EXPECT_EQ(w->ChBox_SetPrimAddr->isEnabled(), c.assign);
        EXPECT_EQ(w->SpEdit_Addr->isEnabled(), c.firstAddr);
        if (!c.assign) {
            EXPECT_FALSE(w->ChBox_SetPrimAddr->isChecked());
        }
    }
}

// Each control's handler writes its own session field: LSB ticked gives "lsd" and unticked gives
// "msd", assignment gives 1 or 0, and the three spin boxes give the begin, end and first assigned
// addresses.
TEST(DeviceSearch, ChangeHandlersWriteTheSessionFields)
{
    ProgramWindows windows;
    TFrm_DevSrch *w = Frm_DevSrch;
    TFrm_HM_Log *m = Frm_HM_Log;
    // Secondary mode keeps the LSB and assignment boxes enabled, as the mode test shows.
    w->RdBtn_AllSecAddr->setChecked(true);
    w->ChBox_LSB->setChecked(false);
    EXPECT_EQ(m->SrchDigitOrder, "msd");
    w->ChBox_LSB->setChecked(true);
    EXPECT_EQ(m->SrchDigitOrder, "lsd");
    w->ChBox_SetPrimAddr->setChecked(false);
    EXPECT_EQ(m->SrchSetAddr, 0);
    w->ChBox_SetPrimAddr->setChecked(true);
    EXPECT_EQ(m->SrchSetAddr, 1);
    w->SpEdit_AddrMin->setValue(12);
    w->SpEdit_AddrMax->setValue(34);
    w->SpEdit_Addr->setValue(56);
    EXPECT_EQ(m->SrchBegAddr, 12);
    EXPECT_EQ(m->SrchEndAddr, 34);
    EXPECT_EQ(m->SrchBegStAddr, 56);
}

// The pulses and clock boxes follow whether the session's command text holds "pls" and "rtc", and
// the weight is the combo's index.
TEST(BusConfig, CreationTakesTheSessionFields)
{
    ProgramWindows windows;
    TFrm_BroadSet *w = Frm_BroadSet;
    const struct {
        int beg, end, weight;
        QString cmd;
        bool pulses, clock;
    } cases[] = {
        {0, 250, 0, "", false, false},
        {5, 17, 2, "rtc, pls", true, true},
        {1, 2, 1, "pls", true, false},
        {9, 9, 0, "rtc", false, true},
    };
    for (const auto &c : cases) {
        TFrm_HM_Log *m = Frm_HM_Log;
        m->SetBegAddr = c.beg;
        m->SetEndAddr = c.end;
        m->SetPlsWght = c.weight;
        m->SetCmd = c.cmd;
        w->FormCreate();
        SCOPED_TRACE(c.cmd.toStdString());
        EXPECT_EQ(w->SpEdit_AddrSt->value(), c.beg);
        EXPECT_EQ(w->SpEdit_AddrFin->value(), c.end);
        EXPECT_EQ(w->ChBox_PulsesSet->isChecked(), c.pulses);
        EXPECT_EQ(w->ChBox_RET_Set->isChecked(), c.clock);
        EXPECT_EQ(w->CmBox_PValue->currentIndex(), c.weight);
        EXPECT_EQ(m->SetCmd, c.cmd);   // the words are there already: nothing is added
    }
}

// KeepCmdWord adds the word when it is wanted and missing, joining it with ", ", and removes it
// with its separator when it is unwanted; otherwise the text stays as it was, e.g. "pls, rtc"
// without "rtc" becomes "pls".
TEST(BusConfig, CommandWordsKeptInTheSessionText)
{
    const struct {
        QString before, word;
        bool present;
        QString after;
    } cases[] = {
        {"", "rtc", true, "rtc"},
        {"pls", "rtc", true, "pls, rtc"},
        {"rtc", "rtc", true, "rtc"},
        {"rtc, pls", "rtc", false, "pls"},
        {"pls, rtc", "rtc", false, "pls"},
        {"rtc", "rtc", false, ""},
        {"pls", "rtc", false, "pls"},
        {"rtc, pls", "pls", false, "rtc"},
        {"rtc", "pls", true, "rtc, pls"},
    };
    for (const auto &c : cases) {
        QString cmd = c.before;
        TFrm_BroadSet::KeepCmdWord(cmd, c.word, c.present);
        EXPECT_EQ(cmd, c.after) << c.before.toStdString() << " " << c.word.toStdString() << " " << c.present;
    }
}

TEST(BusConfig, ChangeHandlersWriteTheSessionFields)
{
    ProgramWindows windows;
    TFrm_BroadSet *w = Frm_BroadSet;
    TFrm_HM_Log *m = Frm_HM_Log;
    // Both boxes are unticked and the text is cleared, so the ticks below build the text from
    // empty.
    w->ChBox_RET_Set->setChecked(false);
    w->ChBox_PulsesSet->setChecked(false);
    m->SetCmd.clear();
    w->ChBox_PulsesSet->setChecked(true);
    w->ChBox_RET_Set->setChecked(true);
    // Words are added in the order they are ticked: pulses first, then clock.
    EXPECT_EQ(m->SetCmd, "pls, rtc");
    w->ChBox_PulsesSet->setChecked(false);
    EXPECT_EQ(m->SetCmd, "rtc");
    w->ChBox_RET_Set->setChecked(false);
    EXPECT_EQ(m->SetCmd, "");

    w->SpEdit_AddrSt->setValue(3);
    w->SpEdit_AddrFin->setValue(44);
    EXPECT_EQ(m->SetBegAddr, 3);
    EXPECT_EQ(m->SetEndAddr, 44);

    // The weight is stored when the user picks it.
    w->CmBox_PValue->setCurrentIndex(2);
    // Qt emits activated only on a user choice and not on setCurrentIndex, so the test emits it by
    // hand.
    emit w->CmBox_PValue->activated(2);
    EXPECT_EQ(m->SetPlsWght, 2);
}

// The Modbus step list follows the ticked options: the clock adds 5 and 28, pulses add 10 and 11,
// and each list ends with 9; the first device is the start address 7 in primary mode, 1 for a list
// and 255 for broadcast.
TEST(BusConfig, StartInModbusBuildsTheListOfTheOptions)
{
    ProgramWindows windows;
    TFrm_BroadSet *w = Frm_BroadSet;
    const struct {
        bool clock, pulses;
        QRadioButton *mode;
        std::vector<int> steps;
        int firstDevice;
    } cases[] = {
        {true, true, w->RdBtn_PrimAddr, {5, 28, 10, 11, 9}, 7},
        {true, false, w->RdBtn_ListSecAddr, {5, 28, 9}, 1},
        {false, true, w->RdBtn_BroadAddr, {10, 11, 9}, 255},
    };
    for (const auto &c : cases) {
        // Each case begins from a fresh Modbus exchange.
        ResetExchange(TFrm_IrDA_Cfg::ProtocolModbus);
        w->SpEdit_AddrSt->setValue(7);
        w->ChBox_RET_Set->setChecked(c.clock);
        w->ChBox_PulsesSet->setChecked(c.pulses);
        c.mode->setChecked(true);
        // A list run needs a list.
        w->StrGrid_BroadAddr->SetRowCount(2);
        w->StrGrid_BroadAddr->SetCells(0, 1, QStringLiteral("12345678"));
        // Both flags are set to 1 so the checks below show that Start clears them.
        w->AbortRequested = 1;
        w->CurDevFailed = 1;
        w->Btn_Start->click();
        EXPECT_EQ(StepListOf(), c.steps);
        EXPECT_EQ(Frm_HM_Log->RequestKind, 12);
        EXPECT_EQ(Frm_HM_Log->StepIndex, 0);
        EXPECT_EQ(w->CurDevice, c.firstDevice);
        EXPECT_EQ(w->AbortRequested, 0);
        EXPECT_EQ(w->CurDevFailed, 0);
        EXPECT_TRUE(Frm_HM_Log->ExTimer->Enabled());
        EXPECT_EQ(Frm_HM_Log->ExTimer->Interval(), 300);   // the M-Bus step interval paces both
        EXPECT_EQ(Frm_ExtInt->MBusCField, 0x5B);           // no M-Bus telegram in a Modbus run
    }
    // Restores the default exchange and primary mode for later tests.
    ResetExchange();
    w->RdBtn_PrimAddr->setChecked(true);
}

// In M-Bus, Start first shows the password dialog; once it is accepted, the step list begins with
// 0, has no 28 after the clock step, and puts 12, 13 and 1 before the final 9.
TEST(BusConfig, StartInMBusAsksThePasswordFirst)
{
    ProgramWindows windows;
    TFrm_BroadSet *w = Frm_BroadSet;
    w->RdBtn_PrimAddr->setChecked(true);
    w->ChBox_RET_Set->setChecked(true);
    w->ChBox_PulsesSet->setChecked(true);
    ResetExchange(TFrm_IrDA_Cfg::ProtocolMBus);
    auto shown = AnswerPassword(tk::mrOk);
    w->Btn_Start->click();
    EXPECT_TRUE(*shown);
    EXPECT_EQ(StepListOf(), (std::vector<int>{0, 5, 10, 11, 12, 13, 1, 9}));
    EXPECT_EQ(Frm_HM_Log->RequestKind, 12);
    // The C field is set to 0x53 here, while a Modbus run leaves 0x5B.
    EXPECT_EQ(Frm_ExtInt->MBusCField, 0x53);
    EXPECT_TRUE(Frm_HM_Log->ExTimer->Enabled());

    // A second start from a fresh M-Bus exchange, this time with pulses off.
    ResetExchange(TFrm_IrDA_Cfg::ProtocolMBus);
    w->ChBox_PulsesSet->setChecked(false);
    ExpectRefusalStartsNothing(w->Btn_Start);

    // Abort asks the run to end before the next device.
    w->AbortRequested = 0;
    w->Btn_Abort->click();
    EXPECT_EQ(w->AbortRequested, 1);
    ResetExchange();
}

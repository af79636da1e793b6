// The device-search window without a line: the frames of every step, the start refusal, the log
// window, and the list files through the file dialogs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

#include "Dialogs.h"
#include "DevSearch.h"
#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "LocalSet.h"
#include "ProgramFixture.h"
#include "Remote.h"
#include "StringGrid.h"
#include "Scale.h"
#include "TestWindows.h"

namespace {

using testwin::SentFrame;

// Every case in this fixture runs under the same edition code, with repeat counts of 1 for both
// buses.
class DevSearchWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Frm_HM_Log->EditionCode = EditionBrandUser;
        Frm_HM_Log->MBusSendRpt = 1;
        Frm_HM_Log->ModbusSendRpt = 1;
    }
    void TearDown() override
    {
        tk::SetFileDialogHook(nullptr);
        tk::SetMessageHook(nullptr);
    }
    testsupport::ProgramWindows windows;
};

// Each case sets the search state by hand and calls WaitTimerTimer once. That call sends the frame
// for SearchStep, and SentFrame gives it as hex text.
TEST_F(DevSearchWindow, FramesOfEveryStep)
{
    struct Case {
        const char *what;
        int protocol;
        QRadioButton *mode;
        int step;
        bool assign;
        const char *expected;
    };
    TFrm_DevSrch *w = Frm_DevSrch;
    // List mode takes its serial number from row 1 of the grid. The expected frames hold its bytes
    // in other orders: one order for the M-Bus selection, another for the Modbus frames.
    w->StrGrid_Dev->SetRowCount(2);
    w->StrGrid_Dev->SetCells(1, 1, QStringLiteral("1A2B3C4D"));
    const int mbus = TFrm_IrDA_Cfg::ProtocolMBus, modbus = TFrm_IrDA_Cfg::ProtocolModbus;
    const Case cases[] = {
        {"probe at 5", mbus, w->RdBtn_PrimAddr, 0, false, "10 40 05 45 16"},
        {"readout at 5", mbus, w->RdBtn_PrimAddr, 1, false, "10 7B 05 80 16"},
        {"selection by mask", mbus, w->RdBtn_AllSecAddr, 2, true, "68 0B 0B 68 53 FD 52 FF FF FF 31 FF FF FF FF CC 16"},
        {"new address 7", mbus, w->RdBtn_AllSecAddr, 3, true, "68 06 06 68 73 FD 51 01 7A 07 43 16"},
        {"SND_NKE at the new address", mbus, w->RdBtn_AllSecAddr, 4, true, "10 40 07 47 16"},
        {"SND_NKE at 253", mbus, w->RdBtn_AllSecAddr, 4, false, "10 40 FD 3D 16"},
        {"readout REI", mbus, w->RdBtn_AllSecAddr, 5, false, "68 09 09 68 73 FD 51 08 7C 03 49 45 52 28 16"},
        {"readout at 253", mbus, w->RdBtn_AllSecAddr, 6, false, "10 7B FD 78 16"},
        {"selection by the list", mbus, w->RdBtn_ListSecAddr, 2, false,
         "68 0B 0B 68 53 FD 52 4D 3C 2B 1A FF FF FF FF 6C 16"},
        {"Modbus at 1", modbus, w->RdBtn_PrimAddr, 7, false, "01 03 00 00 00 0A C5 CD"},
        {"Modbus by serial", modbus, w->RdBtn_ListSecAddr, 8, false, "FD 41 3C 4D 1A 2B 00 00 00 00 00 0A A8 08"},
        {"Modbus interface", modbus, w->RdBtn_ListSecAddr, 9, false, "FD 41 3C 4D 1A 2B 00 00 03 00 00 06 A8 49"},
        {"Modbus new address 5", modbus, w->RdBtn_ListSecAddr, 10, true, "FD 42 3C 4D 1A 2B 00 00 03 00 00 05 E7 0C"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Frm_IrDA_Cfg->ProtocolIndex = c.protocol;
        c.mode->setChecked(true);
        w->ChBox_SetPrimAddr->setChecked(c.assign);
        w->SpEdit_AddrMax->setValue(250);
        Frm_HM_Log->RequestKind = ReqBusSearch;
        w->SearchStep = c.step;
        // In primary-address mode the search position is the address probed, 5 for M-Bus and 1 for
        // Modbus; the other modes start at 1.
        w->SearchPos = c.mode == w->RdBtn_PrimAddr ? (c.protocol == mbus ? 5 : 1) : 1;
        w->SearchMask = QStringLiteral("31FFFFFF");
        w->SearchDigit = 1;
        // The address that the new-address frames carry: 7 on M-Bus and 5 on Modbus.
        w->NextAssignAddr = c.protocol == mbus ? 7 : 5;
        Frm_ExtInt->MBusCField = c.step == 1 || c.step == 6 ? 0x40 : 0x53;
        w->ProbeAnswered = 1;
        Frm_HM_Log->TxLen = 0;
        // With RequestKind set to the bus search, each step's frame goes out from this one timer
        // handler.
        w->WaitTimerTimer();
        EXPECT_EQ(SentFrame(), c.expected);
        // Every step arms the wait timer for its answer. It is disabled here so that it cannot
        // fire into the next case.
        EXPECT_TRUE(w->WaitTimer->Enabled());
        w->WaitTimer->SetEnabled(false);
    }
    // These register fields are the ones left by the last case, the Modbus new-address write.
    EXPECT_EQ(Frm_HM_Log->MbRegAddr, 0x0300);
    EXPECT_EQ(Frm_HM_Log->MbRegCount, 5) << "the written value stands for the count";
}

// On either refused protocol, the start shows a message, puts the same text without its final
// period into the status panel, leaves the request idle and the mode buttons disabled, and starts
// no wait timer.
TEST_F(DevSearchWindow, StartRefusedOnTheMakersProtocolAndTheTerminalsText)
{
    TFrm_DevSrch *w = Frm_DevSrch;
    for (int protocol : {TFrm_IrDA_Cfg::ProtocolPVYR, TFrm_IrDA_Cfg::ProtocolTextLines}) {
        Frm_IrDA_Cfg->ProtocolIndex = protocol;
        QString shown;
        tk::SetMessageHook([&](const tk::MessageRequest &r) {
            shown = r.text;
            return int(tk::mrOk);
        });
        w->Btn_SearchClick();
        EXPECT_EQ(shown, "Невозможно осуществить поиск счетчиков по выбранному интерфейсу.");
        EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(0), "Невозможно осуществить поиск счетчиков по выбранному интерфейсу");
        EXPECT_EQ(Frm_HM_Log->RequestKind, ReqIdle);
        EXPECT_FALSE(w->RdBtn_PrimAddr->isEnabled());
        EXPECT_FALSE(w->WaitTimer->Enabled());
    }
}

// The headers keep their leading spaces. The widths go through tk::Scaled, so the check holds at
// any display scale.
TEST_F(DevSearchWindow, CreationHeadersAndWidths)
{
    const tk::StringGrid *grid = Frm_DevSrch->StrGrid_Dev;
    const char *headers[] = {" Первичный адрес", " Серийный номер", "                   Модель прибора",
                             " Код производителя", " Версия", " Тип прибора"};
    const int widths[] = {110, 110, 200, 120, 50, 85};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(grid->Cells(c, 0), QString::fromUtf8(headers[c]));
        EXPECT_EQ(grid->ColWidths(c), tk::Scaled(widths[c]));
    }
    EXPECT_EQ(Frm_DevSrch->Edit_HM->text(), "ZKP-T MBus");
}

// The log window is shared by both bus windows. The static casts give the initializer list one
// element type.
TEST_F(DevSearchWindow, LogWindowFromBothBusWindows)
{
    TFrm_Remote *r = Frm_Remote;
    for (QDialog *owner : {static_cast<QDialog *>(Frm_DevSrch), static_cast<QDialog *>(Frm_LocalSet)}) {
        QCheckBox *box = owner == Frm_DevSrch ? Frm_DevSrch->ChBox_Log : Frm_LocalSet->ChBox_Log;
        box->setChecked(true);
        EXPECT_TRUE(r->isVisible());
        EXPECT_FALSE(r->isModal());
        EXPECT_EQ(r->windowTitle(), "Обмен с прибором учета");
        EXPECT_FALSE(r->CmBox_AT->isVisibleTo(r));
        EXPECT_FALSE(r->Btn_Send->isVisibleTo(r));
        EXPECT_TRUE(r->Memo_AT->isVisibleTo(r));
        // The memo's height is compared after scaling, as the column widths are.
        EXPECT_EQ(r->Memo_AT->height(), tk::Scaled(435));
        // While the box is ticked, the log window is a child of the bus window that opened it;
        // unticking hides it and removes that parent.
        EXPECT_EQ(r->parentWidget(), owner) << "a window of the bus window, so that it takes input";
        box->setChecked(false);
        EXPECT_FALSE(r->isVisible());
        EXPECT_EQ(r->parentWidget(), nullptr);
    }
    // Closing the log unticks the box.
    Frm_DevSrch->ChBox_Log->setChecked(true);
    // Closing the log window itself also unticks the box and removes the parent.
    r->Close();
    EXPECT_FALSE(Frm_DevSrch->ChBox_Log->isChecked());
    EXPECT_EQ(r->parentWidget(), nullptr);
}

} // namespace

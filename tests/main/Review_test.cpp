// Menu handlers and dialogs of the main window, seen the way a user meets them: what each window
// holds at the moment it comes up, and what is left behind when it goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "Scale.h"
#include "Colors.h"
#include "Dialogs.h"
#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "ProgramFixture.h"
#include "PswChange.h"
#include "Remote.h"
#include "vesk_serial.h"

namespace {

// All windows of one edition, the interface dialog's port kept off the machine's ports.
class Windows : public testsupport::ProgramWindows {
public:
    explicit Windows(const QString &version = QStringLiteral("9.21.050")) : ProgramWindows(version)
    {
        Frm_IrDA_Cfg->CmBox_Port->setEditText(NoSuchPort());
    }
    static QString NoSuchPort() { return QDir::current().filePath(QStringLiteral("no-such-tty")); }
};

// Answers every modal window shown while it lives: once the window is the active one (so that
// its activation handler has run), lets the test look at it, then ends it with Cancel. Counts
// the windows answered.
class ModalAnswers {
public:
    explicit ModalAnswers(std::function<void(tk::TForm *)> look) : look_(std::move(look))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto *form = qobject_cast<tk::TForm *>(QApplication::activeModalWidget());
            if (!form || !form->isVisible())
                return;
            if (!form->isActiveWindow() && ++waits_ < 500) {
                form->activateWindow();
                return;
            }
            waits_ = 0;
            ++shown;
            look_(form);
            if (form->isVisible())
                form->SetModalResult(tk::mrCancel);
        });
        timer_.start(5);
    }
    int shown = 0;

private:
    std::function<void(tk::TForm *)> look_;
    int waits_ = 0;
    QTimer timer_;
};

void SetProtocol(QRadioButton *TFrm_IrDA_Cfg::*button)
{
    (Frm_IrDA_Cfg->*button)->setChecked(true);
}

// ---- Interface dialog opened from the menu

struct AddrModeCase {
    const char *name;
    QRadioButton *TFrm_IrDA_Cfg::*protocol;
    QRadioButton *TFrm_IrDA_Cfg::*mode;
    int meterAddr;        // when the dialog is up; -1: Modbus, the address and the spin edit are kept
    bool primSpinEnabled; // the dialog's meter-address spin edit, when the dialog is up
};

class InterfaceDialogByMode : public testing::TestWithParam<AddrModeCase> {};

TEST_P(InterfaceDialogByMode, MeterAddressAndSpinEditWhenTheDialogComesUp)
{
    const AddrModeCase &c = GetParam();
    Windows windows;
    TFrm_IrDA_Cfg *dialog = Frm_IrDA_Cfg;
    SetProtocol(c.protocol);
    (dialog->*c.mode)->setChecked(true);
    dialog->SpEdit_PrimAddr->setValue(42);
    // Left by whatever ran before: under M-Bus the menu decides, not the last state.
    const bool kept = c.meterAddr < 0;
    dialog->SpEdit_PrimAddr->setEnabled(kept ? c.primSpinEnabled : !c.primSpinEnabled);
    Frm_HM_Log->MeterAddr = 7;

    int addrWhenShown = -2;
    bool spinWhenShown = !c.primSpinEnabled;
    {
        ModalAnswers answers([&](tk::TForm *form) {
            ASSERT_EQ(form, dialog);
            addrWhenShown = Frm_HM_Log->MeterAddr;
            spinWhenShown = dialog->SpEdit_PrimAddr->isEnabled();
        });
        Frm_HM_Log->ItemIrDA->trigger();
        EXPECT_EQ(answers.shown, 1);
    }
    EXPECT_EQ(addrWhenShown, kept ? 7 : c.meterAddr);
    EXPECT_EQ(spinWhenShown, c.primSpinEnabled);
    EXPECT_TRUE(dialog->GrBox_DevAddr->isEnabled());
    EXPECT_EQ(tk::FontColor(dialog->GrBox_DevAddr), tk::clBlack);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InterfaceDialogByMode,
    testing::Values(
        AddrModeCase{"MBusPrimary", &TFrm_IrDA_Cfg::RdBtn_MBus, &TFrm_IrDA_Cfg::RdBtn_PrimaryAddr, 42, true},
        AddrModeCase{"MBusBroadcast", &TFrm_IrDA_Cfg::RdBtn_MBus, &TFrm_IrDA_Cfg::RdBtn_BroadcastAddr, 255, false},
        // Modbus only opens the group: the spin edit and the meter address stay as they were.
        AddrModeCase{"ModbusPrimaryKeepsAll", &TFrm_IrDA_Cfg::RdBtn_ModBus, &TFrm_IrDA_Cfg::RdBtn_PrimaryAddr, -1,
                     false},
        AddrModeCase{"ModbusTestKeepsAll", &TFrm_IrDA_Cfg::RdBtn_ModBus, &TFrm_IrDA_Cfg::RdBtn_TestAddr, -1, true}),
    [](const testing::TestParamInfo<AddrModeCase> &info) { return std::string(info.param.name); });

// The dialog's own activation and closing: the state line is emptied when it comes up, the
// workplace caption is grey while it is up, and a port the user closed stays closed.
TEST(InterfaceDialog, ActivationAndClosingWithThePortOpenOrClosedByTheUser)
{
    for (bool closedByUser : {false, true}) {
        Windows windows;
        TFrm_IrDA_Cfg *dialog = Frm_IrDA_Cfg;
        TveskSerial *port = Frm_HM_Log->SerialPort;
        const QString portBefore = port->Port();
        ASSERT_NE(portBefore, Windows::NoSuchPort());
        dialog->PortClosedByUser = closedByUser ? 1 : 0;
        dialog->Lbl_ComPort->setText(QStringLiteral("Порт COM99 открыт"));

        QString stateWhenShown = QStringLiteral("?");
        std::uint32_t workplaceWhenShown = tk::clBlack;
        {
            ModalAnswers answers([&](tk::TForm *) {
                stateWhenShown = dialog->Lbl_ComPort->text();
                workplaceWhenShown = tk::FontColor(Frm_HM_Log->Lbl_WP);
            });
            Frm_HM_Log->ItemIrDA->trigger();
        }
        EXPECT_TRUE(stateWhenShown.isEmpty()) << closedByUser;
        EXPECT_EQ(workplaceWhenShown, tk::clGray) << closedByUser;
        EXPECT_EQ(tk::FontColor(Frm_HM_Log->Lbl_WP), tk::clBlack) << closedByUser;
        // The typed port cannot open; either way nothing is connected and the panel says so.
        EXPECT_FALSE(port->Connected());
        EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(1).toStdString(), "COM ???") << closedByUser;
        // Only a dialog that applies its line hands the port name to the component.
        EXPECT_EQ(port->Port(), closedByUser ? portBefore : Windows::NoSuchPort()) << closedByUser;
        EXPECT_EQ(dialog->PortClosedByUser, closedByUser ? 1 : 0);
    }
}

// The port box applies a port the user typed when the user leaves it, and only then: leaving it
// untouched opens nothing and keeps the saved port, whatever that port is.
TEST(InterfaceDialog, LeavingThePortBoxAppliesOnlyWhatTheUserTyped)
{
    const struct {
        const char *name;
        bool savedIsTyped;   // the session's port is the path the user types
        bool type;           // the user types into the box before leaving it
    } cases[] = {{"untouched", false, false}, {"typed", false, true}, {"typedTheSavedPort", true, true}};
    for (const auto &c : cases) {
        Windows windows;
        TFrm_IrDA_Cfg *dialog = Frm_IrDA_Cfg;
        TveskSerial *port = Frm_HM_Log->SerialPort;
        const QString portBefore = port->Port();
        const QString typed = QDir::current().filePath(QStringLiteral("typed-tty"));
        const QString saved = c.savedIsTyped ? typed : QStringLiteral("COM7");
        Frm_HM_Log->CommPortNum = saved;
        dialog->PortClosedByUser = 1;   // closing the dialog itself applies nothing

        QString portAfterLeaving;
        {
            ModalAnswers answers([&](tk::TForm *) {
                QLineEdit *edit = dialog->CmBox_Port->lineEdit();
                edit->setFocus();
                if (c.type) {
                    edit->selectAll();
                    QTest::keyClicks(edit, typed);
                }
                dialog->RdBtn_MBus->setFocus(Qt::TabFocusReason);
                portAfterLeaving = port->Port();
            });
            Frm_HM_Log->ItemIrDA->trigger();
            EXPECT_EQ(answers.shown, 1) << c.name;
        }
        EXPECT_EQ(portAfterLeaving, c.type ? typed : portBefore) << c.name;
        EXPECT_EQ(Frm_HM_Log->CommPortNum, c.type ? typed : saved) << c.name;
        EXPECT_FALSE(port->Connected()) << c.name;
    }
}

// Reopening with the button reports what happened: a port that did not open is not called open.
TEST(InterfaceDialog, ReopenButtonDoesNotCallAFailedPortOpen)
{
    Windows windows;
    TFrm_IrDA_Cfg *dialog = Frm_IrDA_Cfg;
    const QString missing = Windows::NoSuchPort();
    dialog->Btn_PortClose->click();
    ASSERT_EQ(dialog->PortClosedByUser, 1);
    EXPECT_EQ(dialog->Lbl_ComPort->text(), QStringLiteral("Порт ") + missing + QStringLiteral(" закрыт"));

    dialog->Btn_PortClose->click();
    EXPECT_FALSE(Frm_HM_Log->SerialPort->Connected());
    EXPECT_EQ(dialog->PortClosedByUser, 0);
    EXPECT_EQ(dialog->Btn_PortClose->text().toStdString(), "Закрыть порт");
    EXPECT_EQ(dialog->Lbl_ComPort->text(), QStringLiteral("Порт ") + missing + QStringLiteral(" не открыт"));
    EXPECT_EQ(Frm_HM_Log->StatusBar->PanelText(1).toStdString(), "COM ???");
}

// ---- Windows the menu prepares

TEST(CurrentValues, ModbusLeavesTheDeviceGroupAsItWasAndStartsNoChain)
{
    Windows windows;
    SetProtocol(&TFrm_IrDA_Cfg::RdBtn_ModBus);
    for (bool before : {false, true}) {
        Frm_ExtInt->GrBox_Device->setEnabled(before);
        Frm_HM_Log->RequestKind = 0;
        bool groupWhenShown = !before;
        {
            ModalAnswers answers([&](tk::TForm *form) {
                EXPECT_EQ(form, Frm_ExtInt);
                groupWhenShown = Frm_ExtInt->GrBox_Device->isEnabled();
            });
            Frm_HM_Log->ItemIntTrans->trigger();
        }
        EXPECT_EQ(groupWhenShown, before);
        EXPECT_NE(Frm_HM_Log->RequestKind, 11);
        EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    }
}

TEST(RemoteAccess, CaptionCommandControlsAndMemoHeightBeforeShowing)
{
    // Edition 2 shows the window modally, so everything is looked at while it is up.
    Windows windows(QStringLiteral("9.21.052"));
    TFrm_Remote *remote = Frm_Remote;
    remote->setWindowTitle(QStringLiteral("x"));
    const std::vector<QWidget *> commands{remote->CmBox_AT, remote->CmBox_Send, remote->Btn_AT,
                                          remote->Btn_Send, remote->Lbl_AT, remote->ChBox_CRC};
    for (QWidget *w : commands)
        w->setVisible(false);

    std::string caption;
    std::vector<bool> shownWhenUp;
    int memoHeight = 0;
    {
        ModalAnswers answers([&](tk::TForm *form) {
            EXPECT_EQ(form, remote);
            caption = remote->windowTitle().toStdString();
            for (QWidget *w : commands)
                shownWhenUp.push_back(w->isVisible());
            memoHeight = remote->Memo_AT->height();
        });
        Frm_HM_Log->ItemRemoteInt->trigger();
        EXPECT_EQ(answers.shown, 1);
    }
    EXPECT_EQ(caption, "Дистанционный доступ");
    EXPECT_EQ(shownWhenUp, std::vector<bool>(commands.size(), true));
    EXPECT_EQ(memoHeight, tk::Scaled(365));
}

// ---- Password change

// Enter in any edit of the password-change window neither closes it nor starts the change,
// even with a new password and its confirmation that match.
TEST(PasswordChange, EnterInEveryEditDoesNothing)
{
    Windows windows;
    TFrm_PswChange *psw = Frm_PswChange;
    Frm_HM_Log->RequestKind = 0;
    bool stillUp = true;
    {
        ModalAnswers answers([&](tk::TForm *form) {
            EXPECT_EQ(form, psw);
            psw->CurPswText = QStringLiteral("1111");
            psw->NewPswText = QStringLiteral("2222");
            psw->DblPswText = QStringLiteral("2222");
            for (QLineEdit *edit : {psw->Edit_CurPsw, psw->Edit_NewPsw, psw->Edit_DblPsw}) {
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_Return);
                QTest::keyClick(edit, Qt::Key_Enter);
                stillUp = stillUp && psw->isVisible();
            }
        });
        Frm_HM_Log->ItemPswChange->trigger();
        EXPECT_EQ(answers.shown, 1);
    }
    EXPECT_TRUE(stillUp);
    EXPECT_NE(Frm_HM_Log->RequestKind, 5);
    EXPECT_FALSE(Frm_HM_Log->ExTimer->Enabled());
    EXPECT_EQ(psw->NewPswText.text().toStdString(), "2222");
}

} // namespace

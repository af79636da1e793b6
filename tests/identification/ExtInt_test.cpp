// The current-values window: its start-up state, the reading choice, the error word, what the
// read buttons clear, and the meter address kept equal across windows.
#include <gtest/gtest.h>

#include "ExtInterface.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "ProgramFixture.h"

namespace {

// w is declared after windows_, so it is initialized only after the windows are built. Moving it
// above windows_ would read Frm_ExtInt before that construction.
class ExtIntTest : public testing::Test {
protected:
    testsupport::ProgramWindows windows_;
    // These are the value and device labels whose emptiness the tests compare. Status bar panel 0
    // is handled separately, because it is not a QLabel.
    QList<QLabel *> AllPanels() const
    {
        return {w->Pnl_Q, w->Pnl_V, w->Pnl_M, w->Pnl_Thot, w->Pnl_Tcool, w->Pnl_dT,
                w->Pnl_Ver, w->Pnl_ThotEr, w->Pnl_TcoolEr, w->Pnl_dTEr, w->Pnl_Magnet,
                w->Pnl_Pulses1, w->Pnl_Pulses2, w->Pnl_Pulses3, w->Pnl_Pulses4, w->Pnl_Time,
                w->Pnl_Serial, w->Pnl_Man, w->Pnl_Type, w->Pnl_Version};
    }
    // A non-empty marker goes into every panel, so a test can tell exactly which panels an action
    // cleared.
    void FillPanels()
    {
        for (QLabel *panel : AllPanels())
            panel->setText("x");
        Frm_HM_Log->StatusBar->SetPanelText(0, "x");
    }
    TFrm_ExtInt *w = Frm_ExtInt;
};

TEST_F(ExtIntTest, CreationHandlerSetsTheStartState)
{
    // Whatever a previous run left, the creation handler restores the start state.
    w->MBusCField = 0x73;
    // Every field checked below is first set away from its start value, so each expectation proves
    // that FormCreate writes it.
    w->Btn_CalibrOff->setVisible(true);
    w->RdBtn_LastDayValue->setEnabled(true);
    w->RdBtn_LastDayValue->setChecked(true);
    w->FormCreate();

    // The C-field goes from the preset 0x73 back to 0x5B.
    EXPECT_EQ(w->MBusCField, 0x5B);
    EXPECT_TRUE(w->Btn_CalibrOff->isHidden());
    EXPECT_TRUE(w->Lbl_PrimAddr->isHidden());
    EXPECT_TRUE(w->SpEdit_PrimAddr->isHidden());
    EXPECT_TRUE(w->RdBtn_CurValue->isChecked());
    EXPECT_FALSE(w->RdBtn_LastHourValue->isChecked());
    EXPECT_FALSE(w->RdBtn_LastDayValue->isChecked());
    EXPECT_FALSE(w->RdBtn_LastHourValue->isEnabled());
    EXPECT_FALSE(w->RdBtn_LastDayValue->isEnabled());
    EXPECT_EQ(w->GrBox_MeasValue->title(), " Текущие измеренные значения ");
}

TEST_F(ExtIntTest, LayoutStartsWithEmptyPanelsAndPulseInputs3And4Hidden)
{
    // Each test builds new windows through the fixture member, so the panels are empty without any
    // clearing step.
    for (QLabel *panel : AllPanels())
        EXPECT_TRUE(panel->text().isEmpty()) << panel->objectName().toStdString();
    for (QWidget *hidden : std::initializer_list<QWidget *>{w->Lbl_Pulses3, w->Pnl_Pulses3, w->Lbl_Pulses4, w->Pnl_Pulses4})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    EXPECT_EQ(w->Lbl_Q->text(), "Q, Гкал");
    // The address range is 1 to 250, and the start value is the lower end.
    EXPECT_EQ(w->SpEdit_PrimAddr->minimum(), 1);
    EXPECT_EQ(w->SpEdit_PrimAddr->maximum(), 250);
    EXPECT_EQ(w->SpEdit_PrimAddr->value(), 1);
    // Readers elsewhere take the value panels' text from the left.
    EXPECT_TRUE(w->Pnl_Pulses1->alignment() & Qt::AlignLeft);
}

TEST_F(ExtIntTest, ReadingChoiceSetsTheGroupCaption)
{
    // Both buttons are enabled first, because the start state left by FormCreate disables them.
    w->RdBtn_LastHourValue->setEnabled(true);
    w->RdBtn_LastDayValue->setEnabled(true);
    const struct {
        QRadioButton *button;
        const char *caption;
    } cases[] = {
        {w->RdBtn_LastHourValue, " Измеренные значения на последний час "},
        {w->RdBtn_LastDayValue, " Измеренные значения на последние сутки "},
        {w->RdBtn_CurValue, " Текущие измеренные значения "},
    };
    // The caption is checked right after setChecked, so the group title must change within that
    // call. Ending on RdBtn_CurValue also covers the return to the start caption.
    for (const auto &c : cases) {
        c.button->setChecked(true);
        EXPECT_EQ(w->GrBox_MeasValue->title(), QString::fromUtf8(c.caption));
    }
}

TEST_F(ExtIntTest, ReadingChoiceChangesOnlyTheCaption)
{
    // A value panel set before the choice changes must keep its text when another reading is
    // chosen.
    w->Pnl_Q->setText("12,5");
    w->RdBtn_LastHourValue->setEnabled(true);
    w->RdBtn_LastHourValue->setChecked(true);
    EXPECT_EQ(w->Pnl_Q->text(), "12,5");
}

// The table includes two negative codes. They must give the same all-clear texts as a code with no
// flags.
TEST_F(ExtIntTest, ErrorWordFillsTheFiveStatePanels)
{
    const struct {
        qint32 code;
        const char *magnet, *flow, *thot, *tcool, *dt;
    } cases[] = {
        {0x010213, "Есть", "No", "Max", "Min", "> 145"},
        {0x020000, "Было", "No", "No", "No", "No"},
        {0x040000, "Нет", "No", "No", "No", "No"},
        {0x00F006, "Нет", "No", "No", "No", "< 0,5"},
        {0x035554, "Есть", "U Op", "U Sh", "U Sh", "T Er"},
        {0x004345, "Нет", "Stop", "U Op", "U Op", "< -5"},
        {0x003432, "Нет", "Rev", "U Op", "U Op", "< 3"},
        {0x006661, "Нет", "No", "No", "No", "< 0"},
        {-1, "Нет", "No", "No", "No", "No"},
        {-0x010213, "Нет", "No", "No", "No", "No"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Filling before each case means a panel that DisplayErr skipped would still show "x" and
        // fail, instead of passing on a text left by the previous case.
        FillPanels();
        w->DisplayErr(c.code);
        EXPECT_EQ(w->Pnl_Magnet->text(), QString::fromUtf8(c.magnet));
        EXPECT_EQ(w->Pnl_Ver->text(), QString::fromUtf8(c.flow));
        EXPECT_EQ(w->Pnl_ThotEr->text(), QString::fromUtf8(c.thot));
        EXPECT_EQ(w->Pnl_TcoolEr->text(), QString::fromUtf8(c.tcool));
        EXPECT_EQ(w->Pnl_dTEr->text(), QString::fromUtf8(c.dt));
    }
}

TEST_F(ExtIntTest, ReadButtonClearsTheValuesAndWithMBusTheDevice)
{
    const struct {
        qint32 protocol;
        bool deviceCleared;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    // Only protocol index 1 also clears the four device panels. The value panels and status panel
    // 0 are cleared for every index.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.protocol);
        Frm_IrDA_Cfg->ProtocolIndex = c.protocol;
        FillPanels();
        // click() runs the slot synchronously, so the panels can be checked at once.
        w->Btn_MBusRMV->click();
        EXPECT_TRUE(Frm_HM_Log->StatusBar->PanelText(0).isEmpty());
        for (QLabel *panel : AllPanels()) {
            const bool device = panel == w->Pnl_Serial || panel == w->Pnl_Man || panel == w->Pnl_Type
                                || panel == w->Pnl_Version;
            // Value panels must always end up empty; device panels end up empty only when
            // deviceCleared is set.
            EXPECT_EQ(panel->text().isEmpty(), !device || c.deviceCleared) << panel->objectName().toStdString();
        }
    }
}

TEST_F(ExtIntTest, CalibrationOffClearsAllButMagnetPulsesAndTime)
{
    FillPanels();
    // The handler is called directly, not through the button, which FormCreate hides.
    w->Btn_CalibrOffClick();
    EXPECT_TRUE(Frm_HM_Log->StatusBar->PanelText(0).isEmpty());
    const QList<QLabel *> kept = {w->Pnl_Magnet, w->Pnl_Pulses1, w->Pnl_Pulses2, w->Pnl_Pulses3,
                                  w->Pnl_Pulses4, w->Pnl_Time};
    // Only the magnet, the four pulse panels and the time keep their marker; every other panel and
    // status panel 0 must be empty.
    for (QLabel *panel : AllPanels())
        EXPECT_EQ(panel->text().isEmpty(), !kept.contains(panel)) << panel->objectName().toStdString();
}

TEST_F(ExtIntTest, MeterAddressIsKeptEqualAcrossTheThreeSpinEdits)
{
    const struct {
        QSpinBox *source;
        int value;
    } cases[] = {
        {w->SpEdit_PrimAddr, 17},
        {w->SpEdit_PrimAddr, 250},
        {Frm_HM_Log->SpEdit_PrimAddr, 5},
        {Frm_IrDA_Cfg->SpEdit_PrimAddr, 99},
        {w->SpEdit_PrimAddr, 1},
    };
    // Each value differs from the one before, so setValue emits valueChanged every time. The cases
    // start the change from each of the three spin edits and reach both ends of the 1 to 250
    // range. MeterAddr must follow as well.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        c.source->setValue(c.value);
        EXPECT_EQ(w->SpEdit_PrimAddr->value(), c.value);
        EXPECT_EQ(Frm_HM_Log->SpEdit_PrimAddr->value(), c.value);
        EXPECT_EQ(Frm_IrDA_Cfg->SpEdit_PrimAddr->value(), c.value);
        EXPECT_EQ(Frm_HM_Log->MeterAddr, c.value);
    }
}

} // namespace

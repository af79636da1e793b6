// The meter-configuration, interface-module and interface-choice windows: their creation from
// the settings, the pulse-channel mode and weight methods, and the interface question.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Colors.h"
#include "TestWindows.h"

using namespace testwin;

TEST(MeterConfig, CreationSelectsTheMountingPositionOfTheSettings)
{
    ProgramWindows windows;
    // Each case starts from a different earlier selection, so the expectations show that
    // FormCreate overwrites it from MeterType: type 0x0C moves index 0 to 1, while 0x04 and 0x0D
    // end on 0 from either start.
    const struct {
        int meterType;
        int before, after;
    } cases[] = {{0x0C, 0, 1}, {0x04, 0, 0}, {0x04, 1, 0}, {0x0D, 1, 0}};
    for (const auto &c : cases) {
        // Set before FormCreate, so a case where FormCreate left the box alone would show this
        // index instead of the expected one.
        Frm_HM_Cfg->CmBox_DevType->setCurrentIndex(c.before);
        Frm_HM_Log->MeterType = c.meterType;
        Frm_HM_Cfg->FormCreate();
        EXPECT_EQ(Frm_HM_Cfg->CmBox_DevType->currentIndex(), c.after) << "type " << c.meterType;
    }
}

TEST(MeterConfig, PM_SetChoosesModeAndWeightList)
{
    ProgramWindows windows;
    const QStringList outputQ{"0,0001 ед.", "0,001 ед.", "0,01 ед.", "0,1 ед."};
    const QStringList outputV{"10 л", "100 л", "1 куб.м"};
    const QStringList outputM{"10 кг", "100 кг", "1 т"};
    const QStringList input{"1 л", "10 л", "100 л"};
    // Worked cases: code 9 selects mode item 3 with the three mass weights, code 5 selects item 2
    // with the volume weights, code 1 selects item 1 with the four unit weights, and code 2 on
    // channel 1 selects item 4 with the input list; codes 0 and 7 select item 0 and disable the
    // weight box.
    const struct {
        int mode, channel;
        int modeItem;
        QStringList weights;   // empty: the list as it was, disabled
    } cases[] = {
        {9, 1, 3, outputM}, {5, 1, 2, outputV}, {2, 1, 4, input},   {1, 1, 1, outputQ},
        {0, 1, 0, {}},      {7, 2, 0, {}},      {9, 2, 3, outputM}, {1, 2, 1, outputQ},
    };
    for (const auto &c : cases) {
        // Only channels 1 and 2 occur in the table, so any other value falls through to channel
        // 2's boxes here.
        QComboBox *mode = c.channel == 1 ? Frm_HM_Cfg->CmBox_Pulses1Mode : Frm_HM_Cfg->CmBox_Pulses2Mode;
        QComboBox *weight = c.channel == 1 ? Frm_HM_Cfg->CmBox_P1Value : Frm_HM_Cfg->CmBox_P2Value;
        // A list left by an earlier mode, so that a replacement shows.
        weight->clear();
        weight->addItems({"x", "y"});
        // Enabled beforehand, so the disabled expectation for codes 0 and 7 can only come from
        // PM_Set.
        weight->setEnabled(true);
        Frm_HM_Cfg->PM_Set(c.mode, c.channel);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " channel " << c.channel);
        EXPECT_EQ(mode->currentIndex(), c.modeItem);
        const QStringList items = ComboItems(weight);
        if (c.weights.isEmpty()) {
            EXPECT_EQ(items, QStringList({"x", "y"}));
            EXPECT_FALSE(weight->isEnabled());
        } else {
            EXPECT_EQ(items, c.weights);
            EXPECT_TRUE(weight->isEnabled());
        }
    }
}

TEST(MeterConfig, PM_SetPulseInputOpensTheDeviceRow)
{
    ProgramWindows windows;
    // All six controls start disabled and the label grey, so each expectation below shows that
    // PM_Set(2, 2) opened them itself.
    for (QWidget *w : std::initializer_list<QWidget *>{Frm_HM_Cfg->Edit_SerialP2, Frm_HM_Cfg->Edit_ManP2,
                                                      Frm_HM_Cfg->CmBox_TypeP2, Frm_HM_Cfg->SpEdit_InitP2,
                                                      Frm_HM_Cfg->Btn_ReadExDevParam, Frm_HM_Cfg->Btn_WriteExDevParam})
        w->setEnabled(false);
    tk::SetFontColor(Frm_HM_Cfg->Lbl_SerialP2, tk::clGray);
    Frm_HM_Cfg->PM_Set(2, 2);
    EXPECT_TRUE(Frm_HM_Cfg->Edit_SerialP2->isEnabled());
    EXPECT_TRUE(Frm_HM_Cfg->Edit_ManP2->isEnabled());
    EXPECT_TRUE(Frm_HM_Cfg->CmBox_TypeP2->isEnabled());
    EXPECT_TRUE(Frm_HM_Cfg->SpEdit_InitP2->isEnabled());
    // The step is set by PM_Set for the pulse-input mode, not left from the layout.
    EXPECT_DOUBLE_EQ(Frm_HM_Cfg->SpEdit_InitP2->singleStep(), 0.01);
    EXPECT_TRUE(Frm_HM_Cfg->Btn_ReadExDevParam->isEnabled());
    EXPECT_TRUE(Frm_HM_Cfg->Btn_WriteExDevParam->isEnabled());
    EXPECT_EQ(tk::FontColor(Frm_HM_Cfg->Lbl_SerialP2), tk::clBlack);
    // The other channel's device row is not touched.
    Frm_HM_Cfg->Edit_SerialP1->setEnabled(false);
    Frm_HM_Cfg->PM_Set(2, 2);
    EXPECT_FALSE(Frm_HM_Cfg->Edit_SerialP1->isEnabled());
}

TEST(MeterConfig, PM_SetIgnoresOtherChannels)
{
    ProgramWindows windows;
    Frm_HM_Cfg->PM_Set(9, 1);
    Frm_HM_Cfg->PM_Set(5, 2);
    // Channels 3 and 0 are outside the two that PM_Set handles; the expectations show that the
    // settings made for channels 1 and 2 survive both calls.
    Frm_HM_Cfg->PM_Set(2, 3);
    Frm_HM_Cfg->PM_Set(2, 0);
    EXPECT_EQ(Frm_HM_Cfg->CmBox_Pulses1Mode->currentIndex(), 3);
    EXPECT_EQ(Frm_HM_Cfg->CmBox_Pulses2Mode->currentIndex(), 2);
    // Item 2 of channel 1's weight box is the last mass weight, so the list chosen by code 9 is
    // still in place.
    EXPECT_EQ(Frm_HM_Cfg->CmBox_P1Value->itemText(2), "1 т");
}

TEST(MeterConfig, PW_SetSelectsTheWeightOfTheChannelMode)
{
    ProgramWindows windows;
    // The item depends on the mode's list: under code 1, weights 10, 100 and 1000 give items 1, 2
    // and 3, while 1 and 10000 both give 0; under code 2, weight 5 is expected on item 1, not on
    // 0.
    const struct {
        int mode;     // code given to PM_Set first
        int weight;
        int item;
    } cases[] = {
        {1, 10, 1},    {1, 100, 2},  {1, 1000, 3}, {1, 1, 0},      {1, 10000, 0},
        {5, 1000, 1},  {5, 10000, 2}, {5, 100, 0}, {9, 10000, 2},  {9, 1000, 1},
        {2, 10, 0},    {2, 100, 1},  {2, 1000, 2}, {2, 5, 1},
    };
    // The same table runs on both channels, so both weight boxes are checked against identical
    // mode and weight pairs.
    for (int channel : {1, 2}) {
        for (const auto &c : cases) {
            Frm_HM_Cfg->PM_Set(c.mode, channel);
            Frm_HM_Cfg->PW_Set(c.weight, channel);
            QComboBox *weight = channel == 1 ? Frm_HM_Cfg->CmBox_P1Value : Frm_HM_Cfg->CmBox_P2Value;
            EXPECT_EQ(weight->currentIndex(), c.item)
                << "channel " << channel << " mode " << c.mode << " weight " << c.weight;
        }
    }
    // Any other channel changes nothing.
    Frm_HM_Cfg->PM_Set(5, 1);
    Frm_HM_Cfg->PW_Set(10000, 1);
    Frm_HM_Cfg->PW_Set(1000, 3);
    // Under code 5, weight 10000 selects item 2 and 1000 would select item 1, so index 2 shows
    // that channel 3 changed nothing.
    EXPECT_EQ(Frm_HM_Cfg->CmBox_P1Value->currentIndex(), 2);
}

TEST(MeterConfig, InterfaceModuleWindowsTakeTheLineSettings)
{
    ProgramWindows windows;
    // The same address, speed, parity and stop-bit values go into both the M-Bus and the Modbus
    // settings, so each case checks both windows at once.
    const struct {
        int addr, baud, parity, stopBits;
        int addrShown, baudItem, parityItem, stopItem;
    } cases[] = {
        {1, 2400, 1, 1, 1, 1, 1, 0},        // the M-Bus defaults
        {1, 9600, 0, 2, 1, 3, 0, 1},        // the Modbus defaults
        {250, 1200, 2, 2, 250, 0, 2, 1},
        {17, 4800, 0, 1, 17, 2, 0, 0},
        {300, 19200, 5, 3, 250, 2, 0, 0},   // unknown values keep the selection before
    };
    for (const auto &c : cases) {
        TFrm_HM_Log *m = Frm_HM_Log;
        m->MBusAddr = m->ModbusAddr = c.addr;
        m->MBusBR = m->ModbusBR = c.baud;
        m->MBusParity = m->ModbusParity = c.parity;
        m->MBusStopBits = m->ModbusStopBits = c.stopBits;
        // Both windows read the line settings only in FormCreate, so it runs again after each
        // case's values are set.
        Frm_EI_Cfg->FormCreate();
        Frm_ModBus_Cfg->FormCreate();
        SCOPED_TRACE(testing::Message() << "addr " << c.addr << " baud " << c.baud);
        EXPECT_EQ(Frm_EI_Cfg->SpEdit_PrimAddr->value(), c.addrShown);
        EXPECT_EQ(Frm_EI_Cfg->CmBox_BaudRate->currentIndex(), c.baudItem);
        EXPECT_EQ(Frm_EI_Cfg->CmBox_Parity->currentIndex(), c.parityItem);
        EXPECT_EQ(Frm_EI_Cfg->CmBox_StopBits->currentIndex(), c.stopItem);
        EXPECT_EQ(Frm_ModBus_Cfg->SpEdit_Addr->value(), c.addrShown);
        EXPECT_EQ(Frm_ModBus_Cfg->CmBox_BaudRate->currentIndex(), c.baudItem);
        EXPECT_EQ(Frm_ModBus_Cfg->CmBox_Parity->currentIndex(), c.parityItem);
        EXPECT_EQ(Frm_ModBus_Cfg->CmBox_StopBits->currentIndex(), c.stopItem);
    }
}

TEST(MeterConfig, InterfaceQuestionSetsTheModuleCode)
{
    ProgramWindows windows;
    const struct {
        QPushButton *button;
        int modCode;
    } cases[] = {{Frm_InterfSel->Btn_MBus, 14}, {Frm_InterfSel->Btn_RS485, 22}};
    for (const auto &c : cases) {
        // Cleared before each case, so the expected code can only have been written by the clicked
        // button.
        Frm_HM_Log->ModCode = 0;
        // Queued with a zero delay, the click runs inside the event loop that ShowModal enters; a
        // direct click here would happen before the window is shown.
        QTimer::singleShot(0, c.button, &QPushButton::click);
        const int result = Frm_InterfSel->ShowModal();
        EXPECT_EQ(Frm_HM_Log->ModCode, c.modCode);
        EXPECT_EQ(result, tk::mrOk);
        EXPECT_FALSE(Frm_InterfSel->isVisible());
    }
    // Closed without an answer: the code stays.
    Frm_HM_Log->ModCode = 150;
    // Rejecting from the queue closes the window inside ShowModal without pressing either
    // interface button.
    QTimer::singleShot(0, Frm_InterfSel, &QDialog::reject);
    Frm_InterfSel->ShowModal();
    EXPECT_EQ(Frm_HM_Log->ModCode, 150);
}

TEST(MeterConfig, InterfaceQuestionOpensCentredOnTheMainWindow)
{
    ProgramWindows windows;
    // Wherever its layout or an earlier showing left it.
    for (const QRect &main : {QRect(100, 80, 900, 700), QRect(20, 10, 500, 400)}) {
        SCOPED_TRACE(main.x());
        Frm_HM_Log->setGeometry(main);
        // A position far from the main window, so a window that kept its old place fails the
        // centring check.
        Frm_InterfSel->move(3, 4);
        QRect shown;
        // The geometry is taken while the window is shown inside ShowModal's loop, then reject
        // ends that loop so ShowModal returns.
        QTimer::singleShot(0, Frm_InterfSel, [&] {
            shown = Frm_InterfSel->frameGeometry();
            Frm_InterfSel->reject();
        });
        Frm_InterfSel->ShowModal();
        // The centres may differ by one pixel, which covers the rounding that halving an odd size
        // difference gives.
        const QPoint offset = shown.center() - Frm_HM_Log->frameGeometry().center();
        EXPECT_LE(std::abs(offset.x()), 1) << offset.x();
        EXPECT_LE(std::abs(offset.y()), 1) << offset.y();
    }
}

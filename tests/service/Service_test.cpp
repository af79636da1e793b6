// The factory, technology, adapter and pulse-check windows at start-up: creation handlers, the
// board-number mirror, the adapter address kept equal across windows, and the placement rule.
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "Scale.h"
#include "Colors.h"
#include "FlowTest.h"
#include "HM_Log_Main.h"
#include "IrDA_Cfg.h"
#include "IrDA_Veltar.h"
#include "Other.h"
#include "ProgramFixture.h"
#include "PulsesCheck.h"
#include "TechWin.h"

namespace {

// Each test builds its own set of program windows through this member, created before the test
// body and destroyed after it.
class ServiceWindows : public testing::Test {
protected:
    testsupport::ProgramWindows windows_;
};

TEST_F(ServiceWindows, FactoryWindowCreationSelectsTheMediumAndTheReferenceResistances)
{
    // Only the meter type decides the selected item. 0x0C gives index 1 and 0x04 gives index 0,
    // whatever index was set before FormCreate. This matches the item texts "inlet (0C)" at 1 and
    // "outlet (04)" at 0 checked further down.
    const struct {
        qint32 meterType;
        int indexBefore;
        int indexAfter;
    } cases[] = {{0x0C, 0, 1}, {0x0C, 1, 1}, {0x04, 0, 0}, {0x04, 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.meterType);
        Frm_HM_Log->MeterType = c.meterType;
        Frm_Other->CmBox_DevType->setCurrentIndex(c.indexBefore);
        Frm_Other->FormCreate();
        EXPECT_EQ(Frm_Other->CmBox_DevType->currentIndex(), c.indexAfter);
    }
    // FormCreate copies RefRes1 and RefRes2 into the two spin edits, overwriting the 1000 set just
    // before it.
    Frm_HM_Log->RefRes1 = 1100.5;
    Frm_HM_Log->RefRes2 = 1250.0;
    Frm_Other->SpEdit_RRealIn->setValue(1000);
    Frm_Other->FormCreate();
    EXPECT_DOUBLE_EQ(Frm_Other->SpEdit_RRealIn->value(), 1100.5);
    EXPECT_DOUBLE_EQ(Frm_Other->SpEdit_RRealOut->value(), 1250.0);
    EXPECT_EQ(Frm_Other->width(), tk::Scaled(850));
}

TEST_F(ServiceWindows, FactoryWindowLayoutValuesTheDecodersRelyOn)
{
    TFrm_Other *w = Frm_Other;
    ASSERT_EQ(w->CmBox_DevType->count(), 2);
    EXPECT_EQ(w->CmBox_DevType->itemText(0), "outlet (04)");
    EXPECT_EQ(w->CmBox_DevType->itemText(1), "inlet   (0C)");
    // The defaults here agree with the creation test above: index 1 is the 0x0C item.
    EXPECT_EQ(w->CmBox_DevType->currentIndex(), 1);
    ASSERT_EQ(w->CmBox_DN->count(), 2);
    EXPECT_EQ(w->CmBox_DN->itemText(1), "20");
    EXPECT_EQ(w->CmBox_DN->currentIndex(), 0);
    EXPECT_EQ(w->Edit_ManCode->text(), "ZQK");
    EXPECT_EQ(w->Edit_PCB_SN1->text(), "25");
    EXPECT_EQ(w->Edit_PCB_SN2->text(), "06");
    EXPECT_EQ(w->Edit_PCB_SN3->text(), "0000");
    // The fourth board-number part is not typed by the user; it is filled from Edit_SN, as the
    // mirror tests below show.
    EXPECT_FALSE(w->Edit_PCB_SN4->isEnabled());
    EXPECT_EQ(w->SpEdit_Addr->minimum(), 1);
    EXPECT_EQ(w->SpEdit_Addr->maximum(), 254);
    EXPECT_EQ(w->Btn_FlowTest->text(), "Start flow test");
    EXPECT_EQ(w->Pnl_VolFlowTest->text(), "No flow test");
    EXPECT_EQ(tk::Color(w->Shape_Low), tk::clWhite);
    EXPECT_EQ(tk::Color(w->Shape_High), tk::clWhite);
    EXPECT_EQ(w->TechPolling, 0);
    EXPECT_EQ(Frm_Flow->FlowTestActive, 0);
    EXPECT_EQ(Frm_PlsChk->CheckStep, 0);
}

TEST_F(ServiceWindows, SerialNumberIsMirroredIntoTheBoardNumberAsEightCharacters)
{
    // Shorter numbers are padded with leading zeros to eight characters ("7" gives "00000007").
    // Longer ones keep their first eight ("123456789" gives "12345678"). An empty number becomes
    // all zeros.
    const struct {
        const char *sn;
        const char *pcb;
    } cases[] = {
        {"123", "00000123"},
        {"12345678", "12345678"},
        {"123456789", "12345678"},
        {"", "00000000"},
        {"7", "00000007"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sn);
        Frm_Other->Edit_SN->setText(c.sn);
        EXPECT_EQ(Frm_Other->Edit_PCB_SN4->text(), QString::fromUtf8(c.pcb));
    }
}

TEST_F(ServiceWindows, SerialNumberTypedByTheUserIsMirroredAfterEveryKey)
{
    Frm_Other->Edit_SN->clear();
    // Mirroring follows typing as well as setText: "4567" gives "00004567", and one Backspace
    // leaves "456", which gives "00000456".
    QTest::keyClicks(Frm_Other->Edit_SN, "4567");
    EXPECT_EQ(Frm_Other->Edit_PCB_SN4->text(), "00004567");
    QTest::keyClick(Frm_Other->Edit_SN, Qt::Key_Backspace);
    EXPECT_EQ(Frm_Other->Edit_PCB_SN4->text(), "00000456");
}

TEST_F(ServiceWindows, AdapterAddressIsKeptEqualAcrossTheWindows)
{
    // The spin boxes are fetched on each call, so every case reads the four windows' current
    // address boxes.
    const auto spinEdits = [] {
        return QList<QSpinBox *>{Frm_HM_Log->SpEdit_Addr, Frm_IrDA_Cfg->SpEdit_Addr,
                                 Frm_Other->SpEdit_Addr, Frm_IR_Adapter->SpEdit_Addr};
    };
    // Every window serves as the source in turn, including the range ends 1 and 254 that match the
    // minimum and maximum checked above.
    const struct {
        QSpinBox *source;
        int value;
    } cases[] = {
        {Frm_Other->SpEdit_Addr, 7},
        {Frm_IR_Adapter->SpEdit_Addr, 254},
        {Frm_HM_Log->SpEdit_Addr, 12},
        {Frm_IrDA_Cfg->SpEdit_Addr, 90},
        {Frm_Other->SpEdit_Addr, 1},
        {Frm_IR_Adapter->SpEdit_Addr, 33},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        c.source->setValue(c.value);
        for (QSpinBox *spin : spinEdits())
            EXPECT_EQ(spin->value(), c.value) << spin->window()->objectName().toStdString();
    }
}

TEST_F(ServiceWindows, SettingTheSameAdapterAddressRaisesNoFurtherChange)
{
    Frm_Other->SpEdit_Addr->setValue(9);
    // The spy watches the adapter window's box. Repeating the factory box's value 9 must not make
    // that box emit valueChanged again.
    QSignalSpy spy(Frm_IR_Adapter->SpEdit_Addr, &QSpinBox::valueChanged);
    Frm_Other->SpEdit_Addr->setValue(9);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(ServiceWindows, TechnologyGridHasItsHeadingRowAndOneEmptyRow)
{
    Frm_TechWin->FormCreate();
    tk::StringGrid *grid = Frm_TechWin->StrGrid_Meas;
    // There are 14 columns: row 0 holds the captions and row 1 is the single blank row.
    ASSERT_EQ(grid->ColCount(), 14);
    EXPECT_EQ(grid->RowCount(), 2);
    const char *const captions[14] = {"Time", "Q, Gcal", "Q, Mcal/h", "V, cub.m", "V, cub.m/h",
                                      "Tdir, deg.C", "T\"dir, deg.C", "Trev, deg.C", "T\"rev, deg.C",
                                      "Flags", "Flags Rst", "MCU T, deg.C", "U (C/M/R), V -- C, %",
                                      "PW, D, Av, Ind, Thrs"};
    for (int col = 0; col < 14; ++col) {
        EXPECT_EQ(grid->Cells(col, 0), QString::fromUtf8(captions[col])) << col;
        EXPECT_TRUE(grid->Cells(col, 1).isEmpty()) << col;
    }
    EXPECT_EQ(Frm_TechWin->Lbl_Count->text(), "Count: 0");
}

TEST_F(ServiceWindows, TechnologyStartSwitchesTheRowsOn)
{
    Frm_TechWin->Btn_Start->click();
    // Starting the technology poll sets the factory window's TechPolling flag to 1.
    EXPECT_EQ(Frm_Other->TechPolling, 1);
}

TEST_F(ServiceWindows, PulseCheckTimersStartSwitchedOff)
{
    EXPECT_FALSE(Frm_PlsChk->Timer_Check->Enabled());
    EXPECT_FALSE(Frm_PlsChk->Timer_Pulses->Enabled());
    // A 700 ms interval for the pulse clock; the simulated pulse tests call its handler directly
    // instead of waiting for it.
    EXPECT_EQ(Frm_PlsChk->Timer_Pulses->Interval(), 700);
    EXPECT_EQ(Frm_PlsChk->Lbl_Satus->text(), "Проверка не запущена");
}

TEST_F(ServiceWindows, WindowsBelowTheMainWindowPlaceThemselvesWhenActivated)
{
    Frm_HM_Log->move(300, 500);
    Frm_HM_Log->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frm_HM_Log));
    for (tk::TForm *form : std::initializer_list<tk::TForm *>{Frm_Other, Frm_TechWin, Frm_IR_Adapter, Frm_PlsChk}) {
        SCOPED_TRACE(form->objectName().toStdString());
        // Each form starts at 0,0, so the expected position has to come from the placement made
        // when the form is activated.
        form->move(0, 0);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        const QRect main = Frm_HM_Log->frameGeometry();
        const QRect own = form->frameGeometry();
        // The rule's result, moved inside the screen.
        const QRect area = form->screen()->availableGeometry();
        // The form is centred horizontally on the main frame; its bottom sits tk::Scaled(45) above
        // the main frame's bottom. For example, a main frame at left 300 with width 800 and a form
        // 400 wide gives left = 300 + 200 = 500.
        const int left = main.left() + (main.width() - own.width()) / 2;
        const int top = main.top() + main.height() - own.height() - tk::Scaled(45);
        // QRect::right() is left + width - 1, so area.right() + 1 - width is the largest left edge
        // that still keeps the whole frame on screen. The result is then raised to at least the
        // area's left and top.
        const QPoint placed(std::max(std::min(left, area.right() + 1 - own.width()), area.left()),
                            std::max(std::min(top, area.bottom() + 1 - own.height()), area.top()));
        // The move can land after the activation is reported, so the test waits for it instead of
        // checking once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->frameGeometry().topLeft() == placed; })) << form->frameGeometry().x() << "," << form->frameGeometry().y() << " " << own.width() << "x" << own.height()
            << " main " << main.x() << "," << main.y() << " " << main.width() << "x" << main.height();
        form->Close();
    }
}

} // namespace

// Item lists, ranges and placement of the configuration windows, as the program's other parts
// rely on them (items are sent by index, ranges bound what is written).
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QScreen>
#include <QSpinBox>
#include <algorithm>
#include <gtest/gtest.h>

#include "TestWindows.h"

using namespace testwin;

namespace {

// Builds the item list that both report-day combos must hold: one leading end-of-month item, then
// "1" to "30", 31 items in all, so index 0 is the end of month and index n is day n.
QStringList DayItems()
{
    QStringList items{QStringLiteral("конец месяца")};
    for (int day = 1; day <= 30; ++day)
        items << QString::number(day);
    return items;
}

} // namespace

// Each combo's full item list is compared as a whole, order included, so an inserted, dropped or
// reordered item fails the case even when every text still appears somewhere.
TEST(ConfigLayout, ComboItemListsInTheirOrder)
{
    ProgramWindows windows;
    // The baud, parity and stop-bit lists are shared by the M-Bus and Modbus module windows, and
    // the weights by the meter window and the bus-wide window; one list per kind keeps both
    // windows of a pair checked against the same items.
    const QStringList baud{"1200", "2400", "4800", "9600"};
    const QStringList parity{"нет", "чет", "нечет"};
    const QStringList stops{"1", "2"};
    const QStringList weights{"1 л", "10 л", "100 л"};
    // The name field is only streamed into the failure message, so a failing row says which window
    // and combo it is.
    const struct {
        const char *name;
        QComboBox *box;
        QStringList items;
    } cases[] = {
        {"RTC weekday", Frm_RTC->CmBox_Day, {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"}},
        {"RTC report day", Frm_RTC->CmBox_ReportData, DayItems()},
        {"meter report day", Frm_HM_Cfg->CmBox_ReportData, DayItems()},
        {"energy unit", Frm_HM_Cfg->CmBox_EnergyDim, {"Гкал (Мкал/ч)", "ГДж (МДж/ч)", "МВт*ч (кВт)"}},
        {"mounting position", Frm_HM_Cfg->CmBox_DevType, {"\"обратный\"", "\"подающий\""}},
        {"pulse device 1 medium", Frm_HM_Cfg->CmBox_TypeP1, {"ХВС (16)", "ГВС (06)", "ВС   (07)"}},
        {"pulse device 2 medium", Frm_HM_Cfg->CmBox_TypeP2, {"ХВС (16)", "ГВС (06)", "ВС   (07)"}},
        {"pulse weight 1", Frm_HM_Cfg->CmBox_P1Value, weights},
        {"thermometer type", Frm_SnsCfg->CmBox_RTD_Type,
         {"Pt (W100 = 1,385)", "Pt (W100 = 1,391)", "ISH", "Pt (W100 = 1,375)"}},
        {"thermometer resistance", Frm_SnsCfg->CmBox_R_RTD, {"500", "1000"}},
        {"M-Bus module baud", Frm_EI_Cfg->CmBox_BaudRate, baud},
        {"M-Bus module parity", Frm_EI_Cfg->CmBox_Parity, parity},
        {"M-Bus module stop bits", Frm_EI_Cfg->CmBox_StopBits, stops},
        {"Modbus module baud", Frm_ModBus_Cfg->CmBox_BaudRate, baud},
        {"Modbus module parity", Frm_ModBus_Cfg->CmBox_Parity, parity},
        {"Modbus module stop bits", Frm_ModBus_Cfg->CmBox_StopBits, stops},
        {"NB-Fi mode", Frm_NBFi_Cfg->CmBox_NBFi_Mode, {"NRX", "DRX", "CRX", "TRANSPARENT", "OFF"}},
        {"NB-Fi handshake", Frm_NBFi_Cfg->CmBox_NBFi_HdSh, {"NONE", "SIMPLE"}},
        {"NB-Fi MAC", Frm_NBFi_Cfg->CmBox_NBFi_MAC,
         {"MACK_0", "MACK_1", "MACK_2", "MACK_4", "MACK_8", "MACK_16", "MACK_32"}},
        {"LoRaWAN mode", Frm_LoRaWAN_Cfg->CmBox_Mode, {"OTAA", "ABP"}},
        {"LoRaWAN power", Frm_LoRaWAN_Cfg->CmBox_TxPwr,
         {"15 dBm", "13 dBm", "11 dBm", "9 dBm", "7 dBm", "5 dBm", "3 dBm", "1 dBm"}},
        {"LoRaWAN spreading", Frm_LoRaWAN_Cfg->CmBox_DR, {"SF12", "SF11", "SF10", "SF9", "SF8", "SF7"}},
        {"LoRaWAN confirmation", Frm_LoRaWAN_Cfg->CmBox_Confm, {"без подтверждения", "с подтверждением"}},
        {"LoRaWAN period", Frm_LoRaWAN_Cfg->CmBox_SendPer, {"1 ч", "6 ч", "12 ч", "24 ч"}},
        {"bus-wide pulse weight", Frm_BroadSet->CmBox_PValue, weights},
    };
    // ComboItems returns the box's texts in index order, which is compared with the expected
    // QStringList in one step.
    for (const auto &c : cases)
        EXPECT_EQ(ComboItems(c.box), c.items) << c.name;
    // Channel codes are sent by item index: the first and last items fix the mapping.
    EXPECT_EQ(Frm_NBFi_Cfg->CmBox_UL_Ch->count(), 15);
    // With 15 items, index 14 is the last one, so this and the count together fix the end of the
    // uplink list.
    EXPECT_EQ(Frm_NBFi_Cfg->CmBox_UL_Ch->itemText(14), "UL_CARRIER");
    // The downlink list is checked the same way, by its count and one item at a known index.
    EXPECT_EQ(Frm_NBFi_Cfg->CmBox_DL_Ch->count(), 12);
    EXPECT_EQ(Frm_NBFi_Cfg->CmBox_DL_Ch->itemText(4), "DL_DBPSK_50_PROT_D");
}

// Checks each spin box's minimum, maximum and starting value as the layout gives them, because
// these ranges bound what the windows can write.
TEST(ConfigLayout, SpinRangesAndLayoutValues)
{
    ProgramWindows windows;
    // A clock window as the layout makes it, before any creation handler or test changed it.
    TFrm_RTC fresh;
    // The clock rows use the fresh window; the other rows use the program's windows as
    // ProgramWindows creates them, so their values are the layout's own only as long as nothing in
    // this test changes them first.
    const struct {
        const char *name;
        QSpinBox *spin;
        int min, max, value;
    } cases[] = {
        {"RTC hour shift", fresh.SpEdit_TimeZone, -12, 12, -3},
        {"RTC UTC offset", fresh.SpEdit_UTC, -720, 840, 360},
        {"inlet minimum", Frm_HM_Cfg->SpEdit_TInMin, 10, 60, 30},
        {"inlet maximum", Frm_HM_Cfg->SpEdit_TInMax, 50, 150, 120},
        {"outlet minimum", Frm_HM_Cfg->SpEdit_TOutMin, 10, 60, 20},
        {"outlet maximum", Frm_HM_Cfg->SpEdit_TOutMax, 50, 150, 120},
        {"NB-Fi packet interval", Frm_NBFi_Cfg->SpEdit_NBFi_UsrPktInt, 3, 65535, 1440},
        {"NB-Fi Tx power", Frm_NBFi_Cfg->SpEdit_Tx_Pwr, 1, 15, 15},
        {"NB-Fi RF power", Frm_NBFi_Cfg->SpEdit_RF_Pwr, 1, 15, 15},
        {"NB-Fi repetitions", Frm_NBFi_Cfg->SpEdit_NBFi_RetNum, 1, 255, 2},
        {"NB-Fi payload", Frm_NBFi_Cfg->SpEdit_NBFi_PldLen, 1, 240, 8},
        {"NB-Fi heartbeats", Frm_NBFi_Cfg->SpEdit_NBFi_HrbtNum, 0, 255, 255},
        {"NB-Fi heartbeat interval", Frm_NBFi_Cfg->SpEdit_NBFi_HrbtInt, 5, 65535, 43200},
        {"NB-Fi info interval", Frm_NBFi_Cfg->SpEdit_NBFi_InfoInt, 86400, 2592000, 2592000},
        {"LoRaWAN join repetitions", Frm_LoRaWAN_Cfg->SpEdit_JoinReq, 1, 20, 5},
        {"LoRaWAN send repetitions", Frm_LoRaWAN_Cfg->SpEdit_SendReq, 1, 20, 3},
    };
    // Minimum, maximum and value are checked separately, so a failure names the bound that
    // differs.
    for (const auto &c : cases) {
        EXPECT_EQ(c.spin->minimum(), c.min) << c.name;
        EXPECT_EQ(c.spin->maximum(), c.max) << c.name;
        EXPECT_EQ(c.spin->value(), c.value) << c.name;
    }
    // For the address boxes only the range is checked: the two module addresses start at 1, the
    // search start and the first assigned address may be 0, and every upper limit is 250.
    const struct {
        const char *name;
        QSpinBox *spin;
        int min, max;
    } addresses[] = {
        {"M-Bus module address", Frm_EI_Cfg->SpEdit_PrimAddr, 1, 250},
        {"Modbus module address", Frm_ModBus_Cfg->SpEdit_Addr, 1, 250},
        {"search range start", Frm_DevSrch->SpEdit_AddrMin, 0, 250},
        {"search range end", Frm_DevSrch->SpEdit_AddrMax, 1, 250},
        {"first address to assign", Frm_DevSrch->SpEdit_Addr, 0, 250},
        {"bus-wide range start", Frm_BroadSet->SpEdit_AddrSt, 0, 250},
        {"bus-wide range end", Frm_BroadSet->SpEdit_AddrFin, 0, 250},
    };
    for (const auto &c : addresses) {
        EXPECT_EQ(c.spin->minimum(), c.min) << c.name;
        EXPECT_EQ(c.spin->maximum(), c.max) << c.name;
    }
    // The flow minimum shows three decimals, and the first pulse device's start reading takes up
    // to 999999 with three decimals.
    EXPECT_EQ(Frm_HM_Cfg->FlSpEdit_FlowMin->decimals(), 3);
    EXPECT_DOUBLE_EQ(Frm_HM_Cfg->SpEdit_InitP1->maximum(), 999999.0);
    EXPECT_EQ(Frm_HM_Cfg->SpEdit_InitP1->decimals(), 3);
    // Before SetCurRTC runs, the clock edits hold the layout's placeholder texts, the report-day
    // combo is at index 1 (day "1" in DayItems) and the weekday combo is at its first item.
    EXPECT_EQ(fresh.Edit_Clock->text(), "00:00:00");
    EXPECT_EQ(fresh.Edit_Data->text(), "07.07.2007");
    EXPECT_EQ(fresh.CmBox_ReportData->currentIndex(), 1);
    EXPECT_EQ(fresh.CmBox_Day->currentIndex(), 0);
}

// Each widget listed must be hidden in the layout as created; the menu handlers show them later.
TEST(ConfigLayout, HiddenInLayout)
{
    ProgramWindows windows;
    // Shown only by the menu handlers, for the meters and editions that have them.
    const QWidget *hidden[] = {Frm_HM_Cfg->CmBox_DevType, Frm_HM_Cfg->Lbl_DevType, Frm_HM_Cfg->CmBox_Pulses3Mode,
                               Frm_HM_Cfg->CmBox_P4Value, Frm_HM_Cfg->Edit_SerialP3, Frm_EI_Cfg->ChBox_VP3,
                               Frm_EI_Cfg->ChBox_VhP4, Frm_BroadSet->RdBtn_BroadAddr, Frm_DevSrch->Lbl_DevFind2,
                               Frm_CalendarLog->Lbl_HourSelect, Frm_CalendarLog->Btn_HourClear,
                               Frm_AlarmLog->Btn_Clear, Frm_RFPktLog->Btn_Clear};
    // The object name is streamed so that a failure says which widget was visible.
    for (const QWidget *w : hidden)
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    // The second search label keeps the text "000" while it is hidden.
    EXPECT_EQ(Frm_DevSrch->Lbl_DevFind2->text(), "000");
}

// Windows that place themselves relative to the main window when they become active.
TEST(ConfigLayout, PlacementRelativeToMainWindow)
{
    // The main window gets a fixed geometry so that every expected position can be worked out from
    // known numbers.
    ProgramWindows windows;
    Frm_HM_Log->setGeometry(100, 80, 900, 700);
    // Frame geometry is used on both sides, so the expected positions include the window frames.
    const QRect main = Frm_HM_Log->frameGeometry();
    // Layout means the window stays where it was moved; BelowMain centres it across the main
    // window with its bottom 45 px above the main window's bottom; LeftOnly centres it across the
    // main window and keeps its top.
    enum Rule { Layout, BelowMain, LeftOnly };
    const struct {
        tk::TForm *window;
        Rule rule;
    } cases[] = {
        {Frm_CalendarLog, BelowMain}, {Frm_AlarmLog, BelowMain}, {Frm_RFPktLog, BelowMain},
        {Frm_EI_Cfg, BelowMain},      {Frm_NBFi_Cfg, BelowMain},  {Frm_LoRaWAN_Cfg, BelowMain},
        {Frm_BroadSet, BelowMain},    {Frm_LocalSet, BelowMain},  {Frm_HM_Cfg, LeftOnly},
        {Frm_ModBus_Cfg, LeftOnly},   {Frm_RTC, Layout},          {Frm_DevSrch, Layout},
    };
    for (const auto &c : cases) {
        tk::TForm *w = c.window;
        // The window is shown and moved to (3, 4), so that a window the rule moved can be told
        // apart from one left where it was.
        w->show();
        w->move(3, 4);
        const QRect before = w->frameGeometry();
        // Activation of another window in between, so that this one counts as newly active.
        QEvent other(QEvent::WindowActivate);
        // The main window is activated first, so that the next activation is a change of active
        // window.
        QCoreApplication::sendEvent(Frm_HM_Log, &other);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(w, &activate);
        const QRect after = w->frameGeometry();
        // Example: for a main frame at left 100 and 900 wide, and a window 400 wide, the left is
        // 100 + (900 − 400) / 2 = 350. A window wider than the main frame gives a negative term.
        const int centredLeft = main.left() + (main.width() - before.width()) / 2;
        // Example: for a main frame at top 80 and 700 high, and a window 300 high, the top is 80 +
        // 700 − 300 − 45 = 435.
        const int belowTop = main.top() + main.height() - before.height() - 45;
        // The rule's result, moved inside the screen (its own test is the toolkit's).
        const QRect area = w->screen()->availableGeometry();
        // Clamps the rule's point so the whole window lies within the screen's available area:
        // first at most right() + 1 − width (QRect's right() is left + width − 1), then at least
        // left(). When the window is wider than the area, the left limit wins. The same applies
        // vertically.
        const auto inside = [&](int left, int top) {
            return QPoint(std::max(std::min(left, area.right() + 1 - before.width()), area.left()),
                          std::max(std::min(top, area.bottom() + 1 - before.height()), area.top()));
        };
        // The class name labels each failing case in the message.
        const char *name = w->metaObject()->className();
        switch (c.rule) {
        case BelowMain:
            EXPECT_EQ(after.topLeft(), inside(centredLeft, belowTop)) << name;
            break;
        case LeftOnly:
            EXPECT_EQ(after.topLeft(), inside(centredLeft, before.top())) << name;
            break;
        case Layout:
            EXPECT_EQ(after.topLeft(), before.topLeft()) << name;
            break;
        }
        // The window is hidden again so that each case starts from the same state of its own
        // window.
        w->hide();
    }
}

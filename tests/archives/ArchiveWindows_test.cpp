// The archive windows start block reads and log clearing on the main window's exchange engine.
#include <gtest/gtest.h>

#include "../config/TestWindows.h"

using namespace testwin;

namespace {

// A button of an archive window and the log kind it works on.
struct LogButtonCase {
    // Label passed to SCOPED_TRACE, so a failing expectation names the button it came from.
    const char *name;
    QPushButton *button;
    // The value Frm_HM_Log->LogKind must hold after the click. The calendar's "all" clear expects
    // 6 and both radio-packet buttons expect 7, so these values are not positions in the list.
    int logKind;
};

} // namespace

TEST(ArchiveWindows, ReadButtonsStartABlockRead)
{
    ProgramWindows windows;
    const LogButtonCase cases[] = {
        {"hour", Frm_CalendarLog->Btn_HourLogRead, 0},    {"day", Frm_CalendarLog->Btn_DayLogRead, 1},
        {"month", Frm_CalendarLog->Btn_MonthLogRead, 2},  {"year", Frm_CalendarLog->Btn_YearLogRead, 3},
        {"events", Frm_AlarmLog->Btn_ErrorLogRead, 4},    {"radio packets", Frm_RFPktLog->Btn_RFPktLogRead, 7},
    };
    for (const auto &c : cases) {
        // Each case starts from a reset exchange, so nothing one button does carries over to the
        // next case.
        ResetExchange();
        TFrm_HM_Log *m = Frm_HM_Log;
        // What a previous read left behind.
        m->LogRetries = 3;
        m->LogBlock = 77;
        m->LogStop = 1;
        m->LogKind = -1;
        // These calendar-window fields are checked for the event and radio-packet buttons too, so
        // every read start must reset them, whichever window it belongs to.
        Frm_CalendarLog->LogEndReached = 1;
        Frm_CalendarLog->LogRowCount = 500;
        // Flags are planted at index 0 and at 24, so the click must empty more than the first
        // entry.
        Frm_CalendarLog->EmptyBlockFlags[0] = 1;
        Frm_CalendarLog->EmptyBlockFlags[24] = 1;
        c.button->click();
        // SCOPED_TRACE placed after the click still labels every expectation below it in this
        // iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m->LogRetries, 0);
        EXPECT_EQ(m->LogBlock, 1);
        EXPECT_EQ(m->LogStop, 0);
        EXPECT_EQ(m->LogKind, c.logKind);
        EXPECT_EQ(Frm_CalendarLog->LogEndReached, 0);
        EXPECT_EQ(Frm_CalendarLog->LogRowCount, 0);
        EXPECT_EQ(Frm_CalendarLog->EmptyBlockFlags[0], 0);
        EXPECT_EQ(Frm_CalendarLog->EmptyBlockFlags[24], 0);
        // A started read leaves request kind 3 and the exchange timer armed at 500 ms. The first
        // block request is therefore sent by the timer, not by the click.
        EXPECT_EQ(m->RequestKind, 3);
        EXPECT_EQ(m->ExTimer->Interval(), 500);
        EXPECT_TRUE(m->ExTimer->Enabled());
    }
    // Reset once more so that a timer armed by the last case does not reach the next test.
    ResetExchange();
}

TEST(ArchiveWindows, ClearButtonsAskThePasswordAndClearTheirLog)
{
    ProgramWindows windows;
    const LogButtonCase cases[] = {
        {"hour", Frm_CalendarLog->Btn_HourClear, 0},   {"day", Frm_CalendarLog->Btn_DayClear, 1},
        {"month", Frm_CalendarLog->Btn_MonthClear, 2}, {"year", Frm_CalendarLog->Btn_YearClear, 3},
        {"all", Frm_CalendarLog->Btn_ClearLogs, 6},    {"events", Frm_AlarmLog->Btn_Clear, 4},
        {"radio packets", Frm_RFPktLog->Btn_Clear, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFrm_HM_Log *m = Frm_HM_Log;

        ResetExchange();
        // LogKind is set to -1 so the check below shows that the click wrote it.
        m->LogKind = -1;
        // AnswerPassword prepares the password dialog's answer; `shown` tells whether the dialog
        // appeared.
        auto shown = AnswerPassword(tk::mrOk);
        c.button->click();
        EXPECT_TRUE(*shown);
        // Under the default protocol the clear starts at request kind 5, step 6, with a 200 ms
        // timer, and panel 0's text is emptied.
        EXPECT_EQ(m->RequestKind, 5);
        EXPECT_EQ(m->RequestStep, 6);
        EXPECT_EQ(m->LogKind, c.logKind);
        EXPECT_EQ(m->ExTimer->Interval(), 200);
        EXPECT_TRUE(m->ExTimer->Enabled());
        EXPECT_EQ(m->StatusBar->PanelText(0), "");

        // Only the proprietary protocol has the clear command.
        ResetExchange(TFrm_IrDA_Cfg::ProtocolMBus);
        m->LogKind = -1;
        shown = AnswerPassword(tk::mrOk);
        c.button->click();
        EXPECT_TRUE(*shown);
        EXPECT_EQ(m->RequestKind, 0);
        EXPECT_EQ(m->LogKind, -1);
        EXPECT_FALSE(m->ExTimer->Enabled());

        ResetExchange();
        ExpectRefusalStartsNothing(c.button);
    }
    ResetExchange();
}

TEST(ArchiveWindows, TablesHoldTheirRows)
{
    ProgramWindows windows;
    const struct {
        tk::StringGrid *grid;
        int rows;
    } cases[] = {
        {Frm_CalendarLog->StrGrid_Hour, 1665}, {Frm_CalendarLog->StrGrid_Day, 769},
        {Frm_CalendarLog->StrGrid_Month, 385}, {Frm_CalendarLog->StrGrid_Year, 257},
        {Frm_AlarmLog->StrGrid_Error, 513},    {Frm_RFPktLog->StrGrid_RFPkt, 641},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.grid->RowCount(), c.rows) << c.grid->objectName().toStdString();
    // The radio-packet table has six columns and the calendar window has four pages.
    EXPECT_EQ(Frm_RFPktLog->StrGrid_RFPkt->ColCount(), 6);
    EXPECT_EQ(Frm_CalendarLog->PageCtrl_Log->count(), 4);
}

// The clock window's options: taken from the settings and session fields when the window is
// created, written back by its change handlers; the PC time put into the edits.
#include <QDateTime>
#include <gtest/gtest.h>

#include "TestWindows.h"

using namespace testwin;

namespace {

// The layout's state, so that each case starts where a fresh window would.
void ResetClockWindow()
{
    Frm_RTC->ChBox_TimeZone->setChecked(false);
    Frm_RTC->ChBox_AutoSW->setChecked(false);
    Frm_RTC->CmBox_ReportData->setCurrentIndex(1);
    Frm_RTC->SpEdit_TimeZone->setValue(-3);
    Frm_RTC->SpEdit_UTC->setValue(360);
}

} // namespace

TEST(Clock, CreationTakesTheSavedOptions)
{
    ProgramWindows windows;
    const struct {
        int aswFlag, logDate, shift, shiftVal, timeZone;
        bool autoSW;
        int reportItem;
        bool shiftTicked;
        int shiftValue, utcValue;
    } cases[] = {
        {1, 0, 1, 5, -120, true, 0, true, 5, -120},
        {0, 30, 0, -12, 840, false, 30, false, -12, 840},
        {2, 15, 7, 12, -720, false, 15, false, 12, -720},   // values other than 0 and 1 tick nothing
        {1, 1, 1, -3, 360, true, 1, true, -3, 360},        // the defaults
    };
    for (const auto &c : cases) {
        ResetClockWindow();
        TFrm_HM_Log *m = Frm_HM_Log;
        m->RtcAswFlag = c.aswFlag;
        m->RtcLogDate = c.logDate;
        m->RtcShift = c.shift;
        m->RtcShiftVal = c.shiftVal;
        m->RtcTimeZone = c.timeZone;
        // The second run starts from what the first left, the shift box ticked included.
        for (int run = 1; run <= 2; ++run) {
            Frm_RTC->FormCreate();
            SCOPED_TRACE(testing::Message() << "flag " << c.aswFlag << " day " << c.logDate << " shift " << c.shift
                                            << " run " << run);
            EXPECT_EQ(Frm_RTC->ChBox_AutoSW->isChecked(), c.autoSW);
            EXPECT_EQ(Frm_RTC->CmBox_ReportData->currentIndex(), c.reportItem);
            EXPECT_EQ(Frm_RTC->ChBox_TimeZone->isChecked(), c.shiftTicked);
            EXPECT_EQ(Frm_RTC->SpEdit_TimeZone->isEnabled(), c.shiftTicked);
            EXPECT_EQ(Frm_RTC->SpEdit_TimeZone->value(), c.shiftValue);
            EXPECT_EQ(Frm_RTC->SpEdit_UTC->value(), c.utcValue);
            // Creation leaves the session fields as they were read.
            EXPECT_EQ(m->RtcShift, c.shift);
            EXPECT_EQ(m->RtcShiftVal, c.shiftVal);
            EXPECT_EQ(m->RtcTimeZone, c.timeZone);
        }
    }
}

TEST(Clock, ChangeHandlersWriteTheSessionFields)
{
    ProgramWindows windows;
    ResetClockWindow();
    TFrm_HM_Log *m = Frm_HM_Log;
    Frm_RTC->ChBox_TimeZone->setChecked(true);
    EXPECT_EQ(m->RtcShift, 1);
    EXPECT_TRUE(Frm_RTC->SpEdit_TimeZone->isEnabled());
    Frm_RTC->ChBox_TimeZone->setChecked(false);
    EXPECT_EQ(m->RtcShift, 0);
    EXPECT_FALSE(Frm_RTC->SpEdit_TimeZone->isEnabled());

    const int shifts[] = {7, -12, 12, 0};
    for (int shift : shifts) {
        Frm_RTC->SpEdit_TimeZone->setValue(shift);
        EXPECT_EQ(m->RtcShiftVal, shift);
    }
    const int offsets[] = {-300, 840, -720, 0};
    for (int offset : offsets) {
        Frm_RTC->SpEdit_UTC->setValue(offset);
        EXPECT_EQ(m->RtcTimeZone, offset);
    }
    // A value outside the range is held at its limit, and the limit is what is kept.
    Frm_RTC->SpEdit_UTC->setValue(2000);
    EXPECT_EQ(m->RtcTimeZone, 840);
}

TEST(Clock, SetCurRTCWritesThePcTime)
{
    ProgramWindows windows;
    const struct {
        bool ticked;
        int shift;
    } cases[] = {{false, 5}, {true, 5}, {true, -12}, {true, 0}};
    for (const auto &c : cases) {
        ResetClockWindow();
        Frm_RTC->SpEdit_TimeZone->setValue(c.shift);
        Frm_RTC->ChBox_TimeZone->setChecked(c.ticked);
        const qint64 hours = c.ticked ? c.shift : 0;
        // Wall-clock readings, compared as such.
        auto wall = [](const QDateTime &t) { return QDateTime(t.date(), t.time(), Qt::UTC); };
        const QDateTime before = wall(QDateTime::currentDateTime()).addSecs(hours * 3600);
        Frm_RTC->SetCurRTC();
        const QDateTime after = wall(QDateTime::currentDateTime()).addSecs(hours * 3600);

        const QString date = Frm_RTC->Edit_Data->text();
        const QString time = Frm_RTC->Edit_Clock->text();
        SCOPED_TRACE((date + " " + time).toStdString());
        ASSERT_EQ(date.size(), 10);
        ASSERT_EQ(time.size(), 8);
        EXPECT_EQ(date[2], '.');
        EXPECT_EQ(date[5], '.');
        EXPECT_EQ(time[2], ':');
        EXPECT_EQ(time[5], ':');
        const QDateTime shown(QDate::fromString(date, "dd.MM.yyyy"), QTime::fromString(time, "hh:mm:ss"), Qt::UTC);
        ASSERT_TRUE(shown.isValid());
        EXPECT_GE(shown, before.addMSecs(-before.time().msec()));
        EXPECT_LE(shown, after);
        EXPECT_EQ(Frm_RTC->CmBox_Day->currentIndex(), shown.date().dayOfWeek() - 1);
    }
}

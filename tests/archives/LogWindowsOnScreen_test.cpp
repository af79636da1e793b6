// The log windows opened from the main menu on a 1280x1024 screen: a window wider than the
// screen is narrowed to it with every button in reach; one that fits keeps its size.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <string>

#include "../config/TestWindows.h"
#include "../platform/toolkit/ChildRun.h"
#include "Scale.h"
#include "StringGrid.h"

using namespace testwin;
using toolkit_test::InChildRun;
using toolkit_test::RunInChildOnScreen;

namespace {

// What the user sees of a log window once it is up and placed.
struct Seen {
    QRect frame;
    QSize client;
    QStringList buttonsOutside;   // visible buttons not wholly on screen
};

// Chooses the menu item and looks at the window it opens once it is active, then closes it.
Seen Open(QAction *item, tk::TForm *window)
{
    Seen seen;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTimer look;
    int waits = 0;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != window || !window->isVisible())
            return;
        if (!window->isActiveWindow() && ++waits < 2000) {
            window->activateWindow();
            return;
        }
        seen.frame = window->frameGeometry();
        seen.client = window->size();
        for (QPushButton *button : window->findChildren<QPushButton *>()) {
            if (button->isVisibleTo(window)
                && !area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
                seen.buttonsOutside << button->text();
        }
        window->SetModalResult(tk::mrCancel);
    });
    look.start(5);
    item->trigger();
    return seen;
}

struct OnScreenCase {
    const char *name;
    const char *version;
    int family, fw;
    bool calendar;   // the calendar log, else the event log
    int givenWidth;  // the window's width as the program gives it
};

class LogWindowsOnScreen : public testing::TestWithParam<OnScreenCase> {};

TEST_P(LogWindowsOnScreen, NarrowedToTheScreenWithEveryButtonInReach)
{
    if (!InChildRun()) {
        RunInChildOnScreen(1280, 1024);
        return;
    }
    const OnScreenCase &c = GetParam();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area, QRect(0, 0, 1280, 1024));
    ProgramWindows windows(QString::fromLatin1(c.version));
    Frm_HM_Log->DeviceFamily = c.family;
    Frm_HM_Log->FwVersion = c.fw;
    Frm_HM_Log->setGeometry(100, 60, 900, 700);
    Frm_HM_Log->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frm_HM_Log));
    const int frameWidth = Frm_HM_Log->frameGeometry().width() - Frm_HM_Log->width();

    tk::TForm *window = c.calendar ? static_cast<tk::TForm *>(Frm_CalendarLog) : Frm_AlarmLog;
    QAction *item = c.calendar ? Frm_HM_Log->ItemLog : Frm_HM_Log->ItemAlarmLog;
    const QList<tk::StringGrid *> grids =
        c.calendar ? QList<tk::StringGrid *>{Frm_CalendarLog->StrGrid_Hour, Frm_CalendarLog->StrGrid_Day,
                                             Frm_CalendarLog->StrGrid_Month, Frm_CalendarLog->StrGrid_Year}
                   : QList<tk::StringGrid *>{Frm_AlarmLog->StrGrid_Error};
    // Twice: an opening after a narrowed one is placed the same way.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        const Seen seen = Open(item, window);
        ASSERT_FALSE(seen.frame.isNull()) << "the window was not seen";
        EXPECT_TRUE(area.contains(seen.frame)) << seen.frame.left() << ".." << seen.frame.right();
        EXPECT_TRUE(seen.buttonsOutside.isEmpty()) << seen.buttonsOutside.join(u',').toStdString();
        const bool fits = tk::Scaled(c.givenWidth) + frameWidth <= area.width();
        if (fits) {
            EXPECT_GE(seen.client.width(), tk::Scaled(c.givenWidth));
        } else {
            EXPECT_EQ(seen.frame.width(), area.width());
            // The table shown keeps its columns within reach, scrolling when they are wider.
            const tk::StringGrid *shown = grids.first();
            EXPECT_LE(shown->width(), area.width());
            int columns = 0;
            for (int col = 0; col < shown->ColCount(); ++col)
                columns += shown->ColWidths(col);
            if (columns > shown->viewport()->width()) {
                EXPECT_GT(shown->horizontalScrollBar()->maximum(), 0) << columns;
            }
        }
    }
    Frm_HM_Log->hide();
}

// The widths the menu items give (each times the font's factor on screen): the factory edition's
// calendar log is too wide for the screen whatever the font; the others depend on it.
INSTANTIATE_TEST_SUITE_P(
    Table, LogWindowsOnScreen,
    testing::Values(OnScreenCase{"EventLogFactoryUs", "9.21.050", 1, 0x100, false, 1100},
                    OnScreenCase{"EventLogUserMc", "9.21.051", 0, 0x515, false, 800},
                    OnScreenCase{"CalendarLogFactoryOlderMc", "9.21.050", 0, 0x799, true, 1412},
                    OnScreenCase{"CalendarLogBrandServiceUs", "9.21.052", 1, 0x100, true, 1042}),
    [](const testing::TestParamInfo<OnScreenCase> &info) { return std::string(info.param.name); });

} // namespace

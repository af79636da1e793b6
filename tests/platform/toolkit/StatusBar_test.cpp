/*
 * Checks a status bar built from a list of program widths: each panel is a sunken, left-aligned
 * label with its width scaled, every panel but the last is fixed, and the last is stretched over
 * the rest of the bar. Texts are read and written by index, with an out-of-range index throwing
 * std::out_of_range. Setting the panels again removes the old labels.
 */
#include "StatusBar.h"
#include "Scale.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tk;

TEST(StatusBar, FixedWidthSunkenPanelsAddressedByIndex)
{
    QMainWindow window;
    auto *bar = new StatusBar(&window);
    window.setStatusBar(bar);
    bar->SetPanels({610, 70, 80});
    window.resize(Scaled(900), 400);
    window.show();
    QCoreApplication::processEvents();

    ASSERT_EQ(bar->PanelCount(), 3);
    const int widths[] = {610, 70, 80};
    for (int i = 0; i < 3; ++i) {
        QLabel *panel = bar->Panel(i);
        // Only the last panel is exempt, because it stretches beyond its minimum.
        if (i < 2) {
            EXPECT_EQ(panel->width(), Scaled(widths[i]));
            EXPECT_EQ(panel->maximumWidth(), Scaled(widths[i]));
        }
        EXPECT_EQ(panel->minimumWidth(), Scaled(widths[i]));
        EXPECT_EQ(panel->frameShadow(), QFrame::Sunken);
        EXPECT_TRUE(panel->alignment() & Qt::AlignLeft);
        EXPECT_TRUE(panel->isVisible());
    }
    // In order from the left; the last one takes the rest of the bar.
    EXPECT_LT(bar->Panel(0)->x(), bar->Panel(1)->x());
    EXPECT_LT(bar->Panel(1)->x(), bar->Panel(2)->x());
    EXPECT_GT(bar->Panel(2)->width(), Scaled(80));
    // The stretched last panel reaches to within 40 pixels of the bar's right edge.
    EXPECT_GE(bar->Panel(2)->geometry().right(), bar->width() - 40);

    bar->SetPanelText(0, QString::fromUtf8("Обмен успешно завершен."));
    bar->SetPanelText(2, QString::fromUtf8("Версия 9.21.051"));
    EXPECT_EQ(bar->PanelText(0), QString::fromUtf8("Обмен успешно завершен."));
    EXPECT_EQ(bar->PanelText(1), "");
    EXPECT_EQ(bar->PanelText(2), QString::fromUtf8("Версия 9.21.051"));
    // A long text keeps every panel where it is.
    QCoreApplication::processEvents();
    const QRect last = bar->Panel(2)->geometry();
    // 300-character texts must neither widen the fixed panel nor move the stretched one.
    bar->SetPanelText(0, QString(300, u'x'));
    bar->SetPanelText(2, QString(300, u'x'));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->Panel(0)->width(), Scaled(610));
    EXPECT_EQ(bar->Panel(2)->geometry(), last);

    EXPECT_THROW(bar->SetPanelText(3, "x"), std::out_of_range);
    EXPECT_THROW(bar->PanelText(-1), std::out_of_range);

    // Panels set again replace the old ones.
    bar->SetPanels({100});
    EXPECT_EQ(bar->PanelCount(), 1);
    // The old labels are deleted, not just hidden: only one QLabel child remains.
    EXPECT_EQ(bar->findChildren<QLabel *>().size(), 1);
}

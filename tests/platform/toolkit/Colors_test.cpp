/*
 * Checks the colour helpers, which take colours as 0x00BBGGRR integers. ToQColor and FromQColor
 * convert in both directions. SetColor and SetFontColor write the palette roles that each kind of
 * widget paints its background and text with, and Color and FontColor read them back. Font colours
 * go only into the Active and Inactive groups, so disabled text keeps the style's look. HoldsColor
 * tells whether a widget holds a colour as its own setting rather than by inheritance, and setting
 * an inherited colour again makes it the widget's own.
 */
#include "Colors.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QProgressBar>
#include <QStyle>
#include <QStyleFactory>
#include <memory>
#include <gtest/gtest.h>

using namespace tk;

TEST(Colors, ProgramOrderIsBlueGreenRed)
{
    // Red is read from bits 0 to 7, green from 8 to 15 and blue from 16 to 23, so 0x00123456 gives
    // red 0x56, green 0x34 and blue 0x12.
    const struct { std::uint32_t bgr; int r, g, b; } cases[] = {
        {clRed, 255, 0, 0},     {clGreen, 0, 128, 0},     {clBlue, 0, 0, 255},
        {clYellow, 255, 255, 0}, {clBtnFace, 240, 240, 240}, {0x00123456, 0x56, 0x34, 0x12},
        {clBlack, 0, 0, 0},     {clWhite, 255, 255, 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bgr);
        EXPECT_EQ(ToQColor(c.bgr), QColor(c.r, c.g, c.b));
        EXPECT_EQ(FromQColor(QColor(c.r, c.g, c.b)), c.bgr);
    }
    // The top byte carries nothing.
    EXPECT_EQ(ToQColor(0xFF0000FF), QColor(255, 0, 0));
}

TEST(Colors, TextAndBackgroundReachTheRolesThatPaintThem)
{
    QLabel panel;
    QLineEdit edit;
    QProgressBar bar;

    // A label paints through Window and WindowText, and it needs autoFillBackground to paint its
    // Window colour at all.
    SetColor(&panel, clLime);
    SetFontColor(&panel, clRed);
    EXPECT_TRUE(panel.autoFillBackground());
    EXPECT_EQ(panel.palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(panel.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(Color(&panel), clLime);
    EXPECT_EQ(FontColor(&panel), clRed);

    // An edit paints its field through Base and its text through Text instead.
    SetColor(&edit, clYellow);
    SetFontColor(&edit, clBlue);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(Color(&edit), clYellow);

    // A progress bar's colour is its bar's.
    SetColor(&bar, clGreen);
    EXPECT_EQ(bar.palette().color(QPalette::Highlight), QColor(0, 128, 0));
    EXPECT_EQ(Color(&bar), clGreen);
    // The Inactive group is set as well, so the bar keeps its colour when its window is not
    // active.
    SetColor(&bar, clRed);
    EXPECT_EQ(bar.palette().color(QPalette::Inactive, QPalette::Highlight), QColor(255, 0, 0));
}

TEST(Colors, DisabledControlsLookDisabledWhateverTheFontColour)
{
    // The application palette taken before any change supplies the style's disabled colours for
    // comparison.
    const QPalette style = QApplication::palette();
    QGroupBox group;
    auto *check = new QCheckBox(QStringLiteral("check"), &group);
    auto *label = new QLabel(QStringLiteral("label"), &group);
    auto *edit = new QLineEdit(&group);
    auto *own = new QLabel(QStringLiteral("own colour"), &group);
    // The group's black reaches its children by inheritance, while own sets red on itself.
    SetFontColor(&group, clBlack);
    SetFontColor(own, clRed);
    for (QWidget *w : {static_cast<QWidget *>(check), static_cast<QWidget *>(label), static_cast<QWidget *>(edit),
                       static_cast<QWidget *>(own)}) {
        SCOPED_TRACE(w->metaObject()->className());
        w->setEnabled(false);
        const QColor font = w == own ? QColor(255, 0, 0) : QColor(0, 0, 0);
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            // Guards the test itself: if the style's disabled colour equalled the font colour, the
            // checks below would prove nothing.
            ASSERT_NE(style.color(QPalette::Disabled, role), font);
            // Disabled keeps the style's colour, while Active and Inactive show the font colour,
            // whether inherited or the widget's own.
            EXPECT_EQ(w->palette().color(QPalette::Disabled, role), style.color(QPalette::Disabled, role));
            EXPECT_EQ(w->palette().color(QPalette::Active, role), font);
            EXPECT_EQ(w->palette().color(QPalette::Inactive, role), font);
        }
    }
}

TEST(Colors, ProgressBarPaintsItsBarInTheGivenColour)
{
    // The bar is painted with the Fusion style, full and without text, so its centre pixel lies on
    // the filled part.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_NE(fusion, nullptr);
    const struct { std::uint32_t bgr; int channel; } cases[] = {
        {clGreen, 1}, {clRed, 0}, {clBlue, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bgr);
        QProgressBar bar;
        bar.setStyle(fusion.get());
        bar.setTextVisible(false);
        bar.resize(200, 24);
        bar.setRange(0, 100);
        bar.setValue(100);
        SetColor(&bar, c.bgr);
        const QImage image = bar.grab().toImage();
        // The check uses a margin of more than 60 over each other channel rather than equality,
        // since the painted pixel need not match the colour exactly.
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        const int channels[] = {centre.red(), centre.green(), centre.blue()};
        for (int i = 0; i < 3; ++i) {
            if (i != c.channel) {
                EXPECT_GT(channels[c.channel], channels[i] + 60) << centre.name().toStdString();
            }
        }
    }
}

TEST(Colors, AColourIsHeldOnlyWhenSetOnTheWidgetInEveryRoleAsked)
{
    QGroupBox group;
    auto *own = new QLabel(QStringLiteral("own"), &group);
    auto *inheriting = new QLabel(QStringLiteral("inheriting"), &group);
    auto *gradient = new QLabel(QStringLiteral("gradient"), &group);
    SetFontColor(&group, clBlack);
    SetFontColor(own, clBlack);
    // A gradient brush in Active WindowText, even one that starts black, is not a plain colour.
    QPalette shaded = gradient->palette();
    QLinearGradient black(0, 0, 1, 1);
    black.setColorAt(0, Qt::black);
    shaded.setBrush(QPalette::Active, QPalette::WindowText, QBrush(black));
    gradient->setPalette(shaded);
    // HoldsColor needs the colour in every listed role and every listed group.
    const auto text = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};
    const auto enabled = {QPalette::Active, QPalette::Inactive};
    const auto active = {QPalette::Active};
    const auto all = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};
    const auto window = {QPalette::Window};
    const auto windowText = {QPalette::WindowText};
    using Roles = std::initializer_list<QPalette::ColorRole>;
    using Groups = std::initializer_list<QPalette::ColorGroup>;
    const struct {
        const char *name;
        const QWidget *widget;
        Roles roles;
        Groups groups;
        QColor color;
        bool held;
    } cases[] = {
        {"its own colour again", own, text, enabled, Qt::black, true},
        {"part of it", own, text, active, Qt::black, true},
        {"another colour", own, text, enabled, Qt::red, false},
        {"a group it was not set in", own, text, all, Qt::black, false},
        {"a role it was not set in", own, window, active, own->palette().color(QPalette::Window), false},
        {"an equal colour it only inherits", inheriting, text, enabled, Qt::black, false},
        {"a gradient, not a plain colour", gradient, windowText, active, Qt::black, false},
    };
    // Asking about Disabled fails because SetFontColor leaves that group to the style. inheriting
    // fails although it shows black, because the colour was never set on it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HoldsColor(c.widget, c.roles, c.groups, c.color), c.held);
    }
}

TEST(Colors, AnInheritedColourSetAgainBecomesTheWidgetsOwn)
{
    QGroupBox group;
    auto *set = new QLabel(QStringLiteral("set"), &group);
    auto *untouched = new QLabel(QStringLiteral("untouched"), &group);
    SetFontColor(&group, clRed);
    ASSERT_EQ(FontColor(set), clRed);
    SetFontColor(set, clRed);   // the colour it shows already, but inherited
    SetFontColor(set, clRed);   // now its own: nothing to set
    // WA_SetPalette marks a palette set on the widget itself; the untouched sibling still only
    // inherits.
    EXPECT_TRUE(set->testAttribute(Qt::WA_SetPalette));
    EXPECT_FALSE(untouched->testAttribute(Qt::WA_SetPalette));

    SetFontColor(&group, clBlue);
    // set keeps red when the group changes, while untouched follows the group to blue.
    EXPECT_EQ(FontColor(set), clRed);
    EXPECT_EQ(FontColor(untouched), clBlue);
    SetColor(set, clYellow);
    SetColor(set, clYellow);
    EXPECT_EQ(Color(set), clYellow);
    // Setting the background leaves the widget's own font colour in place.
    EXPECT_EQ(FontColor(set), clRed);
}

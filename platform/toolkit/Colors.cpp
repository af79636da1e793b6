#include "Colors.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QProgressBar>
#include <QWidget>

namespace tk {

QColor ToQColor(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

std::uint32_t FromQColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return std::uint32_t(rgb.red()) | std::uint32_t(rgb.green()) << 8 | std::uint32_t(rgb.blue()) << 16;
}

namespace {

// The role that holds a widget's background as the program means it: the bar of a progress
// bar, the field of an edit, the face of anything else.
QPalette::ColorRole BackgroundRole(const QWidget *widget)
{
    if (qobject_cast<const QProgressBar *>(widget))
        return QPalette::Highlight;
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractScrollArea *>(widget))
        return QPalette::Base;
    return QPalette::Window;
}

constexpr std::initializer_list<QPalette::ColorGroup> allGroups = {QPalette::Active, QPalette::Inactive,
                                                                    QPalette::Disabled};

void SetRoles(QWidget *widget, std::initializer_list<QPalette::ColorRole> roles, const QColor &color,
              std::initializer_list<QPalette::ColorGroup> groups = allGroups)
{
    if (HoldsColor(widget, roles, groups, color))
        return;
    QPalette palette = widget->palette();
    for (const auto role : roles)
        for (const auto group : groups)
            palette.setColor(group, role, color);
    widget->setPalette(palette);
}

} // namespace

bool HoldsColor(const QWidget *widget, std::initializer_list<QPalette::ColorRole> roles,
                std::initializer_list<QPalette::ColorGroup> groups, const QColor &color)
{
    if (!widget->testAttribute(Qt::WA_SetPalette))
        return false;
    // Looked at role by role: building the palette to compare would cost as much as setting it.
    const QPalette &own = widget->palette();
    for (const auto role : roles) {
        for (const auto group : groups) {
            const QBrush &brush = own.brush(group, role);
            if (!own.isBrushSet(group, role) || brush.style() != Qt::SolidPattern || brush.color() != color ||
                !brush.transform().isIdentity())
                return false;
        }
    }
    return true;
}

void SetFontColor(QWidget *widget, std::uint32_t bgr)
{
    // The disabled text keeps the style's colour, inherited by the controls inside, so that a
    // disabled control looks disabled whatever colour its group's font has.
    SetRoles(widget, {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}, ToQColor(bgr),
             {QPalette::Active, QPalette::Inactive});
}

std::uint32_t FontColor(const QWidget *widget)
{
    return FromQColor(widget->palette().color(QPalette::Active, QPalette::WindowText));
}

void SetColor(QWidget *widget, std::uint32_t bgr)
{
    const QColor color = ToQColor(bgr);
    if (qobject_cast<QProgressBar *>(widget)) {
        SetRoles(widget, {QPalette::Highlight}, color);
        return;
    }
    SetRoles(widget, {QPalette::Window, QPalette::Base, QPalette::Button}, color);
    widget->setAutoFillBackground(true);
}

void ResetColor(QWidget *widget)
{
    const QPalette standard = QApplication::palette(widget);
    QPalette palette = widget->palette();
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Highlight})
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, role, standard.color(group, role));
    widget->setPalette(palette);
}

std::uint32_t Color(const QWidget *widget)
{
    return FromQColor(widget->palette().color(QPalette::Active, BackgroundRole(widget)));
}

} // namespace tk

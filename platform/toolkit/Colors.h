// Colours as the program gives them: 0x00BBGGRR.
#pragma once
#include <QColor>
#include <QPalette>
#include <cstdint>
#include <initializer_list>

class QWidget;

namespace tk {

constexpr std::uint32_t clBlack = 0x000000, clGray = 0x808080, clRed = 0x0000FF,
                        clGreen = 0x008000, clLime = 0x00FF00, clYellow = 0x00FFFF,
                        clWhite = 0xFFFFFF, clBtnFace = 0xF0F0F0, clBlue = 0xFF0000;

QColor ToQColor(std::uint32_t bgr);
std::uint32_t FromQColor(const QColor &color);

void SetFontColor(QWidget *widget, std::uint32_t bgr);   // text colour of a label, panel, edit
std::uint32_t FontColor(const QWidget *widget);
void SetColor(QWidget *widget, std::uint32_t bgr);       // background of a panel, edit, progress bar
void ResetColor(QWidget *widget);                         // the background back to the style's own
std::uint32_t Color(const QWidget *widget);

// True when the widget already holds color in these roles and groups as its own palette's (set
// on it, as a plain colour): setting it again would change nothing yet still cost a resolve
// against its parent. A widget that only inherits an equal colour does not hold it: setting it
// makes it its own, so it stops following its parent's later changes. The setters above skip a
// colour the widget holds.
bool HoldsColor(const QWidget *widget, std::initializer_list<QPalette::ColorRole> roles,
                std::initializer_list<QPalette::ColorGroup> groups, const QColor &color);

} // namespace tk

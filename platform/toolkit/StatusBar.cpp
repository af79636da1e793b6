#include "StatusBar.h"

#include <QLabel>
#include "Scale.h"
#include <stdexcept>

namespace tk {

StatusBar::StatusBar(QWidget *parent) : QStatusBar(parent) {}

void StatusBar::SetPanels(const QList<int> &widths)
{
    for (QLabel *panel : std::as_const(panels_)) {
        removeWidget(panel);
        delete panel;
    }
    panels_.clear();
    for (int i = 0; i < widths.size(); ++i) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        // The last panel reaches the right edge of the bar.
        const bool last = i == widths.size() - 1;
        if (last)
            panel->setMinimumWidth(Scaled(widths[i]));
        else
            panel->setFixedWidth(Scaled(widths[i]));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        panel->setTextFormat(Qt::PlainText);
        // A long text must not widen its panel and push the others; a policy that lets the layout
        // ignore the width would draw the panels over each other.
        panel->setSizePolicy(last ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Preferred);
        addWidget(panel, last ? 1 : 0);
        panels_.append(panel);
    }
}

int StatusBar::PanelCount() const
{
    return int(panels_.size());
}

QString StatusBar::PanelText(int index) const
{
    return Panel(index)->text();
}

void StatusBar::SetPanelText(int index, const QString &text)
{
    Panel(index)->setText(text);
}

QLabel *StatusBar::Panel(int index) const
{
    if (index < 0 || index >= panels_.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return panels_[index];
}

} // namespace tk

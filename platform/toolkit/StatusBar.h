// A status bar of fixed-width text panels, addressed by index as the program does.
#pragma once
#include <QStatusBar>
#include <QList>

class QLabel;

namespace tk {

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget *parent = nullptr);
    // One panel per width, in the program's pixels (scaled, Scale.h); the last panel is at least its width and reaches the
    // right edge of the bar.
    void SetPanels(const QList<int> &widths);
    int PanelCount() const;
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);
    QLabel *Panel(int index) const;
private:
    QList<QLabel *> panels_;
};

} // namespace tk

// A timer with the rules the windows rely on: enabling a running timer, or setting the interval
// it already has, does not restart it; interval 0 never fires; it repeats until switched off.
#pragma once
#include <QObject>
#include <QTimer>

namespace tk {

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject *parent = nullptr, int interval = 1000, bool enabled = false);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    int Interval() const;
    void SetInterval(int ms);
signals:
    void Timer();   // OnTimer
private:
    void Update();
    QTimer timer_;
    bool enabled_;
    int interval_;
};

} // namespace tk

#pragma once

#include "timer.h"

#include <QTimer>

// The auto-save clock's timer over a QTimer: an interval of 0 stops it.
class QtTimer : public Timer
{
public:
    explicit QtTimer(QObject *parent = nullptr) : clock_(parent) {}

    void setInterval(int milliseconds) override;
    int interval() const override;

    // The QTimer itself, for its timeout signal and its object name.
    QTimer &clock() { return clock_; }

private:
    QTimer clock_;
};

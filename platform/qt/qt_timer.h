#pragma once

#include "timer.h"

#include <QTimer>

// The auto-save clock's timer: an interval of 0 stops it.
class QtTimer : public QTimer, public Timer
{
public:
    using QTimer::QTimer;
    void setInterval(int milliseconds) override;
    int interval() const override;
};

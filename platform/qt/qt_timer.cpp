#include "qt_timer.h"

void QtTimer::setInterval(int milliseconds)
{
    if (milliseconds <= 0) {
        stop();
        QTimer::setInterval(0);
        return;
    }
    QTimer::setInterval(milliseconds);
    start();
}

int QtTimer::interval() const
{
    return isActive() ? QTimer::interval() : 0;
}

/*
 * Maps the Timer interface onto a QTimer, treating zero or negative intervals as stopped.
 */
#include "qt_timer.h"

void QtTimer::setInterval(int milliseconds)
{
    if (milliseconds <= 0) {
        clock_.stop();
        clock_.setInterval(0);
        return;
    }
    clock_.setInterval(milliseconds);
    clock_.start();
}

int QtTimer::interval() const
{
    return clock_.isActive() ? clock_.interval() : 0;
}

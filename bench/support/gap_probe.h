#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

// How long the window's thread is held up, as the user feels it: a timer
// asks for a tick every millisecond, and the longest gap between ticks is
// the longest the window could not answer. onTick, when given, sees each
// tick's time from the start, in nanoseconds.
class GapProbe
{
public:
    explicit GapProbe(std::function<void(qint64)> onTick = {}) : onTick_(std::move(onTick))
    {
        ping_.setInterval(1);
        QObject::connect(&ping_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            if (onTick_)
                onTick_(now);
        });
    }

    void start()
    {
        last_ = longest_ = 0;
        ping_.start();
        clock_.start();
    }

    // The time since start, in nanoseconds.
    qint64 elapsedNs() const { return clock_.nsecsElapsed(); }

    // Counts the gap up to now, as if a tick came: work done between ticks
    // by whoever holds the probe.
    void mark()
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    // The longest gap, in milliseconds, the last one up to now included.
    double stop()
    {
        mark();
        ping_.stop();
        return longest_ / 1e6;
    }

private:
    std::function<void(qint64)> onTick_;
    QElapsedTimer clock_;
    QTimer ping_;
    qint64 last_ = 0, longest_ = 0;
};

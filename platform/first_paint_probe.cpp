/*
 * When an environment variable is set, an event filter on the window waits for its first paint,
 * then prints a monotonic timestamp in nanoseconds and exits the application with code 0.
 */
#include "first_paint_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

class FirstPaintProbe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // seen_ makes only the first paint schedule the print and exit.
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Once this paint is done and flushed to the screen.
            QTimer::singleShot(0, watched, [] {
                timespec ts{};
                clock_gettime(CLOCK_MONOTONIC, &ts);
                std::printf("first-paint %lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        // False lets every paint reach the window as usual.
        return false;
    }

private:
    bool seen_ = false;
};

} // namespace

void installFirstPaintProbe(QWidget *window)
{
    if (!qEnvironmentVariableIsSet("PETARIO_FIRST_PAINT_EXIT"))
        return;
    window->installEventFilter(new FirstPaintProbe(window));
}

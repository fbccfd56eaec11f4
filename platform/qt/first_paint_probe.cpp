#include "first_paint_probe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

// Watches every paint event until one lands in the window or one of its
// children: a window covered by its children gets none of its own.
class FirstPaintProbe : public QObject
{
public:
    explicit FirstPaintProbe(QWidget *window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || seen_ || !watched->isWidgetType())
            return false;
        if (static_cast<QWidget *>(watched)->window() == window_) {
            seen_ = true;
            // Once this paint is done and flushed to the screen.
            QTimer::singleShot(0, window_, [] {
                timespec ts{};
                clock_gettime(CLOCK_MONOTONIC, &ts);
                std::printf("first-paint %lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QWidget *window_;
    bool seen_ = false;
};

} // namespace

void installFirstPaintProbe(QWidget *window)
{
    if (!qEnvironmentVariableIsSet("PETARIO_FIRST_PAINT_EXIT"))
        return;
    qApp->installEventFilter(new FirstPaintProbe(window));
}

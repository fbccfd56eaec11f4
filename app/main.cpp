#include "form1.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
#if defined(Q_OS_LINUX)
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fputs("petario: no display to show its window on (DISPLAY is not set)\n", stderr);
        return 1;
    }
#endif
    QApplication app(argc, argv);
    // The window deletes itself when closed; the program ends with its last window.
    (new Form1)->show();
    return app.exec();
}

#include "auto_save_settings.h"
#include "first_paint_probe.h"
#include "main_window.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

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
    QCoreApplication::setOrganizationName(QStringLiteral("petario"));
    QCoreApplication::setApplicationName(QStringLiteral("petario"));
    // The standard dialogs, buttons and the page's context menu speak
    // Japanese, as the rest of the program does, whatever the locale.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);
    AutoSaveSettings::program().load();
    // The window deletes itself when closed; the program ends with its last window.
    auto *window = new MainWindow;
    window->restorePlace();
    installFirstPaintProbe(window);
    window->show();
    // Pages a crash or a kill left unsaved are offered back once the window
    // is up; then the file given (petario FILE, as a file manager starts
    // it), or else the last document.
    const QStringList files = app.arguments().mid(1);
    QTimer::singleShot(0, window, [window, files] {
        window->offerRecovery();
        if (!files.isEmpty())
            window->openFile(files.first());
        else
            window->reopenLastDocument();
        window->refreshSearchIndex();
    });
    return app.exec();
}

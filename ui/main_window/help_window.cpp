/*
 * Keeps one help browser showing the bundled manual, and opens it from any window when F1 is
 * pressed. showHelp creates the window on first use or after it was closed, then brings it back
 * from minimised and to the front. installHelpKey adds the F1 filter to the application once.
 */
#include "help_window.h"

#include "dialog_look.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QShortcut>

namespace {

// Goes null once the window deletes itself on close, so showHelp then builds a new one.
QPointer<HelpWindow> shown;

class HelpKey : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Only a bare F1 opens help; Shift+F1 or Ctrl+F1 go on to the focused widget.
            if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
                if (!key->isAutoRepeat())
                    HelpWindow::showHelp();
                // Auto-repeats are swallowed too, so holding F1 neither reopens the window nor
                // reaches the focused widget.
                return true;
            }
        }
        return false;
    }
};

} // namespace

HelpWindow::HelpWindow()
{
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("ペタリオ ヘルプ"));
    setWindowIcon(dialog_look::programIcon());
    setOpenExternalLinks(true);
    setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
    resize(560, 600);
    // Esc closes it, as it does other viewers of the desktop.
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

HelpWindow *HelpWindow::showHelp()
{
    if (!shown)
        shown = new HelpWindow;
    // Clears only the minimised flag, so a window that is also maximised stays maximised.
    shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
    shown->show();
    shown->raise();
    shown->activateWindow();
    return shown;
}

void HelpWindow::installHelpKey()
{
    static QPointer<HelpKey> filter;
    // A second call does nothing, and so does a call made before the application exists.
    if (filter || !qApp)
        return;
    filter = new HelpKey(qApp);
    qApp->installEventFilter(filter);
}

/*
 * CapsLockWatch filters every event of the application. It calls its callback on a Caps Lock key
 * press or release, and on each application state change. capsLockOn reads the locked modifiers
 * from X11's keyboard extension, and gives no answer without X11, a display, or a successful
 * query.
 */
#include "caps_lock.h"

#include <QGuiApplication>
#include <QKeyEvent>

// Above the X11 headers: they define KeyPress and KeyRelease as macros.
CapsLockWatch::CapsLockWatch(std::function<void()> changed) : changed_(std::move(changed))
{
    qApp->installEventFilter(this);
}

bool CapsLockWatch::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_CapsLock)
            changed_();
        break;
    case QEvent::ApplicationStateChange:
        changed_();
        break;
    default:
        break;
    }
    // Returning false leaves every event to go on to its receiver.
    return false;
}

#if defined(PETARIO_HAVE_X11)
#include <X11/XKBlib.h>
#endif

std::optional<bool> capsLockOn()
{
#if defined(PETARIO_HAVE_X11)
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (Display *display = x11->display()) {
            XkbStateRec state;
            if (XkbGetState(display, XkbUseCoreKbd, &state) == Success)
                return (state.locked_mods & LockMask) != 0;
        }
    }
#endif
    // No answer means the state is unknown.
    return std::nullopt;
}

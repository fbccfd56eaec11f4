#include "caps_lock.h"

#include <QGuiApplication>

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
    return std::nullopt;
}

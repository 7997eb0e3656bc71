/*
 * Decides from the build platform, and elsewhere from environment variables alone, whether windows
 * can be seen; no connection to a display is tried.
 */
#include "platform/Display.h"

#include <QByteArray>
#include <QtGlobal>

bool HasDisplay() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

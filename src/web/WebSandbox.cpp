/*
 * Sets Qt WebEngine's environment switch when a Unix process runs as root.
 */
#include "web/WebSandbox.h"

#include <QByteArray>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

void DisableWebSandboxWhenRoot() {
#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
#endif
}

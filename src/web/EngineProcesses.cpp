/*
 * Appends a Chromium switch to the environment variable Qt WebEngine reads at start, unless it
 * already stands there as a separate word.
 */
#include "web/EngineProcesses.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

void ShareRenderersWithinASite() {
    constexpr char kName[] = "QTWEBENGINE_CHROMIUM_FLAGS";
    const QByteArray flag = QByteArrayLiteral("--process-per-site");
    const QByteArray flags = qgetenv(kName);
    if (flags.split(' ').contains(flag))
        return;
    qputenv(kName, flags.isEmpty() ? flag : QByteArray(flags + ' ' + flag));
}

/*
 * Encodes text as UTF-8 and flushes each write; error messages take the same path, prefixed with
 * the application name.
 */
#include "StandinConsole.h"

#include <QCoreApplication>

void PrintText(FILE* to, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), to);
    std::fflush(to);
}

int FailWith(const QString& message) {
    PrintText(stderr, QCoreApplication::applicationName() + u": " + message + u'\n');
    return 1;
}

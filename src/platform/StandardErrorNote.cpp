/*
 * Builds the whole line first, then hands it to the error channel as UTF-8 in a single write.
 */
#include "platform/StandardErrorNote.h"

#include "platform/ConsoleStream.h"

#include <QCoreApplication>
#include <QFileInfo>

void NoteOnStandardError(const QString& text) {
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ConsoleStream error(ConsoleStream::Channel::Error);
    error.write((program + u": " + text + u'\n').toUtf8());
}

// Bytes to text the way Simplified-Chinese Windows reads them (code page 936), through the
// platform's own converter: the system's code-page API on Windows, ICU elsewhere.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class Prompts;

QString DecodeCodePage936(const QByteArray& bytes);
QByteArray EncodeCodePage936(const QString& text);

// The message to show when this platform has no working converter for code page 936, or
// empty text. Without one every Chinese text would come out wrong, so the program must not run.
QString CheckCodePage936Converter();

// A front end's start: shows `problem` (CheckCodePage936Converter()'s text) when there is one.
// False when the program must end there.
bool MayRunWithCodePage936(const QString& problem, Prompts& prompts);

// The same check of a converter given as its two directions: true when it turns a few known
// characters both ways as Windows does.
bool ConvertsLikeCodePage936(const std::function<QString(const QByteArray&)>& decode,
                             const std::function<QByteArray(const QString&)>& encode);

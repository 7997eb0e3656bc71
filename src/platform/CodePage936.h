// Bytes to text the way Simplified-Chinese Windows reads them (code page 936), through the
// platform's own converter: the system's code-page API on Windows, ICU elsewhere.
#pragma once

#include <QByteArray>
#include <QString>

QString DecodeCodePage936(const QByteArray& bytes);
QByteArray EncodeCodePage936(const QString& text);

// The message to show when this platform has no working converter for code page 936, or
// empty text. Without one every Chinese text would come out wrong, so the program must not run.
QString CheckCodePage936Converter();

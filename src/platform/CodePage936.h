// Bytes to text the way Simplified-Chinese Windows reads them (code page 936).
#pragma once

#include <QByteArray>
#include <QString>

QString DecodeCodePage936(const QByteArray& bytes);
QByteArray EncodeCodePage936(const QString& text);

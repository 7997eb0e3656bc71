#include "platform/CodePage936.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString DecodeCodePage936(const QByteArray& bytes) {
    // One call over the whole body: a lead byte at the end would be lost in pieces.
    QStringDecoder decoder("windows-936", QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray EncodeCodePage936(const QString& text) {
    QStringEncoder encoder("windows-936", QStringEncoder::Flag::Stateless);
    return encoder.encode(text);
}

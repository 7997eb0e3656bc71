#include "platform/WebAddress.h"

namespace {

bool IsC0ControlOrSpace(QChar c) {
    return c.unicode() <= 0x20;
}

bool IsTabOrNewline(QChar c) {
    return c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

QUrl ParseWebAddress(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsC0ControlOrSpace(text[begin]))
        ++begin;
    while (end > begin && IsC0ControlOrSpace(text[end - 1]))
        --end;
    QString cleaned;
    cleaned.reserve(end - begin);
    for (const QChar c : text.mid(begin, end - begin))
        if (!IsTabOrNewline(c))
            cleaned.append(c);
    return QUrl(cleaned, QUrl::TolerantMode);
}

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme(); // QUrl gives it in lower case
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

/*
 * Makes an entity tag and a date for a file's content and decides whether a client's kept copy is
 * still current. ValidatorsOf builds both validators; IsNotModified compares them with the
 * request's headers, reading dates through the same format that writes them.
 */
#include "FileValidators.h"

#include <QCryptographicHash>
#include <QLocale>

namespace {

// Drops the weak mark, so W/"ab" and "ab" compare equal, as If-None-Match asks for.
QByteArray Opaque(QByteArray tag) {
    tag = tag.trimmed();
    return tag.startsWith("W/") ? tag.mid(2) : tag;
}

QDateTime WholeSeconds(const QDateTime& time) {
    const QDateTime utc = time.toUTC();
    // HTTP dates carry no milliseconds. A file time of 12.345 s would otherwise be later than the
    // 12 s the client sends back, and would never match.
    return utc.addMSecs(-utc.time().msec());
}

const QString kDateFormat = QStringLiteral("ddd, dd MMM yyyy hh:mm:ss");

} // namespace

QByteArray HttpDate(const QDateTime& time) {
    return (QLocale::c().toString(time.toUTC(), kDateFormat) + u" GMT").toLatin1();
}

QDateTime ParseHttpDate(const QByteArray& text) {
    const QByteArray trimmed = text.trimmed();
    if (!trimmed.endsWith(" GMT"))
        return {};
    QDateTime time = QLocale::c().toDateTime(QString::fromLatin1(trimmed.chopped(4)), kDateFormat);
    if (!time.isValid())
        return {};
    // The text was parsed as local time; this relabels the same clock reading as UTC without
    // shifting it.
    time.setTimeSpec(Qt::UTC);
    return time;
}

FileValidators ValidatorsOf(const QByteArray& content, const QDateTime& modified) {
    FileValidators validators;
    // The content decides: a file republished within the same second still gets a new tag.
    validators.etag =
        '"' + QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex().left(24) + '"';
    validators.modified = WholeSeconds(modified);
    validators.lastModified = HttpDate(validators.modified);
    return validators;
}

bool IsNotModified(const HttpRequest& request, const FileValidators& validators) {
    const auto noneMatch = request.headers.constFind(QByteArrayLiteral("if-none-match"));
    if (noneMatch != request.headers.cend()) {
        const QList<QByteArray> tags = noneMatch.value().split(',');
        for (const QByteArray& tag : tags) {
            if (tag.trimmed() == "*" || Opaque(tag) == validators.etag)
                return true;
        }
        // A tag list without a match settles it; the date is not consulted.
        return false;
    }
    const auto since = request.headers.constFind(QByteArrayLiteral("if-modified-since"));
    if (since == request.headers.cend())
        return false;
    const QDateTime date = ParseHttpDate(since.value());
    return date.isValid() && validators.modified <= date;
}

#include "platform/SharedCookieJar.h"

namespace {
struct JarAccess : QNetworkCookieJar {
    static QList<QNetworkCookie> Of(const QNetworkCookieJar& jar) {
        return (jar.*(&JarAccess::allCookies))();
    }
};
} // namespace

SharedCookieJar::SharedCookieJar(QObject* parent)
    : QNetworkCookieJar(parent) {}

std::optional<QNetworkCookie> SharedCookieJar::Find(const QNetworkCookie& cookie) const {
    const QList<QNetworkCookie> cookies = allCookies();
    for (const QNetworkCookie& stored : cookies) {
        if (stored.hasSameIdentifier(cookie))
            return stored;
    }
    return std::nullopt;
}

QList<QNetworkCookie> SharedCookieJar::CookiesOf(const QNetworkCookieJar& jar) {
    return JarAccess::Of(jar);
}

bool SharedCookieJar::insertCookie(const QNetworkCookie& cookie) {
    const std::optional<QNetworkCookie> previous = Find(cookie);
    m_replacing = true;
    const bool inserted = QNetworkCookieJar::insertCookie(cookie);
    m_replacing = false;
    // An expired cookie is how a server deletes one.
    if (inserted)
        Q_EMIT cookieInserted(cookie);
    else if (previous)
        Q_EMIT cookieDeleted(*previous);
    return inserted;
}

bool SharedCookieJar::deleteCookie(const QNetworkCookie& cookie) {
    const std::optional<QNetworkCookie> previous = m_replacing ? std::nullopt : Find(cookie);
    const bool deleted = QNetworkCookieJar::deleteCookie(cookie);
    if (deleted && previous)
        Q_EMIT cookieDeleted(*previous);
    return deleted;
}

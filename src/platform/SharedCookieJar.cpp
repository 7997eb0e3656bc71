/*
 * Extends the stock cookie jar so that changes made through insertCookie, deleteCookie and Merge
 * are followed by signals. The two overrides handle one cookie and look up the stored one first,
 * since the base class does not hand back what it removes. Merge works on a copy of the list with
 * an index by key, stores the result once and only then emits, so that a listener sees the
 * finished jar. SetCookies replaces the list without these signals.
 */
#include "platform/SharedCookieJar.h"

#include <QDateTime>
#include <QHash>

namespace {
struct JarAccess : QNetworkCookieJar {
    static QList<QNetworkCookie> Of(const QNetworkCookieJar& jar) {
        // A pointer to the protected accessor may be formed through the derived class, yet its
        // type is that of the base class, so it applies to a jar of any kind.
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

QByteArray SharedCookieJar::KeyOf(const QNetworkCookie& cookie) {
    // The zero bytes keep the parts apart: name `ab` with domain `c` does not give the key of `a`
    // with `bc`.
    return cookie.name() + '\0' + cookie.domain().toUtf8() + '\0' + cookie.path().toUtf8();
}

bool SharedCookieJar::Merge(const QList<QNetworkCookie>& inserted,
                            const QList<QNetworkCookie>& deleted) {
    const auto key = &SharedCookieJar::KeyOf;
    QList<QNetworkCookie> cookies = allCookies();
    QHash<QByteArray, qsizetype> at;
    for (qsizetype i = 0; i < cookies.size(); ++i)
        at.insert(key(cookies.at(i)), i);
    QList<QNetworkCookie> added;
    QList<QNetworkCookie> dropped;
    for (const QNetworkCookie& cookie : deleted) {
        const auto it = at.find(key(cookie));
        if (it == at.end() || cookies.at(*it).name().isEmpty())
            continue;
        dropped << cookies.at(*it);
        // A nameless cookie marks the slot as empty; erasing here would shift the later ones and
        // spoil the indexes in `at`.
        cookies[*it] = QNetworkCookie(QByteArray());
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QNetworkCookie& cookie : inserted) {
        const auto it = at.find(key(cookie));
        const bool expired = !cookie.isSessionCookie() && cookie.expirationDate() <= now;
        if (it != at.end() && !cookies.at(*it).name().isEmpty()) {
            if (expired) {
                dropped << cookies.at(*it);
                cookies[*it] = QNetworkCookie(QByteArray());
            } else {
                cookies[*it] = cookie;
                added << cookie;
            }
        } else if (!expired) {
            // Points the key at the new slot, also when its old one was emptied above, so that a
            // repeat in `inserted` overwrites this one.
            at.insert(key(cookie), cookies.size());
            cookies << cookie;
            added << cookie;
        }
    }
    if (added.isEmpty() && dropped.isEmpty())
        return false;
    cookies.removeIf([](const QNetworkCookie& c) { return c.name().isEmpty(); });
    setAllCookies(cookies);
    for (const QNetworkCookie& cookie : std::as_const(dropped))
        Q_EMIT cookieDeleted(cookie);
    for (const QNetworkCookie& cookie : std::as_const(added))
        Q_EMIT cookieInserted(cookie);
    return true;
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

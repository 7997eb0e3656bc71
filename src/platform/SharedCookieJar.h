// The HTTP client's cookie jar, which reports every cookie it takes in or drops, so that the
// web profile's cookie store can follow it.
#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

#include <optional>

class SharedCookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    explicit SharedCookieJar(QObject* parent = nullptr);

    QList<QNetworkCookie> Cookies() const { return allCookies(); }
    void SetCookies(const QList<QNetworkCookie>& cookies) { setAllCookies(cookies); }
    // The stored cookie with the same name, domain and path.
    std::optional<QNetworkCookie> Find(const QNetworkCookie& cookie) const;

    // Takes in many at once, reporting each as its own insert or delete would: one pass
    // over the jar instead of one for every cookie. True when anything changed.
    bool Merge(const QList<QNetworkCookie>& inserted, const QList<QNetworkCookie>& deleted);

    // What tells cookies apart: name, domain and path.
    static QByteArray KeyOf(const QNetworkCookie& cookie);

    // Every cookie of any jar; the accessor is protected in the base class.
    static QList<QNetworkCookie> CookiesOf(const QNetworkCookieJar& jar);

    bool insertCookie(const QNetworkCookie& cookie) override;
    bool deleteCookie(const QNetworkCookie& cookie) override;

Q_SIGNALS:
    void cookieInserted(const QNetworkCookie& cookie); // new or overwritten
    void cookieDeleted(const QNetworkCookie& cookie);  // the cookie as it was stored

private:
    bool m_replacing = false; // the base insert deletes the old cookie first: not a removal
};

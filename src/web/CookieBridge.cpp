#include "web/CookieBridge.h"

#include "platform/SharedCookieJar.h"

#include <QDateTime>
#include <QUrl>
#include <QWebEngineCookieStore>

#include <cstdlib>

namespace {

bool Expired(const QNetworkCookie& cookie, const QDateTime& now) {
    return !cookie.isSessionCookie() && cookie.expirationDate() <= now;
}

bool SameContent(const QNetworkCookie& a, const QNetworkCookie& b) {
    if (!a.hasSameIdentifier(b) || a.value() != b.value() || a.isSecure() != b.isSecure() ||
        a.isHttpOnly() != b.isHttpOnly() || a.isSessionCookie() != b.isSessionCookie())
        return false;
    // The stores keep expiry times with different precision.
    return a.isSessionCookie() || std::llabs(a.expirationDate().toSecsSinceEpoch() -
                                             b.expirationDate().toSecsSinceEpoch()) <= 1;
}

bool CleanBytes(const QByteArray& bytes) {
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == ';')
            return false;
    }
    return true;
}

// The address a cookie belongs to. A domain without a leading dot marks a host-only cookie.
QUrl OriginOf(const QNetworkCookie& cookie) {
    QString host = cookie.domain();
    if (host.startsWith(u'.'))
        host.remove(0, 1);
    QUrl origin;
    origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    origin.setHost(host);
    origin.setPath(cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path());
    return origin;
}

// The web store can fail hard on a malformed cookie, so only well-formed ones reach it.
bool FitForWebStore(const QNetworkCookie& cookie) {
    if (cookie.name().isEmpty() || cookie.name().contains('=') || !CleanBytes(cookie.name()) ||
        !CleanBytes(cookie.value()))
        return false;
    if (!cookie.path().isEmpty() && !cookie.path().startsWith(u'/'))
        return false;
    if (Expired(cookie, QDateTime::currentDateTimeUtc()))
        return false;
    const QUrl origin = OriginOf(cookie);
    return origin.isValid() && !origin.host().isEmpty();
}

} // namespace

CookieBridge::CookieBridge(QWebEngineCookieStore& store, HttpClient& http, QObject* parent)
    : QObject(parent)
    , m_store(&store) {
    SharedCookieJar* jar = &http.Jar();
    m_jar = jar;

    connect(&store, &QWebEngineCookieStore::cookieAdded, this, &CookieBridge::OnWebCookieAdded);
    connect(&store, &QWebEngineCookieStore::cookieRemoved, this, &CookieBridge::OnWebCookieRemoved);
    connect(jar, &SharedCookieJar::cookieInserted, this, &CookieBridge::OnJarCookieInserted);
    connect(jar, &SharedCookieJar::cookieDeleted, this, &CookieBridge::OnJarCookieDeleted);

    // A cookie the client received in a run without any page view never reached the web
    // store (its calls wait for the first navigation), so the jar's cookies are handed over.
    const QList<QNetworkCookie> cookies = jar->Cookies();
    for (const QNetworkCookie& cookie : cookies)
        SetInWebStore(cookie);
    store.loadAllCookies();
}

CookieBridge::~CookieBridge() = default;

void CookieBridge::OnWebCookieAdded(const QNetworkCookie& cookie) {
    if (!m_jar || Expired(cookie, QDateTime::currentDateTimeUtc()))
        return;
    const std::optional<QNetworkCookie> stored = m_jar->Find(cookie);
    if (stored && SameContent(*stored, cookie))
        return; // our own write coming back
    m_writingJar = true;
    m_jar->insertCookie(cookie);
    m_writingJar = false;
}

void CookieBridge::OnWebCookieRemoved(const QNetworkCookie& cookie) {
    if (!m_jar)
        return;
    // An overwrite arrives as a removal and an addition. When the jar holds another value
    // already, the removal is of an older one that the jar has replaced.
    const std::optional<QNetworkCookie> stored = m_jar->Find(cookie);
    if (!stored || !SameContent(*stored, cookie))
        return;
    m_writingJar = true;
    m_jar->deleteCookie(cookie);
    m_writingJar = false;
}

void CookieBridge::OnJarCookieInserted(const QNetworkCookie& cookie) {
    if (m_writingJar)
        return;
    SetInWebStore(cookie);
}

void CookieBridge::OnJarCookieDeleted(const QNetworkCookie& cookie) {
    if (m_writingJar)
        return;
    if (m_store && FitForWebStore(cookie)) {
        QNetworkCookie web = cookie;
        const QUrl origin = OriginOf(cookie);
        if (!cookie.domain().startsWith(u'.'))
            web.setDomain(QString());
        m_store->deleteCookie(web, origin);
    }
}

void CookieBridge::SetInWebStore(const QNetworkCookie& cookie) {
    if (!m_store || !FitForWebStore(cookie))
        return;
    QNetworkCookie web = cookie;
    // With a domain the web store makes a domain cookie; a host-only one goes by its origin.
    if (!cookie.domain().startsWith(u'.'))
        web.setDomain(QString());
    m_store->setCookie(web, OriginOf(cookie));
}

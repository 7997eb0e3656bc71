/*
 * Sends GET requests through one QNetworkAccessManager and lets some of them start before their
 * turn. Send is the common way out: it refreshes the shared cookies, attaches a kept copy's
 * validators and caps the read buffer, whether the request comes from Get or from the early list.
 * Get first searches m_early for a match and hands that reply over, after which the list forgets
 * it; otherwise it sends anew. ReadBody closes the circle for kept addresses: it reads the
 * properties that Send left on the reply to serve a 304 or to renew the copy.
 */
#include "platform/HttpClient.h"

#include "platform/ClientCookieFile.h"
#include "platform/KeptCopies.h"
#include "platform/SharedCookieJar.h"

#include <QHash>
#include <QNetworkRequest>

#include <algorithm>

HttpClient::HttpClient(QString userAgent, Proxy proxy, QObject* parent)
    : QObject(parent)
    , m_userAgent(std::move(userAgent)) {
    if (proxy == Proxy::System)
        m_manager.setProxyFactory(new SystemProxyFactory(Timing().proxyAnswer)); // owned by it
    else
        m_manager.setProxy(QNetworkProxy::NoProxy);
    // Redirects are followed within a scheme or from http up to https, but not from https down to
    // http.
    m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpClient::HttpClient(QString userAgent, SystemProxyFactory::Lookup lookup,
                       std::chrono::milliseconds wait, QObject* parent)
    : QObject(parent)
    , m_userAgent(std::move(userAgent)) {
    m_manager.setProxyFactory(new SystemProxyFactory(wait, std::move(lookup)));
    m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

namespace {
// Requests started early at once, in all and for one host. Qt opens six connections a host;
// two stay free for the current step, whose own requests would otherwise queue behind early
// ones that hang until their limit.
constexpr qsizetype kPrefetchWindow = 6;
constexpr qsizetype kPrefetchesPerHost = 4;

// Names the connection pool a request falls into. The default port is filled in, so an https
// address without a port and one that states 443 get the same key.
QString ConnectionKey(const QUrl& url) {
    const int port = url.port(url.scheme() == u"https" ? 443 : 80);
    return url.scheme() + u"://" + url.host() + u':' + QString::number(port);
}

// On the reply: the kept address it asks for, and the copy whose validators it carries. The
// copy read when the request went out answers its 304, even if another process has replaced
// the file meanwhile.
constexpr char kKeptUrl[] = "vorlenaKeptUrl";
constexpr char kKeptBody[] = "vorlenaKeptBody";

// Compares whole trimmed directives without regard to case, so "max-age=0, No-Store" forbids
// storing. A missing header matches nothing and permits it.
bool MayStore(const QNetworkReply& reply) {
    const QList<QByteArray> directives = reply.rawHeader("Cache-Control").split(',');
    for (const QByteArray& directive : directives) {
        if (directive.trimmed().compare("no-store", Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}
} // namespace

QNetworkReply* HttpClient::Send(const QUrl& url) {
    // A login passed in another process (the browser window) counts for this very request;
    // the file is read only when it has changed.
    if (m_cookieFile)
        m_cookieFile->Refresh();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    const bool kept = m_copies && m_copies->Keeps(url);
    const std::optional<KeptCopy> copy = kept ? m_copies->Load(url) : std::nullopt;
    if (copy && !copy->etag.isEmpty())
        request.setRawHeader("If-None-Match", copy->etag);
    if (copy && !copy->lastModified.isEmpty())
        request.setRawHeader("If-Modified-Since", copy->lastModified);
    QNetworkReply* reply = m_manager.get(request);
    reply->setReadBufferSize(m_answerLimit + 1);
    // Set even when no copy could be loaded, so that ReadBody knows to store the first 200 answer.
    if (kept)
        reply->setProperty(kKeptUrl, url);
    if (copy)
        reply->setProperty(kKeptBody, copy->body);
    return reply;
}

// A second call changes nothing. The answer limit is copied here, so a SetAnswerLimit that comes
// later does not alter the cap on copies.
void HttpClient::KeepCopies(const QString& folder, const QList<QUrl>& addresses) {
    if (!m_copies)
        m_copies = std::make_unique<KeptCopies>(folder, addresses, m_answerLimit);
}

QByteArray HttpClient::ReadBody(QNetworkReply& reply) {
    QByteArray body = reply.readAll();
    const QVariant keptUrl = reply.property(kKeptUrl);
    if (!m_copies || !keptUrl.isValid())
        return body;
    // The address as it was asked for: after a redirect the reply's own url() is the target, which
    // need not be a kept address.
    const QUrl url = keptUrl.toUrl();
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 304) {
        // Without a copy sent along, the answer has nothing to stand for: a failed fetch.
        return reply.property(kKeptBody).toByteArray();
    }
    if (status == 200) {
        const KeptCopy copy{reply.rawHeader("ETag"), reply.rawHeader("Last-Modified"), body};
        if (!MayStore(reply) || !m_copies->Store(url, copy))
            m_copies->Drop(url);
    }
    return body;
}

HttpClient::Sent HttpClient::Get(const QUrl& url, std::chrono::milliseconds limit) {
    // What is left of the limit: 5000 ms with 1800 spent leaves 3200. An overspent limit is held
    // at 0, already expired, since QDeadlineTimer takes -1 to mean that it never expires.
    const auto within = [limit](qint64 spentMs) {
        if (limit == std::chrono::milliseconds::max())
            return QDeadlineTimer(QDeadlineTimer::Forever);
        return QDeadlineTimer(std::max<qint64>(0, limit.count() - spentMs), Qt::PreciseTimer);
    };
    for (qsizetype i = 0; i < m_early.size(); ++i) {
        const Early& early = m_early.at(i);
        // A match function replaces the comparison of addresses altogether; the first entry in
        // order of arrival wins.
        if (early.matches ? !early.matches(url) : early.url != url)
            continue;
        Sent sent;
        if (early.reply) {
            // Still -1 while the reply is running, and then the deadline alone decides. With a
            // limit of 5000 ms, an answer after 6000 is late; one that came after 3000 and is
            // taken after 8000 is not, although its deadline has expired.
            const qint64 answeredAfter = *early.answeredAfterMs;
            sent = {early.reply, within(early.sent.elapsed()),
                    answeredAfter >= 0 && answeredAfter > limit.count()};
        } else {
            // Still waiting in line, so nothing has been sent: the address asked for now goes out,
            // with its whole limit ahead.
            sent = {Send(url), within(0)};
        }
        // `early` refers into the list, so `sent` is filled before the entry goes. The place it
        // frees may let the next in line start.
        m_early.removeAt(i);
        StartWaitingPrefetches();
        return sent;
    }
    return {Send(url), within(0)};
}

void HttpClient::Prefetch(const QUrl& url, UrlMatch matches) {
    Early early;
    early.url = url;
    early.matches = std::move(matches);
    m_early.append(std::move(early));
    StartWaitingPrefetches();
}

// Counts the entries that have a reply, then starts waiting ones in order of arrival as far as
// both limits allow. A finished reply keeps its place until it is taken or dropped. An entry whose
// host is full is passed over: with four out for one host, a fifth waits while a later entry for
// another host starts.
void HttpClient::StartWaitingPrefetches() {
    qsizetype running = 0;
    QHash<QString, qsizetype> perHost;
    for (const Early& early : m_early) {
        if (early.reply) {
            ++running;
            ++perHost[ConnectionKey(early.url)];
        }
    }
    for (Early& early : m_early) {
        if (early.reply || running >= kPrefetchWindow)
            continue;
        qsizetype& forHost = perHost[ConnectionKey(early.url)];
        if (forHost >= kPrefetchesPerHost)
            continue;
        early.reply = Send(early.url);
        early.sent.start();
        early.answeredAfterMs = std::make_shared<qint64>(-1);
        // The lambda holds its own share of the counter and a copy of the started timer, so it can
        // still write after Get has removed the entry from the list.
        connect(
            early.reply, &QNetworkReply::finished, early.reply,
            [answered = early.answeredAfterMs, sent = early.sent] { *answered = sent.elapsed(); });
        ++running;
        ++forHost;
    }
}

void HttpClient::RestartPrefetches() {
    for (Early& early : m_early) {
        if (early.reply) {
            early.reply->abort();
            delete early.reply;
            // Without a reply the entry counts as waiting again, at its old place in line; its
            // clock and counter are renewed when it is sent.
            early.reply = nullptr;
        }
    }
    StartWaitingPrefetches();
}

void HttpClient::DropPrefetches() {
    for (const Early& early : m_early) {
        if (early.reply) {
            early.reply->abort();
            delete early.reply;
        }
    }
    m_early.clear();
}

void HttpClient::DropPrefetches(const UrlMatch& matches) {
    // Runs backwards, so that removing an entry does not shift those still to be looked at.
    for (qsizetype i = m_early.size() - 1; i >= 0; --i) {
        const Early& early = m_early.at(i);
        if (!matches(early.url))
            continue;
        if (early.reply) {
            early.reply->abort();
            delete early.reply;
        }
        m_early.removeAt(i);
    }
    StartWaitingPrefetches();
}

HttpClient::~HttpClient() {
    DropPrefetches();
    m_cookieFile.reset(); // saves, while the jar is still there
}

SharedCookieJar& HttpClient::Jar() {
    if (auto* jar = qobject_cast<SharedCookieJar*>(m_manager.cookieJar()))
        return *jar;
    // Read out before the swap, because setCookieJar deletes the former jar and its cookies would
    // go with it.
    const QList<QNetworkCookie> current = SharedCookieJar::CookiesOf(*m_manager.cookieJar());
    auto* jar = new SharedCookieJar;
    jar->SetCookies(current);
    m_manager.setCookieJar(jar); // the manager owns it and drops the old one
    return *jar;
}

void HttpClient::UseCookieFile(const QString& path) {
    if (!m_cookieFile)
        m_cookieFile = std::make_unique<ClientCookieFile>(path, Jar());
}

bool HttpClient::RefreshCookies() {
    return m_cookieFile && m_cookieFile->Refresh();
}

void HttpClient::SaveCookies() {
    if (m_cookieFile)
        m_cookieFile->Save();
}

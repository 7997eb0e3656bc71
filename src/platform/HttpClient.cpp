#include "platform/HttpClient.h"

#include "platform/ClientCookieFile.h"
#include "platform/KeptCopies.h"
#include "platform/SharedCookieJar.h"

#include <QHash>
#include <QNetworkRequest>

#include <algorithm>
#include <utility>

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

QNetworkReply* HttpClient::Send(const QUrl& url, std::chrono::milliseconds limit) {
    // A login passed in another process (the browser window) counts for this very request;
    // the file is read only when it has changed.
    if (m_cookieFile)
        m_cookieFile->Refresh();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    const bool kept = m_copies && m_copies->Keeps(url);
    // Other handlers run while the copy's lock is waited for.
    const std::optional<KeptCopy> copy = kept ? m_copies->Load(url, limit) : std::nullopt;
    if (copy && !copy->etag.isEmpty())
        request.setRawHeader("If-None-Match", copy->etag);
    if (copy && !copy->lastModified.isEmpty())
        request.setRawHeader("If-Modified-Since", copy->lastModified);
    QNetworkReply* reply = m_manager.get(request);
    reply->setReadBufferSize(m_answerLimit + 1);
    if (m_cookieFile) {
        // Connected before anyone else: the file is saved when the reply's reader learns of it.
        // A reply given up without finishing tells nothing; the file's own gathering saves then.
        m_underWay << reply;
        connect(reply, &QNetworkReply::finished, this, &HttpClient::OnSettled);
    }
    if (kept)
        reply->setProperty(kKeptUrl, url);
    if (copy)
        reply->setProperty(kKeptBody, copy->body);
    return reply;
}

void HttpClient::KeepCopies(const QString& folder, const QList<QUrl>& addresses,
                            Shutdown& shutdown) {
    if (m_copies)
        return;
    m_copies = std::make_unique<KeptCopies>(folder, addresses, m_answerLimit, shutdown);
    m_copies->SetLockWait(m_lockLimit);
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
    const auto within = [limit](qint64 spentMs) {
        if (limit == std::chrono::milliseconds::max())
            return QDeadlineTimer(QDeadlineTimer::Forever);
        return QDeadlineTimer(std::max<qint64>(0, limit.count() - spentMs), Qt::PreciseTimer);
    };
    for (qsizetype i = 0; i < m_early.size(); ++i) {
        const Early& early = m_early.at(i);
        if (early.sending || (early.matches ? !early.matches(url) : early.url != url))
            continue;
        if (!early.reply) {
            // Still in line: sent now as the step's own request.
            m_early.removeAt(i);
            const QDeadlineTimer deadline = within(0);
            const Sent sent{Send(url, limit), deadline};
            StartWaitingPrefetches();
            return sent;
        }
        const qint64 answeredAfter = *early.answeredAfterMs;
        const Sent sent{early.reply, within(early.sent.elapsed()),
                        answeredAfter >= 0 && answeredAfter > limit.count()};
        m_early.removeAt(i);
        StartWaitingPrefetches();
        return sent;
    }
    // The limit runs from here: a wait for a kept copy's lock is part of it.
    const QDeadlineTimer deadline = within(0);
    return {Send(url, limit), deadline};
}

void HttpClient::Prefetch(const QUrl& url, UrlMatch matches) {
    Early early;
    early.serial = ++m_serials;
    early.url = url;
    early.matches = std::move(matches);
    m_early.append(std::move(early));
    StartWaitingPrefetches();
}

qsizetype HttpClient::EarlyIndex(quint64 serial) const {
    for (qsizetype i = 0; i < m_early.size(); ++i) {
        if (m_early.at(i).serial == serial)
            return i;
    }
    return -1;
}

void HttpClient::StartWaitingPrefetches() {
    // One at a time, counted afresh: a send may wait for a kept copy's lock, and handlers
    // that run meanwhile may take, drop or add requests.
    for (;;) {
        qsizetype running = 0;
        QHash<QString, qsizetype> perHost;
        for (const Early& early : std::as_const(m_early)) {
            if (early.reply || early.sending) {
                ++running;
                ++perHost[ConnectionKey(early.url)];
            }
        }
        qsizetype next = -1;
        for (qsizetype i = 0; i < m_early.size() && running < kPrefetchWindow; ++i) {
            const Early& early = m_early.at(i);
            if (!early.reply && !early.sending &&
                perHost.value(ConnectionKey(early.url)) < kPrefetchesPerHost) {
                next = i;
                break;
            }
        }
        if (next < 0)
            return;
        Early& waiting = m_early[next];
        waiting.sending = true;
        waiting.sent.start();
        const quint64 serial = waiting.serial;
        const QUrl url = waiting.url;
        QNetworkReply* reply = Send(url, m_lockLimit);
        const qsizetype at = EarlyIndex(serial);
        if (at < 0) { // dropped while it was being sent
            reply->abort();
            delete reply;
            continue;
        }
        Early& early = m_early[at];
        early.sending = false;
        early.reply = reply;
        early.answeredAfterMs = std::make_shared<qint64>(-1);
        connect(
            reply, &QNetworkReply::finished, reply,
            [answered = early.answeredAfterMs, sent = early.sent] { *answered = sent.elapsed(); });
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

void HttpClient::UseCookieFile(const QString& path, Shutdown& shutdown) {
    if (m_cookieFile)
        return;
    m_cookieFile = std::make_unique<ClientCookieFile>(path, Jar(), shutdown);
    m_cookieFile->SetLockWait(m_lockLimit);
    // A change between requests comes from outside the fetches (the browser program's pages):
    // saved once the handler that made it has returned.
    const auto changed = [this] {
        if (!IsIdle() || std::exchange(m_saveQueued, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_saveQueued = false;
                if (IsIdle())
                    SaveUnsavedCookies();
            },
            Qt::QueuedConnection);
    };
    connect(&Jar(), &SharedCookieJar::cookieInserted, this, changed);
    connect(&Jar(), &SharedCookieJar::cookieDeleted, this, changed);
}

bool HttpClient::IsIdle() {
    m_underWay.removeIf([](const QPointer<QNetworkReply>& r) { return !r || r->isFinished(); });
    return m_underWay.isEmpty();
}

void HttpClient::OnSettled() {
    if (IsIdle())
        SaveUnsavedCookies();
}

void HttpClient::SaveUnsavedCookies() {
    // Never held up by another process's save: the file's own gathering waits for that one.
    if (m_cookieFile && m_cookieFile->HasUnsaved())
        m_cookieFile->SaveUnlessLocked();
}

bool HttpClient::RefreshCookies() {
    return m_cookieFile && m_cookieFile->Refresh();
}

void HttpClient::SaveCookies() {
    if (m_cookieFile)
        m_cookieFile->Save();
}

void HttpClient::SetLockLimit(std::chrono::milliseconds fetchLimit) {
    m_lockLimit = fetchLimit;
    if (m_cookieFile)
        m_cookieFile->SetLockWait(fetchLimit);
    if (m_copies)
        m_copies->SetLockWait(fetchLimit);
}

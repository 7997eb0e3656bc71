#include "platform/HttpClient.h"

#include "platform/ClientCookieFile.h"
#include "platform/SharedCookieJar.h"

#include <QNetworkRequest>

HttpClient::HttpClient(QString userAgent, Proxy proxy, QObject* parent)
    : QObject(parent)
    , m_userAgent(std::move(userAgent)) {
    if (proxy == Proxy::System)
        m_manager.setProxyFactory(new SystemProxyFactory(Timing().proxyAnswer)); // owned by it
    else
        m_manager.setProxy(QNetworkProxy::NoProxy);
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
// Requests started early at once: the client's connections per host, so that early requests
// for one host never make a request of the current step wait.
constexpr qsizetype kPrefetchWindow = 6;
} // namespace

QNetworkReply* HttpClient::Send(const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    QNetworkReply* reply = m_manager.get(request);
    reply->setReadBufferSize(m_answerLimit + 1);
    return reply;
}

QNetworkReply* HttpClient::Get(const QUrl& url) {
    for (qsizetype i = 0; i < m_early.size(); ++i) {
        const Early& early = m_early.at(i);
        if (early.matches ? !early.matches(url) : early.url != url)
            continue;
        QNetworkReply* reply = early.reply;
        m_early.removeAt(i);
        StartWaitingPrefetches();
        return reply ? reply : Send(url);
    }
    return Send(url);
}

void HttpClient::Prefetch(const QUrl& url, UrlMatch matches) {
    m_early.append({url, std::move(matches), nullptr});
    StartWaitingPrefetches();
}

void HttpClient::StartWaitingPrefetches() {
    qsizetype running = 0;
    for (Early& early : m_early) {
        if (!early.reply && running < kPrefetchWindow)
            early.reply = Send(early.url);
        running += early.reply ? 1 : 0;
    }
}

void HttpClient::RestartPrefetches() {
    for (Early& early : m_early) {
        if (early.reply) {
            early.reply->abort();
            delete early.reply;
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

HttpClient::~HttpClient() {
    DropPrefetches();
    m_cookieFile.reset(); // saves, while the jar is still there
}

SharedCookieJar& HttpClient::Jar() {
    if (auto* jar = qobject_cast<SharedCookieJar*>(m_manager.cookieJar()))
        return *jar;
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

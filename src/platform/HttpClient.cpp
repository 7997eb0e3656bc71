#include "platform/HttpClient.h"

#include "platform/ClientCookieFile.h"
#include "platform/SharedCookieJar.h"

#include <QNetworkProxyFactory>
#include <QNetworkRequest>

namespace {
class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        return QNetworkProxyFactory::systemProxyForQuery(query);
    }
};
} // namespace

HttpClient::HttpClient(QString userAgent, Proxy proxy, QObject* parent)
    : QObject(parent)
    , m_userAgent(std::move(userAgent)) {
    if (proxy == Proxy::System)
        m_manager.setProxyFactory(new SystemProxyFactory); // the manager owns it
    else
        m_manager.setProxy(QNetworkProxy::NoProxy);
    m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QNetworkReply* HttpClient::Get(const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    return m_manager.get(request);
}

HttpClient::~HttpClient() {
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

void HttpClient::RefreshCookies() {
    if (m_cookieFile)
        m_cookieFile->Refresh();
}

void HttpClient::SaveCookies() {
    if (m_cookieFile)
        m_cookieFile->Save();
}

#include "platform/HttpClient.h"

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

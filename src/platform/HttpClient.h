// The application's one HTTP client: one connection pool, one cookie jar, one user agent.
#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>

class HttpClient : public QObject {
    Q_OBJECT
public:
    enum class Proxy { System, None };

    HttpClient(QString userAgent, Proxy proxy, QObject* parent = nullptr);

    // A GET as a browser would send it: redirects followed, cookies from the shared jar.
    QNetworkReply* Get(const QUrl& url);

    QNetworkAccessManager& Manager() { return m_manager; }

private:
    QNetworkAccessManager m_manager;
    QString m_userAgent;
};

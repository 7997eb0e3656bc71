// The application's one HTTP client: one connection pool, one cookie jar, one user agent.
#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>

#include <memory>

class ClientCookieFile;
class SharedCookieJar;

class HttpClient : public QObject {
    Q_OBJECT
public:
    enum class Proxy { System, None };

    HttpClient(QString userAgent, Proxy proxy, QObject* parent = nullptr);
    ~HttpClient() override;

    // A GET as a browser would send it: redirects followed, cookies from the shared jar.
    QNetworkReply* Get(const QUrl& url);

    QNetworkAccessManager& Manager() { return m_manager; }

    // The jar that reports its changes (the web profile and the cookie file follow it); made
    // on first use, taking over what the client holds already.
    SharedCookieJar& Jar();

    // Keeps the cookies in `path`, the file that the program's processes share. Once only.
    void UseCookieFile(const QString& path);
    ClientCookieFile* CookieFile() const { return m_cookieFile.get(); }
    // No-ops without a cookie file.
    void RefreshCookies();
    void SaveCookies();

private:
    QNetworkAccessManager m_manager;
    QString m_userAgent;
    std::unique_ptr<ClientCookieFile> m_cookieFile;
};

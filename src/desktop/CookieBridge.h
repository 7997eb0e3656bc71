// Keeps the web profile's cookie store and the HTTP client's jar the same, both ways, so a
// login or check passed in the browser lets the next fetch through and the other way round.
#pragma once

#include "platform/HttpClient.h"

#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWebEngineCookieStore;
class SharedCookieJar;

// The web store reports no stored cookies when asked for them, so the jar keeps its own copy
// in `cookieFile` between runs; at start it is read into the jar and handed to the web store.
class CookieBridge : public QObject {
public:
    CookieBridge(QWebEngineCookieStore& store, HttpClient& http, QString cookieFile,
                 QObject* parent = nullptr);
    ~CookieBridge() override;

private:
    void OnWebCookieAdded(const QNetworkCookie& cookie);
    void OnWebCookieRemoved(const QNetworkCookie& cookie);
    void OnJarCookieInserted(const QNetworkCookie& cookie);
    void OnJarCookieDeleted(const QNetworkCookie& cookie);
    void SetInWebStore(const QNetworkCookie& cookie);
    void Save();

    QPointer<QWebEngineCookieStore> m_store;
    QPointer<SharedCookieJar> m_jar;
    QString m_cookieFile;
    QTimer m_saveSoon;
    bool m_writingJar = false; // the jar's reports of our own writes are not sent back
};

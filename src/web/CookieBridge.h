// Keeps the web profile's cookie store and the HTTP client's jar the same, both ways, so a
// login or check passed in the browser lets the next fetch through and the other way round.
#pragma once

#include "platform/HttpClient.h"

#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QString>

class QWebEngineCookieStore;
class SharedCookieJar;

// The web store reports no stored cookies when asked for them, so the client's cookie file
// (HttpClient::UseCookieFile, which its owner opens first) carries them between runs; at start
// the jar's cookies are handed to the web store.
class CookieBridge : public QObject {
public:
    CookieBridge(QWebEngineCookieStore& store, HttpClient& http, QObject* parent = nullptr);
    ~CookieBridge() override;

private:
    void OnWebCookieAdded(const QNetworkCookie& cookie);
    void OnWebCookieRemoved(const QNetworkCookie& cookie);
    void OnJarCookieInserted(const QNetworkCookie& cookie);
    void OnJarCookieDeleted(const QNetworkCookie& cookie);
    void SetInWebStore(const QNetworkCookie& cookie);

    QPointer<QWebEngineCookieStore> m_store;
    QPointer<SharedCookieJar> m_jar;
    bool m_writingJar = false; // the jar's reports of our own writes are not sent back
};

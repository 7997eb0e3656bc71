// The application's one web profile: persistent in a folder of its own, sending the HTTP
// client's user agent, its cookies mirrored into the client's jar. Made on first use.
#pragma once

#include "platform/HttpClient.h"
#include "platform/WebProfileFolder.h"

#include <QString>

#include <memory>

class CookieBridge;
class QWebEngineProfile;

// Every page and view of the profile must be gone before this object is destroyed, and this
// object before the application object, or the profile's disk data is not written out.
class WebProfile {
public:
    // The client's cookies last between runs in the shared cookie file when its owner keeps
    // them there (HttpClient::UseCookieFile with ClientCookieFilePath(folder)), and come and
    // go another way otherwise (the browser program's messages).
    WebProfile(QString folder, QString userAgent, HttpClient& http);
    ~WebProfile();
    WebProfile(const WebProfile&) = delete;
    WebProfile& operator=(const WebProfile&) = delete;

    // Starts the web engine on the first call, which takes a moment.
    QWebEngineProfile* Profile();
    bool IsCreated() const { return m_profile != nullptr; }

private:
    QString m_folder;
    QString m_userAgent;
    HttpClient& m_http;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<CookieBridge> m_bridge; // declared after the profile: destroyed first
};

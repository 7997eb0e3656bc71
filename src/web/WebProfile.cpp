#include "web/WebProfile.h"

#include "web/CookieBridge.h"

#include <QDir>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

WebProfile::WebProfile(QString folder, QString userAgent, HttpClient& http)
    : m_folder(std::move(folder))
    , m_userAgent(std::move(userAgent))
    , m_http(http) {}

WebProfile::~WebProfile() {
    m_bridge.reset();
    m_profile.reset();
}

QWebEngineProfile* WebProfile::Profile() {
    if (m_profile)
        return m_profile.get();
    QDir().mkpath(m_folder);
    // Logins and history: the user's alone.
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A named profile keeps its data on disk; the default one is off the record.
    m_profile = std::make_unique<QWebEngineProfile>(QStringLiteral("web"));
    m_profile->setPersistentStoragePath(m_folder);
    m_profile->setCachePath(WebCacheFolder(m_folder));
    // Session cookies end as a browser's do: the engine keeps none on disk, and the shared
    // cookie file, which carries them between the program's processes, drops them once no
    // process has written it for some hours.
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    if (!m_userAgent.isEmpty())
        m_profile->setHttpUserAgent(m_userAgent);
    // Only web pages are shown; should a local page ever load, it reaches neither other local
    // files nor the web.
    QWebEngineSettings* web = m_profile->settings();
    web->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    web->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    m_bridge = std::make_unique<CookieBridge>(*m_profile->cookieStore(), m_http);
    return m_profile.get();
}

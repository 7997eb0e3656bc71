#include "platform/ClientCookieFile.h"

#include "platform/SharedCookieJar.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <chrono>

namespace {

using namespace std::chrono_literals;

QByteArray KeyOf(const QNetworkCookie& cookie) {
    return cookie.name() + '\0' + cookie.domain().toUtf8() + '\0' + cookie.path().toUtf8();
}

bool Expired(const QNetworkCookie& cookie, const QDateTime& now) {
    return !cookie.isSessionCookie() && cookie.expirationDate() <= now;
}

QList<QNetworkCookie> ReadCookies(const QString& path) {
    QList<QNetworkCookie> cookies;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cookies;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(line);
        for (const QNetworkCookie& cookie : parsed) {
            if (!cookie.domain().isEmpty() && !Expired(cookie, now))
                cookies << cookie;
        }
    }
    return cookies;
}

} // namespace

ClientCookieFile::ClientCookieFile(QString path, SharedCookieJar& jar, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_jar(jar) {
    // What the jar holds already (fetches before the file was opened) is this process's own.
    const QList<QNetworkCookie> current = jar.Cookies();
    Refresh();
    for (const QNetworkCookie& cookie : current) {
        jar.insertCookie(cookie);
        m_pending.insert(KeyOf(cookie), cookie);
    }
    connect(&jar, &SharedCookieJar::cookieInserted, this, &ClientCookieFile::OnInserted);
    connect(&jar, &SharedCookieJar::cookieDeleted, this, &ClientCookieFile::OnDeleted);
    m_saveSoon.setSingleShot(true);
    m_saveSoon.setInterval(1s);
    connect(&m_saveSoon, &QTimer::timeout, this, &ClientCookieFile::Save);
}

ClientCookieFile::~ClientCookieFile() {
    Save();
}

bool ClientCookieFile::Refresh() {
    const QFileInfo info(m_path);
    const QDateTime time = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    if (time == m_stampTime && size == m_stampSize)
        return false;
    m_stampTime = time;
    m_stampSize = size;
    return Apply(ReadCookies(m_path));
}

bool ClientCookieFile::Apply(const QList<QNetworkCookie>& fileCookies) {
    QHash<QByteArray, QByteArray> seen;
    bool changed = false;
    m_applying = true;
    for (const QNetworkCookie& cookie : fileCookies) {
        const QByteArray key = KeyOf(cookie);
        const QByteArray raw = cookie.toRawForm(QNetworkCookie::Full);
        seen.insert(key, raw);
        if (m_pending.contains(key) || m_seen.value(key) == raw)
            continue; // our own change waits to be saved, or nothing changed there
        const std::optional<QNetworkCookie> stored = m_jar.Find(cookie);
        if (!stored || stored->toRawForm(QNetworkCookie::Full) != raw) {
            m_jar.insertCookie(cookie);
            changed = true;
        }
    }
    // Gone from the file: another process removed it (or it expired there).
    for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it) {
        if (seen.contains(it.key()) || m_pending.contains(it.key()))
            continue;
        const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(it.value());
        for (const QNetworkCookie& cookie : parsed)
            changed = m_jar.deleteCookie(cookie) || changed;
    }
    m_applying = false;
    m_seen = seen;
    return changed;
}

bool ClientCookieFile::Save() {
    m_saveSoon.stop();
    if (m_path.isEmpty())
        return false;
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QLockFile lock(m_path + u".lock");
    lock.setStaleLockTime(10s);
    if (!lock.tryLock(5s))
        return false;

    const QList<QNetworkCookie> fileCookies = ReadCookies(m_path);
    Apply(fileCookies);
    if (m_pending.isEmpty())
        return true;

    QHash<QByteArray, QNetworkCookie> merged;
    QList<QByteArray> order;
    for (const QNetworkCookie& cookie : fileCookies) {
        const QByteArray key = KeyOf(cookie);
        if (!merged.contains(key))
            order << key;
        merged.insert(key, cookie);
    }
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (!it.value()) {
            merged.remove(it.key());
            continue;
        }
        if (!merged.contains(it.key()))
            order << it.key();
        merged.insert(it.key(), *it.value());
    }

    QByteArray lines;
    QHash<QByteArray, QByteArray> seen;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QByteArray& key : order) {
        const auto it = merged.constFind(key);
        if (it == merged.cend() || Expired(*it, now))
            continue;
        const QByteArray raw = it->toRawForm(QNetworkCookie::Full);
        lines += raw + '\n';
        seen.insert(key, raw);
    }
    QSaveFile file(m_path);
    // Logins: on POSIX systems readable by the user alone; on Windows the folder lies in the
    // user's own profile, which others cannot read.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(lines);
    if (!file.commit())
        return false;
    const QFileInfo written(m_path);
    m_stampTime = written.lastModified();
    m_stampSize = written.size();
    m_seen = seen;
    m_pending.clear();
    return true;
}

void ClientCookieFile::OnInserted(const QNetworkCookie& cookie) {
    if (m_applying)
        return;
    m_pending.insert(KeyOf(cookie), cookie);
    m_saveSoon.start();
}

void ClientCookieFile::OnDeleted(const QNetworkCookie& cookie) {
    if (m_applying)
        return;
    m_pending.insert(KeyOf(cookie), std::nullopt);
    m_saveSoon.start();
}

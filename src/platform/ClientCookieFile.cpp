#include "platform/ClientCookieFile.h"

#include "platform/SharedCookieJar.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <chrono>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

using namespace std::chrono_literals;

// As browsers keep them: a site cannot push out every other site's cookies, and the file
// stays small however many a site sets. The oldest go first.
constexpr int kCookiesPerDomain = 180;
constexpr int kCookiesInAll = 3000;
// Far above 3 000 cookies; a bigger file is read from its newest end only.
constexpr qint64 kFileBytes = 4 * 1024 * 1024;
// Session cookies end once no process of the program has written the file for this long,
// as a browser's end when the browser ends.
constexpr auto kSessionEnds = std::chrono::hours(12);
// A lock file this old that holds no owner is a crash between making and writing it.
constexpr auto kTornLockAge = 100ms;
// What a save waits for another process's lock: the length of a fetch.
constexpr auto kLockWait = std::chrono::minutes(1);

const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

QByteArray KeyOf(const QNetworkCookie& cookie) {
    return SharedCookieJar::KeyOf(cookie);
}

bool Expired(const QNetworkCookie& cookie, const QDateTime& now) {
    return !cookie.isSessionCookie() && cookie.expirationDate() <= now;
}

QString DomainOf(const QNetworkCookie& cookie) {
    QString domain = cookie.domain().toLower();
    if (domain.startsWith(u'.'))
        domain.remove(0, 1);
    return domain;
}

// `cookies` oldest first: the newest of each domain and in all are kept, in their order.
QList<QNetworkCookie> Capped(const QList<QNetworkCookie>& cookies) {
    QHash<QString, int> perDomain;
    QList<bool> keep(cookies.size(), false);
    int kept = 0;
    for (qsizetype i = cookies.size() - 1; i >= 0 && kept < kCookiesInAll; --i) {
        int& count = perDomain[DomainOf(cookies.at(i))];
        if (count >= kCookiesPerDomain)
            continue;
        ++count;
        ++kept;
        keep[i] = true;
    }
    QList<QNetworkCookie> capped;
    capped.reserve(kept);
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (keep.at(i))
            capped << cookies.at(i);
    }
    return capped;
}

void MakeOwnerOnly(const QString& path) {
    if ((QFile::permissions(path) & ~kOwnerOnly) != QFile::Permissions())
        QFile::setPermissions(path, kOwnerOnly);
}

void MakeFolderOwnerOnly(const QString& folder) {
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if ((QFile::permissions(folder) & ~owner) != QFile::Permissions())
        QFile::setPermissions(folder, owner);
}

// The cookies of the file, oldest first, each once (its last line wins), capped.
QList<QNetworkCookie> ReadCookies(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    MakeOwnerOnly(path); // logins, even in a file that another program left readable
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool sessionOver =
        QFileInfo(path).lastModified().toUTC().addSecs(
            std::chrono::duration_cast<std::chrono::seconds>(kSessionEnds).count()) < now;
    if (file.size() > kFileBytes) {
        file.seek(file.size() - kFileBytes);
        file.readLine(); // the rest of a line cut by the seek
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    QList<QNetworkCookie> cookies;
    QHash<QByteArray, qsizetype> at;
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(line);
        for (const QNetworkCookie& cookie : parsed) {
            if (cookie.domain().isEmpty() || Expired(cookie, now) ||
                (sessionOver && cookie.isSessionCookie()))
                continue;
            const QByteArray key = KeyOf(cookie);
            if (const auto it = at.constFind(key); it != at.cend())
                cookies[*it] = QNetworkCookie(); // an older line of the same cookie
            at.insert(key, cookies.size());
            cookies << cookie;
        }
    }
    cookies.removeIf([](const QNetworkCookie& c) { return c.name().isEmpty(); });
    return Capped(cookies);
}

} // namespace

ClientCookieFile::ClientCookieFile(QString path, SharedCookieJar& jar, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_jar(jar)
    , m_lockWait(kLockWait) {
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

ClientCookieFile::Stamp ClientCookieFile::StampOf(const QString& path) {
    Stamp stamp;
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.identity = qint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.time = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return stamp;
    stamp.size = info.size();
    stamp.time = info.lastModified().toMSecsSinceEpoch();
#endif
    return stamp;
}

bool ClientCookieFile::Refresh() {
    const Stamp stamp = StampOf(m_path);
    if (stamp == m_stamp)
        return false;
    m_stamp = stamp;
    return Apply(ReadCookies(m_path));
}

bool ClientCookieFile::Apply(const QList<QNetworkCookie>& fileCookies) {
    QHash<QByteArray, QByteArray> seen;
    QList<QNetworkCookie> changed;
    QList<QNetworkCookie> removed;
    // One look at the jar for all of them: a copy for every cookie would make a big file's
    // loading take minutes.
    QHash<QByteArray, QByteArray> stored;
    const QList<QNetworkCookie> jarCookies = m_jar.Cookies();
    for (const QNetworkCookie& cookie : jarCookies)
        stored.insert(KeyOf(cookie), cookie.toRawForm(QNetworkCookie::Full));
    for (const QNetworkCookie& cookie : fileCookies) {
        const QByteArray key = KeyOf(cookie);
        const QByteArray raw = cookie.toRawForm(QNetworkCookie::Full);
        seen.insert(key, raw);
        if (m_pending.contains(key) || m_seen.value(key) == raw)
            continue; // our own change waits to be saved, or nothing changed there
        if (stored.value(key) != raw)
            changed << cookie;
    }
    // Gone from the file: another process removed it (or it expired there).
    for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it) {
        if (seen.contains(it.key()) || m_pending.contains(it.key()) || !stored.contains(it.key()))
            continue;
        removed << QNetworkCookie::parseCookies(it.value());
    }
    m_applying = true;
    const bool jarChanged = m_jar.Merge(changed, removed);
    m_applying = false;
    m_seen = seen;
    return jarChanged;
}

bool ClientCookieFile::Lock(QLockFile& lock) {
    lock.setStaleLockTime(10s);
    const QString lockPath = m_path + u".lock";
    QDeadlineTimer deadline(m_lockWait);
    for (;;) {
        if (lock.tryLock(50))
            return true;
        if (lock.error() != QLockFile::LockFailedError)
            return false;
        // Empty or cut short: no process can own it, and it would block every save for the
        // stale time. Looked at twice, so a lock being written just now is left alone.
        qint64 pid = 0;
        QString host;
        QString application;
        const auto age = [&lockPath] {
            return QFileInfo(lockPath).lastModified().msecsTo(QDateTime::currentDateTime());
        };
        if (!lock.getLockInfo(&pid, &host, &application) && age() >= kTornLockAge.count() &&
            !lock.getLockInfo(&pid, &host, &application) && age() >= kTornLockAge.count()) {
            lock.removeStaleLockFile();
            continue;
        }
        if (deadline.hasExpired())
            return false;
    }
}

bool ClientCookieFile::Save() {
    m_saveSoon.stop();
    if (m_path.isEmpty())
        return false;
    const bool saved = Write();
    if (!saved && !m_pending.isEmpty()) {
        // Kept for the next try; the user should know that a login may be lost.
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        std::fprintf(stderr, "%s: the cookies could not be saved in %s\n",
                     program.toUtf8().constData(), QFile::encodeName(m_path).constData());
    }
    return saved;
}

bool ClientCookieFile::Write() {
    const QFileInfo info(m_path);
    // No folder means no file to take in: a run without cookies leaves the user's data alone.
    if (m_pending.isEmpty() && !info.dir().exists())
        return true;
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    MakeFolderOwnerOnly(info.absolutePath());
    QLockFile lock(m_path + u".lock");
    if (!Lock(lock))
        return false;

    const QList<QNetworkCookie> fileCookies = ReadCookies(m_path);
    Apply(fileCookies);
    if (m_pending.isEmpty())
        return true;

    // Oldest first: the file's order, and this process's changes as the newest.
    QList<QNetworkCookie> merged;
    merged.reserve(fileCookies.size() + m_pending.size());
    for (const QNetworkCookie& cookie : fileCookies) {
        if (!m_pending.contains(KeyOf(cookie)))
            merged << cookie;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (it.value() && !Expired(*it.value(), now))
            merged << *it.value();
    }
    merged = Capped(merged);

    QByteArray lines;
    QHash<QByteArray, QByteArray> seen;
    for (const QNetworkCookie& cookie : std::as_const(merged)) {
        const QByteArray raw = cookie.toRawForm(QNetworkCookie::Full);
        lines += raw + '\n';
        seen.insert(KeyOf(cookie), raw);
    }
    QSaveFile file(m_path);
    // Logins: on POSIX systems readable by the user alone; on Windows the folder lies in the
    // user's own profile, which others cannot read.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(kOwnerOnly);
    file.write(lines);
    if (!file.commit())
        return false;
    m_stamp = StampOf(m_path);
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

#include "platform/ClientCookieFile.h"
#include "platform/FileNotes.h"

#include "platform/ReplaceFile.h"
#include "platform/SharedCookieJar.h"
#include "platform/StandardErrorNote.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <chrono>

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
// What a save waits for another process's lock: the length of a fetch.
constexpr auto kLockWait = std::chrono::minutes(1);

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

void MakeFolderOwnerOnly(const QString& folder) {
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if ((QFile::permissions(folder) & ~owner) != QFile::Permissions())
        QFile::setPermissions(folder, owner);
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

ClientCookieFile::ClientCookieFile(QString path, SharedCookieJar& jar, Shutdown& shutdown,
                                   QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_jar(jar)
    , m_lockWait(kLockWait)
    , m_locks(shutdown) {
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

QList<QNetworkCookie> ClientCookieFile::ReadCookies() {
    // Logins: the file is made the user's alone even when another program left it readable.
    const PlainFileRead read =
        ReadPlainFile(m_path, kFileBytes, ReadPart::NewestEnd, ReadRights::OwnerOnly);
    if (read.outcome == PlainFileRead::Outcome::Read) {
        m_saidUnread = false;
    } else if (read.outcome != PlainFileRead::Outcome::Missing && !m_saidUnread) {
        m_saidUnread = true;
        NoteOnStandardError(
            read.outcome == PlainFileRead::Outcome::NotAPlainFile
                ? FileNotes::tr("the cookie file %1 is %2, not a plain file: no cookies are "
                                "taken from it")
                      .arg(Native(m_path), NameOf(read.kind))
                : FileNotes::tr("the cookie file %1 cannot be read: no cookies are taken from it")
                      .arg(Native(m_path)));
    }
    if (read.outcome != PlainFileRead::Outcome::Read)
        return {};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool sessionOver =
        read.stamp.Modified().addSecs(
            std::chrono::duration_cast<std::chrono::seconds>(kSessionEnds).count()) < now;
    QList<QByteArray> lines = read.bytes.split('\n');
    if (read.cut && !lines.isEmpty())
        lines.removeFirst(); // the rest of a line cut at the start
    QList<QNetworkCookie> cookies;
    QHash<QByteArray, qsizetype> at;
    for (const QByteArray& raw : std::as_const(lines)) {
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

bool ClientCookieFile::Refresh() {
    const FileStamp stamp = StampOfEntry(m_path);
    if (stamp == m_stamp)
        return false;
    m_stamp = stamp;
    return Apply(ReadCookies());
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

bool ClientCookieFile::Save() {
    m_saveSoon.stop();
    if (m_path.isEmpty())
        return false;
    if (m_saving)
        return false; // the save under way takes this change in once it has the lock
    m_saving = true;
    QString problem;
    const bool saved = Write(problem);
    m_saving = false;
    if (saved) {
        m_saidUnsaved = false;
    } else if (!m_pending.isEmpty() && !m_saidUnsaved) {
        // Kept for the next try; the user should know that a login may be lost.
        m_saidUnsaved = true;
        NoteOnStandardError(
            problem.isEmpty()
                ? FileNotes::tr("the cookies could not be saved in %1").arg(Native(m_path))
                : FileNotes::tr("the cookies could not be saved in %1: %2")
                      .arg(Native(m_path), problem));
    }
    return saved;
}

bool ClientCookieFile::SaveUnlessLocked() {
    if (m_path.isEmpty() || m_saving || m_pending.isEmpty())
        return false;
    m_saveSoon.stop();
    m_saving = true;
    const std::chrono::milliseconds wait = std::exchange(m_lockWait, 0ms);
    QString problem;
    bool held = false;
    const bool saved = Write(problem, &held);
    m_lockWait = wait;
    m_saving = false;
    if (saved) {
        m_saidUnsaved = false;
        return true;
    }
    if (held) {
        m_saveSoon.start();
        return false;
    }
    if (!m_pending.isEmpty() && !m_saidUnsaved) {
        m_saidUnsaved = true;
        NoteOnStandardError(u"the cookies could not be saved in " + Native(m_path) +
                            (problem.isEmpty() ? QString() : u": " + problem));
    }
    return false;
}

bool ClientCookieFile::Write(QString& problem, bool* held) {
    const QFileInfo info(m_path);
    // No folder means no file to take in: a run without cookies leaves the user's data alone.
    if (m_pending.isEmpty() && !info.dir().exists())
        return true;
    if (!QDir().mkpath(info.absolutePath())) {
        problem = FileNotes::tr("the folder %1 cannot be made").arg(Native(info.absolutePath()));
        return false;
    }
    MakeFolderOwnerOnly(info.absolutePath());
    QLockFile lock(m_path + u".lock");
    lock.setStaleLockTime(10s);
    if (const LockResult taken = m_locks.Take(lock, m_lockWait); !taken.Taken()) {
        problem = taken.problem;
        if (held)
            *held = taken.outcome == LockResult::Outcome::Held;
        return false;
    }

    const QList<QNetworkCookie> fileCookies = ReadCookies();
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
    // Logins: on POSIX systems readable by the user alone; on Windows the folder lies in the
    // user's own profile, which others cannot read.
    if (!ReplaceWithNewFile(m_path, {lines}, NewFileRights::OwnerOnly)) {
        problem = KindOfEntry(m_path) == FileKind::Folder
                      ? FileNotes::tr("%1 is a folder").arg(Native(m_path))
                      : FileNotes::tr("it could not be written");
        return false;
    }
    m_stamp = StampOfEntry(m_path);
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

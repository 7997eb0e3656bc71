// Answers kept between runs with the validators their server sent (ETag, Last-Modified), in
// one folder that every process of the program shares: asking again costs a 304 answer when
// nothing changed, and the kept copy stands in for the body.
#pragma once

#include "platform/LockWait.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <optional>

class QLockFile;
class Shutdown;

struct KeptCopy {
    QByteArray etag;         // as the server sent it, quotes included; may be empty
    QByteArray lastModified; // the same
    QByteArray body;
};

// Only a plain file is taken for a copy: anything else at a copy's place (a folder, a pipe, a
// link) is removed when the folder allows it, else passed over, and the file fetched whole;
// said once a run. A copy is replaced by a new file, never written through a link.
class KeptCopies {
public:
    // How long a reader or writer waits for another process's lock, at most.
    static constexpr std::chrono::milliseconds kLockWait{2000};

    // Copies of `addresses` only, none longer than `maxBytes`; lock waits end at once when
    // `shutdown` is asked for.
    KeptCopies(QString folder, QList<QUrl> addresses, qint64 maxBytes, Shutdown& shutdown);

    bool Keeps(const QUrl& url) const { return m_addresses.contains(url); }
    const QString& Folder() const { return m_folder; }
    // The file that holds the copy of `url`.
    QString PathOf(const QUrl& url) const;

    // The copy as it stands; no value when none is kept, or when the one kept is not whole
    // (its recorded length or checksum does not match), which is then removed. Its lock is
    // waited for `wait` at most, and never longer than kLockWait and SetLockWait's limit.
    std::optional<KeptCopy> Load(const QUrl& url, std::chrono::milliseconds wait = kLockWait);
    // Replaces the copy in one rename, so a reader finds the old copy or the new one. False
    // when it could not be written or `copy` carries no usable validator.
    bool Store(const QUrl& url, const KeptCopy& copy);
    void Drop(const QUrl& url);

    // The limit of the fetches that the copies serve: no lock wait runs longer.
    void SetLockWait(std::chrono::milliseconds wait) { m_lockWait = std::min(wait, kLockWait); }

    // Whether a validator can be kept and sent back as it came: no line break or NUL in it.
    static bool UsableValidator(const QByteArray& value);

private:
    // Takes the lock of the copy at `path`; said once a run when it cannot be taken.
    bool Lock(QLockFile& lock, const QString& path, std::chrono::milliseconds wait);
    // False when something other than a plain file stands at `path` and stays there.
    bool ClearNonFile(const QString& path);
    void SayOnce(const QString& path, const QString& text);

    QString m_folder;
    QList<QUrl> m_addresses;
    qint64 m_maxBytes;
    std::chrono::milliseconds m_lockWait = kLockWait;
    LockWait m_locks;
    QSet<QString> m_passedOver; // places whose non-file could not be removed: not looked at again
    QSet<QString> m_said;       // places said on standard error this run
};

// The user's folder for kept copies: inside the local cache folder (on Windows under
// %LOCALAPPDATA%), the same for the window and the command line. Needs the application's
// name set first.
QString UserKeptCopiesFolder();

// The HTTP client's cookies in a file that every process of the program shares, so that a
// login passed in the window serves the command line and the other way round.
#pragma once

#include "platform/LockWait.h"
#include "platform/PlainFile.h"

#include <QByteArray>
#include <QHash>
#include <QNetworkCookie>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

class QLockFile;
class SharedCookieJar;
class Shutdown;

// Each process merges only its own changes into the file, under a lock, and takes in what the
// others saved when asked to; nobody overwrites the whole file with an old copy. Only a plain
// file is read (anything else at its place counts as no file, said once), and a save puts a
// new file in its place, never writing through a link.
class ClientCookieFile : public QObject {
public:
    // Reads the file into `jar` (the file's cookies first, so the jar's own newer ones win).
    // A save's wait for the lock ends at once when `shutdown` is asked for.
    ClientCookieFile(QString path, SharedCookieJar& jar, Shutdown& shutdown,
                     QObject* parent = nullptr);
    ~ClientCookieFile() override; // saves what is left

    const QString& Path() const { return m_path; }
    // How long changes are gathered before they are saved.
    void SetSaveDelay(std::chrono::milliseconds delay) { m_saveSoon.setInterval(delay); }

    // Takes in what other processes saved since the last look; true when the jar changed. The
    // file is read only when its change time or size moved since it was last read or written.
    bool Refresh();
    // Merges this process's changes into the file, the newest last, at most about 180 cookies
    // a domain and 3 000 in all (the oldest go). False when the file could not be written:
    // said on standard error once until a save succeeds again, the changes kept for the next
    // try. A save asked for while one waits for the lock is left to that one.
    bool Save();
    // This process's changes that no save has taken yet.
    bool HasUnsaved() const { return !m_pending.isEmpty(); }
    // The same save, without waiting for a lock that another process holds: then nothing is
    // said and the changes wait for the next save, which the gathering makes soon.
    bool SaveUnlessLocked();

    // How long a save waits for another process's lock before it gives up (and says so): the
    // limit of a fetch, a minute unless set.
    void SetLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }

private:
    // The file's cookies, oldest first, each once (its last line wins), capped; nothing when
    // no plain file is there (said once).
    QList<QNetworkCookie> ReadCookies();
    bool Apply(const QList<QNetworkCookie>& fileCookies); // true when the jar changed
    bool Write(QString& problem, bool* held = nullptr);
    void OnInserted(const QNetworkCookie& cookie);
    void OnDeleted(const QNetworkCookie& cookie);

    QString m_path;
    SharedCookieJar& m_jar;
    // This process's changes since its last save; no value: the cookie was removed.
    QHash<QByteArray, std::optional<QNetworkCookie>> m_pending;
    QHash<QByteArray, QByteArray> m_seen; // the file as last read or written, by key
    bool m_applying = false;              // the jar's reports of the file's cookies
    QTimer m_saveSoon;
    FileStamp m_stamp; // the file when last read or written
    std::chrono::milliseconds m_lockWait;
    LockWait m_locks;
    bool m_saving = false;      // a save waits for the lock; handlers run meanwhile
    bool m_saidUnsaved = false; // since the last save that succeeded
    bool m_saidUnread = false;  // since the last plain file that was read
};

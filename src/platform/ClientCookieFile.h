// The HTTP client's cookies in a file that every process of the program shares, so that a
// login passed in the window serves the command line and the other way round.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QNetworkCookie>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

class SharedCookieJar;

// Each process merges only its own changes into the file, under a lock, and takes in what the
// others saved when asked to; nobody overwrites the whole file with an old copy.
class ClientCookieFile : public QObject {
public:
    // Reads the file into `jar` (the file's cookies first, so the jar's own newer ones win).
    ClientCookieFile(QString path, SharedCookieJar& jar, QObject* parent = nullptr);
    ~ClientCookieFile() override; // saves what is left

    const QString& Path() const { return m_path; }
    // How long changes are gathered before they are saved.
    void SetSaveDelay(std::chrono::milliseconds delay) { m_saveSoon.setInterval(delay); }

    // Takes in what other processes saved since the last look; true when the jar changed. The
    // file is read only when its change time or size moved since it was last read or written.
    bool Refresh();
    // Merges this process's changes into the file. False when the file could not be written
    // (the changes are kept for the next try).
    bool Save();

private:
    bool Apply(const QList<QNetworkCookie>& fileCookies); // true when the jar changed
    void OnInserted(const QNetworkCookie& cookie);
    void OnDeleted(const QNetworkCookie& cookie);

    QString m_path;
    SharedCookieJar& m_jar;
    // This process's changes since its last save; no value: the cookie was removed.
    QHash<QByteArray, std::optional<QNetworkCookie>> m_pending;
    QHash<QByteArray, QByteArray> m_seen; // the file as last read or written, by key
    bool m_applying = false;              // the jar's reports of the file's cookies
    QTimer m_saveSoon;
    QDateTime m_stampTime; // the file's change time and size when last read or written
    qint64 m_stampSize = -1;
};

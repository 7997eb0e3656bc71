// Answers kept between runs with the validators their server sent (ETag, Last-Modified), in
// one folder that every process of the program shares: asking again costs a 304 answer when
// nothing changed, and the kept copy stands in for the body.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

struct KeptCopy {
    QByteArray etag;         // as the server sent it, quotes included; may be empty
    QByteArray lastModified; // the same
    QByteArray body;
};

class KeptCopies {
public:
    // Copies of `addresses` only, none longer than `maxBytes`.
    KeptCopies(QString folder, QList<QUrl> addresses, qint64 maxBytes);

    bool Keeps(const QUrl& url) const { return m_addresses.contains(url); }
    const QString& Folder() const { return m_folder; }
    // The file that holds the copy of `url`.
    QString PathOf(const QUrl& url) const;

    // The copy as it stands; no value when none is kept, or when the one kept is not whole
    // (its recorded length or checksum does not match), which is then removed.
    std::optional<KeptCopy> Load(const QUrl& url) const;
    // Replaces the copy in one rename, so a reader finds the old copy or the new one. False
    // when it could not be written or `copy` carries no usable validator.
    bool Store(const QUrl& url, const KeptCopy& copy) const;
    void Drop(const QUrl& url) const;

    // Whether a validator can be kept and sent back as it came: no line break or NUL in it.
    static bool UsableValidator(const QByteArray& value);

private:
    QString m_folder;
    QList<QUrl> m_addresses;
    qint64 m_maxBytes;
};

// The user's folder for kept copies: inside the local cache folder (on Windows under
// %LOCALAPPDATA%), the same for the window and the command line. Needs the application's
// name set first.
QString UserKeptCopiesFolder();

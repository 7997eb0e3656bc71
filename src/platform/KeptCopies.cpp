/*
 * Keeps one file for each address: a text head with the address, both validators, the body's
 * length and its SHA-256, then a blank line and the raw body. Store writes it through QSaveFile;
 * Load reads it through Parse and hands the copy out only when address, length and checksum agree,
 * and otherwise removes the file, so damage costs one full download. Load, Store and Drop take the
 * same lock file beside the copy before they read, replace or remove it, and do without when they
 * cannot get it.
 */
#include "platform/KeptCopies.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The first line of a copy. Parse refuses a file that begins otherwise, so changing this text
// discards the copies written before.
const QByteArray kMagic = QByteArrayLiteral("vorlena-kept-copy 1");
constexpr qsizetype kMaxValidatorBytes = 1024;
// Room for the lines before the body: the address and both validators at their longest.
constexpr qint64 kMaxHeadBytes = 16 * 1024;

QByteArray Checksum(const QByteArray& body) {
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

// Writers take it in turn; readers take it too, since on Windows a file held open for
// reading cannot be replaced. A holder that died leaves a stale lock, taken over at once.
class CopyLock {
public:
    explicit CopyLock(const QString& path)
        : m_lock(path + u".lock") {
        m_lock.setStaleLockTime(10s);
        // Holds the caller up for 2 s at most; after that Held() is false and the caller must
        // leave the file alone. QLockFile unlocks when it is destroyed, so the lock lasts as long
        // as this object.
        m_held = m_lock.tryLock(2s);
    }
    bool Held() const { return m_held; }

private:
    QLockFile m_lock;
    bool m_held = false;
};

struct Parsed {
    QByteArray url;
    KeptCopy copy;
    // Stays -1 when the head has no length line; no body has that size, so Load refuses the file.
    qint64 length = -1;
    QByteArray checksum;
};

// The first blank line ends the head, so the body may contain blank lines of its own. Unknown
// names are passed over and missing ones leave their field at its default; whether the result is
// usable is for Load to judge.
std::optional<Parsed> Parse(const QByteArray& file) {
    const qsizetype headEnd = file.indexOf("\n\n");
    if (headEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = file.left(headEnd).split('\n');
    if (lines.isEmpty() || lines.first() != kMagic)
        return std::nullopt;
    Parsed parsed;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        // Only the first space divides, so a value keeps its own: the line etag "a b" yields "a b"
        // with its quotes.
        const qsizetype space = line.indexOf(' ');
        const QByteArray name = space < 0 ? line : line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (name == "url")
            parsed.url = value;
        else if (name == "etag")
            parsed.copy.etag = value;
        else if (name == "last-modified")
            parsed.copy.lastModified = value;
        else if (name == "length") {
            bool ok = false;
            parsed.length = value.toLongLong(&ok);
            if (!ok)
                return std::nullopt;
        } else if (name == "sha256")
            parsed.checksum = value;
    }
    parsed.copy.body = file.mid(headEnd + 2);
    return parsed;
}

} // namespace

KeptCopies::KeptCopies(QString folder, QList<QUrl> addresses, qint64 maxBytes)
    : m_folder(std::move(folder))
    , m_addresses(std::move(addresses))
    , m_maxBytes(maxBytes) {}

QString KeptCopies::PathOf(const QUrl& url) const {
    // The file's own name for whoever looks into the folder, and a digest of the whole
    // address, since two hosts may publish files of the same name.
    QString name = url.fileName();
    // Only ASCII letters, digits, dot, underscore and hyphen stay: "my list.txt" becomes
    // "mylist.txt". Names that become equal this way still differ in the digest.
    name.removeIf([](QChar c) {
        return !(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'_' && c != u'-';
    });
    const QByteArray digest =
        QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(m_folder).filePath(name + u'-' + QString::fromLatin1(digest) + u".copy");
}

// The head is read line by line, so a line break inside a value would cut it short or end the head
// early. An empty value passes here; Load and Store refuse a copy only when both validators are
// empty.
bool KeptCopies::UsableValidator(const QByteArray& value) {
    return value.size() <= kMaxValidatorBytes && !value.contains('\n') && !value.contains('\r') &&
           !value.contains('\0');
}

std::optional<KeptCopy> KeptCopies::Load(const QUrl& url) const {
    if (!Keeps(url))
        return std::nullopt;
    const QString path = PathOf(url);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const CopyLock lock(path);
    if (!lock.Held())
        return std::nullopt; // asked for whole, as if nothing were kept
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Judged by size before reading, so an overgrown file is not taken into memory.
    if (file.size() > m_maxBytes + kMaxHeadBytes) {
        // Closed first, because Windows does not remove a file that is still open here.
        file.close();
        QFile::remove(path);
        return std::nullopt;
    }
    const std::optional<Parsed> parsed = Parse(file.readAll());
    file.close();
    const bool whole =
        parsed && parsed->url == url.toEncoded() && parsed->length == parsed->copy.body.size() &&
        parsed->checksum == Checksum(parsed->copy.body) && UsableValidator(parsed->copy.etag) &&
        UsableValidator(parsed->copy.lastModified) &&
        !(parsed->copy.etag.isEmpty() && parsed->copy.lastModified.isEmpty());
    if (!whole) {
        QFile::remove(path);
        return std::nullopt;
    }
    return parsed->copy;
}

bool KeptCopies::Store(const QUrl& url, const KeptCopy& copy) const {
    // Without a validator a copy could not be confirmed by a 304, so it is not worth keeping.
    if (!Keeps(url) || copy.body.size() > m_maxBytes || !UsableValidator(copy.etag) ||
        !UsableValidator(copy.lastModified) || (copy.etag.isEmpty() && copy.lastModified.isEmpty()))
        return false;
    if (!QDir().mkpath(m_folder))
        return false;
    const QString path = PathOf(url);
    const CopyLock lock(path);
    if (!lock.Held())
        return false;
    QByteArray head = kMagic + '\n';
    head += "url " + url.toEncoded() + '\n';
    head += "etag " + copy.etag + '\n';
    head += "last-modified " + copy.lastModified + '\n';
    head += "length " + QByteArray::number(copy.body.size()) + '\n';
    // The double line break ends this line and makes the blank one at which Parse splits.
    head += "sha256 " + Checksum(copy.body) + "\n\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(head);
    file.write(copy.body);
    // Fails if one of the writes above failed, which is why their results are not looked at; the
    // former copy then stays in place.
    return file.commit();
}

void KeptCopies::Drop(const QUrl& url) const {
    const QString path = PathOf(url);
    if (!Keeps(url) || !QFileInfo::exists(path))
        return;
    const CopyLock lock(path);
    if (lock.Held())
        QFile::remove(path);
}

QString UserKeptCopiesFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/catalogue";
}

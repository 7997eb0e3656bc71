/*
 * Keeps each answer as one file: a text head of named lines, a blank line, then the raw body. Load
 * and Store pass the same gates in turn: the address must be a kept one, its place must hold a
 * plain file or nothing, and the lock beside it must be taken before the copy is read or replaced.
 * Load then accepts only a copy whose head agrees with the address asked for and with the body,
 * and removes one that does not. Places that could not be cleared and notes already given are
 * remembered for the object's life, so neither is repeated.
 */
#include "platform/KeptCopies.h"
#include "platform/FileNotes.h"

#include "platform/PlainFile.h"
#include "platform/ReplaceFile.h"
#include "platform/StandardErrorNote.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <chrono>

namespace {

// Parse compares the whole first line, so changing this text makes Load discard the copies already
// on disk.
const QByteArray kMagic = QByteArrayLiteral("vorlena-kept-copy 1");
constexpr qsizetype kMaxValidatorBytes = 1024;
// Room for the lines before the body: the address and both validators at their longest.
constexpr qint64 kMaxHeadBytes = 16 * 1024;

QByteArray Checksum(const QByteArray& body) {
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

struct Parsed {
    QByteArray url;
    KeptCopy copy;
    // Stays -1 when the head has no length line; no body has that size, so Load then refuses the
    // copy.
    qint64 length = -1;
    QByteArray checksum;
};

std::optional<Parsed> Parse(const QByteArray& file) {
    // Only the first blank line counts, so the body may hold blank lines of its own. An empty
    // validator makes no blank line, since its name and a space are still written.
    const qsizetype headEnd = file.indexOf("\n\n");
    if (headEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = file.left(headEnd).split('\n');
    if (lines.isEmpty() || lines.first() != kMagic)
        return std::nullopt;
    Parsed parsed;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        // Split at the first space only: "last-modified Wed, 21 Oct" gives the value "Wed, 21
        // Oct", and "etag " gives an empty one.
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

KeptCopies::KeptCopies(QString folder, QList<QUrl> addresses, qint64 maxBytes, Shutdown& shutdown)
    : m_folder(std::move(folder))
    , m_addresses(std::move(addresses))
    , m_maxBytes(maxBytes)
    , m_locks(shutdown) {}

QString KeptCopies::PathOf(const QUrl& url) const {
    // The file's own name for whoever looks into the folder, and a digest of the whole
    // address, since two hosts may publish files of the same name.
    QString name = url.fileName();
    // Leaves no path separator in the name: "list (1).json" becomes "list1.json". The name may end
    // up empty; the digest still tells the files apart.
    name.removeIf([](QChar c) {
        return !(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'_' && c != u'-';
    });
    const QByteArray digest =
        QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(m_folder).filePath(name + u'-' + QString::fromLatin1(digest) + u".copy");
}

// A line break would end the value's line in the head and turn the rest into another field. An
// empty value passes, so Load and Store check separately that at least one validator is there.
bool KeptCopies::UsableValidator(const QByteArray& value) {
    return value.size() <= kMaxValidatorBytes && !value.contains('\n') && !value.contains('\r') &&
           !value.contains('\0');
}

void KeptCopies::SayOnce(const QString& path, const QString& text) {
    if (!m_said.contains(path)) {
        m_said.insert(path);
        NoteOnStandardError(text);
    }
}

bool KeptCopies::ClearNonFile(const QString& path) {
    if (m_passedOver.contains(path))
        return false;
    const FileKind kind = KindOfEntry(path);
    if (kind == FileKind::Missing || kind == FileKind::PlainFile)
        return true;
    // A copy is only a cache: whatever stands in its place goes, when the folder lets it.
    if (RemoveEntry(path)) {
        SayOnce(path, FileNotes::tr("%1 is %2, not a kept copy: removed, and the catalogue file "
                                    "fetched whole")
                          .arg(Native(path), NameOf(kind)));
        return true;
    }
    m_passedOver.insert(path);
    SayOnce(path, FileNotes::tr("%1 is %2, not a kept copy, and cannot be removed: the catalogue "
                                "file is fetched whole")
                      .arg(Native(path), NameOf(kind)));
    return false;
}

// Writers take it in turn; readers take it too, since on Windows a file held open for
// reading cannot be replaced. A holder that died leaves a stale lock, taken over at once.
bool KeptCopies::Lock(QLockFile& lock, const QString& path, std::chrono::milliseconds wait) {
    const QString lockPath = path + u".lock";
    if (!ClearNonFile(lockPath))
        return false;
    // After ten seconds a lock counts as stale even if its holder still runs, so work under it
    // must stay well below that.
    lock.setStaleLockTime(10000);
    const LockResult taken = m_locks.Take(lock, std::min(wait, m_lockWait));
    // A wait cut short by the shutdown is no trouble with the copy, so nothing is said.
    if (!taken.Taken() && taken.outcome != LockResult::Outcome::ShuttingDown)
        SayOnce(
            lockPath,
            FileNotes::tr("the kept copy %1 is not used: %2; the catalogue file is fetched whole")
                .arg(Native(path), taken.problem));
    return taken.Taken();
}

std::optional<KeptCopy> KeptCopies::Load(const QUrl& url, std::chrono::milliseconds wait) {
    if (!Keeps(url))
        return std::nullopt;
    const QString path = PathOf(url);
    // Looked at before locking, so an address without a copy costs no lock file and no wait.
    if (KindOfEntry(path) == FileKind::Missing || !ClearNonFile(path))
        return std::nullopt;
    QLockFile lock(path + u".lock");
    if (!Lock(lock, path, wait))
        return std::nullopt; // asked for whole, as if nothing were kept
    const PlainFileRead read = ReadPlainFile(path, m_maxBytes + kMaxHeadBytes, ReadPart::Whole);
    switch (read.outcome) {
    case PlainFileRead::Outcome::Read:
        break;
    case PlainFileRead::Outcome::NotAPlainFile: // put there since it was looked at
        ClearNonFile(path);
        return std::nullopt;
    case PlainFileRead::Outcome::TooLarge:
        RemoveEntry(path);
        return std::nullopt;
    // Left in place: a failed read does not show that the copy is damaged.
    case PlainFileRead::Outcome::Missing:
    case PlainFileRead::Outcome::Unreadable:
        return std::nullopt;
    }
    const std::optional<Parsed> parsed = Parse(read.bytes);
    // The address is compared too, as the file name carries only 16 digits of its digest. A head
    // saying 5000 over a body of 4200 bytes fails on length.
    const bool whole =
        parsed && parsed->url == url.toEncoded() && parsed->length == parsed->copy.body.size() &&
        parsed->checksum == Checksum(parsed->copy.body) && UsableValidator(parsed->copy.etag) &&
        UsableValidator(parsed->copy.lastModified) &&
        !(parsed->copy.etag.isEmpty() && parsed->copy.lastModified.isEmpty());
    if (!whole) {
        RemoveEntry(path);
        return std::nullopt;
    }
    return parsed->copy;
}

bool KeptCopies::Store(const QUrl& url, const KeptCopy& copy) {
    // Refused before anything on disk is touched; a body of exactly m_maxBytes is still kept.
    if (!Keeps(url) || copy.body.size() > m_maxBytes || !UsableValidator(copy.etag) ||
        !UsableValidator(copy.lastModified) || (copy.etag.isEmpty() && copy.lastModified.isEmpty()))
        return false;
    // The lock file lies in this folder too, so the folder must exist before Lock is called.
    if (!QDir().mkpath(m_folder))
        return false;
    const QString path = PathOf(url);
    QLockFile lock(path + u".lock");
    // A folder at the copy's place would take no file; a link or a pipe is replaced anyway.
    if (!ClearNonFile(path) || !Lock(lock, path, kLockWait))
        return false;
    // kMagic must come first and the empty line last; Parse takes the lines between in any order.
    QByteArray head = kMagic + '\n';
    head += "url " + url.toEncoded() + '\n';
    head += "etag " + copy.etag + '\n';
    head += "last-modified " + copy.lastModified + '\n';
    head += "length " + QByteArray::number(copy.body.size()) + '\n';
    head += "sha256 " + Checksum(copy.body) + "\n\n";
    return ReplaceWithNewFile(path, {head, copy.body}, NewFileRights::AsTheFolderGives);
}

void KeptCopies::Drop(const QUrl& url) {
    const QString path = PathOf(url);
    if (!Keeps(url) || KindOfEntry(path) == FileKind::Missing || m_passedOver.contains(path))
        return;
    QLockFile lock(path + u".lock");
    // Without the lock the copy stays, as another process may be reading or replacing it.
    if (Lock(lock, path, kLockWait))
        RemoveEntry(path);
}

QString UserKeptCopiesFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/catalogue";
}

#include "platform/PlainFile.h"

#include <QFile>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Read in pieces, so that a file that grows while it is read costs no more than its cap.
constexpr qint64 kPiece = 1 << 20;

#ifdef Q_OS_WIN
const wchar_t* Wide(const QString& path) {
    return reinterpret_cast<const wchar_t*>(path.utf16());
}

qint64 NanosecondsSinceEpoch(const FILETIME& time) {
    // 100-nanosecond steps since 1601-01-01.
    constexpr qint64 kEpochSteps = 116444736000000000LL;
    const qint64 steps = (qint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (steps - kEpochSteps) * 100;
}

FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
    FileStamp stamp;
    stamp.identity = (qint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.time = NanosecondsSinceEpoch(info.ftLastWriteTime);
    return stamp;
}

// The entry itself, a link's own: no link is followed, and a folder opens too.
HANDLE OpenEntry(const QString& path, DWORD access) {
    return CreateFileW(Wide(path), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
#else
FileStamp StampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.identity = qint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.time = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}
#endif

} // namespace

QDateTime FileStamp::Modified() const {
    if (time < 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(time / 1000000, Qt::UTC);
}

FileStamp StampOfEntry(const QString& path) {
#ifdef Q_OS_WIN
    const HANDLE entry = OpenEntry(path, 0);
    if (entry == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool known = GetFileInformationByHandle(entry, &info) != 0;
    CloseHandle(entry);
    return known ? StampOf(info) : FileStamp();
#else
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return StampOf(info);
#endif
}

PlainFileRead ReadPlainFile(const QString& path, qint64 maxBytes, ReadPart part,
                            ReadRights rights) {
    using Outcome = PlainFileRead::Outcome;
    PlainFileRead read;
    const auto refuse = [&read](Outcome outcome, FileKind kind) {
        read.outcome = outcome;
        read.kind = kind;
        read.bytes.clear();
        return read;
    };
    // The most that is read: one byte past the cap tells a whole read that it is too large.
    const qint64 wanted = part == ReadPart::Whole ? maxBytes + 1 : maxBytes;
    qint64 size = 0;
#ifdef Q_OS_WIN
    Q_UNUSED(rights); // the user's own folders keep others out
    const HANDLE file = OpenEntry(path, GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE) {
        if (IsMissing(GetLastError()))
            return refuse(Outcome::Missing, FileKind::Missing);
        const FileKind kind = KindOfEntry(path);
        return refuse(kind == FileKind::PlainFile ? Outcome::Unreadable : Outcome::NotAPlainFile,
                      kind);
    }
    struct Closer {
        HANDLE handle;
        ~Closer() { CloseHandle(handle); }
    } closer{file};
    // A pipe or a console device is no disk file, whatever its name.
    if (const DWORD type = GetFileType(file); type != FILE_TYPE_DISK)
        return refuse(Outcome::NotAPlainFile,
                      type == FILE_TYPE_PIPE ? FileKind::Pipe : FileKind::Device);
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(file, &info))
        return refuse(Outcome::Unreadable, FileKind::PlainFile);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return refuse(Outcome::NotAPlainFile, FileKind::Link);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return refuse(Outcome::NotAPlainFile, FileKind::Folder);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        return refuse(Outcome::NotAPlainFile, FileKind::Device);
    read.stamp = StampOf(info);
    size = read.stamp.size;
    if (part == ReadPart::NewestEnd && size > maxBytes) {
        LARGE_INTEGER start;
        start.QuadPart = size - maxBytes;
        if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
            return refuse(Outcome::Unreadable, FileKind::PlainFile);
        read.cut = true;
    }
    const auto readPiece = [file](char* into, qint64 length) -> qint64 {
        DWORD got = 0;
        if (!ReadFile(file, into, DWORD(length), &got, nullptr))
            return -1;
        return qint64(got);
    };
#else
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened, so that no device is ever opened; the open handle is
    // looked at again, since anything may have been put in its place meanwhile.
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return refuse(Outcome::Missing, FileKind::Missing);
        return refuse(Outcome::Unreadable, FileKind::Other);
    }
    if (const FileKind kind = KindOfPosixMode(entry.st_mode); kind != FileKind::PlainFile)
        return refuse(Outcome::NotAPlainFile, kind);
    // Without O_NONBLOCK a pipe put there meanwhile would wait for a writer for good.
    const int file =
        ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        if (errno == ENOENT)
            return refuse(Outcome::Missing, FileKind::Missing);
        if (errno == ELOOP)
            return refuse(Outcome::NotAPlainFile, FileKind::Link);
        return refuse(Outcome::Unreadable, FileKind::PlainFile);
    }
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{file};
    struct stat info {};
    if (::fstat(file, &info) != 0)
        return refuse(Outcome::Unreadable, FileKind::PlainFile);
    if (const FileKind kind = KindOfPosixMode(info.st_mode); kind != FileKind::PlainFile)
        return refuse(Outcome::NotAPlainFile, kind);
    if (rights == ReadRights::OwnerOnly && (info.st_mode & 077) != 0)
        ::fchmod(file, S_IRUSR | S_IWUSR);
    read.stamp = StampOf(info);
    size = read.stamp.size;
    if (part == ReadPart::NewestEnd && size > maxBytes) {
        if (::lseek(file, off_t(size - maxBytes), SEEK_SET) < 0)
            return refuse(Outcome::Unreadable, FileKind::PlainFile);
        read.cut = true;
    }
    const auto readPiece = [file](char* into, qint64 length) -> qint64 {
        for (;;) {
            const ssize_t got = ::read(file, into, size_t(length));
            if (got >= 0 || errno != EINTR)
                return qint64(got);
        }
    };
#endif
    read.kind = FileKind::PlainFile;
    read.bytes.reserve(qsizetype(std::min(std::max<qint64>(size, 0), wanted)));
    while (read.bytes.size() < wanted) {
        const qint64 length = std::min<qint64>(kPiece, wanted - read.bytes.size());
        const qsizetype at = read.bytes.size();
        read.bytes.resize(at + qsizetype(length));
        const qint64 got = readPiece(read.bytes.data() + at, length);
        if (got < 0)
            return refuse(Outcome::Unreadable, FileKind::PlainFile);
        read.bytes.resize(at + qsizetype(got));
        if (got == 0)
            break;
    }
    if (part == ReadPart::Whole && read.bytes.size() > maxBytes)
        return refuse(Outcome::TooLarge, FileKind::PlainFile);
    read.outcome = Outcome::Read;
    return read;
}

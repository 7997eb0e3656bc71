#include "platform/ReplaceFile.h"

#include "platform/FileKind.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::filesystem::path NativePath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

#ifdef Q_OS_WIN
// The pointer leads into `path` itself and is good only while that string lives unchanged.
const wchar_t* Wide(const QString& path) {
    return reinterpret_cast<const wchar_t*>(path.utf16());
}
#else
// Between the two calls the file has both names, so it is never without one.
bool LinkThenUnlink(const QByteArray& from, const QByteArray& to) {
    // link() never follows `to`: any entry there, a dangling link too, makes it fail.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}
#endif

// A name beside `path` that nothing else is likely to take; the file is made exclusively anyway.
QString NewFileNameBeside(const QString& path) {
    return path + u".new-" +
           QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0');
}

#ifdef Q_OS_WIN
// The new file, written whole and flushed to the disk; false when any part failed.
bool WriteNewFile(const QString& name, const QList<QByteArrayView>& parts, bool* taken) {
    const HANDLE file = CreateFileW(Wide(name), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *taken = GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS;
        return false;
    }
    bool written = true;
    for (const QByteArrayView& part : parts) {
        const char* data = part.data();
        qsizetype left = part.size();
        while (written && left > 0) {
            DWORD done = 0;
            const DWORD chunk = DWORD(std::min<qsizetype>(left, 1 << 20));
            written = WriteFile(file, data, chunk, &done, nullptr) && done > 0;
            data += done;
            left -= done;
        }
    }
    written = written && FlushFileBuffers(file);
    return CloseHandle(file) && written;
}
#else
bool WriteNewFile(const QString& name, const QList<QByteArrayView>& parts, bool owner,
                  bool* taken) {
    const int file =
        ::open(QFile::encodeName(name).constData(),
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, owner ? 0600 : 0666);
    if (file < 0) {
        *taken = errno == EEXIST;
        return false;
    }
    bool written = true;
    for (const QByteArrayView& part : parts) {
        const char* data = part.data();
        qsizetype left = part.size();
        while (written && left > 0) {
            const ssize_t done = ::write(file, data, size_t(left));
            if (done < 0 && errno == EINTR)
                continue;
            written = done > 0;
            data += done;
            left -= done;
        }
    }
    written = written && ::fsync(file) == 0;
    return ::close(file) == 0 && written;
}
#endif

} // namespace

bool ReplaceWithNewFile(const QString& path, const QList<QByteArrayView>& parts,
                        NewFileRights rights) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = NewFileNameBeside(path);
        bool taken = false;
#ifdef Q_OS_WIN
        Q_UNUSED(rights); // the folder's inherited rights: the user's own profile
        const bool written = WriteNewFile(name, parts, &taken);
#else
        const bool written = WriteNewFile(name, parts, rights == NewFileRights::OwnerOnly, &taken);
#endif
        if (taken)
            continue;
        // rename() and MoveFileEx replace the entry at `path` itself, a link included.
        if (written && ReplaceFileAtomically(name, path))
            return true;
        QFile::remove(name);
        return false;
    }
    return false;
}

bool RemoveEntry(const QString& path) {
    // Links are removed, never followed, at any depth; nobody's rights are changed on the way
    // (QDir::removeRecursively makes what it cannot remove writable, through links too).
    std::error_code error;
    std::filesystem::remove_all(NativePath(path), error);
    return KindOfEntry(path) == FileKind::Missing;
}

bool ReplaceFileAtomically(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    return MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
           0;
#else
    std::error_code error;
    std::filesystem::rename(NativePath(from), NativePath(to), error);
    return !error;
#endif
}

bool MoveFileWithoutReplacing(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    // Without MOVEFILE_REPLACE_EXISTING an existing entry stops it, and without
    // MOVEFILE_COPY_ALLOWED it never copies.
    return MoveFileExW(Wide(from), Wide(to), MOVEFILE_WRITE_THROUGH) != 0;
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    // Only a file system that does not know the flag gets the second way.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
#endif
    return LinkThenUnlink(source, target);
#endif
}

bool EntryExists(const QString& path) {
    const QFileInfo info(path);
    // exists() looks through a link to its target, so a dangling one needs the second test.
    return info.exists() || info.isSymLink();
}

// Compares the files on disk, not the spelling of the paths; a path that is missing gives false.
bool IsSameExistingFile(const QString& a, const QString& b) {
    std::error_code error;
    const bool same = std::filesystem::equivalent(NativePath(a), NativePath(b), error);
    return !error && same;
}

QString FollowSymbolicLinks(const QString& path) {
    // As many steps as the system itself takes before it calls the links a loop.
    constexpr int MaxSteps = 40;
    QString current = QFileInfo(path).absoluteFilePath();
    for (int step = 0; step < MaxSteps; ++step) {
        const QFileInfo info(current);
        // Unlike isSymLink(), this does not count Windows shortcut files (.lnk) as links.
        if (!info.isSymbolicLink())
            return current;
        current = info.symLinkTarget();
        if (current.isEmpty())
            return {};
    }
    return {};
}

int HardLinkCount(const QString& path) {
#ifdef Q_OS_WIN
    // Access 0 suffices for reading attributes, and the backup flag lets a folder be opened too.
    const HANDLE file =
        CreateFileW(Wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION information = {};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    return known ? int(information.nNumberOfLinks) : 0;
#else
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return int(status.st_nlink);
#endif
}

bool CopyAccessRights(const QString& model, const QString& file) {
#ifdef Q_OS_WIN
    // The folder's inherited rights are the file's; only the read-only mark is the file's own.
    const DWORD attributes = GetFileAttributesW(Wide(model));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD current = GetFileAttributesW(Wide(file));
    if (current == INVALID_FILE_ATTRIBUTES)
        return false;
    // Takes the read-only bit from `model` and the others from `file`: a hidden, writable file
    // stays hidden and becomes read-only if `model` is.
    const DWORD wanted =
        (current & ~DWORD(FILE_ATTRIBUTE_READONLY)) | (attributes & FILE_ATTRIBUTE_READONLY);
    return wanted == current || SetFileAttributesW(Wide(file), wanted) != 0;
#else
    struct stat status = {};
    if (::stat(QFile::encodeName(model).constData(), &status) != 0)
        return false;
    // The mask keeps the set-user-ID, set-group-ID and sticky bits of `model` from being passed
    // on.
    return ::chmod(QFile::encodeName(file).constData(), status.st_mode & 0777) == 0;
#endif
}

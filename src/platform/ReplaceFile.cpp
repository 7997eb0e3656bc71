/*
 * Puts finished files in place through the system's own rename, and answers questions about the
 * entries that such a move may meet: links, shared files, access rights. Failures come back as
 * false, 0 or an empty string, without the reason. Answers are read from the disk at the moment of
 * the call and may be outdated right after. MoveFileWithoutReplacing therefore leaves the test for
 * an existing entry to the system call and does not ask EntryExists first.
 */
#include "platform/ReplaceFile.h"

#include <QFile>
#include <QFileInfo>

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

} // namespace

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

#include "platform/FileKind.h"
#include "platform/FileNotes.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

#ifdef Q_OS_WIN
FileKind KindOfAttributes(DWORD attributes, bool followed) {
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileKind::Missing;
    if (!followed && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return FileKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return FileKind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return FileKind::Device;
    return FileKind::PlainFile;
}
#endif

} // namespace

#ifndef Q_OS_WIN
FileKind KindOfPosixMode(unsigned int mode) {
    if (S_ISREG(mode))
        return FileKind::PlainFile;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::Device;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    if (S_ISLNK(mode))
        return FileKind::Link;
    return FileKind::Other;
}
#endif

FileKind KindOfFile(const QString& path) {
#ifdef Q_OS_WIN
    return KindOfAttributes(GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.utf16())),
                            true);
#else
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return FileKind::Missing;
    return KindOfPosixMode(status.st_mode);
#endif
}

FileKind KindOfEntry(const QString& path) {
#ifdef Q_OS_WIN
    // GetFileAttributes looks at the entry itself: a link's own attributes carry the mark.
    return KindOfAttributes(GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.utf16())),
                            false);
#else
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return FileKind::Missing;
    return KindOfPosixMode(status.st_mode);
#endif
}

QString NameOf(FileKind kind) {
    switch (kind) {
    case FileKind::Missing:
        return FileNotes::tr("nothing");
    case FileKind::PlainFile:
        return FileNotes::tr("a plain file");
    case FileKind::Folder:
        return FileNotes::tr("a folder");
    case FileKind::Pipe:
        return FileNotes::tr("a pipe");
    case FileKind::Device:
        return FileNotes::tr("a device");
    case FileKind::Socket:
        return FileNotes::tr("a socket");
    case FileKind::Link:
        return FileNotes::tr("a link");
    case FileKind::Other:
        break;
    }
    return FileNotes::tr("a special file");
}

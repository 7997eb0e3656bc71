/*
 * Wraps the platform's rename and file identity calls, reporting failure as false instead of
 * throwing.
 */
#include "batch/ReplaceFile.h"

#include <QFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

std::filesystem::path NativePath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

bool ReplaceFileAtomically(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    // Without MOVEFILE_COPY_ALLOWED the call fails across volumes instead of falling back to a
    // copy, which would not be a single step.
    return MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                       reinterpret_cast<const wchar_t*>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    std::error_code error;
    std::filesystem::rename(NativePath(from), NativePath(to), error);
    return !error;
#endif
}

bool MoveFileWithoutReplacing(const QString& from, const QString& to) {
    // Qt refuses to rename onto an existing file (and on Linux asks the kernel not to).
    return QFile::rename(from, to);
}

bool IsSameExistingFile(const QString& a, const QString& b) {
    std::error_code error;
    // The overload with an error code does not throw when a path is missing, and the error then
    // makes the answer false.
    const bool same = std::filesystem::equivalent(NativePath(a), NativePath(b), error);
    return !error && same;
}

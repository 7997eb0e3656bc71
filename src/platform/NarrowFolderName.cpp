/*
 * Finds bytes by which a C library can open a folder through a narrow name. NarrowFolderName tries
 * the folder's own name, then its short name, and returns empty bytes when neither can be encoded
 * without loss. What depends on the system sits behind the two functions of NarrowNames, so the
 * order of choice is the same whichever pair is passed in.
 */
#include "platform/NarrowFolderName.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

NarrowNames SystemNarrowNames() {
    NarrowNames names;
#ifdef Q_OS_WIN
    names.encode = [](const QString& text) -> std::optional<QByteArray> {
        // Handled apart, since WideCharToMultiByte fails on a length of 0.
        if (text.isEmpty())
            return QByteArray();
        const auto* units = reinterpret_cast<const wchar_t*>(text.utf16());
        const int size = int(text.size());
        // No "best fit": a look-alike character would name another folder.
        const DWORD flags = WC_NO_BEST_FIT_CHARS;
        BOOL lost = FALSE;
        // This call only measures. The length is given explicitly, so no terminating null is
        // counted.
        const int needed =
            WideCharToMultiByte(CP_ACP, flags, units, size, nullptr, 0, nullptr, &lost);
        if (needed <= 0 || lost)
            return std::nullopt;
        QByteArray bytes(needed, Qt::Uninitialized);
        WideCharToMultiByte(CP_ACP, flags, units, size, bytes.data(), needed, nullptr, &lost);
        if (lost)
            return std::nullopt;
        return bytes;
    };
    names.shortName = [](const QString& folder) {
        const std::wstring path = QDir::toNativeSeparators(folder).toStdWString();
        const DWORD needed = GetShortPathNameW(path.c_str(), nullptr, 0);
        if (needed == 0)
            return QString();
        std::wstring shortPath(needed, L'\0');
        const DWORD written = GetShortPathNameW(path.c_str(), shortPath.data(), needed);
        // Success returns the length without the terminator, hence less than `needed`; a larger
        // result means that the buffer was too small.
        if (written == 0 || written >= needed)
            return QString();
        return QDir::fromNativeSeparators(QString::fromWCharArray(shortPath.data(), written));
    };
#else
    names.encode = [](const QString& text) -> std::optional<QByteArray> {
        const QByteArray bytes = QFile::encodeName(text);
        // Converting back reveals a loss: a character the encoding lacks does not return as
        // itself.
        if (QFile::decodeName(bytes) != text)
            return std::nullopt;
        return bytes;
    };
    names.shortName = [](const QString&) { return QString(); };
#endif
    return names;
}

QByteArray NarrowFolderName(const QString& folder, const NarrowNames& names) {
    if (folder.isEmpty())
        return {};
    const QString native = QDir::toNativeSeparators(folder);
    if (const auto bytes = names.encode(native))
        return *bytes;
    const QString shortName = names.shortName(folder);
    if (shortName.isEmpty())
        return {};
    if (const auto bytes = names.encode(QDir::toNativeSeparators(shortName)))
        return *bytes;
    return {};
}

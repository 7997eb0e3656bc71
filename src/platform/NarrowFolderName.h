// A folder's name for C libraries that open files through narrow names: on Windows these are
// read in the ANSI code page, so a folder with characters outside it (a Chinese user name on
// a system whose code page lacks them) cannot be named that way, except by its short name.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

struct NarrowNames {
    // The name's exact bytes in the narrow encoding, or none when a character has no code.
    std::function<std::optional<QByteArray>(const QString&)> encode;
    // The folder's short (8.3) name, or empty text when it has none.
    std::function<QString(const QString&)> shortName;
};

// The system's narrow encoding and short names (on Windows the ANSI code page; elsewhere the
// file-name encoding, with no short names).
NarrowNames SystemNarrowNames();

// Narrow bytes that reach `folder` (its name, else its short name), or empty when none does.
QByteArray NarrowFolderName(const QString& folder, const NarrowNames& names = SystemNarrowNames());

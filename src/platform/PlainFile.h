// Reading a file that the program keeps for itself, at a place where anything may stand
// instead (a pipe, a device, a folder, a link left by a crash, a sync tool or a script):
// opened without blocking and without following a link, taken only when the open handle is
// a plain file, and never read past its cap.
#pragma once

#include "platform/FileKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A file as the system describes it, to tell whether it changed since it was last looked at.
struct FileStamp {
    qint64 identity = -1; // the file itself: a file put in its place has another one
    qint64 size = -1;
    qint64 time = -1; // its last change in nanoseconds, as finely as the system keeps it
    bool operator==(const FileStamp&) const = default;
    QDateTime Modified() const; // in UTC; invalid when nothing was there
};

// The entry at `path` itself, a link's own and not what it leads to; all -1 when none.
FileStamp StampOfEntry(const QString& path);

struct PlainFileRead {
    enum class Outcome {
        Read,
        Missing,
        NotAPlainFile, // `kind` says what stood there; it was not read
        TooLarge,      // over the cap (ReadPart::Whole only); nothing kept
        Unreadable,    // a plain file that could not be opened or read
    };
    Outcome outcome = Outcome::Missing;
    FileKind kind = FileKind::Missing;
    QByteArray bytes;
    bool cut = false; // ReadPart::NewestEnd: the bytes before the last `maxBytes` were left out
    FileStamp stamp;  // of the file that was read
};

// How much of a plain file is read: all of it (up to the cap), or its last `maxBytes`.
enum class ReadPart { Whole, NewestEnd };
// Whether reading also takes the file's rights from everybody but its owner (POSIX systems;
// on Windows the user's own folders keep others out).
enum class ReadRights { AsTheyAre, OwnerOnly };

PlainFileRead ReadPlainFile(const QString& path, qint64 maxBytes, ReadPart part,
                            ReadRights rights = ReadRights::AsTheyAre);

// What a directory entry is, so that only plain files are opened as lists and a refusal can
// say what the entry was instead.
#pragma once

#include <QString>

enum class FileKind { Missing, PlainFile, Folder, Pipe, Device, Socket, Link, Other };

// The kind of the entry that `path` leads to (links followed); never opens it, so a pipe
// with no writer cannot hold the caller up.
FileKind KindOfFile(const QString& path);

// The kind of the entry at `path` itself: a symbolic link (or, on Windows, any reparse point)
// is a Link, whatever it leads to. Never opens it.
FileKind KindOfEntry(const QString& path);

// "a folder", "a pipe", … for a note in the user's language (FileNotes).
QString NameOf(FileKind kind);

#ifndef Q_OS_WIN
// The kind that a POSIX mode (stat's st_mode) tells, for readers that look at an open handle.
FileKind KindOfPosixMode(unsigned int mode);
#endif

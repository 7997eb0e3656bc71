// What a directory entry is, so that only plain files are opened as lists and a refusal can
// say what the entry was instead.
#pragma once

#include <QString>

enum class FileKind { Missing, PlainFile, Folder, Pipe, Device, Socket, Other };

// The kind of the entry that `path` leads to (links followed); never opens it, so a pipe
// with no writer cannot hold the caller up.
FileKind KindOfFile(const QString& path);

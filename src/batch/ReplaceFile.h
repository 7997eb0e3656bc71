// Putting a finished file where the user asked for it, without a moment with no file there.
#pragma once

#include <QString>

// Renames `from` to `to` in one step, replacing a file at `to` (rename on POSIX systems,
// MoveFileEx on Windows). Both must be on the same volume.
bool ReplaceFileAtomically(const QString& from, const QString& to);

// Renames `from` to `to` only when nothing is at `to`.
bool MoveFileWithoutReplacing(const QString& from, const QString& to);

// Both paths name one existing file (the same path, a link, or a hard link).
bool IsSameExistingFile(const QString& a, const QString& b);

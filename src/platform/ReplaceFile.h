// Putting a finished file where the user asked for it, without a moment with no file there.
#pragma once

#include <QString>

// Renames `from` to `to` in one step, replacing a file at `to` (rename on POSIX systems,
// MoveFileEx on Windows). Both must be on the same volume.
bool ReplaceFileAtomically(const QString& from, const QString& to);

// Renames `from` to `to` only when no directory entry is at `to`, a dangling link included:
// a rename that cannot replace, never a copy that would write through a link.
bool MoveFileWithoutReplacing(const QString& from, const QString& to);

// Something stands at `path`: a file, a folder, or a link, even one that leads nowhere.
bool EntryExists(const QString& path);

// Both paths name one existing file (the same path, a link, or a hard link).
bool IsSameExistingFile(const QString& a, const QString& b);

// The path that `path` leads to once every symbolic link on the last step is followed; the
// path itself when it is no link. Empty when the links go round in a circle.
QString FollowSymbolicLinks(const QString& path);

// How many directory entries name the file at `path`; 0 when that cannot be told.
int HardLinkCount(const QString& path);

// Gives `file` the access rights of `model` (owner, group, others); true when done.
bool CopyAccessRights(const QString& model, const QString& file);

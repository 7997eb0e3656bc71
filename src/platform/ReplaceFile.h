// Putting a finished file where the user asked for it, without a moment with no file there.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

// Renames `from` to `to` in one step, replacing a file at `to` (rename on POSIX systems,
// MoveFileEx on Windows). Both must be on the same volume.
bool ReplaceFileAtomically(const QString& from, const QString& to);

// Renames `from` to `to` only when no directory entry is at `to`, a dangling link included:
// a rename that cannot replace, never a copy that would write through a link.
bool MoveFileWithoutReplacing(const QString& from, const QString& to);

enum class NewFileRights { AsTheFolderGives, OwnerOnly };
// Writes `parts` into a new file beside `path` and renames it onto `path` in one step: what
// stood there (a file, a link, a pipe) is replaced, never written through, so a link's target
// keeps its text and its rights. False when it could not be written, and nothing is left
// behind then; a folder at `path` is never replaced.
bool ReplaceWithNewFile(const QString& path, const QList<QByteArrayView>& parts,
                        NewFileRights rights);

// Removes what stands at `path`: a folder with all it holds, a link itself (never what it
// leads to), anything else by its name. True when nothing is left there.
bool RemoveEntry(const QString& path);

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

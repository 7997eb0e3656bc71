// The context of the notes on standard error about the program's own files (its kept copies,
// their locks, the cookie file): English in the sources, in the user's language where the
// program installs a translation of them (the command line does).
#pragma once

#include <QCoreApplication>

class FileNotes {
    Q_DECLARE_TR_FUNCTIONS(FileNotes)
};

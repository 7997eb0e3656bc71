// A line for whoever reads the program's standard error (a terminal, a log), about something
// the program could not do with its own files.
#pragma once

#include <QString>

// Writes the program's file name, ": ", `text` and a line end, as the console takes text.
void NoteOnStandardError(const QString& text);

#pragma once

#include <QString>

#include <cstdio>

// What the stand-ins print: UTF-8, flushed at once, because the tests and the demo read their
// lines while they run.
void PrintText(FILE* to, const QString& text);

// Says `message` on standard error after the program's name; the status for main to return.
int FailWith(const QString& message);

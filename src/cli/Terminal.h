// The few things about the process's console that Qt does not say.
#pragma once

// Standard error goes to a terminal (not a file or a pipe).
bool IsStandardErrorTerminal();

// On Windows, makes the console take UTF-8 output and the line-redrawing escape sequences;
// elsewhere terminals already do.
void PrepareConsole();

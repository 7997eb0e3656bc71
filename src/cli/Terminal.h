// The few things about the process's console that Qt does not say.
#pragma once

// Standard error goes to a terminal (not a file or a pipe).
bool IsStandardErrorTerminal();

// Makes a Windows console show UTF-8 output as text; nothing to do elsewhere.
void UseUtf8Console();

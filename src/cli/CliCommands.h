// The command-line program's top level: a parsed command run on the session, within --timeout.
#pragma once

#include "cli/CliArguments.h"
#include "cli/CommandLine.h"

// The exit code (cli/ExitCodes.h).
int RunCliInvocation(const CliInvocation& run, CommandLine& cli);

// Parses `arguments` (the program first) and runs what they ask for: help and version on
// standard output, usage errors on standard error.
int RunCommandLine(const QStringList& arguments, CommandLine& cli);

// The commands of the command-line program on the window's cores.
#pragma once

#include "cli/CliArguments.h"
#include "cli/CliPlatform.h"

// Each returns the exit code (cli/ExitCodes.h).
int RunQueryCommand(const CliInvocation& run, CliPlatform& platform);
int RunReportCommand(const CliInvocation& run, CliPlatform& platform);
int RunBatchCommand(const CliInvocation& run, CliPlatform& platform);
int RunCategoryCommand(const CliInvocation& run, CliPlatform& platform);
int RunSearchCommand(const CliInvocation& run, CliPlatform& platform);

int RunCliInvocation(const CliInvocation& run, CliPlatform& platform);

// Parses `arguments` (the program first) and runs what they ask for: help and version on
// standard output, usage errors on standard error.
int RunCommandLine(const QStringList& arguments, CliPlatform& platform);

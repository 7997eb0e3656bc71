// The command line of vorlena-lookup: one command with its arguments, or help, or a usage
// error. The commands read their own words (cli/CliCommand.h).
#pragma once

#include "cli/CliCommand.h"
#include "platform/Timing.h"

#include <QString>
#include <QStringList>

#include <chrono>

// `arguments` as QCoreApplication::arguments() gives them, the program first.
CliParse ParseCliArguments(const QStringList& arguments);

// The limits of a run with --timeout `limit`: every fetch's wait (start-up and normal) and the
// script-redirect wait at most `limit`; the wait for the user at the browser window stays.
Timing TimingWithFetchLimit(const Timing& base, std::chrono::milliseconds limit);

// What the program's own --help prints.
QString CliOverviewHelp();

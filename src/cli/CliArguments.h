// The command line of vorlena-lookup: one command with its options, or help, or a usage error.
#pragma once

#include "platform/Timing.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

enum class CliCommand { Query, Report, Batch, Category, Search };

struct CliInvocation {
    CliCommand command = CliCommand::Query;
    QString address;      // query (the first address), report
    QStringList words;    // query: addresses, or "-"; category: identifiers; search: texts
    QString kind;         // report: "1" or "2"
    QString urlListFile;  // batch
    QString outputPath;   // batch: empty for the window's folder and name
    bool json = false;    // query, report, category, search
    bool all = false;     // search: every match, not the first 50
    bool open = false;    // batch
    bool browser = false; // query, report, batch
    // query, report, batch: --timeout, the longest wait for one answer; none: the window's
    std::optional<std::chrono::milliseconds> timeout;
    // query, report, batch: --deadline, the longest one address's whole work may take.
    std::optional<std::chrono::milliseconds> deadline;
};

struct CliParse {
    enum class Outcome { Run, Help, Version, UsageError };
    Outcome outcome = Outcome::UsageError;
    CliInvocation invocation; // when Run
    QString text;             // help or version text (standard output), or the error
};

// `arguments` as QCoreApplication::arguments() gives them, the program first.
CliParse ParseCliArguments(const QStringList& arguments);

// The limits of a run with --timeout `limit`: every fetch's wait (start-up and normal) and the
// script-redirect wait at most `limit`; the wait for the user at the browser window stays.
Timing TimingWithFetchLimit(const Timing& base, std::chrono::milliseconds limit);

// What the program's own --help prints.
QString CliOverviewHelp();

// The service's rule table: markers and addresses, fetched afresh for every use.
#pragma once

#include "shell/AppContext.h"

#include <QString>

#include <array>

using RuleTable = std::array<QString, 100>;

// Pairs of value, "#", index, "#"; malformed pairs are dropped, later pairs win.
RuleTable ParseRuleTable(const QString& answer);

// An answer is a rule table when its trimmed text holds the sentinel.
bool IsRuleTableAnswer(const QString& answer);

struct StartupRuleTable {
    RuleTable table;
    bool valid = false;
    bool answered = false; // a service host gave any answer (not: none came at all)
};

// Start-up exchange: short waits, host B on failure, and then B first for the whole run.
StartupRuleTable FetchStartupRuleTable(AppContext& context);

// The t values of a command's two rule-table requests (primary, secondary host).
struct RuleTableStamps {
    qint64 first;
    qint64 second;
};
inline constexpr RuleTableStamps kSingleQueryStamps{19225121, 192212121};
inline constexpr RuleTableStamps kBatchStamps{1993221, 1274333221};
inline constexpr RuleTableStamps kReportStamps{1243221, 1243221};

// A command's rule table, and whether a service host answered at all.
struct CommandRuleTable {
    RuleTable table;       // every entry empty when no answer carried the sentinel
    bool answered = false; // a host gave any answer; false: neither could be reached
};

// A command's exchange: primary host, then secondary, with the installation identifier.
CommandRuleTable FetchCommandRuleTable(const AppContext& context, RuleTableStamps stamps);
inline RuleTable FetchRuleTable(const AppContext& context, RuleTableStamps stamps) {
    return FetchCommandRuleTable(context, stamps).table;
}
inline RuleTable FetchRuleTable(const AppContext& context, qint64 firstStamp, qint64 secondStamp) {
    return FetchRuleTable(context, RuleTableStamps{firstStamp, secondStamp});
}

// The form in which the installation identifier travels: positions 2/11 and 6/15 exchanged.
QString EncodeInstallationId(const QString& id);

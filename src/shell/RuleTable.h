// The service's rule table: markers and addresses, fetched afresh for every use.
#pragma once

#include "session/Session.h"

#include <QString>

#include <array>
#include <cstddef>

using RuleTable = std::array<QString, 100>;

// Where one extraction's markers stand: ExtractByMarkers' first, second and end marker.
struct RuleMarkerEntries {
    std::size_t first;
    std::size_t second;
    std::size_t end;
};

// The entries the program reads, named for what they are for; the value is the entry's number.
// Entry 5: text every genuine product page holds; a page without it goes to the browser.
inline constexpr std::size_t kGenuinePageEntry = 5;
// Entries 5, 6, 7: the category identifier; its first marker is the genuine-page text.
inline constexpr RuleMarkerEntries kCategoryIdEntries{kGenuinePageEntry, 6, 7};
// Entries 8, 9, 10: the product name.
inline constexpr RuleMarkerEntries kProductNameEntries{8, 9, 10};
// Entries 11, 12, 13: the category identifier where entries 5, 6, 7 find none.
inline constexpr RuleMarkerEntries kSecondCategoryIdEntries{11, 12, 13};
inline constexpr std::size_t kTutorialUrlEntry = 14; // entry 14: the tutorial page
inline constexpr std::size_t kBrowserUrlEntry = 17;  // entry 17: the browser window's first page
// Entry 89: the highest list position, counting from 0, that a batch run visits.
inline constexpr std::size_t kLastBatchPositionEntry = 89;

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
StartupRuleTable FetchStartupRuleTable(Session& session);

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
CommandRuleTable FetchCommandRuleTable(const Session& session, RuleTableStamps stamps);
inline RuleTable FetchRuleTable(const Session& session, RuleTableStamps stamps) {
    return FetchCommandRuleTable(session, stamps).table;
}
inline RuleTable FetchRuleTable(const Session& session, qint64 firstStamp, qint64 secondStamp) {
    return FetchRuleTable(session, RuleTableStamps{firstStamp, secondStamp});
}

// The form in which the installation identifier travels: positions 2/11 and 6/15 exchanged.
QString EncodeInstallationId(const QString& id);

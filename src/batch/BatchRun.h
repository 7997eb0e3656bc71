// The second half of the batch command: one lookup per address, one row per address.
#pragma once

#include "batch/BatchUrlList.h"
#include "batch/Spreadsheet.h"
#include "shell/AppContext.h"

#include <QString>
#include <QStringList>

#include <functional>

using BatchProgress = std::function<void(const QString&)>;

// What a run went through, for a front end that reports more than the window shows.
struct BatchRunSummary {
    qsizetype visits = 0;          // addresses the rule table let the run visit
    qsizetype completed = 0;       // of them, how many were done when the run ended
    QStringList withoutPage;       // visited addresses whose page was not obtained
    bool ruleTableMissing = false; // the service gave no rule table (not: a shutdown cut it)
    bool catalogueMissing = false; // the service gave neither catalogue file (likewise)
};

// How many of `count` addresses the run visits when the rule table's highest position reads
// `entry`: up to that position (counting from 0), none when it is negative, all of them when
// it is no whole number at all.
qsizetype BatchVisitCount(const QString& entry, qsizetype count);

// Runs the lookups and fills `sheet`: headers in row 1, address k in row k + 2 (left empty
// when its page was not obtained), then shows it. `progress` receives the busy texts. On
// shutdown no further address is visited, but the rows collected are still shown.
// `visiting` learns, once the rule table has told, which addresses the run will visit.
BatchRunSummary RunBatch(const AppContext& context, const BatchUrlList& list, Spreadsheet& sheet,
                         const BatchProgress& progress,
                         const std::function<void(const QStringList&)>& visiting = {});

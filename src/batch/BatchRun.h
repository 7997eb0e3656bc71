// The second half of the batch command: one lookup per address, one row per address.
#pragma once

#include "batch/BatchUrlList.h"
#include "batch/Spreadsheet.h"
#include "shell/AppContext.h"

#include <QString>

#include <functional>

using BatchProgress = std::function<void(const QString&)>;

// How many of `count` addresses the run visits when the rule table's highest position reads
// `entry`: up to that position (counting from 0), none when it is negative, all of them when
// it is no whole number at all.
qsizetype BatchVisitCount(const QString& entry, qsizetype count);

// Runs the lookups and fills `sheet`: headers in row 1, address k in row k + 2 (left empty
// when its page was not obtained), then shows it. `progress` receives the busy texts. On
// shutdown no further address is visited, but the rows collected are still shown.
void RunBatch(const AppContext& context, const BatchUrlList& list, Spreadsheet& sheet,
              const BatchProgress& progress);

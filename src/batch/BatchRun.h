// The second half of the batch command: one lookup per address, one row per address.
#pragma once

#include "batch/BatchUrlList.h"
#include "batch/Spreadsheet.h"
#include "batch/UndoneReason.h"
#include "fetch/AcquireProductPage.h"
#include "session/Session.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

using BatchProgress = std::function<void(const QString&)>;

// What became of one address of the run.
struct BatchAddressOutcome {
    qsizetype position = 0; // in the list, counting from 0
    QString address;
    PageOutcome page;
    bool cutShort = false;   // the shutdown ended its work: it was neither done nor failed
    bool rowWritten = false; // its page came with the product marker
    QString identifier;      // as cut out of the page, when a row was written
    std::optional<BatchUndone> undone; // none when the row holds a category
};

// The front end's side of a run: its busy texts, each address as it begins and ends, and
// whether the user asked it to stop.
class BatchListener {
public:
    virtual ~BatchListener() = default;
    virtual void Progress(const QString& text) = 0;
    // Once the rule table has told: the addresses the run will visit.
    virtual void Visiting(const QStringList&) {}
    // A service host answered the run's rule-table request, or neither did.
    virtual void ServiceAnswered(bool) {}
    virtual void AddressBegins(qsizetype /*position*/, const QString& /*address*/) {}
    virtual void AddressEnds(const BatchAddressOutcome&) {}
    // Asked before each address: true ends the run there, cut short.
    virtual bool StopRequested() { return false; }
};

// What a run went through, for a front end that reports more than the window shows.
struct BatchRunSummary {
    qsizetype visits = 0;          // addresses the rule table let the run visit
    qsizetype completed = 0;       // of them, how many were done when the run ended
    QStringList withoutPage;       // visited addresses whose page was not obtained
    bool ruleTableMissing = false; // the service gave no rule table (not: a shutdown cut it)
    bool catalogueMissing = false; // the service gave neither catalogue file (likewise)
    bool cutShort = false;         // a shutdown or the user's stop ended the run early
    QList<BatchUndone> undone;     // the second sheet's rows, in list order
};

// How many of `count` addresses the run visits when the rule table's highest position reads
// `entry`: up to that position (counting from 0), none when it is negative, all of them when
// it is no whole number at all.
qsizetype BatchVisitCount(const QString& entry, qsizetype count);

// The names the workbook's sheets and headings carry.
QString BatchSheetName();  // "商品类目"
QString UndoneSheetName(); // "未完成"

// Runs the lookups and fills `sheet`: headers in row 1, address k in row k + 2 (left empty
// when its page was not obtained), with its category identifier in column D; a second sheet
// names every entry left without a category and why; then shows it. On shutdown or a stop
// no further address is visited, the workbook is marked unfinished and the rows collected
// are still shown.
BatchRunSummary RunBatch(const Session& session, const BatchUrlList& list, Spreadsheet& sheet,
                         BatchListener& listener);
// The same with busy texts only (`visiting` as BatchListener::Visiting).
BatchRunSummary RunBatch(const Session& session, const BatchUrlList& list, Spreadsheet& sheet,
                         const BatchProgress& progress,
                         const std::function<void(const QStringList&)>& visiting = {});

// The requests of a command-line run whose answers decide nothing about what is asked next,
// sent at once at its start; the window's steps then take their answers in the window's order.
#pragma once

#include "platform/HttpClient.h"
#include "session/Settings.h"
#include "shell/RuleTable.h"

#include <QString>
#include <QStringList>

struct EarlyRequests {
    RuleTableStamps stamps; // the command's rule table
    bool catalogue = false; // both catalogue files (query and batch)
    QStringList pages;      // the first fetch of each page
};

// Starts, on host A as the run begins: the start-up rule table, the version file, the
// command's rule table, the catalogue files if asked, then the pages. A request that the run
// does not make after all is one of the few that the window would not send: the version file
// and the command's rule table to host A when host A fails, the catalogue files when the
// identifier is not numeric.
void SendEarlyRequests(HttpClient& http, const Settings& settings, const EarlyRequests& early);

// Drops the start-up exchange's early requests that it did not take (host A failed it).
void DropEarlyStartupRequests(HttpClient& http, const Settings& settings);

// The first fetch of each page, once it is known which pages the run visits.
void SendEarlyPages(HttpClient& http, const QStringList& pages);

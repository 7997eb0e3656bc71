// How the companion service is started: its folders, its two hosts, and a host to fail.
#pragma once

#include "LoopbackEndpoint.h"
#include "LoopbackHttpLimits.h"

#include <QString>

struct ServiceOptions {
    enum class FailMode {
        Unavailable, // every request on the failed host gets an HTTP 503 page without the sentinel
        Refuse,      // the failed host does not listen: connections are refused
    };

    QString dataDir;      // holds rule-table.txt and soft/, the tree served under "/soft/"
    QString databasePath; // SQLite file of the reports
    LoopbackEndpoint hostA;
    LoopbackEndpoint hostB;
    QString loginPageUrl; // rule-table placeholder ${LOGIN_PAGE_URL}
    QString failHost;     // "", "a" or "b"
    FailMode failMode = FailMode::Unavailable;
    bool verbose = false;      // one line on standard error per request
    LoopbackHttpLimits limits; // of each host: deadlines and caps (tests shorten them)
};

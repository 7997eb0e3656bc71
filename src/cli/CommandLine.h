// What the command line adds to the run's session: its console and what the machine lets it
// do. main() makes it; tests make it on their own session, folders and console.
#pragma once

#include "cli/Console.h"
#include "platform/LinkOpener.h"
#include "session/HandOff.h"
#include "session/Session.h"

#include <QIODevice>

struct CommandLine {
    Session& session;
    Console& console;
    LinkOpener& desktop;         // the desktop's default applications, which open the workbook
    bool canShowWindows = false; // widgets on a display: the browser window can open
    bool canOpenFiles = false;   // a display whose default applications open the workbook
    bool verbose = false;        // what Qt and the web engine print reaches standard error
    QIODevice* input = nullptr;  // what `query -` reads; none: the process's standard input
    // A browser window of this process for the hand-off; none: the browser program shows its own.
    HandOff* windowHandOff = nullptr;
};

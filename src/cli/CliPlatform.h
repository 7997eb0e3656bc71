// What main() hands the command-line front end; tests hand it the same parts with their own
// settings, limits and folders.
#pragma once

#include "cli/Console.h"
#include "fetch/HandOff.h"
#include "platform/HttpClient.h"
#include "platform/LinkOpener.h"
#include "platform/Shutdown.h"
#include "platform/Timing.h"
#include "session/Settings.h"

#include <QIODevice>
#include <QString>

// --timeout copies it field by field (WithTiming in CliCommands.cpp): a new field goes there too.
struct CliPlatform {
    const Settings& settings;
    const Timing& timing;
    HttpClient& http;
    Shutdown& shutdown;
    Console& console;
    LinkOpener& links;           // the desktop's default applications (workbook, browser links)
    QString documentsFolder;     // where a batch writes its workbook without --output
    bool canShowWindows = false; // widgets on a display: the browser window can open
    bool canOpenFiles = false;   // a display whose default applications open the workbook
    QString webProfileFolder;    // the window's profile, which the browser program shares
    QString browserProgram;      // vorlena-browser, started when a page first needs it
    bool verbose = false;        // what Qt and the web engine print reaches standard error
    QIODevice* input = nullptr;  // what `query -` reads; none: the process's standard input
    // A browser window of this process for the hand-off; none: the browser program shows its own.
    HandOff* windowHandOff = nullptr;
};

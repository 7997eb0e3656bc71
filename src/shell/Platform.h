// The platform seam handed to the main window and the command-line front end.
#pragma once

#include "browserline/BrowserLink.h"
#include "platform/FileChooser.h"
#include "platform/HttpClient.h"
#include "platform/LinkOpener.h"
#include "platform/Prompts.h"
#include "platform/Shutdown.h"
#include "platform/Timing.h"
#include "session/Settings.h"

struct Platform {
    const Settings& settings;
    const Timing& timing;
    HttpClient& http;
    Shutdown& shutdown;
    Prompts& prompts;
    LinkOpener& links;
    FileChooser& files;
    QString documentsFolder;  // where workbooks are written
    QString webProfileFolder; // the browser's persistent profile: cookies, cache
    QString browserProgram;   // vorlena-browser, started when a page first needs it
    // Where the browser program is reached instead (a test acting in its window); none: the
    // program above, as a process.
    BrowserLink* browserLink = nullptr;
};

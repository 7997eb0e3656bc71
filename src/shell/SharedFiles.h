// The files that a run of the window or the command line shares with every other run: the
// cookie file in the web profile and the kept copies of the catalogue files.
#pragma once

#include "platform/HttpClient.h"
#include "platform/Shutdown.h"
#include "platform/Timing.h"
#include "session/Settings.h"

#include <QString>

// A wait for either file's lock is no longer than a normal fetch.
void UseSharedFiles(HttpClient& http, const Settings& settings, const Timing& timing,
                    Shutdown& shutdown, const QString& webProfileFolder);

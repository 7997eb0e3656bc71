// Where the user's web profile lives: the same folder for the window, the browser program and
// the command line, so one login serves them all.
#pragma once

#include <QString>

// Needs the application's name set first.
QString UserWebProfileFolder();

// The HTTP client's cookie file inside a profile folder.
QString ClientCookieFilePath(const QString& profileFolder);

// The web engine's cache for a profile folder: for the user's own profile the local cache
// folder (on Windows %LOCALAPPDATA%, never the roaming profile, which is copied at every
// logon); for any other profile (a test's) a folder inside it.
QString WebCacheFolder(const QString& profileFolder);

/*
 * Builds the profile, cookie and cache paths as plain text; no folder is created here.
 */
#include "platform/WebProfileFolder.h"

#include <QDir>
#include <QStandardPaths>

QString UserWebProfileFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/web";
}

QString ClientCookieFilePath(const QString& profileFolder) {
    return profileFolder + u"/client-cookies";
}

QString WebCacheFolder(const QString& profileFolder) {
    // Cleaning both sides lets a trailing slash or a "." segment still match the user's own
    // folder.
    if (QDir::cleanPath(profileFolder) == QDir::cleanPath(UserWebProfileFolder()))
        return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/web";
    return profileFolder + u"/cache";
}

#include "platform/WebProfileFolder.h"

#include <QStandardPaths>

QString UserWebProfileFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/web";
}

QString ClientCookieFilePath(const QString& profileFolder) {
    return profileFolder + u"/client-cookies";
}

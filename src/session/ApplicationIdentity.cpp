#include "session/ApplicationIdentity.h"

#include <QCoreApplication>

void SetApplicationIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Vorlena"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vorlena"));
}

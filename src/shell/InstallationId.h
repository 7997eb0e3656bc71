// An opaque, stable identifier of this installation that never reveals the machine id.
#pragma once

#include <QByteArray>
#include <QString>

// 32 lower-case hex digits: the first 16 bytes of SHA-256 over machine id and product name.
QString InstallationIdFor(const QByteArray& machineId);
QString InstallationId();

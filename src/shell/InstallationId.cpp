/*
 * Derives the identifier by hashing on each call, so it stays the same between runs without being
 * stored anywhere.
 */
#include "shell/InstallationId.h"

#include <QCryptographicHash>
#include <QSysInfo>

QString InstallationIdFor(const QByteArray& machineId) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(machineId);
    hash.addData(QByteArrayView("Vorlena商品类目查询"));
    return QString::fromLatin1(hash.result().left(16).toHex());
}

QString InstallationId() {
    return InstallationIdFor(QSysInfo::machineUniqueId());
}

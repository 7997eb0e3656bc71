/*
 * Puts together the service's addresses by plain joining; nothing is encoded or checked here. The
 * start-up table and version file carry a random number, while the catalogue files and later table
 * requests carry a fixed or given stamp.
 */
#include "shell/ServiceEndpoints.h"

#include <QRandomGenerator>

// The upper bound is exclusive, so the largest result is 99999.
QString RandomRequestNumber() {
    return QString::number(QRandomGenerator::global()->bounded(100000));
}

QString StartupRuleTableAddress(const QString& base) {
    return base + u"qomra/get_lm2.asp?" + RandomRequestNumber();
}

QString RuleTableAddress(const QString& base, const QString& encodedId, qint64 stamp) {
    return base + u"qomra/get_lm2.asp?na=" + encodedId + u"&t=" + QString::number(stamp);
}

QString VersionFileAddress(const QString& base) {
    return base + u"qomra/s_ver.txt?" + RandomRequestNumber();
}

// The constant t keeps this address identical from run to run, so an answer kept earlier can be
// found again.
QString PrefixFileAddress(const Settings& settings) {
    return settings.serviceHostA + u"/soft/qomra/qomra_f1.txt?t=12413221";
}

QString CategoryFileAddress(const Settings& settings) {
    return settings.serviceHostA + u"/soft/qomra/qomra_f2.txt?t=12413221";
}

QList<QUrl> CatalogueFileUrls(const Settings& settings) {
    return {QUrl(PrefixFileAddress(settings)), QUrl(CategoryFileAddress(settings))};
}

QString ReportAddress(const Settings& settings, const QString& offerId, const QString& lmid,
                      const QString& kind) {
    return settings.serviceHostA + u"/soft/qomra/err_qomra.asp?id=" + offerId + u"&lmid=" + lmid +
           u"&ws=s&f=" + kind;
}

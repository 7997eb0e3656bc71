#include "cli/JsonOutput.h"

#include "platform/Text.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The window shows the name after its label; a script wants the name alone.
const QString kNameLabel = QStringLiteral("商品名：");

QString NameWithoutLabel(const QString& nameLine) {
    if (!text::StartsWith(nameLine, kNameLabel))
        return nameLine;
    return text::MidToEnd(nameLine, kNameLabel.size() + 1);
}

QByteArray Line(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

QByteArray QueryResultJson(const SingleQueryResult& result) {
    return Line(QJsonObject{{QStringLiteral("name"), NameWithoutLabel(result.nameLine)},
                            {QStringLiteral("nameLine"), result.nameLine},
                            {QStringLiteral("categoryLine"), result.categoryLine},
                            {QStringLiteral("identifier"), result.identifier},
                            {QStringLiteral("found"), result.found}});
}

QByteArray ReportOutcomeJson(const ReportOutcome& outcome) {
    return Line(QJsonObject{{QStringLiteral("accepted"), outcome.accepted},
                            {QStringLiteral("message"), outcome.message},
                            {QStringLiteral("offerId"), outcome.offerId},
                            {QStringLiteral("lmid"), outcome.lmid}});
}

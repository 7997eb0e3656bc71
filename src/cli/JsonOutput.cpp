/*
 * Turns command results into JSON lines. Each public function builds a flat object and passes it
 * to Line, which repairs the strings and ends the line, so a new result form should go through
 * Line as well.
 */
#include "cli/JsonOutput.h"

#include "platform/Text.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The window shows the name after its label; a script wants the name alone.
const QString kNameLabel = QStringLiteral("商品名：");

// A line without the label comes back unchanged, so the name field then equals nameLine.
QString NameWithoutLabel(const QString& nameLine) {
    if (!text::StartsWith(nameLine, kNameLabel))
        return nameLine;
    return text::MidToEnd(nameLine, kNameLabel.size() + 1);
}

// The pair D83D DE00 is kept, while D83D followed by a plain letter becomes U+FFFD. The text keeps
// its length, since one unit replaces one unit.
QString WithoutLoneSurrogates(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Steps over the low half too; otherwise the next turn would take it for a lone one.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

QByteArray Line(QJsonObject object) {
    // Only strings directly in the object are repaired; one inside a nested object or array would
    // pass unchanged.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it->isString())
            *it = WithoutLoneSurrogates(it->toString());
    }
    // Compact form has no line breaks of its own and escapes those inside strings, so the added
    // one is the only one.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject QueryObject(const SingleQueryResult& result) {
    return QJsonObject{{QStringLiteral("name"), NameWithoutLabel(result.nameLine)},
                       {QStringLiteral("nameLine"), result.nameLine},
                       {QStringLiteral("categoryLine"), result.categoryLine},
                       {QStringLiteral("identifier"), result.identifier},
                       {QStringLiteral("found"), result.found}};
}

} // namespace

QByteArray QueryResultJson(const SingleQueryResult& result, const QString& address,
                           const std::optional<QString>& noPage) {
    QJsonObject object = QueryObject(result);
    object.insert(QStringLiteral("address"), address);
    // A default QJsonValue is null, so the key is present even when the page came.
    object.insert(QStringLiteral("noPage"), noPage ? QJsonValue(*noPage) : QJsonValue());
    return Line(object);
}

QByteArray CategoryJson(const QString& identifier, const QString& path, bool found) {
    return Line(QJsonObject{{QStringLiteral("identifier"), identifier},
                            {QStringLiteral("path"), path},
                            {QStringLiteral("found"), found}});
}

QByteArray ReportOutcomeJson(const ReportOutcome& outcome) {
    return Line(QJsonObject{{QStringLiteral("accepted"), outcome.accepted},
                            {QStringLiteral("message"), outcome.message},
                            {QStringLiteral("offerId"), outcome.offerId},
                            {QStringLiteral("lmid"), outcome.lmid}});
}

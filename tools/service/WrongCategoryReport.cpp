#include "WrongCategoryReport.h"

#include "HttpMessage.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>

namespace {

constexpr qsizetype MaxQueryBytes = 2048;
constexpr qsizetype MaxIdLength = 20;
constexpr qsizetype MaxLmidLength = 64;
constexpr qsizetype MaxInstallationIdLength = 64;

bool AllDigits(const QString& text) {
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool AllLettersOrDigits(const QString& text) {
    for (const QChar c : text) {
        const bool ok =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!ok)
            return false;
    }
    return true;
}

// Code points, not UTF-16 units: a character outside the Basic Multilingual Plane is one.
qsizetype CodePoints(const QString& text) {
    return text.toUcs4().size();
}

// What a value must not hold, whichever it is: controls (C0, DEL and C1), line and paragraph
// separators, format characters (U+FEFF among them) and non-characters (U+FDD0 to U+FDEF and
// the last two code points of every plane). The SQLite driver hands text over as UTF-16, where
// a leading U+FFFE or U+FEFF reads as a byte-order mark and would change what is stored.
bool IsRefusedCodePoint(char32_t c) {
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
        return true;
    if (c == 0x2028 || c == 0x2029)
        return true;
    if ((c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe)
        return true;
    return QChar::category(c) == QChar::Other_Format;
}

bool HasRefusedCharacters(const QString& text) {
    const QList<uint> codePoints = text.toUcs4();
    return std::any_of(codePoints.begin(), codePoints.end(),
                       [](uint c) { return IsRefusedCodePoint(char32_t(c)); });
}

std::optional<WrongCategoryReport> Refuse(QString* problem, QString reason) {
    *problem = std::move(reason);
    return std::nullopt;
}

} // namespace

std::optional<WrongCategoryReport> ParseWrongCategoryReport(const QByteArray& query,
                                                            QString* problem) {
    if (query.size() > MaxQueryBytes)
        return Refuse(problem, QStringLiteral("query too long"));

    static constexpr const char* Known[] = {"id", "lmid", "ws", "f", "na"};
    QHash<QByteArray, QString> values;
    for (const auto& [key, encoded] : QueryItems(query)) {
        bool known = false;
        for (const char* name : Known)
            known = known || key == name;
        if (!known)
            continue;
        if (values.contains(key))
            return Refuse(problem, u"\"" + QString::fromLatin1(key) + u"\" given twice");
        // An initial byte-order mark is kept as U+FEFF (and refused below), not dropped.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString value = utf8.decode(QByteArray::fromPercentEncoding(encoded));
        if (utf8.hasError())
            return Refuse(problem, u"\"" + QString::fromLatin1(key) + u"\" is not UTF-8");
        if (HasRefusedCharacters(value))
            return Refuse(problem, u"\"" + QString::fromLatin1(key) +
                                       u"\" holds a control, format or non-character");
        values.insert(key, value);
    }

    for (const char* required : {"id", "lmid", "ws", "f"}) {
        if (!values.contains(required))
            return Refuse(problem, u"\"" + QString::fromLatin1(required) + u"\" missing");
    }
    WrongCategoryReport report;
    report.offerId = values.value("id");
    report.lmid = values.value("lmid");
    report.ws = values.value("ws");
    report.f = values.value("f");

    if (report.offerId.isEmpty() || report.offerId.size() > MaxIdLength ||
        !AllDigits(report.offerId))
        return Refuse(problem, QStringLiteral("id must be 1 to 20 digits"));
    if (CodePoints(report.lmid) > MaxLmidLength)
        return Refuse(problem, QStringLiteral("lmid must be at most 64 characters"));
    if (report.ws != u"s")
        return Refuse(problem, QStringLiteral("ws must be \"s\""));
    if (report.f != u"1" && report.f != u"2")
        return Refuse(problem, QStringLiteral("f must be 1 or 2"));
    if (values.contains("na")) {
        const QString na = values.value("na");
        if (na.size() > MaxInstallationIdLength || !AllLettersOrDigits(na))
            return Refuse(problem, QStringLiteral("na must be at most 64 letters or digits"));
        if (!na.isEmpty())
            report.installationId = na;
    }
    return report;
}

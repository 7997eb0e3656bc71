#include "browserline/BrowserProtocol.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <chrono>

namespace {

using Milliseconds = std::chrono::milliseconds;

// The id, the names and the small fields around a page.
constexpr qint64 kFramingBytes = 64 * 1024;

const QStringList& Requests() {
    static const QStringList names{u"hello"_qs, u"show"_qs, u"handOff"_qs, u"close"_qs,
                                   u"resolve"_qs};
    return names;
}

const QStringList& Events() {
    static const QStringList names{u"loaded"_qs, u"popupCount"_qs, u"closed"_qs, u"cookies"_qs};
    return names;
}

QByteArray Line(QJsonObject object, const QJsonObject& cookies) {
    if (!cookies.isEmpty())
        object.insert(u"cookies", cookies);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// A week: far above any wait, far below where a count of milliseconds stops being exact.
constexpr double kLongestLimitMs = 7.0 * 24 * 3600 * 1000;

std::optional<qint64> IdOf(const QJsonValue& value) {
    const double id = value.toDouble(-1);
    if (!value.isDouble() || id < 1 || id > 9007199254740991.0 || id != double(qint64(id)))
        return std::nullopt;
    return qint64(id);
}

} // namespace

QString BrowserProgramVersion() {
    return QStringLiteral(VORLENA_VERSION);
}

std::optional<BrowserMessage> DecodeBrowserMessage(const QByteArray& line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    BrowserMessage message;
    const bool hasId = object.contains(u"id");
    if (object.contains(u"cookies") && !object.value(u"cookies").isObject())
        return std::nullopt;
    message.cookies = object.value(u"cookies").toObject();
    if (object.contains(u"event")) {
        message.kind = BrowserMessage::Kind::Event;
        message.name = object.value(u"event").toString();
        if (hasId || !Events().contains(message.name))
            return std::nullopt;
        message.body = object.value(u"body").toObject();
        return message;
    }
    const std::optional<qint64> id = IdOf(object.value(u"id"));
    if (!id)
        return std::nullopt;
    message.id = *id;
    if (object.contains(u"method")) {
        message.kind = BrowserMessage::Kind::Request;
        message.name = object.value(u"method").toString();
        if (!Requests().contains(message.name))
            return std::nullopt;
        message.body = object.value(u"params").toObject();
    } else if (object.value(u"result").isObject()) {
        message.kind = BrowserMessage::Kind::Result;
        message.body = object.value(u"result").toObject();
    } else if (object.value(u"error").isObject()) {
        message.kind = BrowserMessage::Kind::Error;
        message.body = object.value(u"error").toObject();
    } else {
        return std::nullopt;
    }
    return message;
}

QByteArray BrowserRequestLine(qint64 id, const QString& method, const QJsonObject& params,
                              const QJsonObject& cookies) {
    return Line({{u"id"_qs, double(id)}, {u"method"_qs, method}, {u"params"_qs, params}}, cookies);
}

QByteArray BrowserResultLine(qint64 id, const QJsonObject& result, const QJsonObject& cookies) {
    return Line({{u"id"_qs, double(id)}, {u"result"_qs, result}}, cookies);
}

QByteArray BrowserErrorLine(qint64 id, const QString& message, const QJsonObject& cookies) {
    return Line({{u"id"_qs, double(id)}, {u"error"_qs, QJsonObject{{u"message"_qs, message}}}},
                cookies);
}

QByteArray BrowserEventLine(const QString& name, const QJsonObject& body,
                            const QJsonObject& cookies) {
    return Line({{u"event"_qs, name}, {u"body"_qs, body}}, cookies);
}

QJsonObject SettingsToJson(const Settings& s) {
    return {{u"serviceHostA"_qs, s.serviceHostA},
            {u"serviceHostB"_qs, s.serviceHostB},
            {u"marketDomainA"_qs, s.marketDomainA},
            {u"marketDomainB"_qs, s.marketDomainB},
            {u"securityCheckHost"_qs, s.securityCheckHost},
            {u"detailSkipHost"_qs, s.detailSkipHost},
            {u"loginPageUrl"_qs, s.loginPageUrl},
            {u"offerPageBase"_qs, s.offerPageBase},
            {u"companionToolPageUrl"_qs, s.companionToolPageUrl},
            {u"downloadPageUrl"_qs, s.downloadPageUrl},
            {u"userAgent"_qs, s.userAgent}};
}

Settings SettingsFromJson(const QJsonObject& o) {
    Settings s;
    s.serviceHostA = o.value(u"serviceHostA").toString();
    s.serviceHostB = o.value(u"serviceHostB").toString();
    s.marketDomainA = o.value(u"marketDomainA").toString();
    s.marketDomainB = o.value(u"marketDomainB").toString();
    s.securityCheckHost = o.value(u"securityCheckHost").toString();
    s.detailSkipHost = o.value(u"detailSkipHost").toString();
    s.loginPageUrl = o.value(u"loginPageUrl").toString();
    s.offerPageBase = o.value(u"offerPageBase").toString();
    s.companionToolPageUrl = o.value(u"companionToolPageUrl").toString();
    s.downloadPageUrl = o.value(u"downloadPageUrl").toString();
    s.userAgent = o.value(u"userAgent").toString();
    return s;
}

QJsonObject TimingToJson(const Timing& t) {
    return {{u"shortFetch"_qs, double(t.shortFetch.count())},
            {u"normalFetch"_qs, double(t.normalFetch.count())},
            {u"handOff"_qs, double(t.handOff.count())},
            {u"resolve"_qs, double(t.resolve.count())},
            {u"capture"_qs, double(t.capture.count())},
            {u"quitCapture"_qs, double(t.quitCapture.count())},
            {u"maxAnswerBytes"_qs, double(t.maxAnswerBytes)}};
}

std::optional<Timing> TimingFromJson(const QJsonObject& o) {
    const Timing defaults;
    bool sound = true;
    // A value is taken only when it is a number in range: a cast of any other is undefined.
    const auto read = [&o, &sound](QStringView name, double highest, double fallback) {
        if (!o.contains(name))
            return fallback;
        const QJsonValue value = o.value(name);
        const double number = value.toDouble(-1);
        if (!value.isDouble() || !(number >= 0 && number <= highest)) {
            sound = false;
            return fallback;
        }
        return number;
    };
    const auto limit = [&read](QStringView name, Milliseconds fallback) {
        return Milliseconds(qint64(read(name, kLongestLimitMs, double(fallback.count()))));
    };
    Timing t;
    t.shortFetch = limit(u"shortFetch", defaults.shortFetch);
    t.normalFetch = limit(u"normalFetch", defaults.normalFetch);
    t.handOff = limit(u"handOff", defaults.handOff);
    t.resolve = limit(u"resolve", defaults.resolve);
    t.capture = limit(u"capture", defaults.capture);
    t.quitCapture = limit(u"quitCapture", defaults.quitCapture);
    t.maxAnswerBytes = qint64(
        read(u"maxAnswerBytes", double(defaults.maxAnswerBytes), double(defaults.maxAnswerBytes)));
    if (!sound || t.maxAnswerBytes < 1)
        return std::nullopt;
    return t;
}

qint64 BrowserLineLimit(const Timing& timing) {
    return timing.maxAnswerBytes + kFramingBytes;
}

QString FitCapture(const QString& page, const Timing& timing) {
    // Escapes can make the line longer than the page: cut until it fits.
    QString fitted = page;
    for (;;) {
        const qint64 size = QJsonDocument(QJsonObject{{u"capture"_qs, fitted}})
                                .toJson(QJsonDocument::Compact)
                                .size();
        if (size <= timing.maxAnswerBytes)
            return fitted;
        fitted.truncate(
            qsizetype(double(fitted.size()) * double(timing.maxAnswerBytes) / double(size) * 0.95));
        if (fitted.size() > 0 && fitted.back().isHighSurrogate())
            fitted.chop(1);
    }
}

bool BrowserLineReader::Append(const QByteArray& bytes, QList<QByteArray>& lines) {
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        const qsizetype stop = end < 0 ? bytes.size() : end;
        if (m_partial.size() + (stop - from) > m_limit) {
            m_partial.clear();
            return false;
        }
        m_partial.append(bytes.constData() + from, stop - from);
        if (end < 0)
            break;
        if (m_partial.endsWith('\r'))
            m_partial.chop(1); // a peer that writes text mode on Windows
        if (!m_partial.isEmpty())
            lines << m_partial;
        m_partial.clear();
        from = end + 1;
    }
    return true;
}

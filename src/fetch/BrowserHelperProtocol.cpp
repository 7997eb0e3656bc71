/*
 * Turns the helper's requests and replies into single lines of JSON and back. Each encoder builds
 * nested objects for settings, timing and session and hands them to Line; each decoder starts with
 * ObjectOf and reads the same keys. Input that is not a JSON object, or a request of unknown kind,
 * gives no value, while missing fields inside a valid object are filled in. A key changed on one
 * side must be changed on the other, since nothing reports a mismatch.
 */
#include "fetch/BrowserHelperProtocol.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

namespace {

using Milliseconds = std::chrono::milliseconds;

QJsonObject SettingsJson(const Settings& s) {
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

// A key that is missing or not a string becomes an empty string here, replacing whatever default
// Settings has; SessionFrom treats missing keys differently.
Settings SettingsFrom(const QJsonObject& o) {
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

// Durations travel as plain millisecond counts. A Timing member not listed here, such as
// browserStart, is not carried over and has its default value after decoding.
QJsonObject TimingJson(const Timing& t) {
    return {{u"shortFetch"_qs, double(t.shortFetch.count())},
            {u"normalFetch"_qs, double(t.normalFetch.count())},
            {u"handOff"_qs, double(t.handOff.count())},
            {u"resolve"_qs, double(t.resolve.count())}};
}

Timing TimingFrom(const QJsonObject& o) {
    const Timing defaults;
    // The -1 stands for a missing or non-numeric value, so both it and a negative number give the
    // default. Zero is kept as a real duration, and fractions are cut: 1500.7 becomes 1500 ms.
    const auto read = [&o](QStringView name, Milliseconds fallback) {
        const double value = o.value(name).toDouble(-1);
        return value >= 0 ? Milliseconds(static_cast<qint64>(value)) : fallback;
    };
    Timing t;
    t.shortFetch = read(u"shortFetch", defaults.shortFetch);
    t.normalFetch = read(u"normalFetch", defaults.normalFetch);
    t.handOff = read(u"handOff", defaults.handOff);
    t.resolve = read(u"resolve", defaults.resolve);
    return t;
}

QJsonObject SessionJson(const SessionFields& f) {
    return {{u"InstallationId"_qs, f.InstallationId}, {u"TutorialUrl"_qs, f.TutorialUrl},
            {u"BrowserUrl"_qs, f.BrowserUrl},         {u"PopupCount"_qs, f.PopupCount},
            {u"BrowserClosed"_qs, f.BrowserClosed},   {u"CapturedPageHtml"_qs, f.CapturedPageHtml}};
}

// Each field is its own fallback, so a missing key keeps the default of SessionFields, while an
// empty string that was sent does replace it.
SessionFields SessionFrom(const QJsonObject& o) {
    SessionFields f;
    f.InstallationId = o.value(u"InstallationId").toString(f.InstallationId);
    f.TutorialUrl = o.value(u"TutorialUrl").toString(f.TutorialUrl);
    f.BrowserUrl = o.value(u"BrowserUrl").toString(f.BrowserUrl);
    f.PopupCount = o.value(u"PopupCount").toString(f.PopupCount);
    f.BrowserClosed = o.value(u"BrowserClosed").toString(f.BrowserClosed);
    f.CapturedPageHtml = o.value(u"CapturedPageHtml").toString(f.CapturedPageHtml);
    return f;
}

// Takes the line with or without its final newline. Empty input fails to parse, and a valid JSON
// array is refused as well, because the decoders read by key.
std::optional<QJsonObject> ObjectOf(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Compact JSON has no line breaks of its own and escapes those inside strings, so even a page of
// many lines stays on one line and the last byte marks its end.
QByteArray Line(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

QByteArray EncodeBrowserHelperRequest(const BrowserHelperRequest& request) {
    return Line({{u"kind"_qs, request.kind == BrowserHelperRequest::Kind::HandOff
                                  ? QStringLiteral("handOff")
                                  : QStringLiteral("resolve")},
                 {u"address"_qs, request.address},
                 {u"profileFolder"_qs, request.profileFolder},
                 {u"settings"_qs, SettingsJson(request.settings)},
                 {u"timing"_qs, TimingJson(request.timing)},
                 {u"session"_qs, SessionJson(request.session)}});
}

std::optional<BrowserHelperRequest> DecodeBrowserHelperRequest(const QByteArray& bytes) {
    const std::optional<QJsonObject> object = ObjectOf(bytes);
    if (!object)
        return std::nullopt;
    // The kind is checked because it decides what the helper does: an unknown word must not fall
    // back to Resolve, the default of the struct.
    const QString kind = object->value(u"kind").toString();
    if (kind != u"resolve" && kind != u"handOff")
        return std::nullopt;
    BrowserHelperRequest request;
    request.kind = kind == u"handOff" ? BrowserHelperRequest::Kind::HandOff
                                      : BrowserHelperRequest::Kind::Resolve;
    request.address = object->value(u"address").toString();
    request.profileFolder = object->value(u"profileFolder").toString();
    // A missing or wrongly typed member reads as an empty object, which gives empty settings,
    // default timing and default session fields instead of a refusal.
    request.settings = SettingsFrom(object->value(u"settings").toObject());
    request.timing = TimingFrom(object->value(u"timing").toObject());
    request.session = SessionFrom(object->value(u"session").toObject());
    return request;
}

QByteArray EncodeBrowserHelperReply(const BrowserHelperReply& reply) {
    QJsonObject object{{u"page"_qs, reply.page}, {u"session"_qs, SessionJson(reply.session)}};
    // The key is left out when there is no location, which keeps a refused address apart from an
    // empty location.
    if (reply.location)
        object.insert(u"location", *reply.location);
    return Line(object);
}

std::optional<BrowserHelperReply> DecodeBrowserHelperReply(const QByteArray& bytes) {
    const std::optional<QJsonObject> object = ObjectOf(bytes);
    if (!object)
        return std::nullopt;
    BrowserHelperReply reply;
    // Tests for the key and not for its text, so a location sent as an empty string still counts
    // as a value.
    if (object->contains(u"location"))
        reply.location = object->value(u"location").toString();
    reply.page = object->value(u"page").toString();
    reply.session = SessionFrom(object->value(u"session").toObject());
    return reply;
}

// What a front end and its browser program say to each other: one JSON object a line, both
// ways. A request carries an id and gets exactly one reply with it; an event carries none.
#pragma once

#include "platform/Timing.h"
#include "session/Settings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Raised whenever a message changes meaning; both sides state theirs in the first exchange.
constexpr int kBrowserProtocolVersion = 2;
// The version of the build, which both sides state beside the protocol's.
QString BrowserProgramVersion();

struct BrowserMessage {
    enum class Kind { Request, Result, Error, Event };
    Kind kind = Kind::Event;
    qint64 id = 0;
    QString name; // a request's method or an event's name
    QJsonObject body;
    // What the sender's cookie store set or dropped since its last message (CookieChanges).
    QJsonObject cookies;
};

// Requests (front end to browser program): hello, show, handOff, close, resolve.
// Events (browser program to front end): loaded, popupCount, closed, and cookies (what the
// profile set while no other message was going out).
// A line that is not one such message, or that names what neither side knows, is no value.
std::optional<BrowserMessage> DecodeBrowserMessage(const QByteArray& line);

// `cookies`: what crosses with the message; none when empty.
QByteArray BrowserRequestLine(qint64 id, const QString& method, const QJsonObject& params = {},
                              const QJsonObject& cookies = {});
QByteArray BrowserResultLine(qint64 id, const QJsonObject& result = {},
                             const QJsonObject& cookies = {});
QByteArray BrowserErrorLine(qint64 id, const QString& message, const QJsonObject& cookies = {});
QByteArray BrowserEventLine(const QString& name, const QJsonObject& body = {},
                            const QJsonObject& cookies = {});

QJsonObject SettingsToJson(const Settings& settings);
Settings SettingsFromJson(const QJsonObject& object);
QJsonObject TimingToJson(const Timing& timing);
// Limits left out keep their defaults; no value when one is no number or out of range.
std::optional<Timing> TimingFromJson(const QJsonObject& object);

// The longest line either side takes: a captured page at the page cap, plus its framing.
qint64 BrowserLineLimit(const Timing& timing);
// `page` cut so that its line stays within the limit.
QString FitCapture(const QString& page, const Timing& timing);

// Cuts what arrives into lines. A line over the limit is refused when it passes the limit,
// not when it ends, so an endless one never fills the memory.
class BrowserLineReader {
public:
    explicit BrowserLineReader(qint64 limit)
        : m_limit(limit) {}
    // The whole lines in `bytes` and what came before; false once a line passes the limit.
    bool Append(const QByteArray& bytes, QList<QByteArray>& lines);
    void Clear() { m_partial.clear(); }

private:
    qint64 m_limit;
    QByteArray m_partial;
};

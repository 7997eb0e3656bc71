// What a cookie jar has set or dropped since it was last asked, to cross the line between a
// front end and its browser program with the next message; and what came the other way, taken
// in without being sent back.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class SharedCookieJar;

class CookieChanges : public QObject {
public:
    explicit CookieChanges(SharedCookieJar& jar, QObject* parent = nullptr);

    // Everything the jar holds counts as changed: the other side starts with nothing.
    void NoteAll();
    bool IsEmpty() const { return m_order.isEmpty(); }
    // Told of each change of this side's own (not of what Apply takes in).
    void OnChange(std::function<void()> told) { m_told = std::move(told); }
    // The changes since the last call, as a message carries them: {"set":[…],"removed":[…]},
    // each a Set-Cookie line; an empty object when nothing changed.
    QJsonObject Take();
    // Takes in what the other side sent, before anything else of its message is acted on;
    // true when the jar changed. A malformed entry is left out.
    bool Apply(const QJsonObject& cookies);

private:
    void Note(const QNetworkCookie& cookie, bool removed);

    QPointer<SharedCookieJar> m_jar;
    QHash<QByteArray, std::optional<QNetworkCookie>> m_changes; // no value: dropped
    QHash<QByteArray, QNetworkCookie> m_removed;                // what names a dropped one
    QList<QByteArray> m_order;                                  // oldest change first
    bool m_applying = false;
    std::function<void()> m_told;
};

#include "browserline/CookieChanges.h"

#include "platform/SharedCookieJar.h"

#include <QJsonArray>

namespace {

QJsonArray Lines(const QList<QNetworkCookie>& cookies) {
    QJsonArray lines;
    for (const QNetworkCookie& cookie : cookies)
        lines.append(QString::fromUtf8(cookie.toRawForm(QNetworkCookie::Full)));
    return lines;
}

QList<QNetworkCookie> Cookies(const QJsonValue& lines) {
    QList<QNetworkCookie> cookies;
    const QJsonArray array = lines.toArray();
    for (const QJsonValue& line : array) {
        // One cookie a line; a line that parses to more or none is no cookie of ours.
        const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(line.toString().toUtf8());
        if (parsed.size() == 1 && !parsed.first().name().isEmpty() &&
            !parsed.first().domain().isEmpty())
            cookies << parsed.first();
    }
    return cookies;
}

} // namespace

CookieChanges::CookieChanges(SharedCookieJar& jar, QObject* parent)
    : QObject(parent)
    , m_jar(&jar) {
    connect(&jar, &SharedCookieJar::cookieInserted, this,
            [this](const QNetworkCookie& cookie) { Note(cookie, false); });
    connect(&jar, &SharedCookieJar::cookieDeleted, this,
            [this](const QNetworkCookie& cookie) { Note(cookie, true); });
}

void CookieChanges::NoteAll() {
    if (!m_jar)
        return;
    const QList<QNetworkCookie> all = m_jar->Cookies();
    for (const QNetworkCookie& cookie : all)
        Note(cookie, false);
}

void CookieChanges::Note(const QNetworkCookie& cookie, bool removed) {
    if (m_applying)
        return; // the other side's own, coming in
    const QByteArray key = SharedCookieJar::KeyOf(cookie);
    if (m_changes.contains(key))
        m_order.removeOne(key);
    m_order << key;
    if (removed) {
        QNetworkCookie gone = cookie;
        gone.setValue(QByteArray());
        m_changes.insert(key, std::nullopt);
        // The removal names the cookie: its name, domain and path.
        m_removed.insert(key, gone);
    } else {
        m_changes.insert(key, cookie);
        m_removed.remove(key);
    }
    if (m_told)
        m_told();
}

QJsonObject CookieChanges::Take() {
    QList<QNetworkCookie> set;
    QList<QNetworkCookie> removed;
    for (const QByteArray& key : std::as_const(m_order)) {
        const std::optional<QNetworkCookie>& change = m_changes.value(key);
        if (change)
            set << *change;
        else
            removed << m_removed.value(key);
    }
    m_changes.clear();
    m_removed.clear();
    m_order.clear();
    QJsonObject message;
    if (!set.isEmpty())
        message.insert(u"set", Lines(set));
    if (!removed.isEmpty())
        message.insert(u"removed", Lines(removed));
    return message;
}

bool CookieChanges::Apply(const QJsonObject& cookies) {
    if (!m_jar || cookies.isEmpty())
        return false;
    m_applying = true;
    const bool changed =
        m_jar->Merge(Cookies(cookies.value(u"set")), Cookies(cookies.value(u"removed")));
    m_applying = false;
    return changed;
}

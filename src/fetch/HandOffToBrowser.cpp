#include "fetch/HandOffToBrowser.h"

#include "platform/Text.h"

#include <QDeadlineTimer>

BrowserHandOff::BrowserHandOff(SessionFields& session, BrowserWindowHost& window,
                               Shutdown& shutdown, const Timing& timing)
    : m_session(session)
    , m_window(window)
    , m_shutdown(shutdown)
    , m_timing(timing) {}

HandOffResult BrowserHandOff::HandOffToBrowser(const QString& address) {
    const std::optional<qint64> count = text::ParsePlainWholeNumber(m_session.PopupCount);
    if (!count || *count >= 99)
        return {QString(), HandOffEnd::PopupsSpent};
    if (text::Left(address, 4) != u"http")
        return {QString(), HandOffEnd::NotHttp};
    if (m_shutdown.IsRequested())
        return {QString(), HandOffEnd::ShuttingDown};

    // A flag left by an earlier closing must not end this wait.
    m_session.BrowserClosed.clear();
    m_session.BrowserUrl = address;
    return m_window.ShowUntilClosed(m_session, m_shutdown, QDeadlineTimer(m_timing.handOff));
}

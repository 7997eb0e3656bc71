#include "browserline/RemoteBrowserWindow.h"

#include "platform/ChildProcessGroup.h"
#include "platform/Text.h"

#include <chrono>

namespace {
using namespace std::chrono_literals;
// The close's answer after the capture's own limit: a quit takes two seconds at most.
constexpr auto kCloseAnswer = 300ms;
// The hand-off's answer after its limit, which the program holds to as well.
constexpr auto kHandOffAnswer = 5s;
} // namespace

RemoteBrowserWindow::RemoteBrowserWindow(SessionFields& session, BrowserProgramClient& program,
                                         const Timing& timing, QObject* parent)
    : BrowserWindowHost(parent)
    , m_session(session)
    , m_program(program)
    , m_timing(timing) {
    connect(&m_program, &BrowserProgramClient::eventReceived, this, &RemoteBrowserWindow::OnEvent);
    connect(&m_program, &BrowserProgramClient::lateReply, this, &RemoteBrowserWindow::OnLateReply);
    // A program that crashed, was killed or was ended closed its window with nothing taken.
    connect(&m_program, &BrowserProgramClient::ended, this, [this] {
        m_handOff = 0;
        if (m_open)
            Closed(QString());
    });
}

void RemoteBrowserWindow::ShowBrowserWindow() {
    const bool wasRunning = m_program.IsRunning();
    if (!m_program.Start()) {
        Closed(QString()); // no window: a hand-off waiting for it ends with nothing
        return;
    }
    if (wasRunning)
        AllowForegroundTo(m_program.ProcessId()); // its window may come over this one's
    // The window reads what a loading needs from here; the answer only says it was seen.
    if (m_program.Post(QStringLiteral("show"),
                       {{u"BrowserUrl"_qs, m_session.BrowserUrl},
                        {u"PopupCount"_qs, m_session.PopupCount},
                        {u"TutorialUrl"_qs, m_session.TutorialUrl}},
                       QDeadlineTimer(m_timing.handOff)))
        m_open = true;
    else
        Closed(QString());
}

HandOffResult RemoteBrowserWindow::ShowUntilClosed(SessionFields& session, Shutdown& shutdown,
                                                   QDeadlineTimer deadline) {
    Q_UNUSED(session); // the same fields as this window's
    const bool wasRunning = m_program.IsRunning();
    if (!m_program.Start()) {
        Closed(QString());
        return {QString(),
                m_program.IsInstalled() ? HandOffEnd::BrowserFailed : HandOffEnd::NoBrowserProgram};
    }
    if (wasRunning)
        AllowForegroundTo(m_program.ProcessId());
    const qint64 limit = deadline.isForever() ? -1 : deadline.remainingTime();
    QJsonObject params{{u"BrowserUrl"_qs, m_session.BrowserUrl},
                       {u"PopupCount"_qs, m_session.PopupCount},
                       {u"TutorialUrl"_qs, m_session.TutorialUrl}};
    if (limit >= 0)
        params.insert(u"limit", double(limit));
    const std::optional<qint64> id = m_program.Send(
        QStringLiteral("handOff"), params,
        limit < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                  : QDeadlineTimer(std::chrono::milliseconds(limit) + kHandOffAnswer));
    if (!id) {
        Closed(QString());
        return {QString(), HandOffEnd::BrowserFailed};
    }
    m_open = true;
    m_handOff = *id;
    const std::optional<QJsonObject> reply = m_program.Await(*id, deadline);
    if (!reply) {
        // The limit, shutdown or the program's end (which closed the window).
        if (shutdown.IsRequested())
            return {QString(), HandOffEnd::ShuttingDown};
        if (deadline.hasExpired())
            return {QString(), HandOffEnd::TimedOut};
        return {QString(), HandOffEnd::BrowserFailed};
    }
    m_handOff = 0;
    // The window stays open at the limit: its later closing comes as an event.
    if (!reply->value(u"closed").toBool())
        return {QString(), HandOffEnd::TimedOut};
    Closed(reply->value(u"capture").toString());
    return {m_session.CapturedPageHtml, HandOffEnd::Closed};
}

void RemoteBrowserWindow::OnLateReply(qint64 id, const QJsonObject& result) {
    if (id != m_handOff)
        return;
    // The wait had ended: the fields still follow the closing, as they would in the window.
    m_handOff = 0;
    if (result.value(u"closed").toBool())
        Closed(result.value(u"capture").toString());
}

void RemoteBrowserWindow::CloseBrowserWindow() {
    if (!m_open || !m_program.IsRunning())
        return;
    // Its closed event comes before the answer.
    m_program.Call(QStringLiteral("close"), {},
                   QDeadlineTimer(m_timing.quitCapture + kCloseAnswer));
}

void RemoteBrowserWindow::OnEvent(const QString& name, const QJsonObject& body) {
    if (name == u"loaded") {
        if (const std::optional<qint64> count = text::ParsePlainWholeNumber(m_session.PopupCount))
            m_session.PopupCount = QString::number(*count + 1);
    } else if (name == u"popupCount") {
        m_session.PopupCount = body.value(u"value").toString(m_session.PopupCount);
    } else if (name == u"closed") {
        Closed(body.value(u"capture").toString());
    }
}

void RemoteBrowserWindow::Closed(const QString& capture) {
    // An earlier closing that a waiting hand-off let finish: the window loads again for it.
    m_open = m_handOff != 0;
    // The capture first: a hand-off's wait that sees the flag finds the page beside it.
    m_session.CapturedPageHtml = capture;
    m_session.BrowserClosed = QStringLiteral("ieok");
    Q_EMIT browserWindowClosed();
}

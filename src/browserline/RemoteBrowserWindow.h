// The browser window as the front end holds it: shown by the browser program, its loadings,
// its pop-up button and its closings written into this process's session fields.
#pragma once

#include "browserline/BrowserProgramClient.h"
#include "fetch/BrowserWindowHost.h"
#include "platform/Timing.h"
#include "session/SessionFields.h"

class RemoteBrowserWindow : public BrowserWindowHost {
    Q_OBJECT
public:
    RemoteBrowserWindow(SessionFields& session, BrowserProgramClient& program, const Timing& timing,
                        QObject* parent = nullptr);

    // Loads a closed window, brings an open one to the front (no navigation, no count).
    void ShowBrowserWindow() override;
    // One request with one reply: the window shown for the hand-off, and the capture of the
    // closing that ends this hand-off, no earlier or later one. The fields are written from
    // that reply, the capture before the flag.
    HandOffResult ShowUntilClosed(SessionFields& session, Shutdown& shutdown,
                                  QDeadlineTimer deadline) override;
    // The front end is closing: closes an open window, which captures its page, within the
    // quit's share of the limits.
    void CloseBrowserWindow();
    bool IsOpen() const { return m_open; }

private:
    void OnEvent(const QString& name, const QJsonObject& body);
    void OnLateReply(qint64 id, const QJsonObject& result);
    void Closed(const QString& capture);

    SessionFields& m_session;
    BrowserProgramClient& m_program;
    const Timing& m_timing;
    bool m_open = false;
    qint64 m_handOff = 0; // the hand-off request still unanswered, if any
};

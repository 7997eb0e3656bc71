// The browser window as the front end holds it: shown by the browser program, its loadings,
// its pop-up button and its closings written into this process's session fields.
#pragma once

#include "fetch/BrowserProgramClient.h"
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
    // The front end is closing: closes an open window, which captures its page, within the
    // quit's share of the limits.
    void CloseBrowserWindow();
    bool IsOpen() const { return m_open; }

private:
    void OnEvent(const QString& name, const QJsonObject& body);
    void Closed(const QString& capture);

    SessionFields& m_session;
    BrowserProgramClient& m_program;
    const Timing& m_timing;
    bool m_open = false;
};

// The browser program as a front end holds it for the run: the process (or a line that a test
// serves), the client, the browser window and the hidden page as the page fetch sees them, and
// the hand-off through that window. Its pages and the front end's fetches hold the same
// cookies.
#pragma once

#include "browserline/BrowserLink.h"
#include "browserline/BrowserProgramClient.h"
#include "browserline/ProcessBrowserLink.h"
#include "browserline/RemoteBrowserWindow.h"
#include "browserline/RemoteResolver.h"
#include "fetch/HandOffToBrowser.h"
#include "platform/HttpClient.h"
#include "platform/Shutdown.h"
#include "platform/Timing.h"
#include "session/HandOff.h"
#include "session/Resolver.h"
#include "session/SessionFields.h"
#include "session/Settings.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class BrowserProgramLine {
public:
    struct Setup {
        QString program;       // its path; empty: the installation has none
        QStringList arguments; // passed to it
        QString profileFolder; // the user's web profile
        bool passOnErrors = true;
        // Reached through this instead of a process of its own (a test serving the protocol).
        BrowserLink* link = nullptr;
    };
    // Said once per fault, with the address that the program was last asked for (empty when it
    // was asked for none).
    using Complain = std::function<void(const QString& problem, const QString& address)>;

    BrowserProgramLine(Setup setup, const Settings& settings, const Timing& timing,
                       HttpClient& http, Shutdown& shutdown, SessionFields& session,
                       Complain complain);
    ~BrowserProgramLine(); // ends the program at once

    BrowserProgramClient& Client() { return m_client; }
    const BrowserProgramClient& Client() const { return m_client; }
    RemoteBrowserWindow& Window() { return m_window; }
    // The hidden page: no value when the browser refused the address or the program failed.
    Resolver& BrowserResolver() { return m_resolver; }
    HandOff& BrowserHandOffs() { return m_handOff; }

    // What a program of its own said last on standard error (empty when passed on).
    QByteArray ErrorTail() const;
    // Ends it after each request instead of keeping it for the run.
    void SetEndAfterEachRequest(bool on) { m_endAfterEachRequest = on; }
    // The front end is closing: closes the browser window, which captures its page, then ends
    // the program within `grace`.
    void Close(std::chrono::milliseconds grace);

private:
    // Each request names its address for a fault's message and may end the program after it.
    class Resolution : public Resolver {
    public:
        explicit Resolution(BrowserProgramLine& line)
            : m_line(line) {}
        std::optional<QString> ResolveThroughBrowser(const QString& address) override;

    private:
        BrowserProgramLine& m_line;
    };
    class WindowHandOff : public HandOff {
    public:
        explicit WindowHandOff(BrowserProgramLine& line)
            : m_line(line) {}
        HandOffResult HandOffToBrowser(const QString& address) override;

    private:
        BrowserProgramLine& m_line;
    };
    void AfterRequest();

    std::unique_ptr<ProcessBrowserLink> m_process; // none when a link was given
    BrowserProgramClient m_client;
    RemoteBrowserWindow m_window;
    RemoteResolver m_remoteResolver;
    BrowserHandOff m_windowHandOff;
    Resolution m_resolver;
    WindowHandOff m_handOff;
    QString m_address;
    bool m_endAfterEachRequest = false;
};

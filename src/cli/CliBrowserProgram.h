// The command line's browser fall-backs: the browser program, started at the first page that
// needs it and kept for the run, so the command line itself never loads a web engine.
#pragma once

#include "browserline/BrowserProgramClient.h"
#include "browserline/RemoteBrowserWindow.h"
#include "browserline/RemoteResolver.h"
#include "cli/Console.h"
#include "fetch/HandOff.h"
#include "fetch/HandOffToBrowser.h"
#include "fetch/Resolver.h"
#include "platform/HttpClient.h"
#include "platform/ProcessBrowserLink.h"
#include "platform/Shutdown.h"

#include <QString>

// Cookies cross with the messages: each request carries what this run's fetches were given,
// each reply what the program's pages set.
class CliBrowserProgram {
public:
    struct Setup {
        QString program;       // the browser program's path; empty: there is none
        QString profileFolder; // the user's web profile
        bool verbose = false;  // pass on what the program and its engine print
        bool windows = false;  // its window may open on a desktop (--browser)
    };
    CliBrowserProgram(Setup setup, const Settings& settings, const Timing& timing, HttpClient& http,
                      Shutdown& shutdown, Console& console, SessionFields& session);
    ~CliBrowserProgram(); // ends the program

    // False when the installation has no browser program: --browser would not help.
    bool IsInstalled() const { return m_program.IsInstalled(); }
    Resolver& BrowserResolver() { return m_resolver; }
    // Shows the browser window for the hand-off; only with --browser on a desktop.
    HandOff& BrowserHandOffs() { return m_handOff; }

private:
    class Resolution : public Resolver {
    public:
        explicit Resolution(CliBrowserProgram& owner)
            : m_owner(owner) {}
        std::optional<QString> ResolveThroughBrowser(const QString& address) override;

    private:
        CliBrowserProgram& m_owner;
    };
    class WindowHandOff : public HandOff {
    public:
        explicit WindowHandOff(CliBrowserProgram& owner)
            : m_owner(owner) {}
        HandOffResult HandOffToBrowser(const QString& address) override;

    private:
        CliBrowserProgram& m_owner;
    };
    void BeforeRequest(const QString& address);
    QString Complaint(const QString& problem) const;
    void AfterRequest();

    QString m_address; // the page the program is asked for, named when it fails
    ProcessBrowserLink m_link;
    BrowserProgramClient m_program;
    RemoteBrowserWindow m_window;
    BrowserHandOff m_windowHandOff;
    RemoteResolver m_remoteResolver;
    Resolution m_resolver;
    WindowHandOff m_handOff;
    bool m_programPerPage;
};

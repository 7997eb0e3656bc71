// The command line's browser fall-backs: the browser program, started at the first page that
// needs it and kept for the run, so the command line itself never loads a web engine.
#pragma once

#include "browserline/BrowserProgramLine.h"
#include "cli/Console.h"
#include "platform/HttpClient.h"
#include "platform/Shutdown.h"
#include "session/HandOff.h"
#include "session/Resolver.h"

#include <QString>

// What the command line adds to the line: its messages, no second start after a fault, and a
// program that cannot run loading nothing.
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
    bool IsInstalled() const { return m_line.Client().IsInstalled(); }
    Resolver& BrowserResolver() { return m_resolver; }
    // Shows the browser window for the hand-off; only with --browser on a desktop.
    HandOff& BrowserHandOffs() { return m_line.BrowserHandOffs(); }

private:
    class Resolution : public Resolver {
    public:
        explicit Resolution(Resolver& line)
            : m_line(line) {}
        std::optional<QString> ResolveThroughBrowser(const QString& address) override;

    private:
        Resolver& m_line;
    };
    QString Complaint(const QString& problem, const QString& address) const;

    BrowserProgramLine m_line;
    Resolution m_resolver;
};

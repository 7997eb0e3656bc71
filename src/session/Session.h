// What one run holds: made in each program's main, taken by its front end and by every
// command's core. It refers to the run's services (settings, limits, shutdown, the HTTP client
// with the shared cookie file, the user's side) and holds the run's session fields and host
// order; the front end gives it its browser. Handed on by reference.
#pragma once

#include "platform/FileChooser.h"
#include "platform/HttpClient.h"
#include "platform/LinkOpener.h"
#include "platform/Prompts.h"
#include "platform/Shutdown.h"
#include "platform/Timing.h"
#include "session/HandOff.h"
#include "session/Resolver.h"
#include "session/ServiceHosts.h"
#include "session/SessionFields.h"
#include "session/Settings.h"

#include <QString>

class Session {
public:
    // Made by main (or a test) and outliving the session.
    struct Services {
        const Settings& settings;
        const Timing& timing;
        Shutdown& shutdown;
        HttpClient& http;
        Prompts& prompts;
        FileChooser& files;
        LinkOpener& links;
    };
    struct Folders {
        QString documents;      // where a batch writes its workbook
        QString webProfile;     // the browser program's profile, which every program shares
        QString browserProgram; // vorlena-browser, started when a page first needs it
    };

    Session(const Services& services, Folders given);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Settings& settings;
    Shutdown& shutdown;
    HttpClient& http;
    Prompts& prompts;
    FileChooser& files;
    LinkOpener& links;
    Folders folders;

    SessionFields fields;
    ServiceHosts hosts; // host A first until the start-up exchange settles the order

    // The limits of every wait; a run's options may shorten them before a command runs
    // (`timing` outlives the session).
    const Timing& Limits() const { return *m_timing; }
    void UseLimits(const Timing& timing) { m_timing = &timing; }

    // The front end's browser window and hidden page; until it gives them, every hand-off is
    // declined and nothing is resolved.
    void UseBrowser(HandOff& handOff, Resolver& resolver) {
        m_handOff = &handOff;
        m_resolver = &resolver;
    }
    // The front end has gone with its browser.
    void DropBrowser() { UseBrowser(m_declining, m_noResolver); }
    HandOff& BrowserHandOff() const { return *m_handOff; }
    Resolver& BrowserResolver() const { return *m_resolver; }

private:
    const Timing* m_timing;
    DecliningHandOff m_declining;
    NoResolver m_noResolver;
    HandOff* m_handOff = &m_declining;
    Resolver* m_resolver = &m_noResolver;
};

// The command line's browser fall-backs: each runs the browser helper program, a process of
// its own, so the command line never loads a web engine.
#pragma once

#include "cli/Console.h"
#include "fetch/BrowserHelperProtocol.h"
#include "fetch/HandOff.h"
#include "fetch/Resolver.h"
#include "platform/HttpClient.h"
#include "platform/Shutdown.h"

#include <QString>

#include <optional>

// Starts the helper for one request and waits for its reply. Cookies cross through the client
// cookie file: saved before the helper starts, read back once it has ended.
class BrowserHelperClient {
public:
    struct Setup {
        QString program;       // the helper's path; empty: there is none
        QString profileFolder; // the user's web profile
        bool verbose = false;  // pass on what the helper and its engine print
    };
    BrowserHelperClient(Setup setup, const Settings& settings, const Timing& timing,
                        HttpClient& http, Shutdown& shutdown, Console& console);

    // No value when the helper could not be started or gave no reply (said once on stderr).
    std::optional<BrowserHelperReply> Run(BrowserHelperRequest::Kind kind, const QString& address,
                                          const SessionFields& session);

private:
    void Complain(const QString& problem);

    Setup m_setup;
    const Settings& m_settings;
    const Timing& m_timing;
    HttpClient& m_http;
    Shutdown& m_shutdown;
    Console& m_console;
    bool m_complained = false;
};

// The hidden-page redirect resolution in the helper; no location when it cannot run.
class HelperResolver : public Resolver {
public:
    explicit HelperResolver(BrowserHelperClient& client)
        : m_client(client) {}
    std::optional<QString> ResolveThroughBrowser(const QString& address) override;

private:
    BrowserHelperClient& m_client;
};

// The hand-off to the browser window, shown by the helper on the user's desktop; declines
// when the helper cannot run.
class HelperHandOff : public HandOff {
public:
    HelperHandOff(BrowserHelperClient& client, SessionFields& session)
        : m_client(client)
        , m_session(session) {}
    QString HandOffToBrowser(const QString& address) override;

private:
    BrowserHelperClient& m_client;
    SessionFields& m_session;
};

// One run of a command on the run's session: the hand-off and resolver it may use, given to the
// session for the run, the start-up exchange and why no page came.
#pragma once

#include "cli/CliBrowserProgram.h"
#include "cli/CommandLine.h"
#include "fetch/AcquireProductPage.h"
#include "session/HandOff.h"
#include "session/Session.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// What the command line says of an offer page answered 404 or 410.
QString OfferPageNotFound(int status);

class CliSession {
public:
    // `browser`: --browser was given; the browser window opens only where it can.
    CliSession(CommandLine& cli, bool browser);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // The start-up exchange of the window: host order, session entries, installation id.
    // Its version question is printed and answered Cancel.
    void Start();
    // Neither service host gave the start-up rule table.
    bool ServiceSilent() const { return m_serviceSilent; }
    // Says once that neither host answered, naming both.
    void SayServiceSilent();

    // Why the chain gave no page, as its outcome tells: the marketplace asked for a login or
    // a check that no browser window took, the offer is gone, or nothing came at all.
    struct Reason {
        const char* text; // as the sources have it, marked for translation
        QString detail;   // what takes its %1, if it has one
        // In the user's language, for standard error.
        QString Said() const;
        // In the sources' English whatever the language, for --json, which scripts read.
        QString Written() const;
    };
    Reason NoPageReason(const PageOutcome& page) const;
    // Before each address: starts its deadline.
    void BeginAddress();
    // --deadline: the longest one address's whole work may take.
    void SetDeadline(std::optional<std::chrono::milliseconds> deadline) { m_deadline = deadline; }
    // Every wait of the address ends by its deadline, if it has one; then no more.
    void StartDeadline();
    void EndDeadline();

    Session& Context() { return m_cli.session; }

private:
    CommandLine& m_cli;
    std::optional<std::chrono::milliseconds> m_deadline;
    bool m_browserAsked;
    bool m_browserWindow;
    bool m_serviceSilent = false;
    bool m_saidSilent = false;
    CliBrowserProgram m_browser;
    DecliningHandOff m_declining;
};

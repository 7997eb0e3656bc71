// One run of a command: the session fields and host order a window would own, the hand-off
// and resolver the run may use, and the context the command's core takes.
#pragma once

#include "cli/CliBrowserProgram.h"
#include "cli/CliPlatform.h"
#include "cli/SilentLinkOpener.h"
#include "cli/StderrPrompts.h"
#include "fetch/HandOff.h"
#include "session/ServiceHosts.h"
#include "session/SessionFields.h"
#include "shell/AppContext.h"

#include <memory>

class CliSession {
public:
    // `browser`: --browser was given; the browser window opens only where it can.
    CliSession(CliPlatform& platform, bool browser);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // The start-up exchange of the window: host order, session entries, installation id.
    // Its version question is printed and answered Cancel.
    void Start();

    AppContext& Context() { return m_context; }

private:
    SessionFields m_session;
    ServiceHosts m_hosts;
    StderrPrompts m_prompts;
    SilentLinkOpener m_noLinks;
    CliBrowserProgram m_browser;
    DecliningHandOff m_declining;
    HandOff* m_handOff;
    AppContext m_context;
};

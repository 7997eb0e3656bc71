#include "cli/CliSession.h"

#include "shell/Startup.h"

namespace {

HandOff* ChooseHandOff(CliPlatform& platform, bool browserWindow, CliBrowserProgram& program,
                       HandOff& declining) {
    if (!browserWindow)
        return &declining; // as if the pop-up count were spent: the rest of the chain goes on
    return platform.windowHandOff ? platform.windowHandOff : &program.BrowserHandOffs();
}

} // namespace

CliSession::CliSession(CliPlatform& platform, bool browser)
    : m_hosts(ServiceHosts::Initial(platform.settings))
    , m_prompts(platform.console)
    , m_browser({platform.browserHelper, platform.webProfileFolder, platform.verbose,
                 browser && platform.canShowWindows},
                platform.settings, platform.timing, platform.http, platform.shutdown,
                platform.console, m_session)
    , m_handOff(ChooseHandOff(platform, browser && platform.canShowWindows, m_browser, m_declining))
    , m_context{FetchContext{platform.settings, platform.timing, platform.http, platform.shutdown,
                             *m_handOff},
                m_session,
                m_hosts,
                m_prompts,
                m_noLinks,
                m_browser.BrowserResolver()} {
    if (browser && !platform.canShowWindows) {
        platform.console.Error(QStringLiteral(
            "vorlena-lookup: no desktop, so no browser window: pages that ask for a login or a "
            "check are skipped.\n"));
    }
}

CliSession::~CliSession() = default;

void CliSession::Start() {
    RunStartupExchange(m_context);
}

#include "cli/CliSession.h"

#include "shell/Startup.h"

namespace {

std::unique_ptr<HandOff> MakeHandOff(BrowserHelperClient& helper, SessionFields& session,
                                     bool browserWindow) {
    if (browserWindow)
        return std::make_unique<HelperHandOff>(helper, session);
    // As if the pop-up count were spent: the page is skipped, the rest of the chain goes on.
    return std::make_unique<DecliningHandOff>();
}

HandOff* ChooseHandOff(CliPlatform& platform, bool browserWindow, HandOff& own) {
    return browserWindow && platform.windowHandOff ? platform.windowHandOff : &own;
}

} // namespace

CliSession::CliSession(CliPlatform& platform, bool browser)
    : m_hosts(ServiceHosts::Initial(platform.settings))
    , m_prompts(platform.console)
    , m_helper({platform.browserHelper, platform.webProfileFolder, platform.verbose},
               platform.settings, platform.timing, platform.http, platform.shutdown,
               platform.console)
    , m_ownHandOff(MakeHandOff(m_helper, m_session, browser && platform.canShowWindows))
    , m_handOff(ChooseHandOff(platform, browser && platform.canShowWindows, *m_ownHandOff))
    , m_resolver(m_helper)
    , m_context{FetchContext{platform.settings, platform.timing, platform.http, platform.shutdown,
                             *m_handOff},
                m_session,
                m_hosts,
                m_prompts,
                m_noLinks,
                m_resolver} {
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

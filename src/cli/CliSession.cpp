#include "cli/CliSession.h"

#include "cli/DesktopHandOff.h"
#include "shell/Startup.h"

namespace {

std::unique_ptr<HandOff> MakeHandOff(SessionFields& session, CliPlatform& platform,
                                     bool browserWindow) {
    if (browserWindow)
        return std::make_unique<DesktopHandOff>(session, platform);
    // As if the pop-up count were spent: the page is skipped, the rest of the chain goes on.
    return std::make_unique<DecliningHandOff>();
}

} // namespace

CliSession::CliSession(CliPlatform& platform, bool browser)
    : m_hosts(ServiceHosts::Initial(platform.settings))
    , m_prompts(platform.console)
    , m_browserWindow(browser && platform.canShowWindows)
    , m_handOff(MakeHandOff(m_session, platform, m_browserWindow))
    , m_resolver(platform.web, platform.shutdown, platform.timing)
    , m_context{FetchContext{platform.settings, platform.timing, platform.http, platform.shutdown,
                             *m_handOff},
                m_session,
                m_hosts,
                m_prompts,
                m_noLinks,
                m_resolver} {
    if (browser && !m_browserWindow) {
        platform.console.Error(QStringLiteral(
            "vorlena-lookup: no desktop, so no browser window: pages that ask for a login or a "
            "check are skipped.\n"));
    }
}

CliSession::~CliSession() = default;

void CliSession::Start() {
    RunStartupExchange(m_context);
}

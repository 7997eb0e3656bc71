#include "cli/DesktopHandOff.h"

DesktopHandOff::DesktopHandOff(SessionFields& session, CliPlatform& platform)
    : m_prompts(QStringLiteral("Vorlena商品类目查询"))
    , m_window(session, platform.settings, m_prompts, platform.links, platform.web,
               platform.shutdown)
    , m_handOff(session, m_window, platform.shutdown, platform.timing) {}

DesktopHandOff::~DesktopHandOff() {
    // A window left open at the limit goes with its capture, before the profile.
    m_window.CloseBrowserWindow();
}

QString DesktopHandOff::HandOffToBrowser(const QString& address) {
    return m_handOff.HandOffToBrowser(address);
}

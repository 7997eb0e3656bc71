#include "browserline/BrowserProgramLine.h"

namespace {

using namespace std::chrono_literals;

// Its input closed, the program ends by itself; the window is closed by then.
constexpr auto kProgramEnd = 500ms;

std::unique_ptr<ProcessBrowserLink> OwnProcess(const BrowserProgramLine::Setup& setup) {
    if (setup.link)
        return nullptr;
    auto process = std::make_unique<ProcessBrowserLink>(setup.program, setup.arguments);
    process->SetPassOnErrors(setup.passOnErrors);
    return process;
}

} // namespace

BrowserProgramLine::BrowserProgramLine(Setup setup, const Settings& settings, const Timing& timing,
                                       HttpClient& http, Shutdown& shutdown, SessionFields& session,
                                       Complain complain)
    : m_process(OwnProcess(setup))
    , m_client(setup.link ? *setup.link : *m_process, settings, timing, setup.profileFolder,
               shutdown,
               [this, complain = std::move(complain)](const QString& problem) {
                   complain(problem, m_address);
               })
    , m_window(session, m_client, timing)
    , m_remoteResolver(m_client, timing)
    , m_windowHandOff(session, m_window, shutdown, timing)
    , m_resolver(*this)
    , m_handOff(*this) {
    m_client.ShareCookies(http.Jar());
}

BrowserProgramLine::~BrowserProgramLine() {
    m_client.End(0ms);
}

QByteArray BrowserProgramLine::ErrorTail() const {
    return m_process ? m_process->ErrorTail() : QByteArray();
}

void BrowserProgramLine::Close(std::chrono::milliseconds grace) {
    m_window.CloseBrowserWindow();
    m_client.End(grace);
}

void BrowserProgramLine::AfterRequest() {
    if (m_endAfterEachRequest)
        m_client.End(kProgramEnd);
}

std::optional<QString>
BrowserProgramLine::Resolution::ResolveThroughBrowser(const QString& address) {
    m_line.m_address = address;
    const std::optional<QString> location = m_line.m_remoteResolver.ResolveThroughBrowser(address);
    m_line.AfterRequest();
    return location;
}

HandOffResult BrowserProgramLine::WindowHandOff::HandOffToBrowser(const QString& address) {
    m_line.m_address = address;
    const HandOffResult page = m_line.m_windowHandOff.HandOffToBrowser(address);
    m_line.AfterRequest();
    return page;
}

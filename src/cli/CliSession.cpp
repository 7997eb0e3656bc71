#include "cli/CliSession.h"
#include "cli/CliText.h"

#include "cli/CommandOutcome.h"
#include "cli/EarlyRequests.h"

#include "shell/Startup.h"

namespace {

HandOff* ChooseHandOff(CommandLine& cli, bool browserWindow, CliBrowserProgram& program,
                       HandOff& declining) {
    if (!browserWindow)
        return &declining; // as if the pop-up count were spent: the rest of the chain goes on
    return cli.windowHandOff ? cli.windowHandOff : &program.BrowserHandOffs();
}

} // namespace

CliSession::CliSession(CommandLine& cli, bool browser)
    : m_cli(cli)
    , m_browserAsked(browser)
    , m_browserWindow(browser && cli.canShowWindows)
    , m_browser({cli.session.folders.browserProgram, cli.session.folders.webProfile, cli.verbose,
                 m_browserWindow},
                cli.session.settings, cli.session.Limits(), cli.session.http, cli.session.shutdown,
                cli.console, cli.session.fields) {
    cli.session.UseBrowser(*ChooseHandOff(cli, m_browserWindow, m_browser, m_declining),
                           m_browser.BrowserResolver());
    if (browser && !cli.canShowWindows) {
        cli.console.Error(u"vorlena-lookup: " +
                          CliText::tr("no desktop, so no browser window: pages that ask for "
                                      "a login or a check are skipped.") +
                          u'\n');
    }
}

CliSession::~CliSession() {
    m_cli.session.DropBrowser();
    EndDeadline();
}

void CliSession::Start() {
    m_serviceSilent =
        !RunStartupExchange(m_cli.session).valid && !m_cli.session.shutdown.IsRequested();
    DropEarlyStartupRequests(m_cli.session.http, m_cli.session.settings);
}

void CliSession::SayServiceSilent() {
    if (m_saidSilent)
        return;
    m_saidSilent = true;
    Say(m_cli.console,
        CliText::tr("neither service host answered (%1, %2).")
            .arg(m_cli.session.settings.serviceHostA, m_cli.session.settings.serviceHostB));
}

void CliSession::StartDeadline() {
    if (m_deadline)
        m_cli.session.shutdown.SetWaitsEndBy(QDeadlineTimer(*m_deadline, Qt::PreciseTimer));
}

void CliSession::EndDeadline() {
    m_cli.session.shutdown.SetWaitsEndBy(QDeadlineTimer(QDeadlineTimer::Forever));
}

void CliSession::BeginAddress() {
    StartDeadline();
}

QString OfferPageNotFound(int status) {
    return CliText::tr("offer page not found (%1)").arg(QString::number(status));
}

QString CliSession::Reason::Said() const {
    const QString said = CliText::tr(text);
    return detail.isEmpty() ? said : said.arg(detail);
}

QString CliSession::Reason::Written() const {
    const QString written = QString::fromUtf8(text);
    return detail.isEmpty() ? written : written.arg(detail);
}

CliSession::Reason CliSession::NoPageReason(const PageOutcome& page) const {
    if (m_deadline && m_cli.session.shutdown.WaitsEndBy().hasExpired())
        return {QT_TRANSLATE_NOOP("CliText", "its --deadline of %1 s passed"),
                QString::number(m_deadline->count() / 1000.0)};
    if (page.reason == NoPageReason::Gone)
        return {QT_TRANSLATE_NOOP("CliText", "offer page not found (%1)"),
                QString::number(page.status)};
    if (!page.reached)
        return {QT_TRANSLATE_NOOP("CliText", "no answer"), {}};
    if (!page.handOff || page.handOffGavePage)
        return {QT_TRANSLATE_NOOP("CliText", "an empty page"), {}};
    if (!m_browser.IsInstalled())
        return {QT_TRANSLATE_NOOP("CliText", "the marketplace asks for a login or a check, and "
                                             "the browser component is not installed"),
                {}};
    if (!m_browserAsked)
        return {QT_TRANSLATE_NOOP(
                    "CliText", "the marketplace asks for a login or a check: run with --browser"),
                {}};
    if (!m_browserWindow)
        return {QT_TRANSLATE_NOOP("CliText", "the marketplace asks for a login or a check, and "
                                             "there is no desktop for the browser window"),
                {}};
    return {QT_TRANSLATE_NOOP("CliText", "the marketplace asked for a login or a check, and the "
                                         "browser window gave no page"),
            {}};
}

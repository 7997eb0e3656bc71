#include "cli/CliBrowserProgram.h"
#include "cli/CliText.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Its input closed, the program ends by itself; the window is closed by then.
constexpr auto kProgramEnd = 500ms;

// The way before the program was kept for the run, one program a page: only the benchmark
// sets it, to measure what keeping it saves.
constexpr char kProgramPerPage[] = "VORLENA_BENCH_BROWSER_PROGRAM_PER_PAGE";

QStringList ProgramArguments(bool windows) {
    // Without a window to show, nothing is drawn anywhere.
    return windows ? QStringList() : QStringList{QStringLiteral("--offscreen")};
}

} // namespace

CliBrowserProgram::CliBrowserProgram(Setup setup, const Settings& settings, const Timing& timing,
                                     HttpClient& http, Shutdown& shutdown, Console& console,
                                     SessionFields& session)
    : m_link(setup.program, ProgramArguments(setup.windows))
    , m_program(m_link, settings, timing, setup.profileFolder, shutdown,
                [this, &console](const QString& problem) { console.Error(Complaint(problem)); })
    , m_window(session, m_program, timing)
    , m_windowHandOff(session, m_window, shutdown, timing)
    , m_remoteResolver(m_program, timing)
    , m_resolver(*this)
    , m_handOff(*this)
    , m_programPerPage(qEnvironmentVariableIsSet(kProgramPerPage)) {
    m_link.SetPassOnErrors(setup.verbose);
    // The program's pages see what this run's fetches were given, and the other way round.
    m_program.ShareCookies(http.Jar());
    // What was sent early went out without the cookies that the browser brought; sent again,
    // it gets the page that the window would get.
    QObject::connect(&m_program, &BrowserProgramClient::cookiesTaken, &m_program,
                     [&http] { http.RestartPrefetches(); });
    // A script must not wait on a browser that failed once: the rest of the run skips it.
    m_program.SetStartAfterFault(false);
    m_program.SetTellNotInstalled([&console] {
        console.Error(u"vorlena-lookup: " + QString::fromUtf16(kBrowserNotInstalled) + u'\n');
    });
}

CliBrowserProgram::~CliBrowserProgram() {
    m_window.CloseBrowserWindow();
    m_program.End(kProgramEnd);
}

QString CliBrowserProgram::Complaint(const QString& problem) const {
    QString text = u"vorlena-lookup: " +
                   (m_address.isEmpty()
                        ? CliText::tr("%1; pages that need the browser are skipped.").arg(problem)
                        : CliText::tr("%1 (for %2); pages that need the browser are skipped.")
                              .arg(problem, TerminalSafeText(m_address))) +
                   u'\n';
    // What the program said last is often why; the rest of its stderr went nowhere.
    const QStringList said = QString::fromUtf8(m_link.ErrorTail()).split(u'\n');
    bool first = true;
    for (const QString& line : said) {
        if (line.trimmed().isEmpty())
            continue;
        if (first)
            text += u"vorlena-lookup: " + CliText::tr("the browser program's last words:") + u'\n';
        first = false;
        text += u"vorlena-lookup: | " + TerminalSafeText(line) + u'\n';
    }
    return text;
}

void CliBrowserProgram::BeforeRequest(const QString& address) {
    m_address = address;
}

void CliBrowserProgram::AfterRequest() {
    // Kept for the run, as the window keeps it.
    if (m_programPerPage)
        m_program.End(kProgramEnd);
}

std::optional<QString>
CliBrowserProgram::Resolution::ResolveThroughBrowser(const QString& address) {
    m_owner.BeforeRequest(address);
    std::optional<QString> location = m_owner.m_remoteResolver.ResolveThroughBrowser(address);
    m_owner.AfterRequest();
    // A program that cannot run loads nothing.
    return location ? location : std::optional<QString>(QString());
}

HandOffResult CliBrowserProgram::WindowHandOff::HandOffToBrowser(const QString& address) {
    m_owner.BeforeRequest(address);
    const HandOffResult page = m_owner.m_windowHandOff.HandOffToBrowser(address);
    m_owner.AfterRequest();
    return page;
}

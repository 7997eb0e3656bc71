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

BrowserProgramLine::Setup LineSetup(const CliBrowserProgram::Setup& setup) {
    BrowserProgramLine::Setup line;
    line.program = setup.program;
    line.arguments = ProgramArguments(setup.windows);
    line.profileFolder = setup.profileFolder;
    line.passOnErrors = setup.verbose;
    return line;
}

} // namespace

CliBrowserProgram::CliBrowserProgram(Setup setup, const Settings& settings, const Timing& timing,
                                     HttpClient& http, Shutdown& shutdown, Console& console,
                                     SessionFields& session)
    : m_line(LineSetup(setup), settings, timing, http, shutdown, session,
             [this, &console](const QString& problem, const QString& address) {
                 console.Error(Complaint(problem, address));
             })
    , m_resolver(m_line.BrowserResolver()) {
    BrowserProgramClient& program = m_line.Client();
    // What was sent early went out without the cookies that the browser brought; sent again,
    // it gets the page that the window would get.
    QObject::connect(&program, &BrowserProgramClient::cookiesTaken, &program,
                     [&http] { http.RestartPrefetches(); });
    // A script must not wait on a browser that failed once: the rest of the run skips it.
    program.SetStartAfterFault(false);
    program.SetTellNotInstalled([&console] {
        console.Error(u"vorlena-lookup: " + QString::fromUtf16(kBrowserNotInstalled) + u'\n');
    });
    // Kept for the run, as the window keeps it.
    m_line.SetEndAfterEachRequest(qEnvironmentVariableIsSet(kProgramPerPage));
}

CliBrowserProgram::~CliBrowserProgram() {
    m_line.Close(kProgramEnd);
}

QString CliBrowserProgram::Complaint(const QString& problem, const QString& address) const {
    QString text = u"vorlena-lookup: " +
                   (address.isEmpty()
                        ? CliText::tr("%1; pages that need the browser are skipped.").arg(problem)
                        : CliText::tr("%1 (for %2); pages that need the browser are skipped.")
                              .arg(problem, TerminalSafeText(address))) +
                   u'\n';
    // What the program said last is often why; the rest of its stderr went nowhere.
    const QStringList said = QString::fromUtf8(m_line.ErrorTail()).split(u'\n');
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

std::optional<QString>
CliBrowserProgram::Resolution::ResolveThroughBrowser(const QString& address) {
    const std::optional<QString> location = m_line.ResolveThroughBrowser(address);
    // A program that cannot run loads nothing.
    return location ? location : std::optional<QString>(QString());
}

/*
 * Runs one browser request in a helper process of its own and turns its answer into what the
 * resolver and the hand-off return. Run writes the encoded request to the helper's standard input,
 * waits for its end, a time limit or a shutdown, then decodes standard output. The cookie file is
 * the state both sides share, so it is saved before the start and read back after the end. Both
 * callers turn a missing reply into an empty string.
 */
#include "cli/BrowserHelperClient.h"

#include "platform/Wait.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The engine's start, on top of the request's own limit.
constexpr auto kStartAllowance = 60s;

} // namespace

BrowserHelperClient::BrowserHelperClient(Setup setup, const Settings& settings,
                                         const Timing& timing, HttpClient& http, Shutdown& shutdown,
                                         Console& console)
    : m_setup(std::move(setup))
    , m_settings(settings)
    , m_timing(timing)
    , m_http(http)
    , m_shutdown(shutdown)
    , m_console(console) {}

void BrowserHelperClient::Complain(const QString& problem) {
    // One flag covers all problems, so after the first message a different failure later in the
    // run stays silent.
    if (m_complained)
        return;
    m_complained = true;
    m_console.Error(u"vorlena-lookup: " + problem +
                    u"; pages that need the browser are skipped.\n");
}

std::optional<BrowserHelperReply> BrowserHelperClient::Run(BrowserHelperRequest::Kind kind,
                                                           const QString& address,
                                                           const SessionFields& session) {
    // A shutdown gives no value without a complaint, since the helper has not failed.
    if (m_shutdown.IsRequested())
        return std::nullopt;
    if (m_setup.program.isEmpty() || !QFileInfo(m_setup.program).isExecutable()) {
        Complain(u"no browser helper at " + m_setup.program);
        return std::nullopt;
    }
    BrowserHelperRequest request;
    request.kind = kind;
    request.address = address;
    request.profileFolder = m_setup.profileFolder;
    request.settings = m_settings;
    request.timing = m_timing;
    request.session = session;

    // The helper's pages see what this run's fetches were given, and the other way round.
    m_http.SaveCookies();
    QProcess helper;
    helper.setProgram(m_setup.program);
    helper.start();
    if (!helper.waitForStarted(10000)) {
        Complain(u"the browser helper did not start (" + helper.errorString() + u')');
        return std::nullopt;
    }
    helper.write(EncodeBrowserHelperRequest(request));
    // Closing the channel lets the helper read its input up to the end; bytes still buffered are
    // written first.
    helper.closeWriteChannel();

    // The allowance is added to the limit chosen here: a limit of 30 s would let the helper run
    // for 90 s.
    const auto limit =
        kind == BrowserHelperRequest::Kind::HandOff ? m_timing.handOff : m_timing.resolve;
    Wait wait(m_shutdown);
    wait.WakeOn(&helper, &QProcess::finished);
    const WaitOutcome outcome =
        wait.Until([&helper] { return helper.state() == QProcess::NotRunning; },
                   QDeadlineTimer(limit + kStartAllowance));
    if (outcome != WaitOutcome::Done) {
        // Asked to end, it stops its page and keeps its cookies; a hung one is killed.
        helper.terminate();
        if (!helper.waitForFinished(3000)) {
            helper.kill();
            helper.waitForFinished(3000);
        }
    }
    // Output and cookies are taken up before the outcome is checked, so a helper that was stopped
    // still passes on both.
    const QByteArray error = helper.readAllStandardError();
    if (m_setup.verbose && !error.isEmpty())
        m_console.Error(QString::fromUtf8(error));
    // What was sent early went out without the cookies that the browser brought; sent again,
    // it gets the page that the window would get.
    if (m_http.RefreshCookies())
        m_http.RestartPrefetches();
    if (outcome != WaitOutcome::Done)
        return std::nullopt;

    std::optional<BrowserHelperReply> reply =
        DecodeBrowserHelperReply(helper.readAllStandardOutput());
    // A reply that decodes counts only if the helper also ended normally with code 0.
    if (!reply || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        Complain(QStringLiteral("the browser helper failed"));
        return std::nullopt;
    }
    return reply;
}

std::optional<QString> HelperResolver::ResolveThroughBrowser(const QString& address) {
    const std::optional<BrowserHelperReply> reply =
        m_client.Run(BrowserHelperRequest::Kind::Resolve, address, SessionFields());
    // The optional returned here holds an empty string; it is not std::nullopt.
    if (!reply)
        return QString(); // nothing was loaded
    return reply->location;
}

QString HelperHandOff::HandOffToBrowser(const QString& address) {
    const std::optional<BrowserHelperReply> reply =
        m_client.Run(BrowserHelperRequest::Kind::HandOff, address, m_session);
    if (!reply)
        return QString();
    // The session fields are overwritten only once a reply has come; a failed hand-off leaves them
    // as they were.
    m_session = reply->session;
    return reply->page;
}

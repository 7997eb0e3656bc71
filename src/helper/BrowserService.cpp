/*
 * Carries out the front end's request lines on one browser window and one hidden page, and writes
 * results and window events back through m_write. Bytes pass from Receive through the line reader
 * to OnLine, which picks the handler by name. The first accepted hello builds the HTTP client,
 * profile, window and resolver that the other handlers use without a check. EndOfInput and Refuse
 * both end the service by setting m_over, after which input is ignored and show, close and resolve
 * write no result.
 */
#include "helper/BrowserService.h"

#include "browser/BrowserWindow.h"
#include "platform/ClientCookieFile.h"
#include "platform/HttpClient.h"
#include "platform/WebProfileFolder.h"
#include "web/HiddenPageResolver.h"
#include "web/WebProfile.h"

#include <QCoreApplication>

namespace {
using namespace std::chrono_literals;
// Cookies the pages set reach the shared file this soon, so the front end's next fetch has them.
constexpr auto kCookieSaveDelay = 100ms;
} // namespace

// The reader starts with the line limit of a default Timing, because the front end's own timing
// arrives only with hello.
BrowserService::BrowserService(Write write, std::function<void(const QString&)> complain,
                               Prompts& prompts, LinkOpener& links, Shutdown& shutdown,
                               QObject* parent)
    : QObject(parent)
    , m_write(std::move(write))
    , m_complain(std::move(complain))
    , m_prompts(prompts)
    , m_links(links)
    , m_shutdown(shutdown)
    , m_reader(std::make_unique<BrowserLineReader>(BrowserLineLimit(Timing()))) {}

BrowserService::~BrowserService() {
    // The resolver and the window hold references to the profile, and the profile to the HTTP
    // client, so the users go first. The client is still there afterwards for the last save of
    // cookies.
    m_resolver.reset();
    m_window.reset();
    m_web.reset();
    if (m_http)
        m_http->SaveCookies();
}

void BrowserService::Receive(const QByteArray& bytes) {
    if (m_over)
        return;
    QList<QByteArray> lines;
    const bool fits = m_reader->Append(bytes, lines);
    for (const QByteArray& line : lines) {
        // One piece can hold several lines, and handling one may end the service; the lines after
        // it are then dropped.
        if (m_over)
            return;
        OnLine(line);
    }
    // The complete lines are handled before the overlong one is refused.
    if (!fits)
        Refuse(QStringLiteral("a line longer than any page"));
}

void BrowserService::EndOfInput() {
    if (m_over)
        return;
    // Set before the shutdown request, whose signal main.cpp connects back to this method: the
    // later call finds m_over set, and finished is emitted once.
    m_over = true;
    m_shutdown.Request(); // the window closes at once: nobody is left to take its capture
    if (m_window)
        m_window->CloseBrowserWindow();
    Q_EMIT finished(0);
}

void BrowserService::Refuse(const QString& problem) {
    if (m_over)
        return;
    m_over = true;
    m_complain(problem);
    m_shutdown.Request();
    if (m_window)
        m_window->CloseBrowserWindow();
    Q_EMIT finished(2);
}

void BrowserService::OnLine(const QByteArray& line) {
    const std::optional<BrowserMessage> message = DecodeBrowserMessage(line);
    if (!message || message->kind != BrowserMessage::Kind::Request) {
        Refuse(QStringLiteral("a line that is no request"));
        return;
    }
    if (message->name == u"hello") {
        Hello(message->id, message->body);
        return;
    }
    // m_web doubles as the mark that hello succeeded. Without this check a show, close or resolve
    // would reach through null pointers.
    if (!m_web) {
        Refuse(QStringLiteral("a request before the first exchange"));
        return;
    }
    if (message->name == u"show")
        Show(message->id, message->body);
    else if (message->name == u"close")
        Close(message->id);
    else if (message->name == u"resolve")
        Resolve(message->id, message->body);
}

void BrowserService::Hello(qint64 id, const QJsonObject& params) {
    const int protocol = params.value(u"protocol").toInt(-1);
    const QJsonObject mine{{u"protocol"_qs, kBrowserProtocolVersion},
                           {u"version"_qs, BrowserProgramVersion()}};
    // On a protocol mismatch nothing is built, so m_web stays null and a request other than hello
    // is then refused.
    if (m_web || protocol != kBrowserProtocolVersion) {
        // The front end learns ours from the answer and says so; then it ends this program.
        m_write(BrowserResultLine(id, mine));
        if (m_web)
            Refuse(QStringLiteral("a second first exchange"));
        return;
    }
    m_settings = SettingsFromJson(params.value(u"settings").toObject());
    m_timing = TimingFromJson(params.value(u"timing").toObject());
    // The reader can be replaced while Receive is still running, since Receive walks its own list
    // of lines and not the reader.
    m_reader = std::make_unique<BrowserLineReader>(BrowserLineLimit(m_timing));
    const QString folder = params.value(u"profileFolder").toString();
    // The order of construction matters: the profile takes the client by reference, and the window
    // and the resolver take the profile.
    m_http = std::make_unique<HttpClient>(m_settings.userAgent, HttpClient::Proxy::System);
    m_http->UseCookieFile(ClientCookieFilePath(folder));
    m_http->CookieFile()->SetSaveDelay(kCookieSaveDelay);
    m_web = std::make_unique<WebProfile>(folder, m_settings.userAgent, *m_http);
    m_window = std::make_unique<BrowserWindow>(m_session, m_settings, m_prompts, m_links, *m_web,
                                               m_shutdown, m_timing);
    m_resolver = std::make_unique<HiddenPageResolver>(*m_web, m_shutdown, m_timing);
    connect(m_window.get(), &BrowserWindow::browserWindowLoaded, this,
            [this] { m_write(BrowserEventLine(QStringLiteral("loaded"))); });
    connect(m_window.get(), &BrowserWindow::popupCountSet, this, [this] {
        m_write(
            BrowserEventLine(QStringLiteral("popupCount"), {{u"value"_qs, m_session.PopupCount}}));
    });
    connect(m_window.get(), &BrowserWindowHost::browserWindowClosed, this, [this] {
        SaveCookies(); // what the user passed in the window serves the next fetch
        m_write(
            BrowserEventLine(QStringLiteral("closed"),
                             {{u"capture"_qs, FitCapture(m_session.CapturedPageHtml, m_timing)}}));
    });
    // Answered last, when the window, the resolver and the event connections are all in place for
    // the next request.
    m_write(BrowserResultLine(id, mine));
}

void BrowserService::Show(qint64 id, const QJsonObject& params) {
    // What the front end holds now; the window reads the fields when it loads.
    m_session.BrowserUrl = params.value(u"BrowserUrl").toString();
    m_session.PopupCount = params.value(u"PopupCount").toString();
    m_session.TutorialUrl = params.value(u"TutorialUrl").toString();
    m_http->RefreshCookies(); // a login passed meanwhile by a front end
    // Asked before the window is shown, because showing a closed window loads it. The answer is
    // true when this request found no loaded window, false when one was already there.
    const bool loads = !m_window->IsLoaded();
    m_window->ShowBrowserWindow();
    if (!m_over)
        m_write(BrowserResultLine(id, {{u"loaded"_qs, loads}}));
}

void BrowserService::Close(qint64 id) {
    m_window->CloseBrowserWindow();
    if (!m_over)
        m_write(BrowserResultLine(id));
}

void BrowserService::Resolve(qint64 id, const QJsonObject& params) {
    m_http->RefreshCookies();
    const std::optional<QString> location =
        m_resolver->ResolveThroughBrowser(params.value(u"address").toString());
    // Saved before m_over is looked at, so cookies gained on the hidden page are kept even if the
    // service ended during the resolution.
    SaveCookies();
    if (m_over)
        return;
    QJsonObject result;
    // A refused address leaves "location" out, which RemoteResolver reads as no value. An empty
    // location is still sent and means that nothing was loaded.
    if (location)
        result.insert(u"location", *location);
    m_write(BrowserResultLine(id, result));
}

void BrowserService::SaveCookies() {
    if (m_http)
        m_http->SaveCookies();
}

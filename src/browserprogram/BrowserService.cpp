#include "browserprogram/BrowserService.h"

#include "browser/BrowserWindow.h"
#include "browserline/CookieChanges.h"
#include "platform/HttpClient.h"
#include "web/HiddenPageResolver.h"
#include "web/WebProfile.h"

#include <QMetaObject>

BrowserService::BrowserService(Write write, std::function<void(const QString&)> complain,
                               Prompts& prompts, LinkOpener& links, Shutdown& shutdown,
                               QObject* parent)
    : QObject(parent)
    , m_write(std::move(write))
    , m_complain(std::move(complain))
    , m_prompts(prompts)
    , m_links(links)
    , m_shutdown(shutdown)
    , m_reader(std::make_unique<BrowserLineReader>(BrowserLineLimit(Timing()))) {
    m_handOffLimit.setSingleShot(true);
    m_handOffLimit.setTimerType(Qt::PreciseTimer);
    // Nobody closed the window in time: the hand-off ends with nothing, the window stays.
    connect(&m_handOffLimit, &QTimer::timeout, this, [this] {
        if (const qint64 id = std::exchange(m_handOffId, 0))
            Reply(id, {{u"closed"_qs, false}});
    });
}

BrowserService::~BrowserService() {
    m_resolver.reset();
    m_window.reset();
    m_web.reset();
    m_cookies.reset();
}

void BrowserService::Receive(const QByteArray& bytes) {
    if (m_over)
        return;
    QList<QByteArray> lines;
    const bool fits = m_reader->Append(bytes, lines);
    for (const QByteArray& line : lines) {
        if (m_over)
            return;
        OnLine(line);
    }
    if (!fits)
        Refuse(QStringLiteral("a line longer than any page"));
}

void BrowserService::EndOfInput() {
    if (m_over)
        return;
    m_over = true;
    m_shutdown.Request(); // the window closes at once: nobody is left to take its capture
    Q_EMIT finished(0);
}

void BrowserService::Refuse(const QString& problem) {
    if (m_over)
        return;
    m_over = true;
    m_complain(problem);
    m_shutdown.Request();
    Q_EMIT finished(2);
}

void BrowserService::Reply(qint64 id, const QJsonObject& result) {
    if (!m_over)
        m_write(BrowserResultLine(id, result, m_cookies ? m_cookies->Take() : QJsonObject()));
}

void BrowserService::ReplyError(qint64 id, const QString& message) {
    if (!m_over)
        m_write(BrowserErrorLine(id, message, m_cookies ? m_cookies->Take() : QJsonObject()));
}

void BrowserService::Event(const QString& name, const QJsonObject& body) {
    if (!m_over)
        m_write(BrowserEventLine(name, body, m_cookies ? m_cookies->Take() : QJsonObject()));
}

void BrowserService::OnLine(const QByteArray& line) {
    const std::optional<BrowserMessage> message = DecodeBrowserMessage(line);
    if (!message || message->kind != BrowserMessage::Kind::Request) {
        Refuse(QStringLiteral("a line that is no request"));
        return;
    }
    if (message->name == u"hello") {
        Hello(message->id, message->body, message->cookies);
        return;
    }
    if (!m_web) {
        Refuse(QStringLiteral("a request before the first exchange"));
        return;
    }
    // What the front end's client was given counts before anything this request loads.
    m_cookies->Apply(message->cookies);
    const Request request{message->id, message->name, message->body};
    if (message->name == u"resolve") {
        m_pageRequests << request;
        NextPageRequest();
    } else {
        m_windowRequests << request;
        NextWindowRequest();
    }
}

void BrowserService::Hello(qint64 id, const QJsonObject& params, const QJsonObject& cookies) {
    const int protocol = params.value(u"protocol").toInt(-1);
    const QJsonObject mine{{u"protocol"_qs, kBrowserProtocolVersion},
                           {u"version"_qs, BrowserProgramVersion()}};
    if (m_web || protocol != kBrowserProtocolVersion) {
        // The front end learns ours from the answer and says so; then it ends this program.
        m_write(BrowserResultLine(id, mine));
        if (m_web)
            Refuse(QStringLiteral("a second first exchange"));
        return;
    }
    const std::optional<Timing> timing = TimingFromJson(params.value(u"timing").toObject());
    if (!timing) {
        m_write(BrowserErrorLine(id, QStringLiteral("limits out of range")));
        Refuse(QStringLiteral("a first exchange with limits out of range"));
        return;
    }
    m_settings = SettingsFromJson(params.value(u"settings").toObject());
    m_timing = *timing;
    m_reader = std::make_unique<BrowserLineReader>(BrowserLineLimit(m_timing));
    const QString folder = params.value(u"profileFolder").toString();
    m_http = std::make_unique<HttpClient>(m_settings.userAgent, HttpClient::Proxy::System);
    m_cookies = std::make_unique<CookieChanges>(m_http->Jar());
    // A cookie that a page set goes out with the next message, and at once when no other is
    // due: posted, so that what one response set crosses in one line.
    m_cookies->OnChange([this] {
        if (std::exchange(m_cookiesPosted, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_cookiesPosted = false;
                if (!m_cookies->IsEmpty())
                    Event(QStringLiteral("cookies"));
            },
            Qt::QueuedConnection);
    });
    // The front end's cookies: in the jar before the profile starts, which hands them over.
    m_cookies->Apply(cookies);
    // The client keeps no cookie file: its cookies cross the line with the messages.
    m_web = std::make_unique<WebProfile>(folder, m_settings.userAgent, *m_http);
    m_window = std::make_unique<BrowserWindow>(m_session, m_settings, m_prompts, m_links, *m_web,
                                               m_shutdown, m_timing);
    m_resolver = std::make_unique<HiddenPageResolver>(*m_web, m_shutdown, m_timing);
    connect(m_window.get(), &BrowserWindow::browserWindowLoaded, this,
            [this] { Event(QStringLiteral("loaded")); });
    connect(m_window.get(), &BrowserWindow::popupCountSet, this, [this] {
        Event(QStringLiteral("popupCount"), {{u"value"_qs, m_session.PopupCount}});
    });
    connect(m_window.get(), &BrowserWindow::browserWindowClosed, this,
            &BrowserService::OnWindowClosed);
    Reply(id, mine);
}

void BrowserService::TakeFields(const QJsonObject& params) {
    // What the front end holds now; the window reads the fields when it loads.
    m_session.BrowserUrl = params.value(u"BrowserUrl").toString();
    m_session.PopupCount = params.value(u"PopupCount").toString();
    m_session.TutorialUrl = params.value(u"TutorialUrl").toString();
}

void BrowserService::NextWindowRequest() {
    while (!m_over && m_closeId == 0 && !m_windowRequests.isEmpty()) {
        const Request& next = m_windowRequests.first();
        if (next.method == u"close") {
            const Request request = m_windowRequests.takeFirst();
            if (!m_window->IsLoaded()) {
                Reply(request.id);
                continue;
            }
            // Answered once the closing is over; one under way is cut to the quit's limit.
            m_closeId = request.id;
            m_window->BeginClose();
            return;
        }
        // A show while a closing captures its page waits for that closing to end: the capture
        // is the closing's, and the window then loads anew.
        if (m_window->IsClosing())
            return;
        const Request request = m_windowRequests.takeFirst();
        if (request.method == u"show")
            Show(request);
        else
            HandOff(request);
    }
}

void BrowserService::Show(const Request& request) {
    TakeFields(request.params);
    const bool loads = !m_window->IsLoaded();
    m_window->ShowBrowserWindow();
    Reply(request.id, {{u"loaded"_qs, loads}});
}

void BrowserService::HandOff(const Request& request) {
    if (m_handOffId != 0) {
        ReplyError(request.id, QStringLiteral("a hand-off is under way"));
        return;
    }
    TakeFields(request.params);
    // The next closing answers this hand-off, whoever closes the window.
    m_handOffId = request.id;
    const double limit = request.params.value(u"limit").toDouble(-1);
    m_handOffLimit.start(limit >= 0 && limit <= double(m_timing.handOff.count())
                             ? std::chrono::milliseconds(qint64(limit))
                             : m_timing.handOff);
    m_window->ShowBrowserWindow();
}

void BrowserService::OnWindowClosed() {
    const QString capture = FitCapture(m_session.CapturedPageHtml, m_timing);
    if (const qint64 id = std::exchange(m_handOffId, 0)) {
        m_handOffLimit.stop();
        Reply(id, {{u"closed"_qs, true}, {u"capture"_qs, capture}});
    } else {
        Event(QStringLiteral("closed"), {{u"capture"_qs, capture}});
    }
    if (const qint64 id = std::exchange(m_closeId, 0))
        Reply(id);
    // Later, from the event loop: the window is still inside its closing's last step.
    QMetaObject::invokeMethod(this, &BrowserService::NextWindowRequest, Qt::QueuedConnection);
}

void BrowserService::NextPageRequest() {
    while (!m_over && !m_resolver->IsBusy() && !m_pageRequests.isEmpty()) {
        const Request request = m_pageRequests.takeFirst();
        m_resolver->Start(request.params.value(u"address").toString(),
                          [this, id = request.id](const std::optional<QString>& location) {
                              QJsonObject result;
                              if (location)
                                  result.insert(u"location", *location);
                              Reply(id, result);
                              QMetaObject::invokeMethod(this, &BrowserService::NextPageRequest,
                                                        Qt::QueuedConnection);
                          });
    }
}

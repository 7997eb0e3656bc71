#include "browserline/BrowserProgramClient.h"

#include "platform/Wait.h"

using namespace std::chrono_literals;

BrowserProgramClient::BrowserProgramClient(BrowserLink& link, const Settings& settings,
                                           const Timing& timing, QString profileFolder,
                                           Shutdown& shutdown, Complain complain, QObject* parent)
    : QObject(parent)
    , m_link(link)
    , m_settings(settings)
    , m_timing(timing)
    , m_profileFolder(std::move(profileFolder))
    , m_shutdown(shutdown)
    , m_complain(std::move(complain))
    , m_reader(BrowserLineLimit(timing)) {
    connect(&m_link, &BrowserLink::received, this, &BrowserProgramClient::OnReceived);
    connect(&m_link, &BrowserLink::ended, this, &BrowserProgramClient::OnEnded);
    m_hangCheck.setSingleShot(true);
    m_hangCheck.setTimerType(Qt::PreciseTimer);
    connect(&m_hangCheck, &QTimer::timeout, this, [this] {
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
            if (!it->reply && it->deadline.hasExpired()) {
                Fail(tr("the browser program stopped answering"));
                return;
            }
        }
        ArmHangCheck();
    });
}

BrowserProgramClient::~BrowserProgramClient() {
    m_link.disconnect(this);
}

void BrowserProgramClient::ShareCookies(SharedCookieJar& jar) {
    m_cookies = std::make_unique<CookieChanges>(jar);
}

bool BrowserProgramClient::Start() {
    if (m_link.IsRunning())
        return true;
    if (m_shutdown.IsRequested() || m_gaveUp)
        return false;
    if (!m_link.IsInstalled() && m_tellNotInstalled) {
        // Nothing to retry: said once, and every need after it is declined at once.
        if (!m_toldNotInstalled) {
            m_toldNotInstalled = true;
            m_tellNotInstalled();
        }
        return false;
    }
    QString problem;
    m_reader.Clear();
    m_failing = false;
    if (!m_link.Start(&problem)) {
        m_complain(tr("the browser program did not start (%1)").arg(problem));
        m_gaveUp = !m_startAfterFault;
        return false;
    }
    m_helloId = m_nextId++;
    m_pending.insert(m_helloId, Pending{QDeadlineTimer(m_timing.browserStart), std::nullopt});
    // A new program holds none of this process's cookies yet.
    if (m_cookies)
        m_cookies->NoteAll();
    m_link.Write(BrowserRequestLine(m_helloId, QStringLiteral("hello"),
                                    {{u"protocol"_qs, kBrowserProtocolVersion},
                                     {u"version"_qs, BrowserProgramVersion()},
                                     {u"profileFolder"_qs, m_profileFolder},
                                     {u"settings"_qs, SettingsToJson(m_settings)},
                                     {u"timing"_qs, TimingToJson(m_timing)}},
                                    TakeCookies()));
    ArmHangCheck();
    return true;
}

std::optional<qint64> BrowserProgramClient::Send(const QString& method, const QJsonObject& params,
                                                 QDeadlineTimer deadline) {
    if (!Start())
        return std::nullopt;
    const qint64 id = m_nextId++;
    // The engine may still be starting: its first start counts on top of the limit.
    if (m_pending.contains(m_helloId) && !deadline.isForever())
        deadline = QDeadlineTimer(deadline.remainingTimeAsDuration() + m_timing.browserStart);
    m_pending.insert(id, Pending{deadline, std::nullopt});
    m_link.Write(BrowserRequestLine(id, method, params, TakeCookies()));
    ArmHangCheck();
    return id;
}

bool BrowserProgramClient::Post(const QString& method, const QJsonObject& params,
                                QDeadlineTimer deadline) {
    const std::optional<qint64> id = Send(method, params, deadline);
    if (id)
        m_pending[*id].awaited = false;
    return id.has_value();
}

std::optional<QJsonObject> BrowserProgramClient::Await(qint64 id, QDeadlineTimer until) {
    Wait wait(m_shutdown);
    wait.WakeOn(this, &BrowserProgramClient::replied);
    wait.WakeOn(this, &BrowserProgramClient::ended);
    // The hang check ends the program at the request's deadline, which ends this wait.
    wait.Until(
        [this, id] {
            const auto it = m_pending.constFind(id);
            return it == m_pending.cend() || it->reply.has_value();
        },
        until);
    const auto it = m_pending.find(id);
    if (it == m_pending.end())
        return std::nullopt;
    if (!it->reply) {
        // The wait ended first (shutdown, or the address's time was up): a reply that
        // comes later is dropped, and the hang check still holds the request to its limit.
        it->awaited = false;
        return std::nullopt;
    }
    const std::optional<QJsonObject> reply = *it->reply;
    m_pending.remove(id);
    return reply;
}

std::optional<QJsonObject> BrowserProgramClient::Call(const QString& method,
                                                      const QJsonObject& params,
                                                      QDeadlineTimer deadline) {
    const std::optional<qint64> id = Send(method, params, deadline);
    if (!id)
        return std::nullopt;
    return Await(*id);
}

void BrowserProgramClient::End(std::chrono::milliseconds grace) {
    if (!m_link.IsRunning())
        return;
    m_ending = true;
    m_link.End(grace);
    m_ending = false;
}

void BrowserProgramClient::OnReceived(const QByteArray& bytes) {
    QList<QByteArray> lines;
    const bool fits = m_reader.Append(bytes, lines);
    for (const QByteArray& line : lines) {
        if (m_failing)
            return;
        OnLine(line);
    }
    if (!fits && !m_failing)
        Fail(tr("a line from the browser program is longer than any page"));
}

QJsonObject BrowserProgramClient::TakeCookies() {
    return m_cookies ? m_cookies->Take() : QJsonObject();
}

void BrowserProgramClient::OnLine(const QByteArray& line) {
    const std::optional<BrowserMessage> message = DecodeBrowserMessage(line);
    if (!message || message->kind == BrowserMessage::Kind::Request) {
        Fail(tr("the browser program sent a line that is no message of its"));
        return;
    }
    // Until it has stated its protocol, nothing else it says can be read right.
    if (m_helloId != 0 &&
        (message->kind == BrowserMessage::Kind::Event || message->id != m_helloId)) {
        Fail(tr("the browser program spoke before its first answer"));
        return;
    }
    // What its pages set counts before anything this message sets off.
    if (m_cookies && m_cookies->Apply(message->cookies))
        Q_EMIT cookiesTaken();
    if (message->kind == BrowserMessage::Kind::Event) {
        Q_EMIT eventReceived(message->name, message->body);
        return;
    }
    const auto it = m_pending.find(message->id);
    if (it == m_pending.end() || it->reply) {
        Fail(tr("the browser program answered a request that was not made"));
        return;
    }
    if (message->id == m_helloId) {
        m_pending.erase(it);
        m_helloId = 0;
        const int protocol = message->body.value(u"protocol").toInt(-1);
        if (message->kind == BrowserMessage::Kind::Error)
            Fail(tr("the browser program refused the first exchange (%1)")
                     .arg(message->body.value(u"message").toString()));
        else if (protocol != kBrowserProtocolVersion)
            Fail(tr("the browser program speaks protocol %1, this program %2")
                     .arg(QString::number(protocol), QString::number(kBrowserProtocolVersion)));
        return;
    }
    if (!it->awaited) {
        m_pending.erase(it);
        ArmHangCheck();
        if (message->kind == BrowserMessage::Kind::Result)
            Q_EMIT lateReply(message->id, message->body);
        return;
    }
    if (message->kind == BrowserMessage::Kind::Result)
        it->reply = message->body;
    else
        it->reply = std::optional<QJsonObject>();
    Q_EMIT replied();
}

void BrowserProgramClient::OnEnded() {
    // Whatever waits for a reply gets none.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->reply) {
            ++it;
            continue;
        }
        it = m_pending.erase(it);
    }
    m_helloId = 0;
    m_hangCheck.stop();
    if (!m_ending && !m_failing && !m_shutdown.IsRequested())
        m_complain(tr("the browser program ended unexpectedly"));
    Q_EMIT ended();
}

void BrowserProgramClient::Fail(const QString& problem) {
    if (m_failing)
        return;
    m_failing = true;
    m_gaveUp = !m_startAfterFault;
    m_complain(problem);
    m_link.End(0ms);
}

void BrowserProgramClient::ArmHangCheck() {
    qint64 next = -1;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (it->reply || it->deadline.isForever())
            continue;
        const qint64 left = std::max<qint64>(0, it->deadline.remainingTime());
        next = next < 0 ? left : std::min(next, left);
    }
    if (next < 0)
        m_hangCheck.stop();
    else
        m_hangCheck.start(int(std::min<qint64>(next, 24 * 3600 * 1000)));
}

// A front end's side of the browser program: started at the first need and kept, requests
// answered by id, events passed on, a program that breaks the protocol or stops answering
// ended with all it started. The next need after an end starts a new one.
#pragma once

#include "browserline/BrowserLink.h"
#include "browserline/BrowserProtocol.h"
#include "browserline/CookieChanges.h"
#include "platform/Shutdown.h"
#include "platform/Timing.h"
#include "session/Settings.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class SharedCookieJar;

// What the user is told when a page or the login needs the browser program and the
// installation has none (a build without the web engine).
inline constexpr char16_t kBrowserNotInstalled[] = u"浏览器组件未安装，无法打开登录窗口。";

class BrowserProgramClient : public QObject {
    Q_OBJECT
public:
    // Said once per fault, on standard error (the window) or the console (the command line).
    using Complain = std::function<void(const QString& problem)>;
    // Told once a run when the browser program is not installed (kBrowserNotInstalled).
    using TellNotInstalled = std::function<void()>;

    BrowserProgramClient(BrowserLink& link, const Settings& settings, const Timing& timing,
                         QString profileFolder, Shutdown& shutdown, Complain complain,
                         QObject* parent = nullptr);
    ~BrowserProgramClient() override;

    // Starts the program unless it runs; false when it cannot be started.
    bool Start();
    // Off: after a fault (no start, a broken line, no answer) the program is not started
    // again. On by default: the next need starts a new one.
    void SetStartAfterFault(bool on) { m_startAfterFault = on; }
    // Without it, a missing program is complained about as any other start that fails.
    void SetTellNotInstalled(TellNotInstalled tell) { m_tellNotInstalled = std::move(tell); }
    // The front end's HTTP client's jar: every request carries what it set or dropped since
    // the last one (the first exchange all it holds), and every reply and event's cookies are
    // taken into it before anything else of that message is acted on.
    void ShareCookies(SharedCookieJar& jar);
    bool IsRunning() const { return m_link.IsRunning(); }
    bool IsInstalled() const { return m_link.IsInstalled(); }
    qint64 ProcessId() const { return m_link.ProcessId(); }

    // Sends a request whose reply must come before `deadline`; a program that lets it pass
    // has stopped answering and is ended. No value when the program cannot run.
    std::optional<qint64> Send(const QString& method, const QJsonObject& params,
                               QDeadlineTimer deadline);
    // The same, for a request whose reply nobody waits for. False when the program cannot run.
    bool Post(const QString& method, const QJsonObject& params, QDeadlineTimer deadline);
    // Waits for the reply to `id`: its result, or no value after an error reply, the
    // program's end, shutdown or `until`. A reply that comes after the wait has ended is
    // passed on as lateReply.
    std::optional<QJsonObject>
    Await(qint64 id, QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever));
    std::optional<QJsonObject> Call(const QString& method, const QJsonObject& params,
                                    QDeadlineTimer deadline);

    // Closes the program's input, lets it close its window and end within `grace`, then
    // ends what is left.
    void End(std::chrono::milliseconds grace);

Q_SIGNALS:
    void eventReceived(const QString& name, const QJsonObject& body);
    void replied();
    // The result of a request whose wait had ended, or that nobody waited for.
    void lateReply(qint64 id, const QJsonObject& result);
    // A message from the program brought cookies that changed the jar.
    void cookiesTaken();
    // The program has gone, after a fault as after End.
    void ended();

private:
    struct Pending {
        QDeadlineTimer deadline;
        std::optional<std::optional<QJsonObject>> reply; // set once answered
        bool awaited = true;
    };
    void OnReceived(const QByteArray& bytes);
    void OnLine(const QByteArray& line);
    void OnEnded();
    void Fail(const QString& problem); // says it and ends the program
    void ArmHangCheck();
    QJsonObject TakeCookies();

    BrowserLink& m_link;
    const Settings& m_settings;
    const Timing& m_timing;
    QString m_profileFolder;
    Shutdown& m_shutdown;
    Complain m_complain;
    TellNotInstalled m_tellNotInstalled;
    bool m_toldNotInstalled = false;
    BrowserLineReader m_reader;
    std::unique_ptr<CookieChanges> m_cookies;
    qint64 m_nextId = 1;
    qint64 m_helloId = 0;
    QHash<qint64, Pending> m_pending;
    QTimer m_hangCheck;
    bool m_failing = false;
    bool m_startAfterFault = true;
    bool m_gaveUp = false;
    bool m_ending = false; // End was asked for: no fault
};

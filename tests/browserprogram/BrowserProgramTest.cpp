// The browser program across the process line, as the window and the command line drive it:
// the real vorlena-browser, started through the front end's own client, its window's fields
// kept in this process. Faults are made for real: a killed, a stopped and a lying program.
#include "browserline/BrowserProgramClient.h"
#include "browserline/ProcessBrowserLink.h"
#include "browserline/RemoteBrowserWindow.h"
#include "browserline/RemoteResolver.h"
#include "fetch/HandOffToBrowser.h"
#include "platform/ClientCookieFile.h"
#include "platform/HttpClient.h"
#include "platform/SharedCookieJar.h"
#include "platform/WebProfileFolder.h"
#include "support/ProcessGone.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

using namespace std::chrono_literals;

QByteArray Html(const char* body) {
    return QByteArray("<html><head><title>t</title></head><body>") + body + "</body></html>";
}

// The processes of the group that `leader` leads (Linux: /proc), the web engine's among them.
QList<qint64> GroupOf(qint64 leader) {
    QList<qint64> members;
    const QStringList entries = QDir(u"/proc"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile stat(u"/proc/"_qs + entry + u"/stat"_qs);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid pgrp: the name may hold spaces, so count after its ")".
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields.at(2).toLongLong() == leader)
            members << entry.toLongLong();
    }
    return members;
}

// The window's side: its session fields, the client, the remote window and the hand-off.
struct Front {
    Settings settings = TestSettings();
    Timing timing = ShortTiming();
    Shutdown shutdown;
    SessionFields session;
    QStringList complaints;
    HttpClient http{settings.userAgent, HttpClient::Proxy::None};
    ProcessBrowserLink link;
    BrowserProgramClient program;
    RemoteBrowserWindow window;
    BrowserHandOff handOff;
    RemoteResolver resolver;

    Front(const QString& folder, const QString& executable, QStringList arguments,
          Timing limits = ShortTiming())
        : timing(limits)
        , link(executable, std::move(arguments))
        , program(link, settings, timing, folder, shutdown,
                  [this](const QString& problem) { complaints << problem; })
        , window(session, program, timing)
        , handOff(session, window, shutdown, timing)
        , resolver(program, timing) {
        session.PopupCount = u"1"_qs;
        program.ShareCookies(http.Jar());
    }
    bool HasCookie(const QByteArray& name) {
        const QList<QNetworkCookie> cookies =
            SharedCookieJar::CookiesOf(*http.Manager().cookieJar());
        return std::any_of(cookies.begin(), cookies.end(),
                           [&name](const QNetworkCookie& c) { return c.name() == name; });
    }
    ~Front() { program.End(500ms); }
};

// A stand-in program that answers the first exchange and then says `lines`.
QStringList LyingProgram(const QByteArray& lines) {
    return {u"-c"_qs,
            u"read hello; printf '{\"id\":1,\"result\":{\"protocol\":%1}}\\n'; "
            u"read next; printf \"$0\"; sleep 60"_qs.arg(kBrowserProtocolVersion),
            QString::fromLatin1(lines)};
}

} // namespace

class BrowserProgramTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    TestHttpServer m_server;
    int m_fronts = 0;

    QString Folder() { return m_home.filePath(u"web%1"_qs.arg(++m_fronts)); }
    QString Url(const char* path) const { return m_server.BaseUrl() + QString::fromLatin1(path); }
    std::unique_ptr<Front> MakeFront(Timing timing = ShortTiming()) {
        timing.resolve = 30s; // the engine starts within it
        return std::make_unique<Front>(Folder(), QStringLiteral(VORLENA_BROWSER_PROGRAM),
                                       QStringList{u"--offscreen"_qs}, timing);
    }
    // Runs `act` once the window's loading has been reported (the pop-up count went up).
    static void WhenLoaded(Front& front, const QString& before, std::function<void()> act) {
        auto* poll = new QTimer(&front.window);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, &front.window, [poll, &front, before, act] {
            if (front.session.PopupCount == before)
                return;
            poll->stop();
            poll->deleteLater();
            act();
        });
        poll->start();
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("no_proxy", "*");
        QVERIFY(m_home.isValid());
        QVERIFY(m_server.Listen());
        m_server.Route("/final", TestResponse::Ok(Html("final")));
        TestResponse redirect =
            TestResponse::Ok(Html("<script>location.replace('/final')</script>"));
        redirect.headers << qMakePair(QByteArrayLiteral("Set-Cookie"),
                                      QByteArrayLiteral("seen=1; Max-Age=3600; Path=/"));
        m_server.Route("/script-redirect", redirect);
        m_server.Route("/check", TestResponse::Ok(Html("verification <b class=x>PASS</b>")));
        m_server.Route("/slow", TestResponse::Stall());
        // Its renderer is busy for a while once it has said so: a capture of it waits.
        m_server.Route("/busy", TestResponse::Ok(
                                    Html("first page<script>setTimeout(function () {"
                                         "new Image().src = '/busy-started';"
                                         "var t = Date.now(); while (Date.now() - t < 2500); }, 0)"
                                         "</script>")));
        m_server.Route("/busy-started", TestResponse::Ok(""));
        for (const char* name : {"fetch", "window"}) {
            TestResponse setter = TestResponse::Ok(Html("set"));
            setter.headers << qMakePair(QByteArrayLiteral("Set-Cookie"),
                                        QByteArray(name) + "=1; Max-Age=3600; Path=/");
            m_server.Route(QByteArray("/set-") + name, setter);
        }
        m_server.Route("/echo", TestResponse::Ok(Html("echo")));
    }

    // What the server saw as the Cookie header of the last request for `path`.
    QByteArray CookieHeaderOf(const QByteArray& path) const {
        const QList<ReceivedRequest> asked = m_server.RequestsFor(path);
        return asked.isEmpty() ? QByteArray("(not asked)") : asked.last().headers.value("cookie");
    }
    static void Fetch(Front& front, const QString& url) {
        QNetworkReply* reply = front.http.Get(QUrl(url));
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        reply->deleteLater();
    }

    // The location after the script moved on, and the page's cookie in the front end's jar
    // with the reply itself.
    void resolvesAndLeavesTheCookies() {
        auto front = MakeFront();
        const std::optional<QString> location =
            front->resolver.ResolveThroughBrowser(Url("/script-redirect"));
        QVERIFY2(location, qPrintable(front->complaints.join(u'\n')));
        QCOMPARE(*location, Url("/final"));
        QVERIFY(front->HasCookie("seen"));
        // Kept for the next need: the same program answers again.
        const qint64 pid = front->program.ProcessId();
        QVERIFY(pid > 0);
        QCOMPARE(front->resolver.ResolveThroughBrowser(Url("/final")),
                 std::optional(Url("/final")));
        QCOMPARE(front->program.ProcessId(), pid);
        QVERIFY(front->complaints.isEmpty());
    }

    void refusedAddressGivesNoLocation() {
        auto front = MakeFront();
        QVERIFY(!front->resolver.ResolveThroughBrowser(u"http:///no-host"_qs));
        QVERIFY(front->program.IsRunning());
        QVERIFY(front->complaints.isEmpty());
    }

    // Nobody closes the window: the limit ends the wait with no page; the loading counted in
    // this process's fields.
    void handOffAtTheLimitKeepsTheWindowsFields() {
        Timing timing = ShortTiming();
        timing.handOff = 3s;
        auto front = MakeFront(timing);
        front->session.PopupCount = u"5"_qs;
        const HandOffResult late = front->handOff.HandOffToBrowser(Url("/check"));
        QCOMPARE(late.page, QString());
        QCOMPARE(late.end, HandOffEnd::TimedOut);
        QCOMPARE(front->session.BrowserUrl, Url("/check"));
        QVERIFY(QTest::qWaitFor([&] { return front->session.PopupCount == u"6"_qs; }, 30000));
        QVERIFY(!m_server.RequestsFor("/check").isEmpty());
        QVERIFY(front->window.IsOpen());
    }

    // Shown while it is open, the window only comes to the front: no loading, no count, no
    // second request for its page.
    void showingAnOpenWindowNeitherNavigatesNorCounts() {
        auto front = MakeFront();
        m_server.ClearRequests();
        front->session.BrowserUrl = Url("/check");
        front->window.ShowBrowserWindow();
        QVERIFY(QTest::qWaitFor([&] { return front->session.PopupCount == u"2"_qs; }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return !m_server.RequestsFor("/check").isEmpty(); }, 30000));
        front->session.BrowserUrl = Url("/final");
        front->window.ShowBrowserWindow();
        // A round trip behind the second show: its answer has come, and nothing moved.
        QVERIFY(front->resolver.ResolveThroughBrowser(u"http:///no-host"_qs) == std::nullopt);
        QTest::qWait(300);
        QCOMPARE(front->session.PopupCount, u"2"_qs);
        QCOMPARE(m_server.RequestsFor("/check").size(), 1);
        QVERIFY(m_server.RequestsFor("/final").isEmpty());
    }

    // The window closed by the front end (its quit) ends the hand-off with this closing's
    // capture, not the one left from before, and the flag beside it.
    void handOffReturnsTheCaptureOfItsClosing() {
        Timing timing = ShortTiming();
        timing.handOff = 30s;
        auto front = MakeFront(timing);
        front->session.CapturedPageHtml = u"an earlier capture"_qs;
        front->session.BrowserClosed = u"ieok"_qs;
        QString seenAtTheSignal;
        connect(&front->window, &BrowserWindowHost::browserWindowClosed, this, [&] {
            seenAtTheSignal = front->session.BrowserClosed + front->session.CapturedPageHtml;
        });
        WhenLoaded(*front, u"1"_qs, [&] {
            QTest::qWait(1000); // the page is there
            front->window.CloseBrowserWindow();
        });
        const HandOffResult closed = front->handOff.HandOffToBrowser(Url("/check"));
        QCOMPARE(closed.end, HandOffEnd::Closed);
        const QString& page = closed.page;
        QVERIFY2(page.contains(u"verification <b class=\"x\">PASS</b>"_qs), qPrintable(page));
        QCOMPARE(front->session.BrowserClosed, u"ieok"_qs);
        QCOMPARE(seenAtTheSignal, u"ieok"_qs + page);
        QVERIFY(!front->window.IsOpen());
    }

    // Killed while a hand-off waits: the wait ends at once with nothing, and the next need
    // starts a new program.
    void killedProgramEndsTheWait() {
        Timing timing = ShortTiming();
        timing.handOff = 120s;
        auto front = MakeFront(timing);
        qint64 killed = 0;
        QElapsedTimer clock;
        WhenLoaded(*front, u"1"_qs, [&] {
            killed = front->program.ProcessId();
            clock.start();
            ::kill(pid_t(killed), SIGKILL);
        });
        front->session.CapturedPageHtml = u"an earlier capture"_qs;
        const HandOffResult ended = front->handOff.HandOffToBrowser(Url("/check"));
        QCOMPARE(ended.page, QString());
        // A program that went is no window the user closed.
        QCOMPARE(ended.end, HandOffEnd::BrowserFailed);
        QVERIFY(killed > 0);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(front->session.BrowserClosed, u"ieok"_qs);
        QCOMPARE(front->session.CapturedPageHtml, QString());
        QVERIFY(!front->window.IsOpen());
        QCOMPARE(front->complaints, QStringList{u"the browser program ended unexpectedly"_qs});

        front->window.ShowBrowserWindow();
        QVERIFY(QTest::qWaitFor([&] { return front->session.PopupCount == u"3"_qs; }, 30000));
        QVERIFY(front->program.ProcessId() != killed);
    }

    // A program that stops answering is ended with its children at the limit of the wait
    // it serves: a resolution's, or a hand-off's.
    void hungProgramIsEndedAtTheLimit_data() {
        QTest::addColumn<bool>("handOff");
        QTest::newRow("resolution") << false;
        QTest::newRow("hand-off") << true;
    }
    void hungProgramIsEndedAtTheLimit() {
        QFETCH(bool, handOff);
        Timing timing = ShortTiming();
        timing.handOff = 2s;
        auto front = MakeFront(timing);
        front->timing.resolve = 1s;
        QVERIFY(front->resolver.ResolveThroughBrowser(Url("/final"))); // started and answering
        const qint64 pid = front->program.ProcessId();
        const QList<qint64> group = GroupOf(pid);
        QVERIFY2(group.size() > 1, "the web engine's processes are in the program's group");
        ::kill(pid_t(pid), SIGSTOP);
        QElapsedTimer clock;
        clock.start();
        if (handOff) {
            const HandOffResult late = front->handOff.HandOffToBrowser(Url("/check"));
            QCOMPARE(late.page, QString());
            QCOMPARE(late.end, HandOffEnd::TimedOut);
            // The wait ended at its limit; the program, which never answered the hand-off, is
            // ended a few seconds after it.
            QVERIFY(QTest::qWaitFor([&] { return !front->program.IsRunning(); }, 10000));
        } else {
            QVERIFY(!front->resolver.ResolveThroughBrowser(Url("/final")));
        }
        QVERIFY(!front->program.IsRunning());
        QVERIFY(QTest::qWaitFor([&] { return ProcessGone(pid); }, 5000));
        // Its children went with it.
        QVERIFY(QTest::qWaitFor(
            [&] { return std::all_of(group.begin(), group.end(), ProcessGone); }, 5000));
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(front->complaints, QStringList{u"the browser program stopped answering"_qs});
    }

    // What the program says must be one of its messages; anything else counts as the program
    // failing: said once, the program ended, and the window counted as closed with nothing.
    void malformedLineFromTheProgram_data() {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("complaint");
        const QString noMessage = u"the browser program sent a line that is no message of its"_qs;
        QTest::newRow("no JSON") << QByteArray("garbage\\n") << noMessage;
        QTest::newRow("unknown event") << QByteArray("{\"event\":\"paint\"}\\n") << noMessage;
        QTest::newRow("a request") << QByteArray("{\"id\":5,\"method\":\"show\"}\\n") << noMessage;
        QTest::newRow("answer to nothing")
            << QByteArray("{\"id\":99,\"result\":{}}\\n")
            << u"the browser program answered a request that was not made"_qs;
        QTest::newRow("over-long") << QByteArray("{\"event\":\"closed\",\"body\":{\"capture\":\"") +
                                          QByteArray(80 * 1024, 'a')
                                   << u"a line from the browser program is longer than any page"_qs;
    }
    void malformedLineFromTheProgram() {
        QFETCH(QByteArray, lines);
        QFETCH(QString, complaint);
        Timing timing = ShortTiming();
        timing.handOff = 60s;
        timing.maxAnswerBytes = 1024; // a line's limit is this and its framing
        Front front(Folder(), u"/bin/sh"_qs, LyingProgram(lines), timing);
        QElapsedTimer clock;
        clock.start();
        const HandOffResult failed = front.handOff.HandOffToBrowser(Url("/check"));
        QCOMPARE(failed.page, QString());
        QCOMPARE(failed.end, HandOffEnd::BrowserFailed);
        QVERIFY(clock.elapsed() < 20000);
        QCOMPARE(front.complaints, QStringList{complaint});
        QCOMPARE(front.session.BrowserClosed, u"ieok"_qs);
        QVERIFY(!front.program.IsRunning());
    }

    // What the front end says must be a request of the protocol: anything else is refused
    // with one message on standard error, and the program ends.
    void malformedLineFromTheFrontEnd_data() {
        QTest::addColumn<QByteArray>("input");
        const QByteArray hello =
            BrowserRequestLine(1, u"hello"_qs,
                               {{u"protocol"_qs, kBrowserProtocolVersion},
                                {u"profileFolder"_qs, m_home.filePath(u"raw"_qs)},
                                {u"settings"_qs, SettingsToJson(TestSettings())},
                                {u"timing"_qs, QJsonObject{{u"maxAnswerBytes"_qs, 1024}}}});
        QTest::newRow("no JSON") << QByteArray("not a request\n");
        QTest::newRow("before the first exchange") << BrowserRequestLine(1, u"show"_qs);
        QTest::newRow("unknown method") << hello + "{\"id\":2,\"method\":\"paint\"}\n";
        QTest::newRow("an event") << hello + BrowserEventLine(u"closed"_qs);
        QTest::newRow("over-long") << hello + QByteArray(70 * 1024, 'a') + '\n';
    }
    void malformedLineFromTheFrontEnd() {
        QFETCH(QByteArray, input);
        QProcess program;
        program.start(QStringLiteral(VORLENA_BROWSER_PROGRAM), {u"--offscreen"_qs});
        QVERIFY(program.waitForStarted());
        program.write(input); // and the input stays open: the end is the program's own
        QVERIFY(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 2);
        const QList<QByteArray> said = program.readAllStandardError().split('\n');
        const qsizetype refusals = std::count_if(said.begin(), said.end(), [](const QByteArray& l) {
            return l.startsWith("vorlena-browser: refused");
        });
        QCOMPARE(refusals, 1);
    }

    // The end of its input means its front end has gone: the program closes its window and
    // ends, soon.
    void endOfInputEndsTheProgram() {
        auto front = MakeFront();
        front->session.BrowserUrl = Url("/check");
        front->window.ShowBrowserWindow();
        QVERIFY(QTest::qWaitFor([&] { return front->session.PopupCount == u"2"_qs; }, 30000));
        const qint64 pid = front->program.ProcessId();
        QElapsedTimer clock;
        clock.start();
        front->program.End(5s); // its input closed, then five seconds of its own
        QVERIFY(ProcessGone(pid) || QTest::qWaitFor([&] { return ProcessGone(pid); }, 1000));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(front->complaints.isEmpty());
    }

    // The parent killed without a word: the program does not outlive it.
    void programEndsWithItsParent() {
        QProcess parent;
        parent.start(QStringLiteral(VORLENA_BROWSER_PARENT_PROBE),
                     {QStringLiteral(VORLENA_BROWSER_PROGRAM)});
        QVERIFY(parent.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return parent.canReadLine(); }, 30000));
        const QByteArray line = parent.readLine().trimmed();
        QVERIFY2(line.startsWith("browser program "), line.constData());
        const qint64 pid = line.mid(16).toLongLong();
        QVERIFY(pid > 0 && !ProcessGone(pid));
        QTest::qWait(500); // well into its start
        parent.kill();
        QVERIFY(parent.waitForFinished());
        QVERIFY(QTest::qWaitFor([&] { return ProcessGone(pid); }, 2000));
    }

    // A hand-off that comes while an earlier closing still captures its page waits for that
    // closing, loads its own page and ends with the capture of its own closing, not the earlier.
    void handOffDuringAClosingsCaptureTakesItsOwnClosing() {
        Timing timing = ShortTiming();
        timing.handOff = 60s;
        timing.quitCapture = 10s; // the earlier capture waits for the busy page
        auto front = MakeFront(timing);
        m_server.ClearRequests();
        front->session.BrowserUrl = Url("/busy");
        front->window.ShowBrowserWindow();
        QVERIFY(QTest::qWaitFor([&] { return !m_server.RequestsFor("/busy-started").isEmpty(); },
                                30000));
        // The earlier closing starts; its capture waits for the page's script.
        QVERIFY(front->program.Post(u"close"_qs, {}, QDeadlineTimer(30s)));
        WhenLoaded(*front, u"2"_qs, [&] {
            // The window has loaded anew for the hand-off: the user closes it on its page.
            QVERIFY(
                QTest::qWaitFor([&] { return !m_server.RequestsFor("/check").isEmpty(); }, 30000));
            QTest::qWait(1000);
            front->window.CloseBrowserWindow();
        });
        const QString page = front->handOff.HandOffToBrowser(Url("/check")).page;
        QVERIFY2(page.contains(u"verification <b class=\"x\">PASS</b>"_qs), qPrintable(page));
        QCOMPARE(front->session.CapturedPageHtml, page);
        QCOMPARE(front->session.BrowserClosed, u"ieok"_qs);
        QCOMPARE(front->session.PopupCount, u"3"_qs); // loaded twice
        QCOMPARE(m_server.RequestsFor("/check").size(), 1);
        QVERIFY(!front->window.IsOpen());
        QVERIFY(front->complaints.isEmpty());
    }

    // One cookie store across the line, without a pause: the first load after a fetch carries
    // the cookie that fetch received, and the first fetch after a load carries the cookie that
    // load received; for the hidden page, the hand-off's window and the login button's window.
    void cookiesCrossWithTheMessages_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("hidden page") << u"resolve"_qs;
        QTest::newRow("hand-off's window") << u"handOff"_qs;
        QTest::newRow("login button's window") << u"show"_qs;
    }
    void cookiesCrossWithTheMessages() {
        QFETCH(QString, page);
        Timing timing = ShortTiming();
        timing.handOff = 60s;
        auto front = MakeFront(timing);
        QVERIFY(front->resolver.ResolveThroughBrowser(Url("/final"))); // started
        m_server.ClearRequests();
        Fetch(*front, Url("/set-fetch"));
        QVERIFY(front->HasCookie("fetch"));
        const QString address = Url("/set-window");
        if (page == u"resolve") {
            QCOMPARE(front->resolver.ResolveThroughBrowser(address), std::optional(address));
        } else if (page == u"handOff") {
            WhenLoaded(*front, front->session.PopupCount, [&] {
                QVERIFY(QTest::qWaitFor(
                    [&] { return !m_server.RequestsFor("/set-window").isEmpty(); }, 30000));
                QTest::qWait(500);
                front->window.CloseBrowserWindow();
            });
            QVERIFY(front->handOff.HandOffToBrowser(address).page.contains(u"set"));
        } else {
            front->session.BrowserUrl = address;
            front->window.ShowBrowserWindow();
            // Nothing else is said: the program tells the cookie as its page receives it.
            QVERIFY(QTest::qWaitFor([&] { return front->HasCookie("window"); }, 30000));
        }
        QVERIFY2(CookieHeaderOf("/set-window").contains("fetch=1"),
                 CookieHeaderOf("/set-window").constData());
        QVERIFY(front->HasCookie("window"));
        Fetch(*front, Url("/echo"));
        QVERIFY2(CookieHeaderOf("/echo").contains("window=1"), CookieHeaderOf("/echo").constData());
        QVERIFY(front->complaints.isEmpty());
    }

    // Going from one site to another and back, the hidden page keeps a renderer for each site
    // instead of starting one for every load: a resolution costs no process start.
    void resolutionsShareTheSitesRenderers() {
        TestHttpServer other;
        QVERIFY(other.Listen(QHostAddress(u"127.0.0.2"_qs)));
        other.Route("/away",
                    TestResponse::Ok(Html(QByteArray("<script>location.replace('" +
                                                     Url("/final").toLatin1() + "')</script>")
                                              .constData())));
        auto front = MakeFront();
        QVERIFY(front->resolver.ResolveThroughBrowser(Url("/final"))); // started, on this site
        const qint64 pid = front->program.ProcessId();
        const QList<qint64> running = GroupOf(pid);
        QSet<qint64> started;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            for (const qint64 member : GroupOf(pid)) {
                if (!running.contains(member))
                    started.insert(member);
            }
        });
        look.start(5);
        for (int k = 0; k < 6; ++k) {
            const QString away = other.BaseUrl() + u"/away?k=" + QString::number(k);
            QCOMPARE(front->resolver.ResolveThroughBrowser(away), std::optional(Url("/final")));
        }
        look.stop();
        QVERIFY2(started.size() <= 2, qPrintable(u"%1 processes started"_qs.arg(started.size())));
        QVERIFY(front->complaints.isEmpty());
    }

    // Requests that the hidden page cannot serve at once wait their turn, each answered right.
    void resolutionsSentAtOnceAreAnsweredInTurn() {
        auto front = MakeFront();
        QList<qint64> ids;
        for (int k = 0; k < 6; ++k) {
            const std::optional<qint64> id = front->program.Send(
                u"resolve"_qs, {{u"address"_qs, k % 2 ? Url("/script-redirect") : Url("/check")}},
                QDeadlineTimer(60s));
            QVERIFY(id);
            ids << *id;
        }
        for (int k = 0; k < 6; ++k) {
            const std::optional<QJsonObject> reply = front->program.Await(ids.at(k));
            QVERIFY(reply);
            QCOMPARE(reply->value(u"location").toString(), k % 2 ? Url("/final") : Url("/check"));
        }
        QVERIFY(front->complaints.isEmpty());
    }

    // The end of its input ends the program at once, whatever it is doing.
    void endOfInputEndsABusyProgram() {
        auto front = MakeFront();
        QVERIFY(front->resolver.ResolveThroughBrowser(Url("/final")));
        const qint64 pid = front->program.ProcessId();
        for (int k = 0; k < 5; ++k)
            QVERIFY(front->program.Post(u"resolve"_qs, {{u"address"_qs, Url("/slow")}},
                                        QDeadlineTimer(60s)));
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        front->program.End(5s);
        QVERIFY(ProcessGone(pid) || QTest::qWaitFor([&] { return ProcessGone(pid); }, 1000));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(front->complaints.isEmpty());
    }

    // Limits that no number of milliseconds holds are refused, not cast.
    void firstExchangeWithLimitsOutOfRangeIsRefused() {
        QProcess program;
        program.start(QStringLiteral(VORLENA_BROWSER_PROGRAM), {u"--offscreen"_qs});
        QVERIFY(program.waitForStarted());
        program.write(BrowserRequestLine(1, u"hello"_qs,
                                         {{u"protocol"_qs, kBrowserProtocolVersion},
                                          {u"profileFolder"_qs, m_home.filePath(u"huge"_qs)},
                                          {u"settings"_qs, SettingsToJson(TestSettings())},
                                          {u"timing"_qs, QJsonObject{{u"resolve"_qs, 1e300}}}}));
        QVERIFY(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(program.exitCode(), 2);
        const std::optional<BrowserMessage> answer =
            DecodeBrowserMessage(program.readAllStandardOutput().trimmed());
        QVERIFY(answer);
        QCOMPARE(answer->kind, BrowserMessage::Kind::Error);
        QVERIFY(program.readAllStandardError().contains("refused a first exchange with limits"));
    }

    // A program that says anything before its answer to the first exchange is refused.
    void programThatSpeaksFirstIsRefused() {
        Front front(Folder(), u"/bin/sh"_qs,
                    {u"-c"_qs, u"printf '{\"event\":\"loaded\",\"body\":{}}\\n'; sleep 60"_qs});
        QVERIFY(!front.resolver.ResolveThroughBrowser(Url("/final")));
        QCOMPARE(front.complaints,
                 QStringList{u"the browser program spoke before its first answer"_qs});
        QVERIFY(!front.program.IsRunning());
        QCOMPARE(front.session.PopupCount, u"1"_qs);
    }
};

QTEST_GUILESS_MAIN(BrowserProgramTest)
#include "BrowserProgramTest.moc"

// One browser program serving many resolutions and hand-offs in a row, back to back and
// interleaved with the window's show and close, while two busy processes share its two cores:
// no answer past its limit, every location right, every capture its own closing's.
// SOAK_RESOLUTIONS and SOAK_HANDOFFS change the counts (200 and 30).
#include "browserline/BrowserProgramClient.h"
#include "browserline/ProcessBrowserLink.h"
#include "browserline/RemoteBrowserWindow.h"
#include "browserline/RemoteResolver.h"
#include "fetch/HandOffToBrowser.h"
#include "platform/HttpClient.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

namespace {

using namespace std::chrono_literals;

QByteArray Html(const QByteArray& body) {
    return "<html><head><title>t</title></head><body>" + body + "</body></html>";
}

int Count(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Two processes that never stop computing, on the cores this process is held to.
class BusyNeighbours {
public:
    BusyNeighbours() {
        for (auto& busy : m_busy) {
            busy = std::make_unique<QProcess>();
            busy->start(u"/bin/sh"_qs, {u"-c"_qs, u"while :; do :; done"_qs});
            busy->waitForStarted();
        }
    }
    ~BusyNeighbours() {
        for (auto& busy : m_busy) {
            busy->kill();
            busy->waitForFinished();
        }
    }

private:
    std::unique_ptr<QProcess> m_busy[2];
};

// This process and all it starts from now on on two cores at most.
bool HoldToTwoCores() {
#ifdef Q_OS_LINUX
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return false;
    cpu_set_t two;
    CPU_ZERO(&two);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    return sched_setaffinity(0, sizeof two, &two) == 0;
#else
    return false;
#endif
}

} // namespace

class BrowserProgramSoakTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    TestHttpServer m_server;
    int m_resolutions = Count("SOAK_RESOLUTIONS", 200);
    int m_handOffs = Count("SOAK_HANDOFFS", 30);

    QString Url(const QByteArray& path) const {
        return m_server.BaseUrl() + QString::fromLatin1(path);
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("no_proxy", "*");
        QVERIFY(m_home.isValid());
        QVERIFY(m_server.Listen());
        for (int k = 0; k < m_resolutions; ++k) {
            const QByteArray n = QByteArray::number(k);
            m_server.Route("/r" + n, TestResponse::Ok(Html("<script>location.replace('/final" + n +
                                                           "')</script>")));
            m_server.Route("/final" + n, TestResponse::Ok(Html("final " + n)));
        }
        for (int k = 0; k < m_handOffs; ++k) {
            const QByteArray n = QByteArray::number(k);
            m_server.Route("/h" + n, TestResponse::Ok(Html("hand-off " + n + " page")));
        }
        m_server.Route("/login", TestResponse::Ok(Html("login")));
    }

    void oneProgramServesAllInARow() {
#ifndef Q_OS_LINUX
        QSKIP("holds itself to two cores through the Linux scheduler");
#else
        QVERIFY(HoldToTwoCores());
        const BusyNeighbours busy;
        const Settings settings = TestSettings();
        Timing timing = ShortTiming();
        timing.resolve = 15s;
        timing.handOff = 60s;
        timing.quitCapture = 5s;
        Shutdown shutdown;
        SessionFields session;
        session.PopupCount = u"1"_qs;
        QStringList complaints;
        HttpClient http(settings.userAgent, HttpClient::Proxy::None);
        ProcessBrowserLink link(QStringLiteral(VORLENA_BROWSER_PROGRAM), {u"--offscreen"_qs});
        BrowserProgramClient program(link, settings, timing, m_home.filePath(u"web"_qs), shutdown,
                                     [&complaints](const QString& p) { complaints << p; });
        program.ShareCookies(http.Jar());
        RemoteBrowserWindow window(session, program, timing);
        BrowserHandOff handOff(session, window, shutdown, timing);
        RemoteResolver resolver(program, timing);

        qint64 pid = 0;
        int handed = 0;
        qint64 slowest = 0;
        const int every = std::max(1, m_resolutions / std::max(1, m_handOffs));
        for (int k = 0; k < m_resolutions; ++k) {
            const QByteArray n = QByteArray::number(k);
            if (k % 3 == 1) {
                // The window's show and close, and the resolution right behind them.
                session.BrowserUrl = Url("/login");
                window.ShowBrowserWindow();
                QVERIFY(program.Post(u"close"_qs, {}, QDeadlineTimer(30s)));
            }
            QElapsedTimer clock;
            clock.start();
            const std::optional<QString> location = resolver.ResolveThroughBrowser(Url("/r" + n));
            slowest = std::max(slowest, clock.elapsed());
            QVERIFY2(clock.elapsed() < timing.resolve.count(),
                     qPrintable(u"resolution %1 took %2 ms"_qs.arg(k).arg(clock.elapsed())));
            QCOMPARE(location, std::optional(Url("/final" + n)));
            if (pid == 0)
                pid = program.ProcessId();
            QCOMPARE(program.ProcessId(), pid); // the same program all along

            if (k % every == every - 1 && handed < m_handOffs) {
                const QByteArray h = QByteArray::number(handed++);
                // The user closes the window as soon as its page was asked for.
                auto* user = new QTimer(&window);
                connect(user, &QTimer::timeout, &window, [&, user, h] {
                    if (m_server.RequestsFor("/h" + h).isEmpty())
                        return;
                    user->deleteLater();
                    user->stop();
                    program.Post(u"close"_qs, {}, QDeadlineTimer(30s));
                });
                user->start(20);
                clock.restart();
                const QString page = handOff.HandOffToBrowser(Url("/h" + h)).page;
                QVERIFY2(clock.elapsed() < timing.handOff.count(), "a hand-off reached its limit");
                // Its own closing's page, or none when the closing came before the page did;
                // never another's.
                QVERIFY2(page.isEmpty() ||
                             page.contains(u"hand-off " + QString::fromLatin1(h) + u" page"),
                         qPrintable(page.left(300)));
                QCOMPARE(session.BrowserClosed, u"ieok"_qs);
            }
        }
        QCOMPARE(handed, m_handOffs);
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints.join(u'\n')));
        qInfo("%d resolutions and %d hand-offs; the slowest resolution took %lld ms", m_resolutions,
              m_handOffs, slowest);
        program.End(500ms);
#endif
    }
};

QTEST_GUILESS_MAIN(BrowserProgramSoakTest)
#include "BrowserProgramSoakTest.moc"

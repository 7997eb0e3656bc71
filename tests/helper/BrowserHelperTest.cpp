// The browser helper program as the command line runs it: one request in, one reply out, the
// pages' cookies left in the client cookie file for the command line to read back.
#include "fetch/BrowserHelperProtocol.h"
#include "platform/WebProfileFolder.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct HelperRun {
    int exitCode = -1;
    std::optional<BrowserHelperReply> reply;
    QByteArray error;
};

QByteArray Html(const char* body) {
    return QByteArray("<html><body>") + body + "</body></html>";
}

} // namespace

class BrowserHelperTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    TestHttpServer m_server;

    HelperRun Run(const QByteArray& input) {
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_qs, m_home.path());
        environment.insert(u"XDG_CACHE_HOME"_qs, m_home.filePath(u"cache"_qs));
        environment.insert(u"no_proxy"_qs, u"*"_qs);
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        helper.setProcessEnvironment(environment);
        helper.start(QStringLiteral(VORLENA_BROWSER_HELPER));
        helper.write(input);
        helper.closeWriteChannel();
        HelperRun run;
        // The server answers from this process's event loop, so the wait must run it.
        QDeadlineTimer deadline(120000);
        while (helper.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(20);
        if (helper.state() != QProcess::NotRunning) {
            helper.kill();
            helper.waitForFinished();
            return run;
        }
        run.exitCode = helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
        run.reply = DecodeBrowserHelperReply(helper.readAllStandardOutput());
        run.error = helper.readAllStandardError();
        return run;
    }

    BrowserHelperRequest Request(BrowserHelperRequest::Kind kind, const QByteArray& path) {
        BrowserHelperRequest request;
        request.kind = kind;
        request.address = m_server.BaseUrl() + QString::fromLatin1(path);
        request.profileFolder = m_home.filePath(u"web"_qs);
        request.settings = TestSettings();
        request.timing = ShortTiming();
        request.timing.resolve = std::chrono::seconds(30); // the engine starts within it
        return request;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        QVERIFY(m_server.Listen());
        m_server.Route("/final", TestResponse::Ok(Html("final")));
        TestResponse redirect =
            TestResponse::Ok(Html("<script>location.replace('/final')</script>"));
        redirect.headers << qMakePair(QByteArrayLiteral("Set-Cookie"),
                                      QByteArrayLiteral("seen=1; Max-Age=3600; Path=/"));
        m_server.Route("/script-redirect", redirect);
        m_server.Route("/check", TestResponse::Ok(Html("verification")));
    }

    // The location after the script moved on, and the page's cookie in the shared file.
    void resolvesAndLeavesTheCookies() {
        const HelperRun run = Run(EncodeBrowserHelperRequest(
            Request(BrowserHelperRequest::Kind::Resolve, "/script-redirect")));
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.reply, run.error.constData());
        QVERIFY(run.reply->location);
        QCOMPARE(*run.reply->location, m_server.BaseUrl() + u"/final");
        QFile cookies(ClientCookieFilePath(m_home.filePath(u"web"_qs)));
        QVERIFY(cookies.open(QIODevice::ReadOnly));
        QVERIFY(cookies.readAll().contains("seen=1"));
    }

    void refusedAddressGivesNoLocation() {
        BrowserHelperRequest request = Request(BrowserHelperRequest::Kind::Resolve, "");
        request.address = u"http:///no-host"_qs; // a web address without a host
        const HelperRun run = Run(EncodeBrowserHelperRequest(request));
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.reply, run.error.constData());
        QVERIFY(!run.reply->location);
    }

    // Nobody closes the window: the limit ends the wait with no page, and the fields the
    // window changed come back (the pop-up count went up when it opened).
    void handOffReturnsTheWindowsFields() {
        BrowserHelperRequest request = Request(BrowserHelperRequest::Kind::HandOff, "/check");
        request.timing.handOff = std::chrono::seconds(3);
        request.session.PopupCount = u"5"_qs;
        const HelperRun run = Run(EncodeBrowserHelperRequest(request));
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.reply, run.error.constData());
        QCOMPARE(run.reply->page, QString());
        QCOMPARE(run.reply->session.BrowserUrl, request.address);
        QCOMPARE(run.reply->session.PopupCount, u"6"_qs);
        QVERIFY(!m_server.RequestsFor("/check").isEmpty());
    }

    void noRequestNoWork() {
        const HelperRun run = Run("not a request");
        QCOMPARE(run.exitCode, 2);
        QVERIFY(!run.reply);
    }
};

QTEST_GUILESS_MAIN(BrowserHelperTest)
#include "BrowserHelperTest.moc"

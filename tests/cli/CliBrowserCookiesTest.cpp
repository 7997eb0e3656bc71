// One cookie store across the command line's real processes: `vorlena-lookup` as a user runs
// it, its browser program beside it, the marketplace a loopback server at the address the
// program was built with. The first load after a fetch carries the cookie that fetch
// received, and the first fetch after a load carries the cookie that load received.
#include "BuildSettings.h"
#include "platform/CodePage936.h"
#include "session/Settings.h"
#include "support/BrowserRequests.h"
#include "support/BuiltInServers.h"
#include "support/TestHttpServer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kRuleTable =
    EncodeCodePage936(u"qomra#0#<meta offer#5#\"cid\":#6#,#7#\"subject\":\"#8##9#\"#10#"_qs);

QByteArray Offer() {
    return EncodeCodePage936(
        u"<meta offer>{\"cid\":424242,\"subject\":\"\\u8fde\\u8863\\u88d9\"}"_qs);
}

TestResponse WithCookie(TestResponse response, const QByteArray& cookie) {
    response.headers << qMakePair(QByteArrayLiteral("Set-Cookie"),
                                  cookie + "=1; Max-Age=3600; Path=/");
    return response;
}

// A page without the product's marker: a login, a check, or a script that moves on.
TestResponse NoProduct(const QByteArray& body) {
    return TestResponse::Ok("<html><body>" + body + "</body></html>");
}

} // namespace

class CliBrowserCookiesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    Settings m_settings = BuildSettings();
    BuiltInServers m_servers;
    bool m_listening = false;

    QString Offer(const char* path) const {
        return u"http://" + m_settings.marketDomainA + QString::fromLatin1(path);
    }

    // Runs the program to its end, the market's server answering meanwhile.
    QByteArray Run(const QString& program, const QStringList& arguments, bool display) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_qs, m_home.path());
        environment.insert(u"XDG_DATA_HOME"_qs, m_home.filePath(u"data"_qs));
        environment.insert(u"XDG_CONFIG_HOME"_qs, m_home.filePath(u"config"_qs));
        environment.insert(u"XDG_CACHE_HOME"_qs, m_home.filePath(u"cache"_qs));
        environment.insert(u"no_proxy"_qs, u"*"_qs);
        environment.remove(u"DISPLAY"_qs);
        environment.remove(u"WAYLAND_DISPLAY"_qs);
        // A desktop of its own, or none: the browser program shows its window only on one.
        if (display)
            environment.remove(u"QT_QPA_PLATFORM"_qs);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120000)) {
            process.kill();
            process.waitForFinished();
        }
        return process.readAll();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        m_listening = m_servers.Listen(m_settings);
        if (!m_listening)
            QSKIP("the built-in addresses are taken (a demo running?)");
        m_servers.service.Route("/soft/qomra/get_lm2.asp", TestResponse::Ok(kRuleTable));
    }
    void init() { m_servers.market.ClearRequests(); }

    // The hidden page, twice in one run: the second resolution goes to the program that the
    // first started, so its cookies cross with the request.
    void hiddenPage() {
        TestHttpServer& market = m_servers.market;
        for (const char* n : {"1", "2"}) {
            const QByteArray first = "/offer/r" + QByteArray(n) + ".html";
            const QByteArray last = "/offer/r" + QByteArray(n) + "-final.html";
            market.Route(first,
                         WithCookie(NoProduct("<script>location.replace('" + last + "')</script>"),
                                    "fetched" + QByteArray(n)));
            market.Route(last, WithCookie(TestResponse::Ok(::Offer()), "loaded" + QByteArray(n)));
        }
        const QByteArray said =
            Run(QStringLiteral(VORLENA_CLI_PROGRAM),
                {u"query"_qs, Offer("/offer/r1.html"), Offer("/offer/r2.html")}, false);
        QVERIFY2(said.count("连衣裙") == 2, said.constData());
        for (const char* n : {"1", "2"}) {
            const QByteArray load = CookieSent(market, "/offer/r" + QByteArray(n) + ".html", true);
            QVERIFY2(load.contains(QByteArray("fetched" + QByteArray(n) + "=1")), load.constData());
            const QByteArray fetch =
                CookieSent(market, "/offer/r" + QByteArray(n) + "-final.html", false);
            QVERIFY2(fetch.contains(QByteArray("loaded" + QByteArray(n) + "=1")),
                     fetch.constData());
        }
    }

    // The hand-off's window of --browser, on a virtual desktop of the test's own. Nobody
    // closes it: the address's --deadline ends its wait, and the next address's fetch is the
    // first after the window's load.
    void handOffWindow() {
        const QString xvfb = QStandardPaths::findExecutable(u"xvfb-run"_qs);
        if (xvfb.isEmpty() || QStandardPaths::findExecutable(u"xauth"_qs).isEmpty())
            QSKIP("no xvfb-run and xauth for a virtual desktop");
        TestHttpServer& market = m_servers.market;
        market.Route("/offer/h.html", {WithCookie(NoProduct("please sign in"), "fetched"),
                                       WithCookie(NoProduct("please sign in"), "loaded")});
        market.Route("/offer/next.html", TestResponse::Ok(::Offer()));
        const QByteArray said =
            Run(xvfb,
                {u"-a"_qs, u"-s"_qs, u"-nolisten tcp -screen 0 1024x768x24"_qs,
                 QStringLiteral(VORLENA_CLI_PROGRAM), u"query"_qs, u"--browser"_qs,
                 u"--deadline"_qs, u"15"_qs, Offer("/offer/h.html"), Offer("/offer/next.html")},
                true);
        QVERIFY2(said.contains("连衣裙"), said.constData());
        const QByteArray load = CookieSent(market, "/offer/h.html", true);
        QVERIFY2(load.contains("fetched=1"), QByteArray(load + '\n' + said).constData());
        const QByteArray fetch = CookieSent(market, "/offer/next.html", false);
        QVERIFY2(fetch.contains("loaded=1"), QByteArray(fetch + '\n' + said).constData());
    }
};

QTEST_GUILESS_MAIN(CliBrowserCookiesTest)
#include "CliBrowserCookiesTest.moc"

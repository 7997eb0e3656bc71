/*
 * Checks which address a hidden browser page ends at when the server redirects by status or by
 * script, answers late or never completes a page. One resolver serves nearly all tests, so the
 * page left by one call is the starting point of the next, and some tests rely on that. The
 * results differ in kind: an address, an empty string for an address that is refused, or no value
 * at all. The request log is cleared before each test, so Hits counts the current one only.
 */
#include "web/HiddenPageResolver.h"
#include "browser/WebRig.h"

#include <QElapsedTimer>

class ResolveThroughBrowserTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<WebRig> m_rig;
    std::unique_ptr<HiddenPageResolver> m_resolver;

    QString Url(const char* path) const { return m_server->BaseUrl() + QLatin1String(path); }
    qsizetype Hits(const char* path) const { return m_server->RequestsFor(path).size(); }

private Q_SLOTS:
    void initTestCase() {
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->Listen());
        m_rig = std::make_unique<WebRig>();
        m_resolver =
            std::make_unique<HiddenPageResolver>(m_rig->web, m_rig->shutdown, m_rig->timing);
        m_server->Route("/final", TestResponse::Ok(Html("final")));
        m_server->Route("/server-redirect", TestResponse::Redirect(302, "/final"));
        m_server->Route("/script-redirect",
                        TestResponse::Ok(Html("<script>location.replace('/final')</script>")));
        m_server->Route("/plain", TestResponse::Ok(Html("plain")));
        m_server->Route("/never", TestResponse::Stall());
        // The document itself arrives, but its image is never answered, so the page's load cannot
        // finish by itself.
        m_server->Route("/incomplete", TestResponse::Ok(Html("<img src=\"/never\">")));
        TestResponse late = TestResponse::Ok(Html("late"));
        // Long enough for the page shown before to be still in place while the resolver is already
        // waiting.
        late.delayMs = 300;
        m_server->Route("/late", late);
    }

    // Runs before every data row too, not just once per test function; the routes stay.
    void init() { m_server->ClearRequests(); }

    void cleanupTestCase() {
        // The resolver was built on the rig's web, shutdown and timing objects, so it goes first.
        m_resolver.reset();
        m_rig.reset();
        m_server.reset();
    }

    void endsWhereTheBrowserEnds_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("server redirect") << QByteArray("/server-redirect") << QByteArray("/final");
        QTest::newRow("script redirect") << QByteArray("/script-redirect") << QByteArray("/final");
        QTest::newRow("no redirect") << QByteArray("/plain") << QByteArray("/plain");
    }
    void endsWhereTheBrowserEnds() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, expected);
        QCOMPARE(m_resolver->ResolveThroughBrowser(Url(path.constData())),
                 std::optional<QString>(Url(expected.constData())));
    }

    // Right after the request the page still shows the complete previous document.
    void waitsForItsOwnNavigation() {
        QCOMPARE(m_resolver->ResolveThroughBrowser(Url("/plain")), Url("/plain"));
        // For 300 ms the browser still holds the finished /plain. Taking the location in that time
        // would give the wrong address.
        QCOMPARE(m_resolver->ResolveThroughBrowser(Url("/late")), Url("/late"));
    }

    // Only the part after "#" differs from the page shown: the browser moves within the
    // document and reports no load, and the location is known at once.
    void sameDocumentAddressEndsAtOnce_data() {
        QTest::addColumn<QByteArray>("shown");
        QTest::addColumn<QByteArray>("requested");
        QTest::newRow("fragment added") << QByteArray("/plain") << QByteArray("/plain#part");
        // An empty fragment is still a fragment: the "#" has to come back in the result.
        QTest::newRow("empty fragment") << QByteArray("/plain") << QByteArray("/plain#");
        QTest::newRow("fragment changed") << QByteArray("/plain#one") << QByteArray("/plain#two");
        QTest::newRow("same fragment again")
            << QByteArray("/plain#part") << QByteArray("/plain#part");
    }
    void sameDocumentAddressEndsAtOnce() {
        QFETCH(QByteArray, shown);
        QFETCH(QByteArray, requested);
        QCOMPARE(m_resolver->ResolveThroughBrowser(Url(shown.constData())),
                 std::optional<QString>(Url(shown.constData())));
        // Started after the first page is shown, so that only the move within the document is
        // timed.
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(m_resolver->ResolveThroughBrowser(Url(requested.constData())),
                 std::optional<QString>(Url(requested.constData())));
        // No load is reported here, so waiting for one would use up the whole limit. Staying below
        // it shows that the call did not wait.
        QVERIFY(clock.elapsed() < m_rig->timing.resolve.count());
        // The next address is a load of its own again, and waits for it.
        QCOMPARE(m_resolver->ResolveThroughBrowser(Url("/late")), Url("/late"));
    }

    void refusedWithoutNavigation_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<std::optional<QString>>("expected");
        // The scheme is compared with case: "Http" is refused just as ftp is.
        QTest::newRow("capital Http") << u"Http://HOST/plain"_qs << std::optional(QString());
        QTest::newRow("ftp") << u"ftp://HOST/plain"_qs << std::optional(QString());
        QTest::newRow("blank") << u"  "_qs << std::optional(QString());
        // This one has the right scheme but no host, and gives no value instead of the empty
        // string.
        QTest::newRow("not an address") << u"http:plain"_qs << std::optional<QString>();
    }
    void refusedWithoutNavigation() {
        QFETCH(QString, address);
        QFETCH(std::optional<QString>, expected);
        // HOST stands for the server's address, which is known only at run time; rows without it
        // pass unchanged.
        QCOMPARE(
            m_resolver->ResolveThroughBrowser(address.replace(u"HOST"_qs, m_server->HostAndPort())),
            expected);
        // Gives a request sent by mistake time to reach the server before the hits are counted.
        QTest::qWait(200);
        QCOMPARE(Hits("/plain"), 0);
    }

    void doubleSlashGoesOverHttps() {
        // An address without a scheme is tried over TLS: the server sees a handshake, yet no
        // request for /plain. Only the presence of a result is checked, not its text.
        const std::optional<QString> resolved =
            m_resolver->ResolveThroughBrowser(u"//"_qs + m_server->HostAndPort() + u"/plain");
        QVERIFY(m_server->TlsHandshakesSeen() > 0);
        QVERIFY(resolved.has_value());
        QCOMPARE(Hits("/plain"), 0);
    }

    void incompletePageIsStoppedAtTheLimit() {
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(m_resolver->ResolveThroughBrowser(Url("/incomplete")), Url("/incomplete"));
        // The lower bound shows that the resolver gave the page its full time before it settled
        // for the address.
        QVERIFY(clock.elapsed() >= m_rig->timing.resolve.count());
        QCOMPARE(Hits("/never"), 1);
        // Stopped: the next call is not held up by the old load.
        clock.restart();
        QCOMPARE(m_resolver->ResolveThroughBrowser(Url("/plain")), Url("/plain"));
        QVERIFY(clock.elapsed() < m_rig->timing.resolve.count());
    }

    void endingProgramGivesNoAddress() {
        // A shutdown of its own: requesting the rig's would also end the shared resolver's later
        // calls.
        Shutdown ending;
        HiddenPageResolver resolver(m_rig->web, ending, m_rig->timing);
        QTimer::singleShot(50, &ending, &Shutdown::Request);
        // /incomplete never finishes, so the request after 50 ms arrives in the middle of the
        // wait. The second call starts with the shutdown already requested and must give nothing
        // either.
        QCOMPARE(resolver.ResolveThroughBrowser(Url("/incomplete")), std::optional<QString>());
        QCOMPARE(resolver.ResolveThroughBrowser(Url("/plain")), std::optional<QString>());
    }
};

VORLENA_WEB_TEST_MAIN(ResolveThroughBrowserTest)
#include "HiddenPageResolverTest.moc"

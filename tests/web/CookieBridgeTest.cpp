#include "browser/WebRig.h"
#include "fetch/FetchPage.h"
#include "platform/SharedCookieJar.h"
#include "web/SilentWebPage.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <optional>

namespace {

// The tail of an answer that deletes a cookie: its expiry lies in the past. The path has to equal
// the one the cookie was set with, since name, domain and path together identify it.
const QByteArray Gone = "Expires=Thu, 01 Jan 1970 00:00:00 GMT; Path=/";

// Returns the first cookie of that name whatever its domain or path, so a name used by two tests
// could bring up the wrong one.
std::optional<QNetworkCookie> InJar(HttpClient& http, const QByteArray& name) {
    const QList<QNetworkCookie> cookies = SharedCookieJar::CookiesOf(*http.Manager().cookieJar());
    for (const QNetworkCookie& cookie : cookies) {
        if (cookie.name() == name)
            return cookie;
    }
    return std::nullopt;
}

} // namespace

class CookieBridgeTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<WebRig> m_rig;

    QString Url(const char* path) const { return m_server->BaseUrl() + QLatin1String(path); }

    // Answers with the path as page text and one Set-Cookie header; `setCookie` is the header's
    // whole value, attributes included.
    void Route(const char* path, const QByteArray& setCookie) {
        m_server->Route(path, WithCookie(TestResponse::Ok(Html(path)), setCookie));
    }

    // The Cookie header of the latest request for `path`.
    QByteArray SentTo(const char* path) const {
        // The marker tells a path that was never requested from a request that carried no cookies.
        const QList<ReceivedRequest> requests = m_server->RequestsFor(path);
        return requests.isEmpty() ? QByteArray("(no request)")
                                  : requests.last().headers.value("cookie");
    }

    // True means that the load ended, not that it succeeded: the signal's argument is not looked
    // at. The page lives for this call only, while its cookies stay in the profile. The spy is
    // connected before the load starts so that the signal cannot be missed.
    static bool Load(QWebEngineProfile* profile, const QString& url) {
        SilentWebPage page(profile);
        QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl(url));
        return Eventually([&finished] { return !finished.isEmpty(); });
    }
    bool Load(const char* path) { return Load(m_rig->web.Profile(), Url(path)); }

    void Fetch(HttpClient& http, const char* path) {
        Session session({m_rig->settings, m_rig->timing, m_rig->shutdown, http, m_rig->prompts,
                         m_rig->files, m_rig->links},
                        {});
        session.UseBrowser(m_rig->handOff, m_rig->resolver);
        QVERIFY(FetchPage(session, Url(path), FetchMode::NormalWait).has_value());
    }
    void Fetch(const char* path) { Fetch(m_rig->http, path); }

private Q_SLOTS:
    void initTestCase() {
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->Listen());
        m_rig = std::make_unique<WebRig>();
        QVERIFY(m_rig->web.Profile());
        // Neither answer sets a cookie. Pages load /probe and the client fetches /check, so the
        // Cookie header seen for each path shows what that one side holds.
        for (const char* path : {"/probe", "/check"})
            m_server->Route(path, TestResponse::Ok(Html(path)));
    }

    void cleanupTestCase() {
        // The reverse of the set-up: the rig goes before the server its pages and client talk to.
        m_rig.reset();
        m_server.reset();
    }

    // HttpOnly keeps a cookie from the page's scripts, so its arrival shows that the crossing does
    // not depend on document.cookie. The last two lines check that the client also sends what it
    // received.
    void pageCookieReachesTheClient() {
        Route("/signin", "sid=abc; HttpOnly; Path=/");
        QVERIFY(Load("/signin"));
        QVERIFY(Eventually([this] { return InJar(m_rig->http, "sid").has_value(); }));
        const QNetworkCookie cookie = *InJar(m_rig->http, "sid");
        QCOMPARE(cookie.value(), QByteArray("abc"));
        QVERIFY(cookie.isHttpOnly());
        QCOMPARE(cookie.domain(), u"127.0.0.1"_qs); // host-only
        Fetch("/check");
        QVERIFY(SentTo("/check").contains("sid=abc"));
    }

    void clientCookieReachesThePage() {
        // Connected before the fetch, because a spy records nothing that was emitted earlier.
        QSignalSpy added(m_rig->web.Profile()->cookieStore(), &QWebEngineCookieStore::cookieAdded);
        Route("/fetched", "fc=42; HttpOnly; Path=/");
        Fetch("/fetched");
        // The store may report other cookies as well, so the wait looks for the name instead of
        // counting signals.
        QVERIFY(Eventually([&added] {
            for (const QList<QVariant>& args : added) {
                if (args.at(0).value<QNetworkCookie>().name() == "fc")
                    return true;
            }
            return false;
        }));
        // A second pass over the same signals: QCOMPARE returns without a value on failure and so
        // cannot stand in the lambda above, which returns bool.
        for (const QList<QVariant>& args : added) {
            const auto cookie = args.at(0).value<QNetworkCookie>();
            if (cookie.name() != "fc")
                continue;
            QVERIFY(cookie.isHttpOnly());
            QCOMPARE(cookie.domain(), u"127.0.0.1"_qs); // still host-only, no leading dot
        }
        QVERIFY(Load("/probe"));
        QVERIFY(SentTo("/probe").contains("fc=42"));
    }

    // A host-only cookie of the client stays host-only in the web store; with a domain it
    // would cover every host below. Stored as the client stores a response's cookie, for a
    // registrable name: loopback names and addresses have no domain cookies at all.
    void hostOnlyStaysHostOnly_data() {
        // Both cookies are stored for shop.vorlena.test. Without a Domain attribute the cookie
        // belongs to exactly that host; with one, the leading dot marks a cookie for vorlena.test
        // and the hosts below it.
        QTest::addColumn<QByteArray>("setCookie");
        QTest::addColumn<QString>("domain");
        QTest::newRow("host-only") << QByteArray("ho=1; Path=/") << u"shop.vorlena.test"_qs;
        QTest::newRow("domain") << QByteArray("dc=1; Domain=vorlena.test; Path=/")
                                << u".vorlena.test"_qs;
    }
    void hostOnlyStaysHostOnly() {
        QFETCH(QByteArray, setCookie);
        QFETCH(QString, domain);
        QSignalSpy added(m_rig->web.Profile()->cookieStore(), &QWebEngineCookieStore::cookieAdded);
        // No server answers under this name, so the cookie goes straight into the jar. The URL
        // supplies the host for the row that names no domain.
        const QNetworkCookie cookie = QNetworkCookie::parseCookies(setCookie).first();
        QVERIFY(m_rig->http.Manager().cookieJar()->setCookiesFromUrl(
            {cookie}, QUrl(u"http://shop.vorlena.test/"_qs)));
        // If the cookie is absent, the default one has an empty domain and the comparison fails,
        // where reading an empty optional would be undefined.
        QCOMPARE(InJar(m_rig->http, cookie.name()).value_or(QNetworkCookie()).domain(), domain);
        QVERIFY(Eventually([&] {
            for (const QList<QVariant>& args : added) {
                if (args.at(0).value<QNetworkCookie>().name() == cookie.name())
                    return true;
            }
            return false;
        }));
        for (const QList<QVariant>& args : added) {
            const auto web = args.at(0).value<QNetworkCookie>();
            if (web.name() == cookie.name())
                QCOMPARE(web.domain(), domain);
        }
    }

    // One cookie goes through three values: 1 from the client, 2 from a page, 3 from the client
    // again. Each step starts from what the step before left on both sides.
    void overwritesCrossBothWays() {
        Route("/ow1", "ow=1; Path=/");
        Fetch("/ow1");
        // Each attempt loads the page anew, since a request sent before the cookie reached the
        // store would never show it.
        QVERIFY(Eventually([this] { return Load("/probe") && SentTo("/probe").contains("ow=1"); }));
        Route("/ow2", "ow=2; Path=/");
        QVERIFY(Load("/ow2"));
        QVERIFY(Eventually([this] {
            const auto cookie = InJar(m_rig->http, "ow");
            return cookie && cookie->value() == "2";
        }));
        QTest::qWait(200); // the store's removal of the old value must not undo the new one
        QCOMPARE(InJar(m_rig->http, "ow").value_or(QNetworkCookie()).value(), QByteArray("2"));
        Fetch("/check");
        QVERIFY(SentTo("/check").contains("ow=2"));

        // Overwritten by a fetch: the store reports the old value's removal, which must not
        // take the new value out of the jar, not even for a moment.
        auto* jar = qobject_cast<SharedCookieJar*>(m_rig->http.Manager().cookieJar());
        QVERIFY(jar);
        // Comparing the value at the end would miss a cookie that was taken out and put back; the
        // spy catches that too.
        QSignalSpy deleted(jar, &SharedCookieJar::cookieDeleted);
        Route("/ow3", "ow=3; Path=/");
        Fetch("/ow3");
        QVERIFY(Eventually([this] { return Load("/probe") && SentTo("/probe").contains("ow=3"); }));
        // That nothing happens cannot be polled for, so late reports from the store get a fixed
        // time to arrive before the count is taken.
        QTest::qWait(200);
        QCOMPARE(deleted.size(), 0);
        QCOMPARE(InJar(m_rig->http, "ow").value_or(QNetworkCookie()).value(), QByteArray("3"));
    }

    void removalsCrossBothWays() {
        // Removed by a fetch's answer: the page stops sending it.
        Route("/rj", "rj=1; Path=/");
        Fetch("/rj");
        QVERIFY(Eventually([this] { return Load("/probe") && SentTo("/probe").contains("rj=1"); }));
        Route("/rj-gone", "rj=; " + Gone);
        Fetch("/rj-gone");
        // No waiting here: the answer came to the client itself, so its own jar has to be up to
        // date when the fetch returns.
        QVERIFY(!InJar(m_rig->http, "rj"));
        QVERIFY(Eventually([this] { return Load("/probe") && !SentTo("/probe").contains("rj="); }));

        // Removed by a page's answer: the client stops sending it.
        Route("/rw", "rw=1; HttpOnly; Path=/");
        QVERIFY(Load("/rw"));
        // The cookie has to be seen in the jar first. Otherwise the later wait for its absence
        // could end at once, before it had ever arrived.
        QVERIFY(Eventually([this] { return InJar(m_rig->http, "rw").has_value(); }));
        Route("/rw-gone", "rw=; " + Gone);
        QVERIFY(Load("/rw-gone"));
        QVERIFY(Eventually([this] { return !InJar(m_rig->http, "rw"); }));
        Fetch("/check");
        QVERIFY(!SentTo("/check").contains("rw="));
    }

    void cookiesOfEarlierRunsReachTheJar() {
        QTemporaryDir folder;
        const QString profileFolder = folder.path() + u"/web";
        Route("/early", "early=1; Max-Age=3600; Path=/");
        Route("/client-only", "viaClient=1; Max-Age=3600; Path=/");
        Route("/page-only", "kept=1; HttpOnly; Max-Age=3600; Path=/");
        m_server->Route("/check-run2", TestResponse::Ok(Html("run 2")));
        m_server->Route("/check-run3", TestResponse::Ok(Html("run 3")));

        { // A run in which the browser never opens a page.
            HttpClient http(m_rig->settings.userAgent, HttpClient::Proxy::None);
            Fetch(http, "/early"); // before the profile and the cookie file exist
            http.UseCookieFile(ClientCookieFilePath(profileFolder), m_rig->shutdown);
            WebProfile web(profileFolder, m_rig->settings.userAgent, http);
            QVERIFY(web.Profile());
            QVERIFY(InJar(http, "early"));
            Fetch(http, "/client-only");
        }
        // The client's copy holds logins: nobody but the user may read it.
        const QFile::Permissions others =
            QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther;
        const QFileInfo copy(profileFolder + u"/client-cookies");
        QVERIFY(copy.exists());
        QCOMPARE(copy.permissions() & others, QFile::Permissions());
        { // A run in which a page sets a cookie.
            HttpClient http(m_rig->settings.userAgent, HttpClient::Proxy::None);
            http.UseCookieFile(ClientCookieFilePath(profileFolder), m_rig->shutdown);
            WebProfile web(profileFolder, m_rig->settings.userAgent, http);
            QVERIFY(Load(web.Profile(), Url("/page-only")));
            QVERIFY(SentTo("/page-only").contains("viaClient=1"));
            QVERIFY(SentTo("/page-only").contains("early=1"));
            QVERIFY(Eventually([&http] { return InJar(http, "kept").has_value(); }));
        }
        { // The next run: the jar holds both before anything is loaded or fetched.
            HttpClient http(m_rig->settings.userAgent, HttpClient::Proxy::None);
            http.UseCookieFile(ClientCookieFilePath(profileFolder), m_rig->shutdown);
            WebProfile web(profileFolder, m_rig->settings.userAgent, http);
            QVERIFY(web.Profile());
            const auto kept = InJar(http, "kept");
            QVERIFY(kept);
            QVERIFY(kept->isHttpOnly());
            QVERIFY(InJar(http, "viaClient"));
            Fetch(http, "/check-run3");
            QVERIFY(SentTo("/check-run3").contains("kept=1"));
            QVERIFY(SentTo("/check-run3").contains("viaClient=1"));
        }
    }
};

VORLENA_WEB_TEST_MAIN(CookieBridgeTest)
#include "CookieBridgeTest.moc"

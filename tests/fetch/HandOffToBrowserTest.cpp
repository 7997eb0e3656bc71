#include "fetch/HandOffToBrowser.h"
#include "browser/InProcessFetchSeams.h"
#include "browser/WebRig.h"
#include "fetch/FetchPage.h"
#include "platform/CodePage936.h"

#include <QElapsedTimer>
#include <QSignalSpy>

class HandOffToBrowserTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<WebRig> m_rig;
    std::unique_ptr<BrowserWindow> m_browser;
    std::unique_ptr<InProcessBrowserWindow> m_host;
    std::unique_ptr<BrowserHandOff> m_handOff;

    QString Url(const char* path) const { return m_server->BaseUrl() + QLatin1String(path); }
    qsizetype Hits(const char* path) const { return m_server->RequestsFor(path).size(); }
    SessionFields& Session() { return m_rig->session.fields; }

    // There is no window object until the first opening, hence the null check.
    bool Visible() const { return m_browser->Window() && m_browser->Window()->isVisible(); }

    // The user waits for the page, then closes the window the given way.
    void CloseWhenDownloaded(const QString& how) {
        // Copies the text, because the callback runs after this function has returned and its
        // argument may be gone.
        WhenDownloaded(*m_browser, this, [how](Form4& window) {
            if (how == u"close box")
                PressCloseBox(&window);
            else
                Button(&window, "Command2")->click();
        });
    }

private Q_SLOTS:
    void initTestCase() {
        m_server = std::make_unique<TestHttpServer>();
        // Must come before the settings and routes that follow, as the addresses made by Url()
        // contain the port.
        QVERIFY(m_server->Listen());
        m_rig = std::make_unique<WebRig>();
        m_server->Route("/offer/1.html", TestResponse::Ok(Html("<p class=x>offer one</p>")));
        m_server->Route("/offer/2.html", TestResponse::Ok(Html("offer two")));
        m_rig->settings.loginPageUrl = Url("/member/signin.htm");
    }

    void init() {
        Session() = SessionFields();
        m_browser = std::make_unique<BrowserWindow>(Session(), m_rig->settings, m_rig->prompts,
                                                    m_rig->links, m_rig->web, m_rig->shutdown,
                                                    m_rig->timing);
        m_host = std::make_unique<InProcessBrowserWindow>(*m_browser);
        m_handOff =
            std::make_unique<BrowserHandOff>(Session(), *m_host, m_rig->shutdown, m_rig->timing);
        m_server->ClearRequests();
    }

    void cleanup() {
        m_handOff.reset();
        m_host.reset();
        m_browser.reset();
    }

    void cleanupTestCase() {
        m_rig.reset();
        m_server.reset();
    }

    void lastAllowedOpeningThenRefusal() {
        Session().PopupCount = u"98"_qs;
        CloseWhenDownloaded(u"Command2"_qs);
        const HandOffResult captured = m_handOff->HandOffToBrowser(Url("/offer/1.html"));
        QVERIFY(captured.page.contains(u"offer one"));
        QCOMPARE(captured.end, HandOffEnd::Closed);
        QCOMPARE(Session().PopupCount, u"99"_qs);
        QCOMPARE(Session().BrowserUrl, Url("/offer/1.html"));

        QElapsedTimer clock;
        clock.start();
        const HandOffResult refused = m_handOff->HandOffToBrowser(Url("/offer/2.html"));
        QCOMPARE(refused.page, QString());
        QCOMPARE(refused.end, HandOffEnd::PopupsSpent);
        QVERIFY(clock.elapsed() < m_rig->timing.handOff.count());
        QVERIFY(!Visible());
        QCOMPARE(Session().PopupCount, u"99"_qs);
        QCOMPARE(Session().BrowserUrl, Url("/offer/1.html"));
        QCOMPARE(Hits("/offer/2.html"), 0);
    }

    void refusedAtOnce_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("address");
        QTest::addColumn<HandOffEnd>("end");
        QTest::newRow("no more pop-ups")
            << u"100"_qs << u"http://HOST/offer/2.html"_qs << HandOffEnd::PopupsSpent;
        QTest::newRow("99") << u"99"_qs << u"http://HOST/offer/2.html"_qs
                            << HandOffEnd::PopupsSpent;
        QTest::newRow("capital Http")
            << u"1"_qs << u"Http://HOST/offer/2.html"_qs << HandOffEnd::NotHttp;
        QTest::newRow("no scheme") << u"1"_qs << u"HOST/offer/2.html"_qs << HandOffEnd::NotHttp;
    }
    void refusedAtOnce() {
        QFETCH(QString, count);
        QFETCH(QString, address);
        QFETCH(HandOffEnd, end);
        Session().PopupCount = count;
        Session().BrowserClosed = u"flag"_qs;
        Session().CapturedPageHtml = u"earlier"_qs;
        const HandOffResult refused =
            m_handOff->HandOffToBrowser(address.replace(u"HOST"_qs, m_server->HostAndPort()));
        QCOMPARE(refused.page, QString());
        QCOMPARE(refused.end, end);
        QVERIFY(!m_browser->Window());
        QCOMPARE(Session().PopupCount, count);
        QCOMPARE(Session().BrowserClosed, u"flag"_qs);
        QVERIFY(Session().BrowserUrl.isEmpty());
        QTest::qWait(100);
        QCOMPARE(Hits("/offer/2.html"), 0);
    }

    void staleFlagDoesNotEndTheWait() {
        Session().BrowserClosed = u"ieok"_qs;
        Session().CapturedPageHtml = u"earlier"_qs;
        CloseWhenDownloaded(u"Command2"_qs);
        const QString captured = m_handOff->HandOffToBrowser(Url("/offer/2.html")).page;
        QVERIFY2(captured.contains(u"offer two"), qPrintable(captured));
        QCOMPARE(Session().BrowserClosed, u"ieok"_qs);
    }

    void closingEitherWayReturnsTheCapture_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("save button") << u"Command2"_qs;
        QTest::newRow("close box") << u"close box"_qs;
    }
    void closingEitherWayReturnsTheCapture() {
        QFETCH(QString, how);
        CloseWhenDownloaded(how);
        const QString captured = m_handOff->HandOffToBrowser(Url("/offer/1.html")).page;
        // The window's markup with its class change, not the bytes a fetch would get.
        QVERIFY2(captured.startsWith(u"<html>"), qPrintable(captured));
        QVERIFY2(captured.contains(u"<p class=\"x\">offer one</p>"), qPrintable(captured));
        QCOMPARE(captured, Session().CapturedPageHtml);
        QVERIFY(!Visible());
    }

    void closingTheMainWindowEndsTheWait() {
        WhenDownloaded(*m_browser, this, [this](Form4&) { m_browser->CloseBrowserWindow(); });
        QVERIFY(m_handOff->HandOffToBrowser(Url("/offer/1.html")).page.contains(u"offer one"));
    }

    void openWindowIsNeitherNavigatedNorCounted() {
        Session().BrowserUrl = Url("/offer/1.html");
        m_browser->ShowBrowserWindow(); // the login button
        QVERIFY(Eventually([this] { return Downloaded(m_browser->Window()); }));
        QCOMPARE(Session().PopupCount, u"2"_qs);

        CloseWhenDownloaded(u"Command2"_qs);
        const QString captured = m_handOff->HandOffToBrowser(Url("/offer/2.html")).page;
        QVERIFY(captured.contains(u"offer one"));
        QCOMPARE(Session().PopupCount, u"2"_qs);
        QCOMPARE(Session().BrowserUrl, Url("/offer/2.html"));
        QCOMPARE(Hits("/offer/2.html"), 0);
    }

    // The user closes the window on a page that keeps the capture waiting, clicks the close
    // box again, and a command hands off another page meanwhile: the window never leaves the
    // screen while the hand-off needs it, and it opens anew on the new page once the first
    // closing is over.
    void handOffDuringAClosingOpensTheWindowAnew() {
        const Timing before = m_rig->timing;
        m_rig->timing.handOff = std::chrono::seconds(30);
        Session().BrowserUrl = Url("/offer/1.html");
        m_browser->ShowBrowserWindow();
        QVERIFY(Eventually([this] { return Downloaded(m_browser->Window()); }));
        Form4* window = m_browser->Window();
        const qint64 busyMs = m_rig->timing.capture.count() + 1000;
        View(window)->page()->runJavaScript(
            u"setTimeout(function () { var t = Date.now(); while (Date.now() - t < %1); }, 0)"_qs
                .arg(busyMs));
        QTest::qWait(100);

        bool hiddenBySecondClick = false;
        bool handedOff = false;
        QString captured;
        QTimer::singleShot(0, this, [window] { PressCloseBox(window); });
        QTimer::singleShot(200, this, [&] {
            PressCloseBox(window);
            hiddenBySecondClick = !window->isVisible();
        });
        QTimer::singleShot(300, this, [&] {
            auto* poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [this, poll] {
                Form4* shown = m_browser->Window();
                if (!Downloaded(shown) || View(shown)->url().path() != u"/offer/2.html")
                    return;
                poll->deleteLater();
                poll->stop();
                Button(shown, "Command2")->click();
            });
            poll->start(20);
            captured = m_handOff->HandOffToBrowser(Url("/offer/2.html")).page;
            handedOff = true;
        });
        const bool ended = Eventually([&] { return handedOff; }, 40000);
        m_rig->timing = before;
        QVERIFY(ended);
        QVERIFY(!hiddenBySecondClick);
        QVERIFY2(captured.contains(u"offer two"), qPrintable(captured));
        QCOMPARE(Hits("/offer/2.html"), 1);
        QCOMPARE(Session().PopupCount, u"3"_qs); // loaded twice
        QVERIFY(!Visible());
    }

    void limitEndsTheWaitWithEmptyText() {
        Session().CapturedPageHtml = u"earlier"_qs;
        QElapsedTimer clock;
        clock.start();
        const HandOffResult late = m_handOff->HandOffToBrowser(Url("/offer/1.html"));
        QCOMPARE(late.page, QString());
        QCOMPARE(late.end, HandOffEnd::TimedOut);
        QVERIFY(clock.elapsed() >= m_rig->timing.handOff.count());
        QVERIFY(Visible()); // the window stays open
        QVERIFY(Session().BrowserClosed.isEmpty());
    }

    void endingProgramEndsTheWait() {
        Shutdown ending;
        BrowserHandOff handOff(Session(), *m_host, ending, m_rig->timing);
        Session().CapturedPageHtml = u"earlier"_qs;
        QTimer::singleShot(50, &ending, &Shutdown::Request);
        const HandOffResult ended = handOff.HandOffToBrowser(Url("/offer/1.html"));
        QCOMPARE(ended.page, QString());
        QCOMPARE(ended.end, HandOffEnd::ShuttingDown);
        QVERIFY(Session().BrowserClosed.isEmpty());
    }

    // A restricted page fetched at a market address opens the window; the user passes the
    // check there, and the next fetch of the address gets the real page with the cookie the
    // check set.
    void restrictedFetchPassesThroughTheWindow() {
        Settings settings = m_rig->settings;
        settings.marketDomainA = m_server->HostAndPort();
        ::Session context({settings, m_rig->timing, m_rig->shutdown, m_rig->http, m_rig->prompts,
                           m_rig->files, m_rig->links},
                          {});
        context.UseBrowser(*m_handOff, m_rig->resolver);
        m_server->Route(
            "/offer/9.html",
            QList<TestResponse>{
                TestResponse::Ok(EncodeCodePage936(u"<html>访问受限了</html>"_qs)),
                WithCookie(TestResponse::Ok(Html("verified offer")), "passed=1; HttpOnly; Path=/"),
                TestResponse::Ok("<html>real offer</html>")});
        CloseWhenDownloaded(u"Command2"_qs);
        const FetchResult handedOff =
            FetchPage(context, Url("/offer/9.html"), FetchMode::NormalWait);
        QVERIFY(handedOff.has_value());
        QVERIFY2(handedOff->contains(u"verified offer"), qPrintable(*handedOff));

        const FetchResult again = FetchPage(context, Url("/offer/9.html"), FetchMode::NormalWait);
        QCOMPARE(again.value_or(QString()), u"<html>real offer</html>"_qs);
        const QList<ReceivedRequest> requests = m_server->RequestsFor("/offer/9.html");
        QCOMPARE(requests.size(), 3);
        QVERIFY(requests.at(2).headers.value("cookie").contains("passed=1"));
    }
};

VORLENA_WEB_TEST_MAIN(HandOffToBrowserTest)
#include "HandOffToBrowserTest.moc"

// The window with the real browser program beside it: this test's process is a window
// process (it links no web engine), the browser window is the program's.
#include "app/Form1.h"
#include "platform/ClientCookieFile.h"
#include "platform/CodePage936.h"
#include "platform/SharedCookieJar.h"
#include "platform/WebProfileFolder.h"
#include "support/BrowserRequests.h"
#include "support/ProcessGone.h"
#include "support/TestHttpServer.h"
#include "support/WindowRig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

const QByteArray kRuleTable =
    EncodeCodePage936(u"qomra#0#<meta offer#5#\"cid\":#6#,#7#\"subject\":\"#8##9#\"#10#"_qs);

QByteArray Offer() {
    return EncodeCodePage936(
        u"<meta offer>{\"cid\":424242,\"subject\":\"\\u8fde\\u8863\\u88d9\"}"_qs);
}

QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A page without the product's marker, as the marketplace answers a login or a check, with a
// cookie and the body's own lines.
TestResponse Restricted(const QByteArray& cookie, const QByteArray& body = "please sign in") {
    TestResponse response = TestResponse::Ok("<html><body>" + body + "</body></html>");
    response.headers << qMakePair(QByteArrayLiteral("Set-Cookie"),
                                  cookie + "=1; Max-Age=3600; Path=/");
    return response;
}

TestResponse OfferSettingCookie(const QByteArray& cookie) {
    TestResponse response = TestResponse::Ok(Offer());
    response.headers << qMakePair(QByteArrayLiteral("Set-Cookie"),
                                  cookie + "=1; Max-Age=3600; Path=/");
    return response;
}

const QRegularExpression kWebEngine(u"libQt6WebEngine\\w*"_qs);

} // namespace

class WindowBrowserProgramTest : public QObject {
    Q_OBJECT

    TestHttpServer m_service;
    TestHttpServer m_market;
    std::unique_ptr<WindowRig> m_rig;

    void Click(const char16_t* name) { m_rig->Control<QPushButton>(name)->click(); }
    void Query(const QString& address) {
        m_rig->Type(u"Text2", address);
        Click(u"Command7");
    }
    bool HasCookie(const QByteArray& name) const {
        const QList<QNetworkCookie> cookies = m_rig->http.Jar().Cookies();
        return std::any_of(cookies.begin(), cookies.end(),
                           [&name](const QNetworkCookie& c) { return c.name() == name; });
    }
    bool Loaded(const QString& count) {
        return QTest::qWaitFor([&] { return m_rig->form->Session().PopupCount == count; }, 60000);
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("no_proxy", "*");
        QVERIFY(m_service.Listen() && m_market.Listen());
        m_service.Route("/soft/qomra/get_lm2.asp", TestResponse::Ok(kRuleTable));
        m_market.Route("/offer/1.html", TestResponse::Ok(Offer()));
        TestResponse signIn = TestResponse::Ok("<html><body>signed in</body></html>");
        signIn.headers << qMakePair(QByteArrayLiteral("Set-Cookie"),
                                    QByteArrayLiteral("login=yes; Max-Age=3600; Path=/"));
        m_market.Route("/member/signin.htm", signIn);
    }
    void init() {
        Settings settings = TestSettings(m_service.BaseUrl(), m_service.BaseUrl());
        settings.marketDomainA = m_market.BaseUrl().mid(7);
        settings.loginPageUrl = m_market.BaseUrl() + u"/member/signin.htm";
        Timing timing = ShortTiming();
        timing.resolve = 30s;
        m_rig = std::make_unique<WindowRig>(settings, timing);
        m_rig->session.folders.browserProgram = QStringLiteral(VORLENA_BROWSER_PROGRAM);
        m_rig->http.UseCookieFile(ClientCookieFilePath(m_rig->session.folders.webProfile),
                                  m_rig->shutdown);
        m_rig->Open().RunStartupSequence();
        m_rig->form->show();
    }
    void cleanup() { m_rig.reset(); }

    // Neither the built window nor this window process, with the browser window open, has
    // a web engine library; the browser program has.
    void windowMapsNoWebEngine() {
#ifndef Q_OS_LINUX
        QSKIP("reads the Linux loader's records");
#endif
        QProcess ldd;
        ldd.start(u"ldd"_qs, {QStringLiteral(VORLENA_WINDOW_PROGRAM)});
        QVERIFY(ldd.waitForFinished(30000));
        const QString linked = QString::fromUtf8(ldd.readAllStandardOutput());
        QVERIFY2(linked.contains(u"libQt6Widgets"), qPrintable(linked));
        QVERIFY2(!linked.contains(kWebEngine), qPrintable(linked));

        m_rig->form->Session().BrowserUrl.clear();
        Click(u"Command4");
        QVERIFY(Loaded(u"2"_qs));
        QVERIFY(QTest::qWaitFor(
            [&] { return !m_market.RequestsFor("/member/signin.htm").isEmpty(); }, 30000));
        const QString mine = Read(u"/proc/self/maps"_qs);
        QVERIFY(mine.contains(u"libQt6Widgets"));
        QVERIFY2(!mine.contains(kWebEngine), qPrintable(kWebEngine.match(mine).captured()));
        const qint64 browser = m_rig->form->BrowserProgram().ProcessId();
        QVERIFY(browser > 0);
        QVERIFY(Read(u"/proc/%1/maps"_qs.arg(browser)).contains(kWebEngine));
    }

    // A login finished in the browser window, which stays open, counts for the window's very
    // next query.
    void loginInTheOpenBrowserWindowServesTheNextQuery() {
        m_rig->form->Session().BrowserUrl = m_market.BaseUrl() + u"/member/signin.htm";
        Click(u"Command4");
        QVERIFY(Loaded(u"2"_qs));
        const QString file = ClientCookieFilePath(m_rig->session.folders.webProfile);
        QVERIFY(QTest::qWaitFor([&] { return Read(file).contains(u"login=yes"); }, 30000));
        m_rig->form->findChild<QLineEdit*>(u"Text2"_qs)
            ->setText(m_market.BaseUrl() + u"/offer/1.html");
        Click(u"Command7");
        QCOMPARE(m_rig->form->findChild<QLabel*>(u"Label2"_qs)->text(), u"商品名：连衣裙"_qs);
        const QList<ReceivedRequest> asked = m_market.RequestsFor("/offer/1.html");
        QVERIFY(!asked.isEmpty());
        QVERIFY2(asked.last().headers.value("cookie").contains("login=yes"),
                 asked.last().headers.value("cookie").constData());
        QVERIFY(m_rig->form->BrowserProgram().IsRunning());
    }

    // One cookie store across the line, with nothing but the messages between the window and
    // its browser program: the first load after a fetch carries the cookie that fetch
    // received, and the first fetch after the load carries the cookie that load received.
    void cookiesCrossTheLine_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("hand-off's window") << u"handOff"_qs;
        QTest::newRow("login button's window") << u"login"_qs;
        QTest::newRow("hidden page") << u"hidden"_qs;
    }
    void cookiesCrossTheLine() {
        QFETCH(QString, page);
        m_rig->timing.handOff = 60s;
        // Running since an earlier need: the cookies cross with the requests, not the start.
        QVERIFY(m_rig->form->BrowserProgram().Start());
        m_market.ClearRequests();
        const QString market = m_market.BaseUrl();
        QByteArray loaded;  // the page the browser loads after the fetch
        QByteArray fetched; // the page the window fetches after that load
        if (page == u"handOff") {
            // The fetch meets a login page; the hand-off's window loads it (and gets a cookie
            // of its own); closed, the fetch after it gets the product.
            loaded = fetched = "/offer/h.html";
            m_market.Route(
                loaded, {Restricted("fetched"), Restricted("loaded"), TestResponse::Ok(Offer())});
            const QString before = m_rig->form->Session().PopupCount;
            auto* poll = new QTimer(m_rig->form.get());
            connect(poll, &QTimer::timeout, m_rig->form.get(), [this, poll, before] {
                if (m_rig->form->Session().PopupCount == before)
                    return;
                poll->deleteLater();
                poll->stop();
                // The user closes the window on its page.
                m_rig->form->BrowserProgram().Post(u"close"_qs, {}, QDeadlineTimer(30s));
            });
            poll->start(20);
            Query(market + u"/offer/h.html");
        } else if (page == u"login") {
            loaded = "/member/sign-in.htm";
            fetched = "/offer/after-login.html";
            m_market.Route("/offer/before-login.html", OfferSettingCookie("fetched"));
            m_market.Route(loaded, Restricted("loaded", "signed in"));
            m_market.Route(fetched, TestResponse::Ok(Offer()));
            Query(market + u"/offer/before-login.html");
            QCOMPARE(m_rig->Text(u"Label2"), u"商品名：连衣裙"_qs);
            m_rig->form->Session().BrowserUrl = market + QString::fromLatin1(loaded);
            const QString count = QString::number(m_rig->form->Session().PopupCount.toInt() + 1);
            Click(u"Command4");
            QVERIFY(Loaded(count));
            // Nothing else is said: the program tells the cookie as its page receives it.
            QVERIFY(QTest::qWaitFor([&] { return HasCookie("loaded"); }, 30000));
            Query(market + QString::fromLatin1(fetched));
        } else {
            // "不再弹窗": no hand-off, the hidden page follows the script; its last page sets
            // the cookie, and the window fetches that page.
            m_rig->form->Session().PopupCount = u"100"_qs;
            loaded = "/offer/r.html";
            fetched = "/offer/r-final.html";
            m_market.Route(loaded,
                           Restricted("fetched", "<script>location.replace('/offer/r-final.html')"
                                                 "</script>"));
            m_market.Route(fetched, OfferSettingCookie("loaded"));
            Query(market + u"/offer/r.html");
        }
        QCOMPARE(m_rig->Text(u"Label2"), u"商品名：连衣裙"_qs);
        const QByteArray load = CookieSent(m_market, loaded, true);
        QVERIFY2(load.contains("fetched=1"), load.constData());
        const QByteArray fetch = CookieSent(m_market, fetched, false);
        QVERIFY2(fetch.contains("loaded=1"), fetch.constData());
        QVERIFY(m_rig->form->BrowserProgram().IsRunning());
    }

    // Quitting with the browser window open ends the browser program, soon.
    void quitEndsTheBrowserProgram() {
        Click(u"Command4");
        QVERIFY(Loaded(u"2"_qs));
        const qint64 browser = m_rig->form->BrowserProgram().ProcessId();
        QVERIFY(browser > 0);
        QElapsedTimer clock;
        clock.start();
        m_rig->form->close();
        QVERIFY(QTest::qWaitFor([&] { return ProcessGone(browser); }, 2000));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(m_rig->form->Session().BrowserClosed, u"ieok"_qs);
    }
};

QTEST_MAIN(WindowBrowserProgramTest)
#include "WindowBrowserProgramTest.moc"

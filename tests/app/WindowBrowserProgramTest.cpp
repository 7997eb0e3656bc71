// The window with the real browser program beside it: this test's process is a window
// process (it links no web engine), the browser window is the program's.
#include "app/Form1.h"
#include "platform/ClientCookieFile.h"
#include "platform/CodePage936.h"
#include "platform/WebProfileFolder.h"
#include "support/ProcessGone.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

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

const QRegularExpression kWebEngine(u"libQt6WebEngine\\w*"_qs);

} // namespace

class WindowBrowserProgramTest : public QObject {
    Q_OBJECT

    TestHttpServer m_service;
    TestHttpServer m_market;
    std::unique_ptr<TestRig> m_rig;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<Form1> m_form;

    void Click(const char16_t* name) {
        m_form->findChild<QPushButton*>(QString::fromUtf16(name))->click();
    }
    bool Loaded(const QString& count) {
        return QTest::qWaitFor([&] { return m_form->Session().PopupCount == count; }, 60000);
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
        m_rig = std::make_unique<TestRig>(settings, timing);
        m_platform = std::make_unique<Platform>(m_rig->AsPlatform());
        m_platform->browserProgram = QStringLiteral(VORLENA_BROWSER_PROGRAM);
        m_rig->http.UseCookieFile(ClientCookieFilePath(m_platform->webProfileFolder),
                                  m_rig->shutdown);
        m_form = std::make_unique<Form1>(*m_platform);
        m_form->RunStartupSequence();
        m_form->show();
    }
    void cleanup() {
        m_form.reset();
        m_platform.reset();
        m_rig.reset();
    }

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

        m_form->Session().BrowserUrl.clear();
        Click(u"Command4");
        QVERIFY(Loaded(u"2"_qs));
        QVERIFY(QTest::qWaitFor(
            [&] { return !m_market.RequestsFor("/member/signin.htm").isEmpty(); }, 30000));
        const QString mine = Read(u"/proc/self/maps"_qs);
        QVERIFY(mine.contains(u"libQt6Widgets"));
        QVERIFY2(!mine.contains(kWebEngine), qPrintable(kWebEngine.match(mine).captured()));
        const qint64 browser = m_form->BrowserProgram().ProcessId();
        QVERIFY(browser > 0);
        QVERIFY(Read(u"/proc/%1/maps"_qs.arg(browser)).contains(kWebEngine));
    }

    // A login finished in the browser window, which stays open, counts for the window's very
    // next query.
    void loginInTheOpenBrowserWindowServesTheNextQuery() {
        m_form->Session().BrowserUrl = m_market.BaseUrl() + u"/member/signin.htm";
        Click(u"Command4");
        QVERIFY(Loaded(u"2"_qs));
        const QString file = ClientCookieFilePath(m_platform->webProfileFolder);
        QVERIFY(QTest::qWaitFor([&] { return Read(file).contains(u"login=yes"); }, 30000));
        m_form->findChild<QLineEdit*>(u"Text2"_qs)->setText(m_market.BaseUrl() + u"/offer/1.html");
        Click(u"Command7");
        QCOMPARE(m_form->findChild<QLabel*>(u"Label2"_qs)->text(), u"商品名：连衣裙"_qs);
        const QList<ReceivedRequest> asked = m_market.RequestsFor("/offer/1.html");
        QVERIFY(!asked.isEmpty());
        QVERIFY2(asked.last().headers.value("cookie").contains("login=yes"),
                 asked.last().headers.value("cookie").constData());
        QVERIFY(m_form->BrowserProgram().IsRunning());
    }

    // Quitting with the browser window open ends the browser program, soon.
    void quitEndsTheBrowserProgram() {
        Click(u"Command4");
        QVERIFY(Loaded(u"2"_qs));
        const qint64 browser = m_form->BrowserProgram().ProcessId();
        QVERIFY(browser > 0);
        QElapsedTimer clock;
        clock.start();
        m_form->close();
        QVERIFY(QTest::qWaitFor([&] { return ProcessGone(browser); }, 2000));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(m_form->Session().BrowserClosed, u"ieok"_qs);
    }
};

QTEST_MAIN(WindowBrowserProgramTest)
#include "WindowBrowserProgramTest.moc"

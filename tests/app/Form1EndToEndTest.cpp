#include "BuildSettings.h"
#include "CompanionService.h"
#include "DemoMarket.h"
#include "app/Form1.h"
#include "browser/WebRig.h"
#include "browserprogram/InProcessBrowser.h"
#include "platform/ClientCookieFile.h"
#include "platform/WebProfileFolder.h"
#include "support/WindowRig.h"
#include "tools/StandInOptions.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QWebEnginePage>

#include <algorithm>

namespace {
// Sets four limits and leaves the others at their defaults, among them capture, which
// closingTheMainWindowOnABusyPage reads. The 60 s handOff is tied to
// closingTheMainWindowEndsAWaitingHandOff: its bound of 50 s proves something only while it stays
// below this value.
Timing EndToEndTiming() {
    using namespace std::chrono_literals;
    Timing t;
    t.shortFetch = 5s;
    t.normalFetch = 10s;
    t.handOff = 60s;
    t.resolve = 10s;
    return t;
}

// Hidden Form4 windows are passed over, so null means that none is on screen, not that none
// exists.
Form4* BrowserWindowShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form4 = qobject_cast<Form4*>(w); form4 && form4->isVisible())
            return form4;
    return nullptr;
}

// Acts as the user once the browser window has loaded: `act` runs inside the command's wait.
void WhenBrowserWindowLoaded(QObject* context, std::function<void(Form4&)> act) {
    // The timer is a child of context, so a poll whose window never appears ends when context is
    // destroyed.
    auto* poll = new QTimer(context);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, context, [poll, act] {
        Form4* window = BrowserWindowShown();
        if (!Downloaded(window))
            return;
        // Stopped before act is called, because act may run the event loop itself, as the
        // busy-page test does with qWait, and a timer still running would call it a second time.
        poll->stop();
        poll->deleteLater();
        act(*window);
    });
    poll->start();
}
} // namespace

// The main window against the companion service and the demo marketplace, with the real
// browser window: what a user sees.
class Form1EndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_state;
    std::unique_ptr<DemoMarket> m_market;
    std::unique_ptr<CompanionService> m_service;
    std::unique_ptr<InProcessBrowserLink> m_browser; // outlives the rig's window
    std::unique_ptr<WindowRig> m_rig;

    QString Offer(const QString& domain, const QString& id) const {
        return (domain == u"b" ? m_market->BaseUrlB() : m_market->BaseUrlA()) + u"/offer/" + id +
               u".html";
    }

private Q_SLOTS:
    void initTestCase() {
        m_market = std::make_unique<DemoMarket>(
            LoopbackMarketOptions(QStringLiteral(VORLENA_MARKET_PAGES_DIR)));
        QString error;
        QVERIFY2(m_market->Start(&error), qPrintable(error));
        m_service = std::make_unique<CompanionService>(LoopbackServiceOptions(
            QStringLiteral(VORLENA_SERVICE_DATA_DIR),
            m_state.filePath(QStringLiteral("reports.sqlite")), m_market->BaseUrlA()));
        QVERIFY2(m_service->Start(&error), qPrintable(error));
    }
    void init() {
        Settings settings = TestSettings(m_service->BaseUrlA(), m_service->BaseUrlB());
        settings.marketDomainA = m_market->BaseUrlA().mid(7);
        settings.marketDomainB = m_market->BaseUrlB().mid(7);
        settings.loginPageUrl = m_market->BaseUrlA() + u"/member/signin.htm";
        settings.securityCheckHost = QString::fromUtf16(build_settings::SecurityCheckHost);
        m_rig = std::make_unique<WindowRig>(settings, EndToEndTiming());
        // The window and the browser meet in the shared cookie file, as across processes.
        m_rig->http.UseCookieFile(ClientCookieFilePath(m_rig->session.folders.webProfile),
                                  m_rig->shutdown);
        m_browser = std::make_unique<InProcessBrowserLink>(m_rig->prompts, m_rig->links);
        m_rig->Open(m_browser.get()).RunStartupSequence();
        m_rig->form->show();
    }
    void cleanup() {
        m_rig->form.reset();
        m_browser.reset();
        m_rig.reset();
    }
    void cleanupTestCase() {
        m_service.reset();
        m_market.reset();
    }

    void openOffers_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label2");
        QTest::addColumn<QString>("label3");
        QTest::newRow("found") << u"a"_qs << u"628450017301"_qs
                               << u"商品名：无线蓝牙耳机 入耳式降噪运动耳机 超长续航"_qs
                               << u"商品类目：数码电子==>影音设备==>耳机==>蓝牙耳机"_qs;
        QTest::newRow("second triple")
            << u"a"_qs << u"628450017302"_qs << u"商品名：纯棉四件套 全棉床单被套 1.8m床"_qs
            << u"商品类目：家纺布艺==>床上用品==>四件套==>纯棉四件套"_qs;
        QTest::newRow("unknown identifier")
            << u"a"_qs << u"628450017305"_qs << u"商品名：不锈钢保温杯 大容量 316内胆"_qs
            << u"商品类目：没找到该商品类目"_qs;
        QTest::newRow("non-numeric identifier")
            << u"a"_qs << u"628450017306"_qs << u"商品名：混批小商品 地摊货源 一件代发"_qs
            << u"商品类目：找CID 错误！"_qs;
        QTest::newRow("script redirect")
            << u"b"_qs << u"628450017308"_qs << u"商品名：USB-C 快充数据线 1m 尼龙编织"_qs
            << u"商品类目：数码电子==>手机配件==>数据线"_qs;
    }
    void openOffers() {
        QFETCH(QString, domain);
        QFETCH(QString, id);
        QFETCH(QString, label2);
        QFETCH(QString, label3);
        // Where the page lacks the marker the browser window comes up: the user closes it.
        QObject user;
        int shown = 0;
        WhenBrowserWindowLoaded(&user, [&shown](Form4& window) {
            ++shown;
            Button(&window, "Command2")->click();
        });
        m_rig->Query(Offer(domain, id));
        QCOMPARE(shown, id == u"628450017308" ? 1 : 0);
        QCOMPARE(m_rig->Text(u"Label2"), label2);
        QCOMPARE(m_rig->Text(u"Label3"), label3);
        QVERIFY(m_rig->Control(u"Command7")->isEnabled());
        QVERIFY(!m_rig->Control(u"Frame5")->isVisible());
    }

    void restrictedOfferIsPassedInTheBrowserWindow() {
        bool verified = false;
        WhenBrowserWindowLoaded(this, [&](Form4& window) {
            QWebEnginePage* page = View(&window)->page();
            page->runJavaScript(u"document.getElementById('verify-button').click()"_qs);
            // The verification page stands at the offer's own address: wait until the check
            // is passed (its cookie reached the HTTP client) and the offer has loaded again.
            const QUrl offer(Offer(u"a"_qs, u"628450017307"_qs));
            auto* poll = new QTimer(&window);
            poll->setInterval(20);
            connect(poll, &QTimer::timeout, &window, [this, &verified, poll, page, &window, offer] {
                m_rig->http.RefreshCookies(); // what the browser saved in the shared file
                const auto cookies = m_rig->http.Manager().cookieJar()->cookiesForUrl(offer);
                const bool passed = std::any_of(cookies.begin(), cookies.end(), [](const auto& c) {
                    return c.name() == "vl_check";
                });
                if (!passed || page->isLoading() || !page->url().path().startsWith(u"/offer/"_qs))
                    return;
                poll->stop();
                verified = true;
                Button(&window, "Command2")->click();
            });
            poll->start();
        });
        m_rig->Query(Offer(u"a"_qs, u"628450017307"_qs));
        QVERIFY(verified);
        QCOMPARE(m_rig->form->Session().BrowserClosed, u"ieok"_qs);
        QVERIFY(m_rig->form->Session().CapturedPageHtml.contains(u"PPSU"_qs));
        QCOMPARE(m_rig->Text(u"Label2"), u"商品名：PPSU婴儿奶瓶 宽口径 带吸管手柄"_qs);
        QCOMPARE(m_rig->Text(u"Label3"), u"商品类目：母婴用品==>喂养用品==>奶瓶==>PPSU奶瓶"_qs);
        QVERIFY(!BrowserWindowShown());
        QVERIFY(m_rig->Control(u"Command7")->isEnabled());
    }

    void closingTheMainWindowEndsAWaitingHandOff() {
        WhenBrowserWindowLoaded(this, [this](Form4&) { m_rig->form->close(); });
        QElapsedTimer clock;
        clock.start();
        m_rig->Query(Offer(u"a"_qs, u"628450017307"_qs));
        QVERIFY(clock.elapsed() < 50000); // well before the 60 s hand-off limit
        QVERIFY(!BrowserWindowShown());
        QCOMPARE(m_rig->form->Session().BrowserClosed, u"ieok"_qs);
        QVERIFY(m_rig->shutdown.IsRequested());
    }

    void reportLandsInTheServicesDatabase() {
        m_rig->Control<QLineEdit>(u"Text1")->setText(Offer(u"a"_qs, u"628450017301"_qs));
        QTest::mouseClick(m_rig->Control(u"Command8"), Qt::LeftButton);
        QCOMPARE(m_rig->prompts.shown, QStringList{u"提交网址成功！"_qs});
        QStringList rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, u"reader"_qs);
            db.setDatabaseName(m_state.filePath(u"reports.sqlite"_qs));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"SELECT offer_id, lmid, ws, f FROM reports ORDER BY row_id"_qs));
            while (q.next())
                rows << QStringList{q.value(0).toString(), q.value(1).toString(),
                                    q.value(2).toString(), q.value(3).toString()}
                            .join(u'|');
        }
        QSqlDatabase::removeDatabase(u"reader"_qs);
        QCOMPARE(rows, QStringList{u"628450017301|26616299|s|2"_qs});
    }

    // The login button opens the first page the service named, both times; the login page of
    // the settings is only the fall-back for a blank one, so it is moved aside here.
    void loginButtonStillOpensAfterNoMorePopups() {
        const QString signIn = m_market->BaseUrlA() + u"/member/signin.htm";
        QCOMPARE(m_rig->form->Session().BrowserUrl, signIn); // the service's entry 17
        m_rig->settings.loginPageUrl = m_market->BaseUrlA() + u"/member/home.htm";
        const auto showsSignIn = [&signIn](Form4* window) {
            return Downloaded(window) && View(window)->url() == QUrl(signIn) &&
                   View(window)->title() == u"登录 - Vorlena";
        };
        QTest::mouseClick(m_rig->Control(u"Command4"), Qt::LeftButton);
        QVERIFY(Eventually([&] { return showsSignIn(BrowserWindowShown()); }));
        Form4* window = BrowserWindowShown();
        QCOMPARE(m_rig->form->Session().PopupCount, u"2"_qs);
        Button(window, "Command8")->click();
        QVERIFY(Eventually([&] { return m_rig->form->Session().PopupCount == u"100"_qs; }));
        Button(window, "Command2")->click();
        QVERIFY(Eventually([] { return !BrowserWindowShown(); }));
        QTest::mouseClick(m_rig->Control(u"Command4"), Qt::LeftButton);
        QVERIFY(Eventually([&] { return showsSignIn(BrowserWindowShown()); }));
        QCOMPARE(m_rig->prompts.shown,
                 QStringList{u"弹窗无效，你要退出软件，重新拨号，换IP，再来"_qs});
        QCOMPARE(m_rig->form->Session().PopupCount, u"101"_qs);
    }

    // Quitting while the browser window shows a page that does not answer ends within the
    // quit's share of the limits, long before the capture's own.
    void closingTheMainWindowOnABusyPage() {
        const qint64 captureLimit = m_rig->timing.capture.count();
        bool closedInTime = false;
        WhenBrowserWindowLoaded(this, [this, captureLimit, &closedInTime](Form4& window) {
            View(&window)->page()->runJavaScript(
                u"setTimeout(function () { var t = Date.now(); while (Date.now() - t < %1); }, 0)"_qs
                    .arg(captureLimit + 2000));
            QTest::qWait(200);
            QElapsedTimer clock;
            clock.start();
            m_rig->form->close();
            closedInTime = clock.elapsed() < captureLimit / 2;
        });
        m_rig->Query(Offer(u"a"_qs, u"628450017307"_qs));
        QVERIFY(closedInTime);
        QVERIFY(!BrowserWindowShown());
        QCOMPARE(m_rig->form->Session().BrowserClosed, u"ieok"_qs);
        QVERIFY(m_rig->shutdown.IsRequested());
    }
};

VORLENA_WEB_TEST_MAIN(Form1EndToEndTest)
#include "Form1EndToEndTest.moc"

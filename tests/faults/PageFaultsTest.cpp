#include "FaultFixtures.h"
#include "RandomInputs.h"
#include "browser/WebRig.h"
#include "browserprogram/InProcessBrowser.h"

namespace {

// Long enough for a 50 MB body on a slow machine: these tests are about pages, not waits.
Timing PageTiming() {
    using namespace std::chrono_literals;
    Timing t;
    t.shortFetch = 5s;
    t.normalFetch = 60s;
    t.handOff = 60s;
    t.resolve = 10s;
    return t;
}

QByteArray FiftyMegabytePage() {
    const QByteArray filler = EncodeCodePage936(u"<p>商品详情，规格参数，售后服务。</p>\r\n"_qs);
    const qsizetype copies = 50 * 1024 * 1024 / filler.size() + 1;
    return "<html><meta offer><body>" + filler.repeated(copies) + OfferPage() + "</body></html>";
}

} // namespace

Q_DECLARE_METATYPE(TestResponse)

// The single query in the main window on product pages that are broken: the window shows what
// the rules give, the browser window comes up where the page lacks its marker (the user closes
// it at once), and the busy state ends.
class PageFaultsTest : public QObject {
    Q_OBJECT

    TestHttpServer* m_service = nullptr;
    TestHttpServer* m_market = nullptr;
    RecordingPrompts m_browserPrompts;
    RecordingLinkOpener m_browserLinks;
    InProcessBrowserLink m_browser{m_browserPrompts, m_browserLinks};
    std::unique_ptr<StartedWindow> m_window;
    QTimer* m_user = nullptr;
    int m_browserWindows = 0;

    QString Offer() const { return m_market->BaseUrl() + QString::fromLatin1(kOfferPath); }

private Q_SLOTS:
    void initTestCase() {
        m_service = new TestHttpServer(this);
        m_market = new TestHttpServer(this);
        QVERIFY(m_service->Listen() && m_market->Listen());
        const PublishedCatalogue catalogue = Catalogue();
        QVERIFY2(catalogue.error.isEmpty(), qPrintable(catalogue.error));
        m_service->Route(kPrefixPath, TestResponse::Ok(catalogue.prefixFile));
        m_service->Route(kCategoryPath, TestResponse::Ok(catalogue.categoryFile));
    }
    void init() {
        m_service->Route(kRuleTablePath, TestResponse::Ok(RuleTableAnswer()));
        m_window = std::make_unique<StartedWindow>(TestSettings(m_service->BaseUrl()), PageTiming(),
                                                   &m_browser);
        // The profile lies in the documents folder, where the engine may still write after
        // the window has gone: the test main removes it with everything else at the end.
        m_window->documents.setAutoRemove(false);
        // The user closes the browser window whenever it has shown its page.
        m_browserWindows = 0;
        m_user = new QTimer(this);
        m_user->setInterval(20);
        connect(m_user, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // A window whose closing is under way (its capture) is counted once.
                if (auto* form4 = qobject_cast<Form4*>(w);
                    form4 && Downloaded(form4) && !form4->IsClosing()) {
                    ++m_browserWindows;
                    PressCloseBox(form4);
                }
            }
        });
        m_user->start();
    }
    void cleanup() {
        delete m_user;
        m_window.reset();
    }

    void brokenPage_data() {
        QTest::addColumn<TestResponse>("answer");
        QTest::addColumn<QString>("label2");
        QTest::addColumn<QString>("label3");
        QTest::addColumn<int>("browserWindows");

        // A lead byte takes no ASCII byte with it: the space and the closing quote stay.
        QTest::newRow("invalid bytes in the name")
            << TestResponse::Ok(OfferPage("5001", "\xc1\xac\x81 \xd2\xc2\xff"))
            << u"商品名：连\uFFFD 衣\uF8F5"_qs << kPath << 0;
        QTest::newRow("invalid bytes in the identifier")
            << TestResponse::Ok(OfferPage("50\x81"
                                          "01",
                                          EncodeCodePage936(u"真丝连衣裙"_qs)))
            << kName << kNoIdentifier << 0;
        QTest::newRow("50 MB body, fields at its end")
            << TestResponse::Ok(FiftyMegabytePage()) << kName << kPath << 0;
        QTest::newRow("empty body") << TestResponse::Ok({}) << u"商品名："_qs << kNoIdentifier << 1;
        QTest::newRow("redirect loop")
            << TestResponse::Redirect(302, kOfferPath) << u"商品名："_qs << kNoIdentifier << 1;
    }
    void brokenPage() {
        QFETCH(TestResponse, answer);
        QFETCH(QString, label2);
        QFETCH(QString, label3);
        QFETCH(int, browserWindows);
        m_market->Route(kOfferPath, answer);

        m_window->Query(Offer());

        QCOMPARE(m_window->Text(u"Label2"), label2);
        QCOMPARE(m_window->Text(u"Label3"), label3);
        QVERIFY(m_window->IsIdle());
        QCOMPARE(m_browserWindows, browserWindows);
    }

    void randomRuleTable_data() {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 4; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }
    // Markers of random bytes may cut anything or nothing, or send the page to the browsers;
    // the query still ends with its two lines written.
    void randomRuleTable() {
        QFETCH(quint32, seed);
        m_service->Route(kRuleTablePath, TestResponse::Ok(RandomRuleTableAnswer(seed)));
        m_market->Route(kOfferPath, TestResponse::Ok(OfferPage()));

        m_window->Query(Offer());

        QVERIFY(m_window->Text(u"Label2").startsWith(u"商品名："_qs));
        QVERIFY(m_window->Text(u"Label3").startsWith(u"商品类目："_qs));
        QVERIFY(m_window->IsIdle());
    }
};

VORLENA_WEB_TEST_MAIN(PageFaultsTest)
#include "PageFaultsTest.moc"

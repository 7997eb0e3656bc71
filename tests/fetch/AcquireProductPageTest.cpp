/*
 * Calls AcquireProductPage against a server on this machine and compares the reason, status and
 * hand-off end it reports with what that server answered. init() builds a fresh server and rig for
 * each row, so the addresses recorded by the hand-off and the resolver start out empty. A test
 * scripts the answer with Route(), and where it matters the end or result of the hand-off, before
 * it calls Acquire(), which returns only when the whole acquisition is over.
 */
#include "fetch/AcquireProductPage.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QTcpServer>
#include <QTest>

namespace {
// Text whose presence makes a fetched page count as the product's; the test bodies differ mainly
// in whether they hold it.
const QString kMarker = u"<meta offer>"_qs;
const QByteArray kOfferPath = "/offer/1.html";
} // namespace

// Lets QTest store a TestResponse in a data column. It has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(TestResponse)

// The acquisition tells why its page lacks the product, and sends neither an answer that never
// came nor a gone offer to the browsers.
class AcquireProductPageTest : public QObject {
    Q_OBJECT

    TestHttpServer* m_market = nullptr;
    std::unique_ptr<TestRig> m_rig;

    QString Offer() const { return m_market->BaseUrl() + QString::fromLatin1(kOfferPath); }
    AcquiredPage Acquire(const QString& address, SecondFetch second = SecondFetch::Always) {
        return AcquireProductPage(m_rig->session, address, kMarker, second);
    }

private Q_SLOTS:
    void init() {
        m_market = new TestHttpServer(this);
        QVERIFY(m_market->Listen());
        m_rig = std::make_unique<TestRig>();
    }
    // The rig goes before the server its session talks to. Deleting the server also removes it
    // from this object's children, so Qt doesn't delete it a second time.
    void cleanup() {
        m_rig.reset();
        delete m_market;
    }

    void whatTheMarketplaceAnswered_data() {
        QTest::addColumn<TestResponse>("answer");
        QTest::addColumn<NoPageReason>("reason");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("browsers"); // the hand-off and the hidden page were asked
        QTest::newRow("the product")
            << TestResponse::Ok("<html><meta offer></html>") << NoPageReason::None << 200 << false;
        QTest::newRow("404") << TestResponse::Status(404, "<html>页面不存在</html>")
                             << NoPageReason::Gone << 404 << false;
        QTest::newRow("410") << TestResponse::Status(410, "<html>已删除</html>")
                             << NoPageReason::Gone << 410 << false;
        // Status 0 says that no status line arrived; the check on `reached` below is derived from
        // it.
        QTest::newRow("stalls") << TestResponse::Stall() << NoPageReason::TimedOut << 0 << false;
        // A page that a person may pass: the user closed the window without the product.
        QTest::newRow("no product") << TestResponse::Ok("<html>please log in</html>")
                                    << NoPageReason::WindowClosed << 200 << true;
        // An error status other than 404 and 410 is treated like a page without the marker: both
        // browsers are tried, and the status of the fetch is still reported.
        QTest::newRow("503") << TestResponse::Status(503, "busy") << NoPageReason::WindowClosed
                             << 503 << true;
    }
    void whatTheMarketplaceAnswered() {
        QFETCH(TestResponse, answer);
        QFETCH(NoPageReason, reason);
        QFETCH(int, status);
        QFETCH(bool, browsers);
        m_market->Route(kOfferPath, answer);
        const AcquiredPage acquired = Acquire(Offer());
        QCOMPARE(acquired.outcome.reason, reason);
        QCOMPARE(acquired.outcome.status, status);
        QCOMPARE(acquired.outcome.reached, status != 0);
        QCOMPARE(acquired.outcome.Unanswered(), reason == NoPageReason::TimedOut);
        // Where browsers are expected, each of the two is asked exactly once, with the address as
        // it was passed in.
        const QStringList asked = browsers ? QStringList{Offer()} : QStringList();
        QCOMPARE(m_rig->handOff.addresses, asked);
        QCOMPARE(m_rig->resolver.addresses, asked);
        QCOMPARE(acquired.outcome.handOff.has_value(), browsers);
        // A gone offer's page is still taken as it came.
        if (reason == NoPageReason::Gone)
            QVERIFY(!acquired.page.isEmpty());
    }

    // Both modes must behave alike here: when the connection is refused, even SecondFetch::Always
    // leads to no browser.
    void refusedConnectionGoesToNoBrowser_data() {
        QTest::addColumn<SecondFetch>("second");
        QTest::newRow("single query") << SecondFetch::AfterHandOffOnly;
        QTest::newRow("batch and report") << SecondFetch::Always;
    }
    void refusedConnectionGoesToNoBrowser() {
        QFETCH(SecondFetch, second);
        // Listening without a port number makes the system pick a free one. The number is read
        // before close(), since serverPort() gives 0 afterwards, and then nobody listens there, so
        // connecting is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString address =
            u"http://127.0.0.1:"_qs + QString::number(closed.serverPort()) + u"/offer/1.html";
        closed.close();
        const AcquiredPage acquired = Acquire(address, second);
        QCOMPARE(acquired.outcome.reason, NoPageReason::NoConnection);
        QVERIFY(acquired.outcome.Unanswered());
        QVERIFY(!acquired.outcome.reached);
        QVERIFY(m_rig->handOff.addresses.isEmpty());
        QVERIFY(m_rig->resolver.addresses.isEmpty());
        QVERIFY(acquired.page.isEmpty());
    }

    // How the hand-off ended names why no page came, when none did.
    void handOffEndNamesTheReason_data() {
        QTest::addColumn<HandOffEnd>("end");
        QTest::addColumn<NoPageReason>("reason");
        QTest::newRow("closed") << HandOffEnd::Closed << NoPageReason::WindowClosed;
        QTest::newRow("declined") << HandOffEnd::Declined << NoPageReason::HandOffDeclined;
        QTest::newRow("不再弹窗") << HandOffEnd::PopupsSpent << NoPageReason::PopupsSpent;
        QTest::newRow("no browser program")
            << HandOffEnd::NoBrowserProgram << NoPageReason::NoBrowserProgram;
        QTest::newRow("browser program failed")
            << HandOffEnd::BrowserFailed << NoPageReason::BrowserFailed;
        QTest::newRow("nobody came") << HandOffEnd::TimedOut << NoPageReason::HandOffTimedOut;
    }
    void handOffEndNamesTheReason() {
        QFETCH(HandOffEnd, end);
        QFETCH(NoPageReason, reason);
        // The page lacks kMarker and its status is 200, so the acquisition goes on to the hand-off
        // and the row's `end` alone decides the reason.
        m_market->Route(kOfferPath, TestResponse::Ok("<html>访问受限</html>"));
        m_rig->handOff.end = end;
        const AcquiredPage acquired = Acquire(Offer());
        QCOMPARE(acquired.outcome.reason, reason);
        // Compared as an optional, so a hand-off that was never asked fails here too.
        QCOMPARE(acquired.outcome.handOff, std::optional<HandOffEnd>(end));
        QVERIFY(!acquired.outcome.handOffGavePage);
    }

    // The user passed the check, yet the page fetched afterwards still lacks the product.
    void passedCheckWithoutTheProduct() {
        m_market->Route(kOfferPath, TestResponse::Ok("<html>no such product here</html>"));
        // The hand-off returns a page with the marker, but the server keeps giving the one without
        // it to the later fetch. The reason is therefore NoProduct and not an end of the hand-off.
        m_rig->handOff.result = u"<html><meta offer></html>"_qs;
        const AcquiredPage acquired = Acquire(Offer());
        QCOMPARE(acquired.outcome.reason, NoPageReason::NoProduct);
        QVERIFY(acquired.outcome.handOffGavePage);
    }
};

// Runs on a QCoreApplication, without a GUI: the rig records hand-offs and hidden-page requests,
// so no test here opens a window.
QTEST_GUILESS_MAIN(AcquireProductPageTest)
#include "AcquireProductPageTest.moc"

/*
 * Tests that a slow system proxy lookup delays requests by a limited time and that its answer is
 * used once it comes. GatedProxyLookup stands in for the system: it holds its answer back until
 * Open() is called, and records the queries and the threads they came on. Some tests go through
 * HttpClient to two local servers, where the server that got the request tells which way it went;
 * others ask SystemProxyFactory directly and need no network. Counting the queries shows when a
 * kept answer or a pending lookup was shared.
 */
#include "platform/SystemProxyFactory.h"
#include "platform/HttpClient.h"
#include "support/GatedProxyLookup.h"
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {
const QString kAgent = QStringLiteral("VorlenaTest/1.0");

QNetworkProxy ProxyAt(const TestHttpServer& server) {
    return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.Port());
}

QNetworkProxyQuery QueryFor(const QString& url) {
    return QNetworkProxyQuery(QUrl(url));
}

// Gets `url` and waits for the whole answer; the body, or "error: ..." when there is none.
QByteArray Fetch(HttpClient& http, const QString& url) {
    std::unique_ptr<QNetworkReply> reply(http.Get(QUrl(url)));
    // qWaitFor() keeps the event loop running, without which the reply would make no progress. The
    // unique_ptr deletes the reply on each way out.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
        return "error: no answer";
    if (reply->error() != QNetworkReply::NoError)
        return "error: " + reply->errorString().toUtf8();
    return reply->readAll();
}
} // namespace

class SystemProxyFactoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void slowAnswerHoldsNoRequestUp() {
        TestHttpServer origin;
        TestHttpServer proxy;
        QVERIFY(origin.Listen());
        QVERIFY(proxy.Listen());
        origin.Route("/first", TestResponse::Ok("from the origin"));
        origin.Route("/again", TestResponse::Ok("from the origin again"));
        proxy.Route("/later", TestResponse::Ok("through the proxy"));
        GatedProxyLookup lookup;
        HttpClient http(kAgent, lookup.Lookup(), 200ms);

        // The lookup hangs: the first request waits the limit, then goes direct.
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(Fetch(http, origin.BaseUrl() + u"/first"), QByteArray("from the origin"));
        QVERIFY(clock.elapsed() >= 200);
        QCOMPARE(lookup.Answered(), 0);
        QCOMPARE(origin.RequestsFor("/first").size(), 1);
        // A direct request names only the path. One sent through a proxy carries the whole URL, as
        // checked for "/later" below.
        QCOMPARE(origin.RequestsFor("/first").first().target, QByteArray("/first"));
        QCOMPARE(lookup.Queries().size(), 1);
        QCOMPARE(lookup.Queries().first().url(), QUrl(origin.BaseUrl() + u"/first"));
        // The lookup runs on another thread, which is what lets the request stop waiting while the
        // lookup still hangs.
        QVERIFY(lookup.Threads().first() != QThread::currentThread());
        // Still hanging: the same address goes direct again.
        QCOMPARE(Fetch(http, origin.BaseUrl() + u"/again"), QByteArray("from the origin again"));
        QCOMPARE(lookup.Answered(), 0);
        // Still one query: the second request did not start another lookup beside the one that is
        // pending.
        QCOMPARE(lookup.Queries().size(), 1);

        // Once the system has answered, the answer is used.
        lookup.Open(ProxyAt(proxy));
        QNetworkProxyFactory* factory = http.Manager().proxyFactory();
        QVERIFY(factory);
        // The answer arrives from the other thread some time after Open(), so the factory is
        // polled until it gives the proxy. A fetch made at once could still go direct.
        QTRY_COMPARE(factory->queryProxy(QueryFor(origin.BaseUrl() + u"/later")).first(),
                     ProxyAt(proxy));
        QCOMPARE(Fetch(http, origin.BaseUrl() + u"/later"), QByteArray("through the proxy"));
        QCOMPARE(proxy.RequestsFor("/later").size(), 1);
        QCOMPARE(proxy.RequestsFor("/later").first().target,
                 (origin.BaseUrl() + u"/later").toUtf8());
        QVERIFY(origin.RequestsFor("/later").isEmpty());
        // "/first", "/again" and "/later" share one scheme, host and port, so the single lookup
        // served them all.
        QCOMPARE(lookup.Queries().size(), 1);
    }

    void quickAnswerIsUsedAtOnce_data() {
        QTest::addColumn<bool>("throughProxy");
        QTest::newRow("a proxy") << true;
        QTest::newRow("none") << false;
    }
    void quickAnswerIsUsedAtOnce() {
        QFETCH(bool, throughProxy);
        TestHttpServer origin;
        TestHttpServer proxy;
        QVERIFY(origin.Listen());
        QVERIFY(proxy.Listen());
        // Both servers answer the same path, each with its own name, so the body alone tells which
        // one was reached.
        for (TestHttpServer* server : {&origin, &proxy})
            server->Route("/page", TestResponse::Ok(server == &origin ? "origin" : "proxy"));
        GatedProxyLookup lookup;
        // Opened before the first request, so the answer is there without a wait. "No proxy" is an
        // answer like any other and is kept in the same way.
        lookup.Open(throughProxy ? ProxyAt(proxy) : QNetworkProxy(QNetworkProxy::NoProxy));
        // A limit no test run reaches: the first request has the answer in time.
        HttpClient http(kAgent, lookup.Lookup(), 10s);
        const QByteArray expected = throughProxy ? "proxy" : "origin";
        QCOMPARE(Fetch(http, origin.BaseUrl() + u"/page"), expected);
        QCOMPARE(Fetch(http, origin.BaseUrl() + u"/page"), expected);
        QCOMPARE((throughProxy ? proxy : origin).RequestsFor("/page").size(), 2);
        QVERIFY((throughProxy ? origin : proxy).RequestsFor("/page").isEmpty());
        QCOMPARE(lookup.Queries().size(), 1); // one lookup per address
        QCOMPARE(lookup.Answered(), 1);
    }

    void slowSystemCostsOneWait() {
        GatedProxyLookup lookup;
        SystemProxyFactory factory(500ms, lookup.Lookup());
        const QNetworkProxy direct(QNetworkProxy::NoProxy);
        const QNetworkProxy proxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 3128);
        const QString a = QStringLiteral("http://a.vorlena.test/x");
        const QString b = QStringLiteral("http://b.vorlena.test/x");

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(factory.queryProxy(QueryFor(a)), QList{direct});
        QVERIFY(clock.elapsed() >= 500);
        // While that lookup hangs, another address goes direct without a wait of its own.
        clock.restart();
        QCOMPARE(factory.queryProxy(QueryFor(b)), QList{direct});
        // The bound is half the 500 ms limit: a second full wait would go past it, while a slow
        // machine still has room. The message shows the time measured.
        QVERIFY2(clock.elapsed() < 250, QByteArray::number(clock.elapsed()).constData());

        lookup.Open(proxy);
        // Polling repeats the queries for both addresses but adds no lookups: the count below is
        // 3, one each for a, b and c.
        QTRY_COMPARE(factory.queryProxy(QueryFor(a)), QList{proxy});
        QTRY_COMPARE(factory.queryProxy(QueryFor(b)), QList{proxy});
        // Caught up: a new address waits for its answer again, and gets it.
        QCOMPARE(factory.queryProxy(QueryFor(QStringLiteral("https://c.vorlena.test/"))),
                 QList{proxy});
        QCOMPARE(lookup.Queries().size(), 3);
        QCOMPARE(lookup.Queries().at(1).peerHostName(), u"b.vorlena.test"_qs);
        QCOMPARE(lookup.Queries().at(2).protocolTag(), u"https"_qs);
    }

    void answersAreKeptPerSchemeHostAndPort_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("lookups");
        QTest::newRow("another path") << u"http://a.vorlena.test/y?q=1"_qs << 1;
        QTest::newRow("another scheme") << u"https://a.vorlena.test/x"_qs << 2;
        QTest::newRow("another host") << u"http://b.vorlena.test/x"_qs << 2;
        QTest::newRow("another port") << u"http://a.vorlena.test:8080/x"_qs << 2;
    }
    void answersAreKeptPerSchemeHostAndPort() {
        QFETCH(QString, second);
        QFETCH(int, lookups);
        GatedProxyLookup lookup;
        lookup.Open(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 3128));
        SystemProxyFactory factory(10s, lookup.Lookup());
        factory.queryProxy(QueryFor(QStringLiteral("http://a.vorlena.test/x")));
        const QList<QNetworkProxy> answer = factory.queryProxy(QueryFor(second));
        QCOMPARE(answer.size(), 1);
        QCOMPARE(answer.first().port(), quint16(3128));
        // The proxy is the same in each row, so only this count can show whether the answer was
        // shared.
        QCOMPARE(lookup.Queries().size(), lookups);
    }
};

QTEST_GUILESS_MAIN(SystemProxyFactoryTest)
#include "SystemProxyFactoryTest.moc"

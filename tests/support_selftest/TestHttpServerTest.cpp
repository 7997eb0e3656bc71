// Drives the scriptable loopback server with a real network client.
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

// Checks that the test server sends its scripted answers over loopback as they were set up and
// records what it received. init() builds a fresh server and client for each test row, so the
// counters that tests compare start from zero. Routes are set before anything is sent; requests
// then go out through Get(), or through a bare QTcpSocket where the exact bytes matter. The event
// loop must run for an exchange to move on, hence the waiting macros. Afterwards the client's view
// is compared with the requests and connections the server recorded.
class TestHttpServerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void routedBodyAndStatus_data();
    void routedBodyAndStatus();
    void answerSequenceThenRepeat();
    void redirectIsFollowed();
    void delayedAnswer();
    void connectionReuse_data();
    void connectionReuse();
    void resetMidBodyIsANetworkError();
    void stallUntilAborted();
    void closeDropsOpenConnections();
    void tlsClientHelloIsCountedAndDropped();
    void requestInPiecesAndBackToBack();

private:
    QNetworkReply* Get(const QByteArray& target, bool connectionClose = false);
    // Gives 0 when no response head arrived, because the attribute is then an invalid QVariant.
    static int StatusOf(QNetworkReply* reply) {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

namespace {
// Upper bound for each wait. The QTRY macros return as soon as their condition holds, so a passing
// test does not take this long.
constexpr int WaitMs = 10000;
} // namespace

void TestHttpServerTest::init() {
    m_server = std::make_unique<TestHttpServer>();
    // Not 127.0.0.1: tests give each stand-in host its own loopback address.
    QVERIFY(m_server->Listen(QHostAddress(QStringLiteral("127.0.0.21"))));
    QVERIFY(m_server->Port() != 0);
    m_manager = std::make_unique<QNetworkAccessManager>();
    // A proxy configured on the machine could otherwise take the requests, and they would not
    // reach the loopback address.
    m_manager->setProxy(QNetworkProxy::NoProxy);
}

// Runs after each data row as well. The client goes first, while the server it may still be
// connected to exists.
void TestHttpServerTest::cleanup() {
    m_manager.reset();
    m_server.reset();
}

// The target is appended to the base URL as it stands, so callers pass it percent-encoded and with
// its leading slash.
QNetworkReply* TestHttpServerTest::Get(const QByteArray& target, bool connectionClose) {
    QNetworkRequest request(QUrl(m_server->BaseUrl() + QString::fromLatin1(target)));
    if (connectionClose) {
        request.setRawHeader("Connection", "close");
    }
    QNetworkReply* reply = m_manager->get(request);
    // A reply starts as a child of the manager. Moved to the test object, it is not deleted when
    // cleanup() destroys the manager.
    reply->setParent(this);
    return reply;
}

// The first body carries its explicit length of 13 because it holds a zero byte, where a plain C
// string would end.
void TestHttpServerTest::routedBodyAndStatus_data() {
    QTest::addColumn<bool>("routed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("target");

    // GBK bytes, plus 0x80 and 0xFF, must come through untouched.
    QTest::newRow("code page 936 body")
        << true << 200 << QByteArray("\xc4\xe3\xba\xc3 abc \x80\xff\x00!", 13)
        << QByteArray("/page?x=1&y=%E4%BD%A0");
    QTest::newRow("error status with body")
        << true << 503 << QByteArray("busy") << QByteArray("/page");
    QTest::newRow("unrouted path") << false << 404 << QByteArray() << QByteArray("/nothing?a");
    QByteArray large(24 * 1024 * 1024, '\0');
    // The period of 251 does not divide power-of-two block sizes, so a lost or repeated block
    // shows up. Losing 4096 bytes, for example, shifts the pattern by 4096 % 251 = 80.
    for (qsizetype i = 0; i < large.size(); ++i) {
        large[i] = char(i % 251);
    }
    QTest::newRow("large body") << true << 200 << large << QByteArray("/page");
}

void TestHttpServerTest::routedBodyAndStatus() {
    QFETCH(bool, routed);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, target);
    // The route names the bare path, yet the first row asks for it with a query: the query must
    // play no part in the match.
    if (routed) {
        TestResponse response = TestResponse::Status(status, body);
        response.headers.append(qMakePair(QByteArray("X-Check"), QByteArray("yes")));
        m_server->Route("/page", response);
    }

    QNetworkReply* reply = Get(target);
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), WaitMs);

    QCOMPARE(StatusOf(reply), status);
    QCOMPARE(reply->readAll(), body);
    QCOMPARE(reply->rawHeader("X-Check"), routed ? QByteArray("yes") : QByteArray());
    QCOMPARE(m_server->Requests().size(), 1);
    const ReceivedRequest& seen = m_server->Requests().first();
    QCOMPARE(seen.method, QByteArray("GET"));
    QCOMPARE(seen.target, target);
    // Splitting at the question mark must lose nothing, and the percent escapes must stay
    // undecoded, or the joined parts would differ from the target.
    QCOMPARE(seen.path + (seen.query.isEmpty() ? QByteArray() : "?" + seen.query), target);
    QVERIFY(!seen.path.contains('?'));
    QCOMPARE(seen.headers.value("host"), m_server->HostAndPort().toLatin1());
}

void TestHttpServerTest::answerSequenceThenRepeat() {
    m_server->Route("/seq", {TestResponse::Ok("one"), TestResponse::Status(500, "two")});
    // Two answers are scripted and three requests sent: once the list is used up, its last answer
    // serves again.
    const QList<QPair<int, QByteArray>> expected{{200, "one"}, {500, "two"}, {500, "two"}};
    for (const auto& [status, body] : expected) {
        QNetworkReply* reply = Get("/seq?n");
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), WaitMs);
        QCOMPARE(StatusOf(reply), status);
        QCOMPARE(reply->readAll(), body);
    }
    QCOMPARE(m_server->RequestsFor("/seq").size(), 3);
}

void TestHttpServerTest::redirectIsFollowed() {
    m_server->Route("/from", TestResponse::Redirect(302, "/to"));
    m_server->Route("/to", TestResponse::Ok("landed"));
    // Get() sets no redirect policy, so this relies on the manager's default. The reply finishes
    // only once the second address has answered.
    QNetworkReply* reply = Get("/from");
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), WaitMs);
    QCOMPARE(reply->readAll(), QByteArray("landed"));
    QCOMPARE(m_server->RequestsFor("/from").size(), 1);
    QCOMPARE(m_server->RequestsFor("/to").size(), 1);
}

void TestHttpServerTest::delayedAnswer() {
    TestResponse response = TestResponse::Ok("late");
    response.delayMs = 300;
    m_server->Route("/slow", response);
    QElapsedTimer clock;
    // Started before the request goes out, so that the measured time contains the server's whole
    // delay.
    clock.start();
    QNetworkReply* reply = Get("/slow");
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), WaitMs);
    QVERIFY(clock.elapsed() >= 300); // a lower bound only: it answered no earlier than asked
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), QByteArray("late"));
}

void TestHttpServerTest::connectionReuse_data() {
    QTest::addColumn<bool>("connectionClose");
    QTest::addColumn<int>("connections");
    QTest::newRow("keep-alive") << false << 1;
    QTest::newRow("Connection: close") << true << 2;
}

void TestHttpServerTest::connectionReuse() {
    QFETCH(bool, connectionClose);
    QFETCH(int, connections);
    m_server->Route("/a", TestResponse::Ok("first"));
    m_server->Route("/b", TestResponse::Ok("second"));
    QNetworkReply* first = Get("/a", connectionClose);
    // The second request must wait for the first to finish. Sent together, the two could open
    // parallel connections even with keep-alive, and the expected count of 1 would not hold.
    QTRY_VERIFY_WITH_TIMEOUT(first->isFinished(), WaitMs);
    QNetworkReply* second = Get("/b", connectionClose);
    QTRY_VERIFY_WITH_TIMEOUT(second->isFinished(), WaitMs);
    QCOMPARE(first->readAll(), QByteArray("first"));
    QCOMPARE(second->readAll(), QByteArray("second"));
    QCOMPARE(m_server->ConnectionsAccepted(), connections);
    QCOMPARE(m_server->Requests().size(), 2);
}

void TestHttpServerTest::resetMidBodyIsANetworkError() {
    TestResponse response = TestResponse::Ok(QByteArray(1024 * 1024, 'x'));
    response.resetAfterBodyBytes = 1000;
    m_server->Route("/cut", response);
    QNetworkReply* reply = Get("/cut");
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), WaitMs);
    QVERIFY(reply->error() != QNetworkReply::NoError);
    // Not an exact 1000: a reset can discard bytes that had arrived but were not yet read.
    QVERIFY(reply->readAll().size() <= 1000);
}

void TestHttpServerTest::stallUntilAborted() {
    m_server->Route("/stall", TestResponse::Stall());
    QNetworkReply* reply = Get("/stall");
    bool abortedByTest = false;
    QTimer::singleShot(150, reply, [&abortedByTest, reply] {
        // Noted before abort(), which itself finishes the reply. Had the server answered within
        // the 150 ms, the flag would stay false and the test would fail.
        abortedByTest = !reply->isFinished();
        reply->abort();
    });
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), WaitMs);
    QVERIFY(abortedByTest);
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    QCOMPARE(m_server->RequestsFor("/stall").size(), 1);

    // The client walking away from a stalled answer leaves the server serving.
    QNetworkReply* next = Get("/after");
    QTRY_VERIFY_WITH_TIMEOUT(next->isFinished(), WaitMs);
    QCOMPARE(StatusOf(next), 404);
}

void TestHttpServerTest::closeDropsOpenConnections() {
    m_server->Route("/stall", TestResponse::Stall());
    QNetworkReply* reply = Get("/stall");
    // Waits until the server has recorded the request, so that Close() meets a connection with an
    // answer pending and not one still being set up.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->Requests().size(), 1, WaitMs);
    QVERIFY(!reply->isFinished());
    m_server->Close();
    QCOMPARE(m_server->Port(), quint16(0));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), WaitMs);
    QVERIFY(reply->error() != QNetworkReply::NoError);
}

void TestHttpServerTest::tlsClientHelloIsCountedAndDropped() {
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.21")), m_server->Port());
    // This call does not run the test's event loop. The system completes the connection from the
    // listen queue before the server has accepted it.
    QVERIFY(socket.waitForConnected(WaitMs));
    // The record header announces 0x2f = 47 bytes but only 6 follow, so the server must recognise
    // the handshake without waiting for the rest.
    socket.write(QByteArray("\x16\x03\x01\x00\x2f\x01\x00\x00\x2b\x03\x03", 11));
    // Here the event loop runs again, which lets the server accept, read and drop the connection.
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, WaitMs);
    QCOMPARE(m_server->TlsHandshakesSeen(), 1);
    QCOMPARE(m_server->ConnectionsAccepted(), 1);
    QVERIFY(m_server->Requests().isEmpty());
}

void TestHttpServerTest::requestInPiecesAndBackToBack() {
    m_server->Route("/pie", TestResponse::Ok("crust"));
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    QByteArray received;
    connect(&socket, &QTcpSocket::readyRead, this, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.21")), m_server->Port());
    QVERIFY(socket.waitForConnected(WaitMs));

    // A head split across reads, a body to skip, and a second request in the same packet.
    socket.write("GET /pie HT");
    // Pushes the fragment out by itself; otherwise it could be joined with the next write and
    // arrive as one piece.
    QVERIFY(socket.waitForBytesWritten(WaitMs));
    QTest::qWait(50);
    QVERIFY(m_server->Requests().isEmpty());
    // The 5 body bytes are "GET /", which look like the start of a request. A server that failed
    // to skip them would read the next target as "/GET" instead of "/pie?2".
    socket.write("TP/1.1\r\nHost: h\r\nX-Mixed-Case: v\r\nContent-Length: 5\r\n\r\nGET /"
                 "GET /pie?2 HTTP/1.1\r\nHost: h\r\n\r\n");
    // Counts status lines of any status, so an error answer ends the wait too and is then caught
    // by the count of 200 answers.
    const auto responses = [&received] {
        int count = 0;
        for (qsizetype at = received.indexOf("HTTP/1.1 "); at >= 0;
             at = received.indexOf("HTTP/1.1 ", at + 1)) {
            ++count;
        }
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(responses(), 2, WaitMs);
    QCOMPARE(received.count("HTTP/1.1 200 OK\r\n"), 2);
    // "crust" is 5 bytes long. The pattern also fixes Content-Length as the last header before the
    // blank line.
    QCOMPARE(received.count("Content-Length: 5\r\n\r\ncrust"), 2);
    QCOMPARE(m_server->Requests().size(), 2);
    QCOMPARE(m_server->Requests().at(0).headers.value("x-mixed-case"), QByteArray("v"));
    QCOMPARE(m_server->Requests().at(1).target, QByteArray("/pie?2"));
    QCOMPARE(m_server->ConnectionsAccepted(), 1);
}

QTEST_GUILESS_MAIN(TestHttpServerTest)
#include "TestHttpServerTest.moc"

// The companion service and its HTTP server under clients that misbehave, through real
// sockets: pipelining without reading, heads that never end, connections left open by the
// hundred, descriptors run out, bare line feeds. Deadlines and caps are shortened here.
#include "CompanionService.h"
#include "LoopbackHttpServer.h"

#include "tools/StandInHttp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <QDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace {

quint16 PortOf(const QString& baseUrlOrHostAndPort) {
    return baseUrlOrHostAndPort.section(u':', -1).toUShort();
}

bool ListenOnLoopback(LoopbackHttpServer& server) {
    LoopbackEndpoint endpoint;
    endpoint.address = QHostAddress::LocalHost;
    QString error;
    const bool ok = server.Listen(endpoint, &error);
    if (!ok)
        qWarning() << error;
    return ok;
}

// A client connection in the test's own event loop.
std::unique_ptr<QTcpSocket> Connect(quint16 port) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

// Runs the event loop until the server has closed `socket` or `ms` pass; the time it took,
// or -1 when it is still open.
qint64 MsUntilClosed(QTcpSocket& socket, int ms, const QElapsedTimer& since) {
    QElapsedTimer clock;
    clock.start();
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < ms) {
        socket.readAll();
        QTest::qWait(5);
    }
    return socket.state() == QAbstractSocket::ConnectedState ? -1 : since.elapsed();
}

// The answers in `bytes` as far as they are complete: their statuses and bodies.
struct Answers {
    QList<int> statuses;
    QList<QByteArray> bodies;
};
Answers ParseAnswers(const QByteArray& bytes) {
    Answers answers;
    qsizetype at = 0;
    while (true) {
        const qsizetype headEnd = bytes.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            break;
        const QByteArray head = bytes.mid(at, headEnd - at);
        const qsizetype lengthAt = head.indexOf("Content-Length: ");
        const qsizetype length =
            lengthAt < 0 ? 0
                         : head.mid(lengthAt + 16, head.indexOf('\r', lengthAt) - lengthAt - 16)
                               .toLongLong();
        if (bytes.size() < headEnd + 4 + length)
            break;
        answers.statuses << head.mid(9, 3).toInt();
        answers.bodies << bytes.mid(headEnd + 4, length);
        at = headEnd + 4 + length;
    }
    return answers;
}

// Reads until `count` answers are complete, the server closes, or `ms` pass.
QByteArray ReadAnswers(QTcpSocket& socket, int count, int ms) {
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        received += socket.readAll();
        if (ParseAnswers(received).statuses.size() >= count)
            break;
        if (socket.state() != QAbstractSocket::ConnectedState) {
            received += socket.readAll();
            break;
        }
        QTest::qWait(2); // the server may be in this process: its events must run too
    }
    return received;
}

#if defined(Q_OS_LINUX) && !defined(VORLENA_SANITIZED)
// Processor time of this thread (the one that runs the event loop and the server).
double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor time of another process, from /proc.
double ProcessCpuSeconds(qint64 pid) {
    QFile stat(u"/proc/"_qs + QString::number(pid) + u"/stat"_qs);
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // After the command in parentheses: state is field 3; utime and stime are 14 and 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

int HighestOpenDescriptor() {
    int highest = 2;
    const QStringList names =
        QDir(u"/proc/self/fd"_qs).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        highest = std::max(highest, name.toInt());
    return highest;
}
#endif

} // namespace

class HostileClientsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_state;
    std::unique_ptr<CompanionService> m_service;

    bool StartService(const LoopbackHttpLimits& limits) {
        m_service.reset();
        ServiceOptions options;
        options.dataDir = QStringLiteral(VORLENA_SERVICE_DATA_DIR);
        options.databasePath = m_state.filePath(QStringLiteral("reports.sqlite"));
        options.hostA.address = QHostAddress::LocalHost;
        options.hostB.address = QHostAddress::LocalHost;
        options.loginPageUrl = QStringLiteral("http://127.0.0.1:9/member/signin.htm");
        options.limits = limits;
        m_service = std::make_unique<CompanionService>(options);
        QString error;
        if (!m_service->Start(&error)) {
            qWarning() << error;
            return false;
        }
        return true;
    }
    quint16 PortA() const { return PortOf(m_service->BaseUrlA()); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_state.isValid()); }
    void cleanup() { m_service.reset(); }

    // Item 1: a client that pipelines requests and reads none of the answers makes the server
    // answer only as far as the output waits below its threshold; when it reads, every answer
    // comes, in order.
    void pipelinedRequestsWaitForTheClientToRead() {
        LoopbackHttpLimits limits;
        limits.maxPendingOutput = 64 * 1024;
        limits.maxQueuedRequests = 4;
        int answered = 0;
        LoopbackHttpServer server(
            [&answered](const HttpRequest& request) {
                ++answered;
                QByteArray body = request.path.mid(1) + '\n';
                body.append(32 * 1024 - body.size(), 'x');
                return HttpResponse::Make(200, QByteArrayLiteral("text/plain"), body);
            },
            limits);
        QVERIFY(ListenOnLoopback(server));

        constexpr int Requests = 3000;
        auto client = Connect(PortOf(server.HostAndPort()));
        QVERIFY(client);
        client->setReadBufferSize(4096); // takes (almost) nothing of the answers
        QByteArray requests;
        for (int i = 0; i < Requests; ++i)
            requests += "GET /" + QByteArray::number(i) + " HTTP/1.1\r\nHost: x\r\n\r\n";
        client->write(requests);
        // Until the answers stop coming: the kernel's buffers take some megabytes of them.
        int before = -1;
        for (int round = 0; round < 100 && before != answered; ++round) {
            before = answered;
            QTest::qWait(150);
        }
        QVERIFY2(answered < Requests / 3, qPrintable(QString::number(answered)));

        client->setReadBufferSize(0);
        const Answers answers = ParseAnswers(ReadAnswers(*client, Requests, 30000));
        QCOMPARE(answers.statuses.size(), Requests);
        for (int i = 0; i < Requests; ++i) {
            QCOMPARE(answers.statuses.at(i), 200);
            QVERIFY(answers.bodies.at(i).startsWith(QByteArray(QByteArray::number(i) + '\n')));
        }
        QCOMPARE(answered, Requests);
    }

    // Item 1 and 2: the client that never takes its answers is closed once nothing has moved
    // for the idle deadline, and it got only a part of what it asked for.
    void stalledReaderIsClosedAtTheIdleDeadline() {
        LoopbackHttpLimits limits;
        limits.idleTimeout = 300ms;
        limits.maxPendingOutput = 64 * 1024;
        int answered = 0;
        const QByteArray large(1024 * 1024, 'y');
        LoopbackHttpServer server(
            [&](const HttpRequest&) {
                ++answered;
                return HttpResponse::Make(200, QByteArrayLiteral("text/plain"), large);
            },
            limits);
        QVERIFY(ListenOnLoopback(server));

        constexpr int Requests = 60; // 60 MB of answers, more than the kernel buffers
        auto client = Connect(PortOf(server.HostAndPort()));
        QVERIFY(client);
        client->setReadBufferSize(4096);
        QByteArray requests;
        for (int i = 0; i < Requests; ++i)
            requests += "GET /large HTTP/1.1\r\nHost: x\r\n\r\n";
        client->write(requests);
        QTRY_VERIFY_WITH_TIMEOUT(answered > 0, 5000);
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(server.OpenConnections(), 0, 5000);
        QVERIFY2(clock.elapsed() >= 200, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(answered < Requests / 2, qPrintable(QString::number(answered)));

        client->setReadBufferSize(0);
        const Answers answers = ParseAnswers(ReadAnswers(*client, Requests, 10000));
        QVERIFY2(answers.statuses.size() < Requests,
                 qPrintable(QString::number(answers.statuses.size())));
    }

    // Item 2: the head deadline, from the connection or from the previous answer.
    void headDeadlineClosesTheConnection_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("trickle");
        QTest::addColumn<int>("answersFirst");
        QTest::newRow("nothing sent") << QByteArray() << false << 0;
        QTest::newRow("half a head")
            << QByteArray("GET /soft/qomra/s_ver.txt HTTP/1.1\r\nHost: x") << false << 0;
        QTest::newRow("head sent a byte at a time")
            << QByteArray("GET /soft/qomra/s_ver.txt HTTP/1.1\r\nX-Pad: " + QByteArray(200, 'p'))
            << true << 0;
        QTest::newRow("body never completed")
            << QByteArray("POST /soft/qomra/s_ver.txt HTTP/1.1\r\nHost: x\r\n"
                          "Content-Length: 100\r\n\r\nabc")
            << false << 0;
        QTest::newRow("idle after two answers")
            << QByteArray("GET /soft/qomra/s_ver.txt HTTP/1.1\r\nHost: x\r\n\r\n") << false << 2;
    }
    void headDeadlineClosesTheConnection() {
        QFETCH(QByteArray, sent);
        QFETCH(bool, trickle);
        QFETCH(int, answersFirst);
        LoopbackHttpLimits limits;
        limits.headTimeout = 600ms;
        QVERIFY(StartService(limits));
        auto client = Connect(PortA());
        QVERIFY(client);
        QElapsedTimer since;
        since.start();

        if (answersFirst > 0) {
            // Requests within the deadline keep the connection; the deadline runs from the
            // end of the previous answer.
            QByteArray received;
            for (int i = 0; i < answersFirst; ++i) {
                if (i > 0)
                    QTest::qWait(250);
                client->write(sent);
                received += ReadAnswers(*client, 1, 3000);
                QCOMPARE(ParseAnswers(received).statuses.size(), i + 1);
                since.restart();
            }
            QCOMPARE(ParseAnswers(received).bodies.last(), QByteArray("2.0\n"));
        } else if (trickle) {
            QTimer timer;
            qsizetype next = 0;
            connect(&timer, &QTimer::timeout, this, [&] {
                if (next < sent.size() && client->state() == QAbstractSocket::ConnectedState)
                    client->write(sent.mid(next++, 1));
            });
            timer.start(10);
            const qint64 ms = MsUntilClosed(*client, 4000, since);
            QVERIFY2(ms >= 450 && ms < 3000, qPrintable(QString::number(ms)));
            QVERIFY(next < sent.size()); // closed while bytes were still coming
            return;
        } else {
            client->write(sent);
        }
        const qint64 ms = MsUntilClosed(*client, 4000, since);
        QVERIFY2(ms >= 450 && ms < 3000, qPrintable(QString::number(ms)));
    }

    // Item 2: past the cap, the connections that have waited longest make room, and a normal
    // client is served.
    void capClosesTheLongestWaitingConnections() {
        LoopbackHttpLimits limits;
        limits.maxConnections = 8;
        QVERIFY(StartService(limits));
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < 20; ++i) {
            held.push_back(Connect(PortA()));
            QVERIFY(held.back());
            held.back()->write("GET /soft/qomra/s_ver.txt HTTP/1.1\r\nHost:");
            QTest::qWait(15); // one after the other, as the server sees them
        }
        auto normal = Connect(PortA());
        QVERIFY(normal);
        QElapsedTimer clock;
        clock.start();
        normal->write("GET /soft/qomra/s_ver.txt HTTP/1.1\r\nHost: x\r\n\r\n");
        const Answers answers = ParseAnswers(ReadAnswers(*normal, 1, 5000));
        QCOMPARE(answers.statuses, QList<int>{200});
        QCOMPARE(answers.bodies.first(), QByteArray("2.0\n"));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));

        // 20 held and the normal one: the 13 that waited longest were closed, in order.
        for (int i = 0; i < 13; ++i)
            QVERIFY2(MsUntilClosed(*held.at(i), 2000, clock) >= 0, qPrintable(QString::number(i)));
        QTest::qWait(100);
        for (int i = 13; i < 20; ++i) {
            held.at(i)->readAll();
            QVERIFY2(held.at(i)->state() == QAbstractSocket::ConnectedState,
                     qPrintable(QString::number(i)));
        }
        QCOMPARE(normal->state(), QAbstractSocket::ConnectedState);
    }

    // Item 2: while no descriptor is left the server backs off instead of spinning, and
    // accepting starts again once descriptors are free.
    void acceptingResumesAfterDescriptorsRunOut() {
#if !defined(Q_OS_LINUX)
        QSKIP("descriptor limits are set through Linux interfaces here");
#elif defined(VORLENA_SANITIZED)
        QSKIP("the sanitizers' checks need descriptors of their own (see CMakeLists.txt)");
#else
        LoopbackHttpLimits limits;
        limits.acceptRetryFirst = 20ms;
        limits.acceptRetryLast = 80ms;
        int answered = 0;
        LoopbackHttpServer server(
            [&answered](const HttpRequest&) {
                ++answered;
                return HttpResponse::Make(200, QByteArrayLiteral("text/plain"), "ok");
            },
            limits);
        QVERIFY(ListenOnLoopback(server));
        {
            // One connection first, as a running service has had: Qt's own accepting then
            // spins on EMFILE, where on a fresh server it stops accepting for good.
            auto first = Connect(PortOf(server.HostAndPort()));
            QVERIFY(first);
            first->write("GET /x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
            QCOMPARE(ParseAnswers(ReadAnswers(*first, 1, 3000)).statuses, QList<int>{200});
            QTRY_COMPARE_WITH_TIMEOUT(server.OpenConnections(), 0, 3000);
        }
        answered = 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(PortOf(server.HostAndPort()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The client's socket exists before the descriptors run out: connecting needs none.
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(client >= 0);

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit low = saved;
        low.rlim_cur = rlim_t(HighestOpenDescriptor() + 16);
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &low), 0);
        std::vector<int> held;
        while (true) {
            const int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (descriptor < 0)
                break;
            held.push_back(descriptor);
        }
        const bool exhausted = errno == EMFILE;
        const bool connected =
            ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        const QByteArray request = "GET /x HTTP/1.1\r\nHost: x\r\n\r\n";
        const bool sent = ::send(client, request.constData(), size_t(request.size()),
                                 MSG_NOSIGNAL) == request.size();
        const double cpuBefore = ThreadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(700);
        const double cpu = ThreadCpuSeconds() - cpuBefore;
        const double seconds = double(wall.elapsed()) / 1000;
        const int answeredWhileExhausted = answered;
        for (const int descriptor : held)
            ::close(descriptor);
        setrlimit(RLIMIT_NOFILE, &saved);

        QVERIFY(exhausted && connected && sent);
        QCOMPARE(answeredWhileExhausted, 0);
        // The spin this replaces took the whole of the thread's time.
        QVERIFY2(cpu < 0.25 * seconds, qPrintable(QString::number(cpu / seconds * 100) + u" %"));

        QTRY_COMPARE_WITH_TIMEOUT(answered, 1, 3000);
        QByteArray received;
        QElapsedTimer clock;
        clock.start();
        while (!received.contains("ok") && clock.elapsed() < 3000) {
            QTest::qWait(10);
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 0) == 1) {
                char chunk[4096];
                const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
                if (n <= 0)
                    break;
                received.append(chunk, n);
            }
        }
        ::close(client);
        QVERIFY2(received.startsWith("HTTP/1.1 200 OK\r\n"), received.constData());
#endif
    }

    // Item 2 as it was found: the service program under a limit of 64 descriptors and 100
    // held connections still serves a normal client, and does not spin.
    void heldConnectionsUnderALowDescriptorLimit() {
#if !defined(Q_OS_LINUX)
        QSKIP("descriptor limits are set through Linux interfaces here");
#elif defined(VORLENA_SANITIZED)
        QSKIP("the sanitizers' checks need descriptors of their own (see CMakeLists.txt)");
#else
        QProcess service;
        service.setChildProcessModifier([] {
            const rlimit limit{64, 64};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
        service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        service.start(QStringLiteral(VORLENA_SERVICE_PROGRAM),
                      {u"--data"_qs, QStringLiteral(VORLENA_SERVICE_DATA_DIR), u"--database"_qs,
                       m_state.filePath(u"limited.sqlite"_qs), u"--host-a"_qs,
                       u"http://127.0.0.1:0"_qs, u"--host-b"_qs, u"http://127.0.0.1:0"_qs});
        QVERIFY(service.waitForStarted(5000));
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains("ready\n") && clock.elapsed() < 10000) {
            service.waitForReadyRead(100);
            out += service.readAllStandardOutput();
        }
        const QRegularExpressionMatch match =
            QRegularExpression(u"host A http://127\\.0\\.0\\.1:(\\d+)"_qs)
                .match(QString::fromUtf8(out));
        QVERIFY2(match.hasMatch(), out.constData());
        const quint16 port = match.captured(1).toUShort();

        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < 100; ++i) {
            held.push_back(Connect(port));
            QVERIFY(held.back());
            held.back()->write("GET /soft/qomra/s_ver.txt HTTP/1.1\r\nHost:");
        }
        QTest::qWait(300);
        const double cpuBefore = ProcessCpuSeconds(service.processId());
        QElapsedTimer wall;
        wall.start();
        auto normal = Connect(port);
        QVERIFY(normal);
        normal->write("GET /soft/qomra/s_ver.txt HTTP/1.1\r\nHost: x\r\n\r\n");
        const Answers answers = ParseAnswers(ReadAnswers(*normal, 1, 5000));
        const qint64 answeredAfter = wall.elapsed();
        for (auto& socket : held)
            socket->readAll();
        QTest::qWait(std::max<int>(0, 1000 - int(wall.elapsed())));
        const double cpu = ProcessCpuSeconds(service.processId()) - cpuBefore;
        const double seconds = double(wall.elapsed()) / 1000;
        service.terminate();
        service.waitForFinished(5000);

        QCOMPARE(answers.statuses, QList<int>{200});
        QCOMPARE(answers.bodies.first(), QByteArray("2.0\n"));
        QVERIFY2(answeredAfter < 2000, qPrintable(QString::number(answeredAfter)));
        QVERIFY2(cpu < 0.25 * seconds, qPrintable(QString::number(cpu / seconds * 100) + u" %"));
#endif
    }

    // Item 4: a head may end its lines with a bare LF.
    void bareLineFeedsEndTheHead() {
        QVERIFY(StartService(LoopbackHttpLimits()));
        const QString hostAndPort = m_service->BaseUrlA().mid(7);
        QElapsedTimer clock;
        clock.start();
        const QByteArray raw = RawHttp(
            hostAndPort, "GET /soft/qomra/s_ver.txt?1 HTTP/1.1\nHost: x\n\n"
                         "GET /soft/qomra/s_ver.txt?2 HTTP/1.1\r\nHost: x\n\r\n"
                         "POST /soft/qomra/s_ver.txt HTTP/1.1\nHost: x\nContent-Length: 3\n\n"
                         "abc"
                         "GET /soft/qomra/s_ver.txt?3 HTTP/1.1\nConnection: close\n\n");
        QCOMPARE(RawStatuses(raw), (QList<int>{200, 200, 405, 200}));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(ParseAnswers(raw).bodies.last(), QByteArray("2.0\n"));
    }
};

QTEST_GUILESS_MAIN(HostileClientsTest)
#include "HostileClientsTest.moc"

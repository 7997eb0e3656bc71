// A scriptable HTTP/1.1 server on a loopback address, for tests that fetch through sockets.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <unordered_map>

class QTcpServer;
class QTcpSocket;
class QTimer;

struct TestResponse {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers, e.g. Location, Set-Cookie
    int delayMs = 0;                              // answer after this long
    bool stall = false;                           // never answer (the connection stays open)
    qsizetype resetAfterBodyBytes = -1; // send headers and this many body bytes, then abort
    // Answers If-None-Match and If-Modified-Since against its ETag and Last-Modified headers
    // with a 304, as a web server answers for a static file.
    bool conditional = false;

    static TestResponse Ok(QByteArray body) { return Status(200, std::move(body)); }
    // A 200 with these validators (an empty one is not sent) that answers conditionally.
    static TestResponse Validated(QByteArray body, const QByteArray& etag,
                                  const QByteArray& lastModified);
    static TestResponse Status(int status, QByteArray body = {}) {
        TestResponse response;
        response.status = status;
        response.body = std::move(body);
        return response;
    }
    static TestResponse Redirect(int status, const QByteArray& location);
    static TestResponse Stall();
};

struct ReceivedRequest {
    QByteArray method;
    QByteArray target;                     // path and query exactly as sent
    QByteArray path;                       // target without the query
    QByteArray query;                      // after "?", without it; empty when none
    QHash<QByteArray, QByteArray> headers; // names in lower case
};

class TestHttpServer : public QObject {
    Q_OBJECT
public:
    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override;

    // Listens on address:port (port 0 picks a free one). False when it cannot.
    bool Listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    void Close(); // stops listening; open connections are dropped
    quint16 Port() const;
    QString BaseUrl() const;     // "http://127.0.0.1:PORT"
    QString HostAndPort() const; // "127.0.0.1:PORT"

    // Answers for a path (without query). Each request takes the next answer of the list;
    // the last one keeps answering. Paths without a route answer 404 with an empty body.
    void Route(const QByteArray& path, QList<TestResponse> answers);
    void Route(const QByteArray& path, TestResponse answer) { Route(path, QList{answer}); }

    const QList<ReceivedRequest>& Requests() const { return m_requests; }
    QList<ReceivedRequest> RequestsFor(const QByteArray& path) const;
    void ClearRequests() { m_requests.clear(); }

    // Connections whose first byte was 0x16: a TLS ClientHello on this plain port.
    int TlsHandshakesSeen() const { return m_tlsHandshakes; }
    int ConnectionsAccepted() const { return m_connections; }

    // Every answer's bytes share one line of this many bytes a second, turn about between
    // connections, as on a slow link; 0 (the default) writes at once.
    void SetPace(qint64 bytesPerSecond);
    // Bytes read from and written to clients since the start or the last ClearCounts.
    qint64 BytesReceived() const { return m_bytesReceived; }
    qint64 BytesSent() const { return m_bytesSent; }
    void ClearCounts() { m_bytesReceived = m_bytesSent = 0; }

Q_SIGNALS:
    void requestReceived(const ReceivedRequest& request);

private:
    struct Route_ {
        QList<TestResponse> answers;
        int next = 0;
    };
    // Per connection: bytes not yet parsed, and whether an answer is still owed.
    struct Connection {
        QByteArray buffer;
        qsizetype bodyToSkip = 0;
        bool sawFirstByte = false;
        bool answerPending = false; // delayed or stalled: later requests wait their turn
        bool processing = false;    // re-entrancy guard for nested event loops in slots
        bool abortWhenWritten = false;
    };

    Connection* State(QTcpSocket* socket);
    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);
    void ProcessBuffer(QTcpSocket* socket);
    // Parses one request off the buffer; false when it is not complete yet.
    bool TakeRequest(Connection& connection, ReceivedRequest& request, bool& closeAfter,
                     bool& malformed);
    TestResponse NextAnswer(const QByteArray& path);
    void Answer(QTcpSocket* socket, const ReceivedRequest& request, const TestResponse& response,
                bool closeAfter);
    void DropConnections(bool now); // now: delete at once (destructor), else deleteLater
    void Write(QTcpSocket* socket, const QByteArray& bytes);
    void Disconnect(QTcpSocket* socket); // once everything queued for it is written
    void SendPaced();

    struct Outgoing {
        QPointer<QTcpSocket> socket;
        QByteArray bytes;
        qsizetype written = 0;
        bool disconnectAfter = false;
    };

    QTcpServer* m_server = nullptr;
    QHash<QByteArray, Route_> m_routes;
    QList<ReceivedRequest> m_requests;
    // Keyed by socket; entries live until the socket is destroyed, so a handler that closes
    // a socket never leaves a dangling state behind it.
    std::unordered_map<QTcpSocket*, std::unique_ptr<Connection>> m_connectionState;
    int m_tlsHandshakes = 0;
    int m_connections = 0;
    qint64 m_bytesReceived = 0;
    qint64 m_bytesSent = 0;
    qint64 m_pace = 0;
    QList<Outgoing> m_outgoing;
    QTimer* m_paceTimer = nullptr;
    qint64 m_paceBudget = 0;
    qint64 m_paceLastNs = 0;
};

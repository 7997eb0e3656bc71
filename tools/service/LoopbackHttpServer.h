// A small HTTP/1.1 server (keep-alive, pipelining, Content-Length bodies) that listens on
// loopback only, and holds under clients that misbehave: it bounds what one connection may
// make it buffer, closes connections that stall, caps how many are open, and backs off while
// the process has no descriptor left.
#pragma once

#include "HttpMessage.h"
#include "LoopbackEndpoint.h"
#include "LoopbackHttpLimits.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    // Requests larger than these are answered with an error and the connection is closed.
    static constexpr qsizetype MaxHeadBytes = 32 * 1024;
    static constexpr qsizetype MaxBodyBytes = 1024 * 1024;

    explicit LoopbackHttpServer(Handler handler, QObject* parent = nullptr);
    LoopbackHttpServer(Handler handler, const LoopbackHttpLimits& limits,
                       QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    // False (with the reason) when the address is not a loopback one or cannot be bound.
    bool Listen(const LoopbackEndpoint& endpoint, QString* error);
    void Close(); // stops listening and drops open connections
    bool IsListening() const;
    QString HostAndPort() const; // "127.0.0.21:18461"
    QString BaseUrl() const;     // "http://127.0.0.21:18461"

    int OpenConnections() const { return int(m_connections.size()); }

private:
    using Clock = std::chrono::steady_clock;

    enum class Parse { Incomplete, Ready, Bad };
    struct Pending {
        HttpRequest request;
        bool keepAlive = true;
        int errorStatus = 0; // not 0: the request was malformed; answer this and close
        qsizetype bytes = 0; // of the request as it came
    };
    struct Connection {
        QByteArray buffer;              // read, not yet taken as a request
        qsizetype scanned = 0;          // of `buffer`, searched for the head's end
        std::deque<Pending> queue;      // taken, not yet answered
        qsizetype queuedBytes = 0;      // of the requests in `queue`
        bool closing = false;           // the last answer has been sent; input is dropped
        bool waiting = true;            // for a request: nothing queued or unsent
        Clock::time_point waitingSince; // since the connection or the previous answer
        Clock::time_point lastProgress; // bytes in, an answer made, or output taken
    };

    int Cap() const; // the connections allowed now
    void OnAcceptReady();
    void BackOff();
    void RetryAccepting();
    void AdoptConnection(QTcpSocket* socket);
    // Closes connections (see Victim) until at most `keep` are open.
    void MakeRoom(int keep);
    // The connection to give up for a newer one: the one waiting longest for a request, else
    // the one whose output moved least recently; null when none is open.
    QTcpSocket* Victim() const;
    void Drop(QTcpSocket* socket);

    // Reads, answers and reads on, as far as the limits let it.
    void Pump(QTcpSocket* socket);
    // Moves complete requests from the buffer to the queue; true when it moved any.
    bool TakeRequests(Connection& connection);
    void UpdateState(QTcpSocket* socket, Connection& connection);
    void CheckDeadlines();
    // Takes one request off the buffer. On Bad, `status` holds the error to answer.
    Parse TakeRequest(QByteArray& buffer, qsizetype& scanned, HttpRequest& request, bool& keepAlive,
                      int& status);
    void Send(QTcpSocket* socket, const HttpRequest& request, const HttpResponse& response,
              bool keepAlive);

    Handler m_handler;
    LoopbackHttpLimits m_limits;
    QTcpServer* m_server = nullptr;
    QSocketNotifier* m_acceptNotifier = nullptr; // on the listening descriptor (Unix)
    QTimer* m_acceptRetry = nullptr;
    QTimer* m_deadlines = nullptr;
    std::chrono::milliseconds m_acceptDelay{0}; // the current back-off; 0 while accepting works
    // Connections this process has descriptors for, as learnt when accepting failed for want
    // of one (0: not learnt); forgotten after an idle deadline without another such failure.
    int m_learntCap = 0;
    Clock::time_point m_learntAt;
    std::unordered_map<QTcpSocket*, std::unique_ptr<Connection>> m_connections;
};

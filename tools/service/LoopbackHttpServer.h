// A small HTTP/1.1 server (keep-alive, Content-Length bodies) that listens on loopback only.
#pragma once

#include "HttpMessage.h"
#include "LoopbackEndpoint.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>

class QTcpServer;
class QTcpSocket;

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    // Requests larger than these are answered with an error and the connection is closed.
    static constexpr qsizetype MaxHeadBytes = 32 * 1024;
    static constexpr qsizetype MaxBodyBytes = 1024 * 1024;

    explicit LoopbackHttpServer(Handler handler, QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    // False (with the reason) when the address is not a loopback one or cannot be bound.
    bool Listen(const LoopbackEndpoint& endpoint, QString* error);
    void Close(); // stops listening and drops open connections
    bool IsListening() const;
    QString HostAndPort() const; // "127.0.0.21:18461"
    QString BaseUrl() const;     // "http://127.0.0.21:18461"

private:
    struct Connection {
        QByteArray buffer;
        bool closing = false; // an answer with "Connection: close" went out; ignore the rest
    };
    enum class Parse { Incomplete, Ready, Bad };

    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);
    // Takes one request off the buffer. On Bad, `status` holds the error to answer.
    Parse TakeRequest(QByteArray& buffer, HttpRequest& request, bool& keepAlive, int& status);
    void Send(QTcpSocket* socket, const HttpRequest& request, const HttpResponse& response,
              bool keepAlive);

    Handler m_handler;
    QTcpServer* m_server = nullptr;
    std::unordered_map<QTcpSocket*, std::unique_ptr<Connection>> m_connections;
};

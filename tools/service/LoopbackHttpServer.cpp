#include "LoopbackHttpServer.h"

#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace {

// What Qt buffers of one socket before it stops reading from it (and the client's sending
// blocks), and how much of it one step takes.
constexpr qint64 ReadBufferBytes = 64 * 1024;
constexpr qint64 ReadChunkBytes = 16 * 1024;
// Connections accepted in one go before the other connections' events get their turn.
constexpr int AcceptsPerWake = 32;
// Descriptors left free, once they have run out, for what answering needs (files, database).
constexpr int DescriptorReserve = 4;

bool HasToken(const QByteArray& value, const QByteArray& token) {
    const QList<QByteArray> parts = value.split(',');
    for (const QByteArray& part : parts) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsToken(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '!' ||
                        c == '#' || c == '$' || c == '%' || c == '&' || c == '\'' || c == '*' ||
                        c == '+' || c == '^' || c == '`' || c == '|' || c == '~';
        if (!ok)
            return false;
    }
    return true;
}

bool IsDigits(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

QByteArray ErrorPage(int status) {
    return QByteArrayLiteral("<html><body><h1>") + QByteArray::number(status) + ' ' +
           ReasonPhrase(status) + QByteArrayLiteral("</h1></body></html>\n");
}

QByteArray WithoutLineEnd(QByteArray line) {
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler, QObject* parent)
    : LoopbackHttpServer(std::move(handler), LoopbackHttpLimits(), parent) {}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, const LoopbackHttpLimits& limits,
                                       QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_limits(limits)
    , m_server(new QTcpServer(this))
    , m_acceptRetry(new QTimer(this))
    , m_deadlines(new QTimer(this)) {
    m_limits.maxConnections = std::max(1, m_limits.maxConnections);
    m_limits.maxQueuedRequests = std::max(1, m_limits.maxQueuedRequests);
    m_limits.acceptRetryFirst = std::max(m_limits.acceptRetryFirst, 1ms);
    m_limits.acceptRetryLast = std::max(m_limits.acceptRetryLast, m_limits.acceptRetryFirst);

    m_acceptRetry->setSingleShot(true);
    connect(m_acceptRetry, &QTimer::timeout, this, &LoopbackHttpServer::RetryAccepting);
    // A tenth of the shorter deadline: connections close at most 10 % late.
    const std::chrono::milliseconds shortest = std::min(m_limits.headTimeout, m_limits.idleTimeout);
    m_deadlines->setInterval(std::clamp<std::chrono::milliseconds>(shortest / 10, 5ms, 500ms));
    connect(m_deadlines, &QTimer::timeout, this, &LoopbackHttpServer::CheckDeadlines);

#ifndef Q_OS_UNIX
    // Elsewhere Qt accepts; it pauses when accepting fails, and the back-off resumes it.
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            m_acceptDelay = 0ms;
            if (OpenConnections() >= Cap())
                MakeRoom(Cap() - 1);
            AdoptConnection(socket);
        }
    });
    connect(m_server, &QTcpServer::acceptError, this, [this] { BackOff(); });
#endif
}

LoopbackHttpServer::~LoopbackHttpServer() {
    Close();
}

bool LoopbackHttpServer::Listen(const LoopbackEndpoint& endpoint, QString* error) {
    if (!endpoint.address.isLoopback()) {
        *error = endpoint.address.toString() + u" is not a loopback address; refusing to listen";
        return false;
    }
    if (m_server->isListening())
        Close();
    // Room for a burst of connections while the server is backing off (Qt's default is 50).
    m_server->setListenBacklogSize(128);
    if (!m_server->listen(endpoint.address, endpoint.port)) {
        *error = u"cannot listen on " + endpoint.address.toString() + u':' +
                 QString::number(endpoint.port) + u": " + m_server->errorString();
        return false;
    }
    m_acceptDelay = 0ms;
    m_learntCap = 0;
#ifdef Q_OS_UNIX
    // Qt's own accepting cannot tell a want of descriptors from an empty queue: its socket
    // engine keeps the first error it ever had, and the first accept that finds the queue empty
    // (EAGAIN) leaves TemporaryError there for good. EMFILE then reads as "nothing to accept",
    // QTcpServer neither pauses nor emits acceptError, and the listening socket, readable while
    // connections wait, wakes the event loop at once, again and again. So Qt's notifier stays
    // off and this server accepts, sees errno itself and backs off.
    m_server->pauseAccepting();
    m_acceptNotifier =
        new QSocketNotifier(m_server->socketDescriptor(), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this,
            &LoopbackHttpServer::OnAcceptReady);
#endif
    return true;
}

void LoopbackHttpServer::Close() {
    m_acceptRetry->stop();
    m_deadlines->stop();
    delete m_acceptNotifier; // before its descriptor is closed
    m_acceptNotifier = nullptr;
    m_server->close();
    std::vector<QTcpSocket*> sockets;
    for (const auto& entry : m_connections)
        sockets.push_back(entry.first);
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    m_connections.clear();
}

bool LoopbackHttpServer::IsListening() const {
    return m_server->isListening();
}

QString LoopbackHttpServer::HostAndPort() const {
    const QHostAddress address = m_server->serverAddress();
    QString host = address.toString();
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + host + u']';
    return host + u':' + QString::number(m_server->serverPort());
}

QString LoopbackHttpServer::BaseUrl() const {
    return u"http://" + HostAndPort();
}

int LoopbackHttpServer::Cap() const {
    return m_learntCap > 0 ? std::min(m_learntCap, m_limits.maxConnections)
                           : m_limits.maxConnections;
}

void LoopbackHttpServer::OnAcceptReady() {
#ifdef Q_OS_UNIX
    if (!m_acceptNotifier || !m_server->isListening())
        return;
    const int listener = int(m_server->socketDescriptor());
    for (int i = 0; i < AcceptsPerWake; ++i) {
#ifdef Q_OS_LINUX
        const int descriptor = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
#else
        const int descriptor = ::accept(listener, nullptr, nullptr);
        if (descriptor >= 0)
            ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
#endif
        if (descriptor < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO)
                continue; // that connection is gone; the next may be there
            if (error == EAGAIN || error == EWOULDBLOCK)
                return; // none waiting
            // No descriptor left (EMFILE, ENFILE), or no memory for one more (ENOBUFS, ENOMEM).
            if ((error == EMFILE || error == ENFILE) && OpenConnections() > 0) {
                // As many connections as this process can hold, less a reserve for answering.
                m_learntCap = std::max(1, OpenConnections() - DescriptorReserve);
                m_learntAt = Clock::now();
                MakeRoom(m_learntCap - 1);
                continue;
            }
            BackOff();
            return;
        }
        m_acceptDelay = 0ms;
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            ::close(descriptor);
            delete socket;
            continue;
        }
        if (OpenConnections() >= Cap())
            MakeRoom(Cap() - 1);
        AdoptConnection(socket);
    }
#endif
}

void LoopbackHttpServer::BackOff() {
    m_acceptDelay = m_acceptDelay == 0ms ? m_limits.acceptRetryFirst
                                         : std::min(m_acceptDelay * 2, m_limits.acceptRetryLast);
    if (m_acceptNotifier)
        m_acceptNotifier->setEnabled(false);
    else
        m_server->pauseAccepting();
    m_acceptRetry->start(m_acceptDelay);
}

void LoopbackHttpServer::RetryAccepting() {
    if (!m_server->isListening())
        return;
    if (m_acceptNotifier) {
        m_acceptNotifier->setEnabled(true);
        OnAcceptReady();
    } else {
        m_server->resumeAccepting();
    }
}

void LoopbackHttpServer::AdoptConnection(QTcpSocket* socket) {
    // Qt reads no more of a socket than this ahead of the server: past it, the client waits.
    socket->setReadBufferSize(ReadBufferBytes);
    auto connection = std::make_unique<Connection>();
    const Clock::time_point now = Clock::now();
    connection->waitingSince = now;
    connection->lastProgress = now;
    m_connections.emplace(socket, std::move(connection));
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Pump(socket); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
        const auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        it->second->lastProgress = Clock::now();
        Pump(socket);
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.erase(socket); });
    if (!m_deadlines->isActive())
        m_deadlines->start();
    if (socket->bytesAvailable() > 0)
        Pump(socket);
}

void LoopbackHttpServer::MakeRoom(int keep) {
    while (OpenConnections() > std::max(0, keep)) {
        QTcpSocket* victim = Victim();
        if (!victim)
            return;
        Drop(victim);
    }
}

QTcpSocket* LoopbackHttpServer::Victim() const {
    QTcpSocket* waiting = nullptr;
    Clock::time_point waitingSince = Clock::time_point::max();
    QTcpSocket* busy = nullptr;
    Clock::time_point progress = Clock::time_point::max();
    for (const auto& [socket, connection] : m_connections) {
        if (connection->waiting && connection->waitingSince < waitingSince) {
            waiting = socket;
            waitingSince = connection->waitingSince;
        } else if (!connection->waiting && connection->lastProgress < progress) {
            busy = socket;
            progress = connection->lastProgress;
        }
    }
    return waiting ? waiting : busy;
}

void LoopbackHttpServer::Drop(QTcpSocket* socket) {
    socket->disconnect(this);
    m_connections.erase(socket);
    socket->abort(); // closes the descriptor now; unsent output is discarded
    socket->deleteLater();
}

void LoopbackHttpServer::CheckDeadlines() {
    const Clock::time_point now = Clock::now();
    std::vector<QTcpSocket*> expired;
    for (const auto& [socket, connection] : m_connections) {
        const bool late = connection->waiting
                              ? now - connection->waitingSince >= m_limits.headTimeout
                              : now - connection->lastProgress >= m_limits.idleTimeout;
        if (late)
            expired.push_back(socket);
    }
    for (QTcpSocket* socket : expired)
        Drop(socket);
    if (m_learntCap > 0 && now - m_learntAt >= m_limits.idleTimeout)
        m_learntCap = 0; // descriptors may have been freed, or the limit raised: learn again
    if (m_connections.empty())
        m_deadlines->stop();
}

void LoopbackHttpServer::Pump(QTcpSocket* socket) {
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection& connection = *it->second;
    if (connection.closing) {
        // Read and dropped, so that closing the socket does not reset the connection before
        // the client has taken the last answer.
        socket->readAll();
        return;
    }
    while (socket->state() == QAbstractSocket::ConnectedState) {
        // Answer what has been read while the client takes the output.
        if (!connection.queue.empty()) {
            if (socket->bytesToWrite() > m_limits.maxPendingOutput)
                break; // bytesWritten resumes
            Pending pending = std::move(connection.queue.front());
            connection.queue.pop_front();
            connection.queuedBytes -= pending.bytes;
            connection.lastProgress = Clock::now();
            if (pending.errorStatus != 0) {
                Send(socket, pending.request,
                     HttpResponse::Make(pending.errorStatus, QByteArrayLiteral("text/html"),
                                        ErrorPage(pending.errorStatus)),
                     false);
            } else {
                Send(socket, pending.request, m_handler(pending.request), pending.keepAlive);
            }
            if (pending.errorStatus != 0 || !pending.keepAlive) {
                connection.closing = true;
                connection.queue.clear();
                connection.queuedBytes = 0;
                connection.buffer.clear();
                socket->readAll();
                socket->disconnectFromHost(); // after the queued answer is written
                break;
            }
            continue;
        }
        // Take the requests already read, as many as may wait for their answers.
        if (TakeRequests(connection))
            continue;
        // Read on only while nothing waits to be answered.
        const qint64 available = socket->bytesAvailable();
        if (available <= 0)
            break;
        const QByteArray chunk = socket->read(std::min(available, ReadChunkBytes));
        if (chunk.isEmpty())
            break;
        connection.buffer.append(chunk);
        connection.lastProgress = Clock::now();
    }
    UpdateState(socket, connection);
}

bool LoopbackHttpServer::TakeRequests(Connection& connection) {
    bool took = false;
    while (qsizetype(connection.queue.size()) < m_limits.maxQueuedRequests &&
           connection.queuedBytes < MaxHeadBytes + MaxBodyBytes) {
        Pending pending;
        int status = 400;
        const qsizetype before = connection.buffer.size();
        const Parse parse = TakeRequest(connection.buffer, connection.scanned, pending.request,
                                        pending.keepAlive, status);
        if (parse == Parse::Incomplete)
            break;
        took = true;
        if (parse == Parse::Bad) {
            connection.scanned = 0;
            pending.errorStatus = status;
            pending.keepAlive = false;
            connection.buffer.clear();
            connection.queue.push_back(std::move(pending));
            break; // nothing after a malformed request is read
        }
        pending.bytes = before - connection.buffer.size();
        connection.queuedBytes += pending.bytes;
        connection.queue.push_back(std::move(pending));
    }
    return took;
}

void LoopbackHttpServer::UpdateState(QTcpSocket* socket, Connection& connection) {
    const bool waiting = !connection.closing && connection.queue.empty() &&
                         socket->state() == QAbstractSocket::ConnectedState &&
                         socket->bytesToWrite() == 0;
    if (waiting && !connection.waiting)
        connection.waitingSince = Clock::now(); // the previous answer has gone out
    connection.waiting = waiting;
}

LoopbackHttpServer::Parse LoopbackHttpServer::TakeRequest(QByteArray& buffer, qsizetype& scanned,
                                                          HttpRequest& request, bool& keepAlive,
                                                          int& status) {
    if (scanned == 0) {
        // Line breaks between requests are tolerated, as clients may send them after a body.
        qsizetype start = 0;
        while (start < buffer.size() && (buffer.at(start) == '\r' || buffer.at(start) == '\n'))
            ++start;
        if (start > 0)
            buffer.remove(0, start);
    }

    // The head ends with an empty line. Lines end with CR LF or, as RFC 9112 lets a server
    // accept, a bare LF. `scanned` is where the last incomplete line begins, so that a head
    // that arrives in pieces is not searched from its start each time.
    qsizetype headEnd = -1;   // where the empty line begins
    qsizetype bodyStart = -1; // after it
    qsizetype lineStart = scanned;
    while (lineStart <= MaxHeadBytes) {
        const qsizetype lineFeed = buffer.indexOf('\n', lineStart);
        if (lineFeed < 0)
            break;
        const qsizetype length = lineFeed - lineStart;
        if (length == 0 || (length == 1 && buffer.at(lineStart) == '\r')) {
            headEnd = lineStart;
            bodyStart = lineFeed + 1;
            break;
        }
        lineStart = lineFeed + 1;
    }
    if (headEnd < 0) {
        scanned = lineStart;
        if (buffer.size() > MaxHeadBytes) {
            status = 431;
            return Parse::Bad;
        }
        return Parse::Incomplete;
    }
    if (headEnd > MaxHeadBytes) {
        status = 431;
        return Parse::Bad;
    }
    const QList<QByteArray> lines = WithoutLineEnd(buffer.left(headEnd)).split('\n');

    const QList<QByteArray> requestLine = WithoutLineEnd(lines.first()).split(' ');
    if (requestLine.size() != 3 || !IsToken(requestLine.at(0))) {
        status = 400;
        return Parse::Bad;
    }
    const QByteArray version = requestLine.at(2);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        status = version.startsWith("HTTP/") ? 505 : 400;
        return Parse::Bad;
    }
    request.method = requestLine.at(0);
    request.target = requestLine.at(1);
    QByteArray pathAndQuery = request.target;
    if (pathAndQuery.startsWith("http://")) {
        // absolute form, as sent to a proxy: keep what follows the authority
        const qsizetype slash = pathAndQuery.indexOf('/', 7);
        pathAndQuery = slash < 0 ? QByteArrayLiteral("/") : pathAndQuery.mid(slash);
    }
    if (!pathAndQuery.startsWith('/')) {
        status = 400;
        return Parse::Bad;
    }
    for (const char c : pathAndQuery) {
        if (uchar(c) <= 0x20 || uchar(c) == 0x7f) {
            status = 400;
            return Parse::Bad;
        }
    }
    const qsizetype question = pathAndQuery.indexOf('?');
    request.path = question < 0 ? pathAndQuery : pathAndQuery.left(question);
    request.query = question < 0 ? QByteArray() : pathAndQuery.mid(question + 1);

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = WithoutLineEnd(lines.at(i));
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = colon > 0 ? line.left(colon) : QByteArray();
        if (!IsToken(name)) {
            status = 400;
            return Parse::Bad;
        }
        const QByteArray key = name.toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (request.headers.contains(key))
            request.headers[key] +=
                (key == "cookie" ? QByteArrayLiteral("; ") : QByteArrayLiteral(", ")) + value;
        else
            request.headers.insert(key, value);
    }

    const QByteArray connectionHeader = request.headers.value(QByteArrayLiteral("connection"));
    keepAlive = version == "HTTP/1.1" ? !HasToken(connectionHeader, QByteArrayLiteral("close"))
                                      : HasToken(connectionHeader, QByteArrayLiteral("keep-alive"));

    if (request.headers.contains(QByteArrayLiteral("transfer-encoding"))) {
        status = 501; // chunked bodies: nothing that talks to the stand-ins sends them
        return Parse::Bad;
    }
    qsizetype bodyLength = 0;
    if (request.headers.contains(QByteArrayLiteral("content-length"))) {
        const QByteArray length = request.headers.value(QByteArrayLiteral("content-length"));
        if (!IsDigits(length) || length.size() > 9) {
            status = length.size() > 9 && IsDigits(length) ? 413 : 400;
            return Parse::Bad;
        }
        bodyLength = length.toLongLong();
        if (bodyLength > MaxBodyBytes) {
            status = 413;
            return Parse::Bad;
        }
    }
    // The head is whole: its end is not searched for again while the body arrives.
    scanned = headEnd;
    if (buffer.size() < bodyStart + bodyLength)
        return Parse::Incomplete;
    request.body = buffer.mid(bodyStart, bodyLength);
    buffer.remove(0, bodyStart + bodyLength);
    scanned = 0;
    return Parse::Ready;
}

void LoopbackHttpServer::Send(QTcpSocket* socket, const HttpRequest& request,
                              const HttpResponse& response, bool keepAlive) {
    QByteArray head = QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(response.status) + ' ' +
                      ReasonPhrase(response.status) + QByteArrayLiteral("\r\n");
    if (!response.contentType.isEmpty())
        head +=
            QByteArrayLiteral("Content-Type: ") + response.contentType + QByteArrayLiteral("\r\n");
    // A 304 has no body, and its length would be that of the body it stands for.
    if (response.status != 304)
        head += QByteArrayLiteral("Content-Length: ") + QByteArray::number(response.body.size()) +
                QByteArrayLiteral("\r\n");
    head +=
        QByteArrayLiteral("Cache-Control: ") + response.cacheControl + QByteArrayLiteral("\r\n");
    for (const auto& [name, value] : response.headers) {
        // A line break in a value would let it write headers of its own.
        if (value.contains('\r') || value.contains('\n') || name.contains(':'))
            continue;
        head += name + QByteArrayLiteral(": ") + value + QByteArrayLiteral("\r\n");
    }
    head += keepAlive ? QByteArrayLiteral("Connection: keep-alive\r\n\r\n")
                      : QByteArrayLiteral("Connection: close\r\n\r\n");
    socket->write(head);
    if (request.method != "HEAD")
        socket->write(response.body);
}

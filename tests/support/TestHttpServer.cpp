/*
 * Serves scripted HTTP answers over real sockets and records the requests it parses. Bytes read
 * from a socket gather in that connection's buffer, where a loop cuts off one request at a time,
 * records and announces it, picks the next answer for its path and writes it at once, after a
 * delay, or not at all. With a pace set, outgoing bytes go through one shared queue that a timer
 * drains by turns. Per-connection state stays in a map until its socket is destroyed, since slots
 * and nested event loops can close sockets in the middle of the work.
 */
#include "support/TestHttpServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

// A request head that never ends is a client bug; stop buffering it at some point.
constexpr qsizetype MaxHeadBytes = 1024 * 1024;

// A status not listed still gets a complete status line: 418 goes out as "HTTP/1.1 418 Status".
QByteArray ReasonPhrase(int status) {
    switch (status) {
    case 200:
        return QByteArrayLiteral("OK");
    case 201:
        return QByteArrayLiteral("Created");
    case 204:
        return QByteArrayLiteral("No Content");
    case 301:
        return QByteArrayLiteral("Moved Permanently");
    case 302:
        return QByteArrayLiteral("Found");
    case 303:
        return QByteArrayLiteral("See Other");
    case 304:
        return QByteArrayLiteral("Not Modified");
    case 307:
        return QByteArrayLiteral("Temporary Redirect");
    case 308:
        return QByteArrayLiteral("Permanent Redirect");
    case 400:
        return QByteArrayLiteral("Bad Request");
    case 401:
        return QByteArrayLiteral("Unauthorized");
    case 403:
        return QByteArrayLiteral("Forbidden");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 405:
        return QByteArrayLiteral("Method Not Allowed");
    case 408:
        return QByteArrayLiteral("Request Timeout");
    case 429:
        return QByteArrayLiteral("Too Many Requests");
    case 500:
        return QByteArrayLiteral("Internal Server Error");
    case 502:
        return QByteArrayLiteral("Bad Gateway");
    case 503:
        return QByteArrayLiteral("Service Unavailable");
    case 504:
        return QByteArrayLiteral("Gateway Timeout");
    default:
        return QByteArrayLiteral("Status");
    }
}

// Compares whole list items without regard to case or surrounding spaces: "Keep-Alive, Upgrade"
// holds "upgrade" but not "up".
bool HasToken(const QByteArray& headerValue, const QByteArray& token) {
    const QList<QByteArray> parts = headerValue.split(',');
    for (const QByteArray& part : parts) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// A monotonic clock, so a change of the system time cannot distort the pace.
qint64 SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The first header of that name wins; an empty result means there is none, and NotModified then
// has no validator to compare.
QByteArray HeaderOf(const TestResponse& response, const char* name) {
    for (const auto& [key, value] : response.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Drops the weak mark, so W/"v1" and "v1" compare equal, as HTTP asks for If-None-Match.
QByteArray StrongPart(QByteArray tag) {
    tag = tag.trimmed();
    return tag.startsWith("W/") ? tag.mid(2) : tag;
}

// As a web server decides for a static file: If-None-Match first, If-Modified-Since only
// without it.
bool NotModified(const ReceivedRequest& request, const TestResponse& response) {
    const QByteArray etag = HeaderOf(response, "ETag");
    const QByteArray lastModified = HeaderOf(response, "Last-Modified");
    // Once If-None-Match is present it decides alone: a mismatch gives the full answer even if the
    // date would have matched. Without an ETag on the response not even "*" matches.
    if (request.headers.contains("if-none-match")) {
        if (etag.isEmpty())
            return false;
        // One header can carry several tags, also because TakeRequest joins repeated headers with
        // ", ".
        const QList<QByteArray> tags = request.headers.value("if-none-match").split(',');
        for (const QByteArray& tag : tags) {
            if (tag.trimmed() == "*" || StrongPart(tag) == StrongPart(etag))
                return true;
        }
        return false;
    }
    if (!request.headers.contains("if-modified-since") || lastModified.isEmpty())
        return false;
    const QByteArray since = request.headers.value("if-modified-since");
    // Dates as the client sent back what it got: the same text means the same version.
    return since == lastModified;
}

// Keeps the validators and the delay only, so the body, other headers such as Set-Cookie and a
// scripted reset of the full answer are left out.
TestResponse NotModifiedAnswer(const TestResponse& full) {
    TestResponse answer = TestResponse::Status(304);
    for (const auto& header : full.headers) {
        if (header.first.compare("ETag", Qt::CaseInsensitive) == 0 ||
            header.first.compare("Last-Modified", Qt::CaseInsensitive) == 0)
            answer.headers.append(header);
    }
    answer.delayMs = full.delayMs;
    return answer;
}

} // namespace

TestResponse TestResponse::Validated(QByteArray body, const QByteArray& etag,
                                     const QByteArray& lastModified) {
    TestResponse response = Ok(std::move(body));
    if (!etag.isEmpty())
        response.headers.append({QByteArrayLiteral("ETag"), etag});
    if (!lastModified.isEmpty())
        response.headers.append({QByteArrayLiteral("Last-Modified"), lastModified});
    // With both validators empty the flag has no effect: NotModified finds nothing to compare and
    // the body is sent each time.
    response.conditional = true;
    return response;
}

TestResponse TestResponse::Redirect(int status, const QByteArray& location) {
    TestResponse response = Status(status);
    response.headers.append({QByteArrayLiteral("Location"), location});
    return response;
}

// The status keeps its default, as ProcessBuffer checks stall before anything is written.
TestResponse TestResponse::Stall() {
    TestResponse response;
    response.stall = true;
    return response;
}

TestHttpServer::TestHttpServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::OnNewConnection);
}

// The sockets are children of m_server and would otherwise be deleted by the QObject destructor,
// after m_connectionState is gone.
TestHttpServer::~TestHttpServer() {
    m_server->close();
    DropConnections(true);
}

// QTcpServer refuses to listen while it is already listening, so an earlier listen ends first.
// Accepted connections, routes and recorded requests stay.
bool TestHttpServer::Listen(const QHostAddress& address, quint16 port) {
    if (m_server->isListening()) {
        m_server->close();
    }
    return m_server->listen(address, port);
}

void TestHttpServer::Close() {
    m_server->close();
    DropConnections(false);
}

quint16 TestHttpServer::Port() const {
    return m_server->isListening() ? m_server->serverPort() : 0;
}

QString TestHttpServer::BaseUrl() const {
    return QStringLiteral("http://") + HostAndPort();
}

QString TestHttpServer::HostAndPort() const {
    const QHostAddress address = m_server->serverAddress();
    QString host = address.toString();
    // An IPv6 address needs brackets to keep its colons apart from the port's: "[::1]:8080".
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        host = u'[' + host + u']';
    }
    return host + u':' + QString::number(Port());
}

// Replaces an earlier list for the path and starts again at its first answer.
void TestHttpServer::Route(const QByteArray& path, QList<TestResponse> answers) {
    m_routes.insert(path, Route_{std::move(answers), 0});
}

QList<ReceivedRequest> TestHttpServer::RequestsFor(const QByteArray& path) const {
    QList<ReceivedRequest> result;
    for (const ReceivedRequest& request : m_requests) {
        if (request.path == path) {
            result.append(request);
        }
    }
    return result;
}

// Null once the socket has been destroyed, so handlers that run late must check the result.
TestHttpServer::Connection* TestHttpServer::State(QTcpSocket* socket) {
    const auto it = m_connectionState.find(socket);
    return it == m_connectionState.end() ? nullptr : it->second.get();
}

void TestHttpServer::OnNewConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        ++m_connections;
        m_connectionState.emplace(socket, std::make_unique<Connection>());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        // Finishes a reset that Answer had to put off because bytes were still queued; aborting
        // earlier would throw those bytes away.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            const Connection* state = State(socket);
            if (state && state->abortWhenWritten && socket->bytesToWrite() == 0) {
                socket->abort();
            }
        });
        // The socket may still be on the call stack of one of our handlers: delete it later
        // and keep its state until it is really gone.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The pointer serves as a map key here and is not followed, since the socket is already
        // being destroyed.
        connect(socket, &QObject::destroyed, this,
                [this, socket] { m_connectionState.erase(socket); });
        // Bytes that arrived before the connect above have no readyRead left to announce them.
        if (socket->bytesAvailable() > 0) {
            OnReadyRead(socket);
        }
    }
}

void TestHttpServer::OnReadyRead(QTcpSocket* socket) {
    Connection* state = State(socket);
    if (!state) {
        return;
    }
    const QByteArray received = socket->readAll();
    m_bytesReceived += received.size();
    state->buffer.append(received);
    // Checked once per connection, so a 0x16 later on, say within a request body, is not counted
    // as a handshake.
    if (!state->sawFirstByte && !state->buffer.isEmpty()) {
        state->sawFirstByte = true;
        if (state->buffer.at(0) == '\x16') {
            ++m_tlsHandshakes;
            state->buffer.clear();
            socket->abort();
            return;
        }
    }
    ProcessBuffer(socket);
}

// Answers the buffered requests in order until the buffer holds no complete one, an answer is
// pending, or the connection ends. Called when bytes arrive and again after a delayed answer.
void TestHttpServer::ProcessBuffer(QTcpSocket* socket) {
    Connection* state = State(socket);
    if (!state || state->processing) {
        return; // the outer call picks up what arrived meanwhile
    }
    state->processing = true;
    // Slots run inside this loop and may delete the socket, and its state goes with it. After the
    // signal, neither may be touched before this pointer is checked.
    const QPointer<QTcpSocket> alive(socket);
    while (socket->state() == QAbstractSocket::ConnectedState && !state->answerPending) {
        // Request bodies are dropped, not recorded, and the answer does not wait for them. With
        // Content-Length 10 and 4 bytes buffered, 4 are removed, 6 stay owed, and the loop waits
        // for the next read.
        if (state->bodyToSkip > 0) {
            const qsizetype skipped = qMin(state->bodyToSkip, state->buffer.size());
            state->buffer.remove(0, skipped);
            state->bodyToSkip -= skipped;
            if (state->bodyToSkip > 0) {
                break;
            }
        }
        ReceivedRequest request;
        bool closeAfter = false;
        bool malformed = false;
        if (!TakeRequest(*state, request, closeAfter, malformed)) {
            // A malformed request gets a 400 and a close, but is neither recorded nor announced.
            // The rest of the buffer goes too, as the start of a next request can no longer be
            // told.
            if (malformed) {
                state->buffer.clear();
                Answer(socket, request, TestResponse::Status(400), true);
            }
            break;
        }
        m_requests.append(request);
        // Announced before the answer is chosen, so a directly connected slot can still call Route
        // for this very request.
        Q_EMIT requestReceived(request);
        // A slot may have closed the server or run a nested event loop that deleted the socket.
        if (!alive) {
            return;
        }
        if (socket->state() != QAbstractSocket::ConnectedState) {
            break;
        }
        TestResponse response = NextAnswer(request.path);
        if (response.conditional && NotModified(request, response))
            response = NotModifiedAnswer(response);
        if (response.stall) {
            // Nothing resets the flag for a stalled answer, so later requests on this connection
            // stay in the buffer unanswered.
            state->answerPending = true;
        } else if (response.delayMs > 0) {
            state->answerPending = true;
            // The socket is the timer's context, so the call is dropped if the socket is destroyed
            // first. Request and response are captured by value because the loop's locals are gone
            // by then.
            QTimer::singleShot(response.delayMs, Qt::PreciseTimer, socket,
                               [this, socket, request, response, closeAfter] {
                                   Connection* later = State(socket);
                                   if (!later ||
                                       socket->state() != QAbstractSocket::ConnectedState) {
                                       return;
                                   }
                                   later->answerPending = false;
                                   Answer(socket, request, response, closeAfter);
                                   if (!closeAfter) {
                                       // Requests that came during the delay already lie in the
                                       // buffer and may get no further readyRead, so the loop has
                                       // to be restarted here.
                                       ProcessBuffer(socket);
                                   }
                               });
        } else {
            Answer(socket, request, response, closeAfter);
        }
        // What a client sends after the request that closes the connection is discarded, also
        // while that request's answer is still delayed.
        if (closeAfter) {
            state->buffer.clear();
            break;
        }
    }
    if (alive) {
        state->processing = false;
    }
}

// A false result has two meanings: with malformed unset, more bytes are needed and the partial
// head stays in the buffer; with malformed set, the request must be refused. On success the head
// is removed and bodyToSkip tells the caller how much body follows.
bool TestHttpServer::TakeRequest(Connection& connection, ReceivedRequest& request, bool& closeAfter,
                                 bool& malformed) {
    QByteArray& buffer = connection.buffer;
    // Stray line breaks between requests are allowed before a request line.
    qsizetype start = 0;
    while (start < buffer.size() && (buffer.at(start) == '\r' || buffer.at(start) == '\n')) {
        ++start;
    }
    buffer.remove(0, start);
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // The limit applies to a head whose blank line has not come yet; bodies are skipped before
        // this point.
        malformed = buffer.size() > MaxHeadBytes;
        return false;
    }
    const QByteArray head = buffer.left(headEnd);
    buffer.remove(0, headEnd + 4);

    // Splitting at the line feed leaves a carriage return at each line's end, which the trimming
    // below removes.
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/")) {
        malformed = true;
        return false;
    }
    request.method = requestLine.at(0);
    request.target = requestLine.at(1);
    QByteArray pathAndQuery = request.target;
    if (pathAndQuery.startsWith("http://") || pathAndQuery.startsWith("https://")) {
        // absolute form: keep what follows the authority
        const qsizetype slash = pathAndQuery.indexOf('/', pathAndQuery.indexOf("//") + 2);
        pathAndQuery = slash < 0 ? QByteArrayLiteral("/") : pathAndQuery.mid(slash);
    }
    const qsizetype question = pathAndQuery.indexOf('?');
    request.path = question < 0 ? pathAndQuery : pathAndQuery.left(question);
    request.query = question < 0 ? QByteArray() : pathAndQuery.mid(question + 1);

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon or with nothing before it.
        if (colon <= 0) {
            malformed = true;
            return false;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Repeated headers become one list: "a" and "b" give "a, b". Two Content-Length headers of
        // 5 give "5, 5", which fails the number check below and is refused.
        if (request.headers.contains(name)) {
            request.headers[name] += QByteArrayLiteral(", ") + value;
        } else {
            request.headers.insert(name, value);
        }
    }

    const QByteArray connectionHeader = request.headers.value(QByteArrayLiteral("connection"));
    // HTTP/1.0 closes unless keep-alive is asked for; later versions stay open unless close is
    // asked for.
    if (requestLine.at(2) == "HTTP/1.0") {
        closeAfter = !HasToken(connectionHeader, QByteArrayLiteral("keep-alive"));
    } else {
        closeAfter = HasToken(connectionHeader, QByteArrayLiteral("close"));
    }
    if (request.headers.contains(QByteArrayLiteral("transfer-encoding"))) {
        malformed = true; // chunked request bodies are not something our clients send
        return false;
    }
    if (request.headers.contains(QByteArrayLiteral("content-length"))) {
        bool ok = false;
        const qlonglong length =
            request.headers.value(QByteArrayLiteral("content-length")).toLongLong(&ok);
        if (!ok || length < 0) {
            malformed = true;
            return false;
        }
        connection.bodyToSkip = length;
    }
    return true;
}

// With answers A and B, successive requests get A, B, B and so on, as the index stops at the last
// entry.
TestResponse TestHttpServer::NextAnswer(const QByteArray& path) {
    const auto it = m_routes.find(path);
    if (it == m_routes.end() || it->answers.isEmpty()) {
        return TestResponse::Status(404);
    }
    const TestResponse answer = it->answers.at(it->next);
    if (it->next < it->answers.size() - 1) {
        ++it->next;
    }
    return answer;
}

// Writes one answer. The connection ends afterwards if the request called for it or the response
// carries its own "Connection: close".
void TestHttpServer::Answer(QTcpSocket* socket, const ReceivedRequest& request,
                            const TestResponse& response, bool closeAfter) {
    QByteArray head = QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(response.status) + ' ' +
                      ReasonPhrase(response.status) + QByteArrayLiteral("\r\n");
    bool hasLength = false;
    bool hasConnection = false;
    for (const auto& [name, value] : response.headers) {
        head += name + QByteArrayLiteral(": ") + value + QByteArrayLiteral("\r\n");
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            hasLength = true;
        } else if (name.compare("connection", Qt::CaseInsensitive) == 0) {
            hasConnection = true;
            closeAfter = closeAfter || HasToken(value, QByteArrayLiteral("close"));
        }
    }
    // The length is that of the whole body even for HEAD or a scripted reset: a 1000-byte body cut
    // after 10 still announces 1000, so the client can tell it was cut short. A 304 gets none, as
    // a 0 would misstate the resource's size.
    if (!hasLength && response.status != 304) {
        head += QByteArrayLiteral("Content-Length: ") + QByteArray::number(response.body.size()) +
                QByteArrayLiteral("\r\n");
    }
    if (closeAfter && !hasConnection) {
        head += QByteArrayLiteral("Connection: close\r\n");
    }
    head += QByteArrayLiteral("\r\n");

    Write(socket, head);
    const bool reset = response.resetAfterBodyBytes >= 0;
    if (request.method != "HEAD") {
        // Separate write: a large body is queued by the socket as is, without another copy.
        Write(socket, reset ? response.body.left(response.resetAfterBodyBytes) : response.body);
    }
    if (reset) {
        // abort() discards unsent bytes, so it has to wait until the socket's write buffer is
        // empty; the bytesWritten handler does it if flushing was not enough.
        socket->flush();
        if (socket->bytesToWrite() == 0) {
            socket->abort();
        } else if (Connection* state = State(socket)) {
            state->abortWhenWritten = true;
        }
        return;
    }
    if (closeAfter) {
        Disconnect(socket);
    }
}

void TestHttpServer::SetPace(qint64 bytesPerSecond) {
    m_pace = bytesPerSecond;
    // One timer is made and connected once, however often the pace changes. It starts when Write
    // queues something.
    if (!m_paceTimer) {
        m_paceTimer = new QTimer(this);
        m_paceTimer->setTimerType(Qt::PreciseTimer);
        m_paceTimer->setInterval(2);
        connect(m_paceTimer, &QTimer::timeout, this, &TestHttpServer::SendPaced);
    }
}

// Counts bytes when they are handed to the socket, not when the client has them; paced bytes are
// counted by SendPaced.
void TestHttpServer::Write(QTcpSocket* socket, const QByteArray& bytes) {
    if (m_pace <= 0) {
        m_bytesSent += bytes.size();
        socket->write(bytes);
        return;
    }
    if (bytes.isEmpty())
        return;
    // The first entry after an empty queue restarts the clock, so idle time earns no budget.
    if (m_outgoing.isEmpty()) {
        m_paceBudget = 0;
        m_paceLastNs = SteadyNs();
        m_paceTimer->start();
    }
    m_outgoing.append({socket, bytes, 0, false});
}

void TestHttpServer::Disconnect(QTcpSocket* socket) {
    // Searches from the back to mark the connection's last queued entry; marking an earlier one
    // would close before the rest is sent.
    for (qsizetype i = m_outgoing.size() - 1; i >= 0; --i) {
        if (m_outgoing[i].socket == socket) {
            m_outgoing[i].disconnectAfter = true;
            return;
        }
    }
    socket->disconnectFromHost(); // after the queued bytes are written
}

// Turns the time since the last tick into a byte budget and deals it out in slices. At 100000
// bytes a second a 2 ms tick earns 200 bytes, and the cap is 2000, or 20 ms worth.
void TestHttpServer::SendPaced() {
    const qint64 now = SteadyNs();
    m_paceBudget += (now - m_paceLastNs) * m_pace / 1000000000;
    m_paceLastNs = now;
    // A line that sat idle does not send a burst afterwards.
    m_paceBudget = qMin(m_paceBudget, qMax<qint64>(m_pace / 50, 1500));
    constexpr qsizetype kSlice = 1460; // one segment's payload, turn about
    bool progressed = true;
    // Each round gives a connection one slice at most. With a budget of 3000, A owing 3000 and B
    // 1000, the first round sends 1460 and 1000, the second the last 540 to A.
    while (m_paceBudget > 0 && progressed) {
        progressed = false;
        QList<QTcpSocket*> served; // each connection's first answer only, in order
        for (qsizetype i = 0; i < m_outgoing.size() && m_paceBudget > 0;) {
            Outgoing& out = m_outgoing[i];
            if (!out.socket || out.socket->state() != QAbstractSocket::ConnectedState) {
                m_outgoing.removeAt(i);
                continue;
            }
            // A later entry of the same connection waits for another round, which keeps a body
            // behind its head.
            if (served.contains(out.socket.data())) {
                ++i;
                continue;
            }
            served.append(out.socket.data());
            const qsizetype n =
                std::min({kSlice, out.bytes.size() - out.written, qsizetype(m_paceBudget)});
            out.socket->write(out.bytes.constData() + out.written, n);
            out.written += n;
            m_bytesSent += n;
            m_paceBudget -= n;
            progressed = true;
            if (out.written == out.bytes.size()) {
                // Copied first, because removeAt leaves the reference out dangling.
                const QPointer<QTcpSocket> socket = out.socket;
                const bool disconnect = out.disconnectAfter;
                m_outgoing.removeAt(i);
                if (disconnect && socket)
                    socket->disconnectFromHost();
                continue;
            }
            ++i;
        }
    }
    if (m_outgoing.isEmpty())
        m_paceTimer->stop();
}

void TestHttpServer::DropConnections(bool now) {
    // Collected first, so the map is not walked while sockets are being torn down.
    QList<QTcpSocket*> sockets;
    for (const auto& entry : m_connectionState) {
        sockets.append(entry.first);
    }
    for (QTcpSocket* socket : sockets) {
        if (now) {
            // Cuts the handlers before the delete, so none runs on a server under destruction. The
            // destroyed handler is cut too, which is why the map is cleared by hand below.
            socket->disconnect(this);
            delete socket;
        } else {
            // Deletion is deferred because a handler of this socket may still be running, for
            // instance when a slot calls Close.
            socket->abort();
            socket->deleteLater();
        }
    }
    if (now) {
        m_connectionState.clear();
    }
}

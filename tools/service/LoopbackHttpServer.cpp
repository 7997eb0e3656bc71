#include "LoopbackHttpServer.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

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

} // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::OnNewConnection);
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
        m_server->close();
    if (!m_server->listen(endpoint.address, endpoint.port)) {
        *error = u"cannot listen on " + endpoint.address.toString() + u':' +
                 QString::number(endpoint.port) + u": " + m_server->errorString();
        return false;
    }
    return true;
}

void LoopbackHttpServer::Close() {
    m_server->close();
    // Deleting a socket removes its state through the destroyed connection below.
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

void LoopbackHttpServer::OnNewConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_connections.emplace(socket, std::make_unique<Connection>());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.erase(socket); });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void LoopbackHttpServer::OnReadyRead(QTcpSocket* socket) {
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection& connection = *it->second;
    if (connection.closing) {
        socket->readAll();
        return;
    }
    connection.buffer.append(socket->readAll());
    while (!connection.closing && socket->state() == QAbstractSocket::ConnectedState) {
        HttpRequest request;
        bool keepAlive = true;
        int status = 400;
        const Parse parse = TakeRequest(connection.buffer, request, keepAlive, status);
        if (parse == Parse::Incomplete)
            break;
        if (parse == Parse::Bad) {
            Send(socket, request,
                 HttpResponse::Make(status, QByteArrayLiteral("text/html"), ErrorPage(status)),
                 false);
        } else {
            Send(socket, request, m_handler(request), keepAlive);
        }
        if (!keepAlive || parse == Parse::Bad) {
            connection.closing = true;
            connection.buffer.clear();
            socket->disconnectFromHost(); // after the queued answer is written
        }
    }
}

LoopbackHttpServer::Parse LoopbackHttpServer::TakeRequest(QByteArray& buffer, HttpRequest& request,
                                                          bool& keepAlive, int& status) {
    // Line breaks between requests are tolerated, as clients may send them after a body.
    qsizetype start = 0;
    while (start < buffer.size() && (buffer.at(start) == '\r' || buffer.at(start) == '\n'))
        ++start;
    if (start > 0)
        buffer.remove(0, start);

    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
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
    const QByteArray head = buffer.left(headEnd);
    const QList<QByteArray> lines = head.split('\n');

    const QList<QByteArray> requestLine =
        lines.first().chopped(lines.first().endsWith('\r') ? 1 : 0).split(' ');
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
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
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
    if (buffer.size() < headEnd + 4 + bodyLength)
        return Parse::Incomplete;
    request.body = buffer.mid(headEnd + 4, bodyLength);
    buffer.remove(0, headEnd + 4 + bodyLength);
    return Parse::Ready;
}

void LoopbackHttpServer::Send(QTcpSocket* socket, const HttpRequest& request,
                              const HttpResponse& response, bool keepAlive) {
    QByteArray head = QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(response.status) + ' ' +
                      ReasonPhrase(response.status) + QByteArrayLiteral("\r\n");
    if (!response.contentType.isEmpty())
        head +=
            QByteArrayLiteral("Content-Type: ") + response.contentType + QByteArrayLiteral("\r\n");
    head += QByteArrayLiteral("Content-Length: ") + QByteArray::number(response.body.size()) +
            QByteArrayLiteral("\r\n");
    // Every answer of the stand-ins may change between two requests (a verification passed,
    // a rule table edited): nothing is to be cached.
    head += QByteArrayLiteral("Cache-Control: no-store\r\n");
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

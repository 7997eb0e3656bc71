// Small HTTP helpers for the stand-ins' tests: a plain client exchange and raw bytes on a socket.
#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

struct HttpExchange {
    bool finished = false;
    int status = 0;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QUrl finalUrl;
};

// A client without proxy (loopback must never go through one).
inline void UseNoProxy(QNetworkAccessManager& manager) {
    manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

// Runs the event loop until `reply` finishes; a guard ends a hung exchange after 10 s.
inline HttpExchange Await(QNetworkReply* reply) {
    HttpExchange exchange;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    exchange.finished = reply->isFinished();
    exchange.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    exchange.body = reply->readAll();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        exchange.headers.insert(name.toLower(), value);
    exchange.finalUrl = reply->url();
    reply->abort();
    delete reply;
    return exchange;
}

inline QNetworkRequest Request(const QUrl& url, bool followRedirects) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                         : QNetworkRequest::ManualRedirectPolicy);
    return request;
}

inline HttpExchange HttpGet(QNetworkAccessManager& manager, const QUrl& url,
                            bool followRedirects = true) {
    return Await(manager.get(Request(url, followRedirects)));
}

inline HttpExchange HttpPostForm(QNetworkAccessManager& manager, const QUrl& url,
                                 const QByteArray& form, bool followRedirects = true) {
    QNetworkRequest request = Request(url, followRedirects);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    return Await(manager.post(request, form));
}

// Sends `bytes` as they are (a client would normalise "../" away) and returns everything the
// server sends until it closes the connection or 10 s pass.
inline QByteArray RawHttp(const QString& hostAndPort, const QByteArray& bytes) {
    const qsizetype colon = hostAndPort.lastIndexOf(u':');
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QByteArray received;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, &loop,
                     [&socket, &bytes] { socket.write(bytes); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop,
                     [&socket, &received] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress(hostAndPort.left(colon)),
                         hostAndPort.mid(colon + 1).toUShort());
    loop.exec();
    received += socket.readAll();
    return received;
}

// The status codes of every response in `raw`, in order.
inline QList<int> RawStatuses(const QByteArray& raw) {
    QList<int> statuses;
    qsizetype from = 0;
    while ((from = raw.indexOf("HTTP/1.1 ", from)) >= 0) {
        statuses << raw.mid(from + 9, 3).toInt();
        from += 9;
    }
    return statuses;
}

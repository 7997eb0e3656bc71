// A loopback address and port, read from a setting such as "http://127.0.0.21:18461".
#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

struct LoopbackEndpoint {
    QHostAddress address;
    quint16 port = 0; // 0: any free port
};

// "http://HOST:PORT", "HOST:PORT" or "HOST" (port 0), with an optional trailing "/". HOST is
// an IP literal ("[::1]" for IPv6) that must be a loopback address: the stand-ins never
// listen where another machine could reach them.
std::optional<LoopbackEndpoint> ParseLoopbackEndpoint(const QString& text, QString* error);

// "http://ADDRESS:PORT" of an endpoint, with brackets around an IPv6 address.
QString BaseUrlOf(const LoopbackEndpoint& endpoint);

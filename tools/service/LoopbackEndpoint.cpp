/*
 * Reads an address setting into an endpoint and writes an endpoint back as a URL. Parsing strips
 * the scheme and one final slash, separates host from port, and then validates each; a failure
 * fills the error text and returns no value.
 */
#include "LoopbackEndpoint.h"

std::optional<LoopbackEndpoint> ParseLoopbackEndpoint(const QString& text, QString* error) {
    QString rest = text;
    if (rest.startsWith(u"http://"))
        rest = rest.mid(7);
    if (rest.endsWith(u'/'))
        rest.chop(1);
    if (rest.isEmpty() || rest.contains(u'/') || rest.contains(u'@')) {
        *error = text + u": expected http://HOST:PORT with a loopback IP address";
        return std::nullopt;
    }

    QString host = rest;
    QString portText;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0) {
            *error = text + u": unclosed IPv6 address";
            return std::nullopt;
        }
        // For "[::1]:80" the bracket closes at index 4, so three characters from index 1 give
        // "::1".
        host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(u':')) {
                *error = text + u": expected a port after the address";
                return std::nullopt;
            }
            portText = after.mid(1);
        }
    } else if (const qsizetype colon = rest.lastIndexOf(u':'); colon >= 0) {
        // An IPv6 address without brackets is cut at its last colon: "::1" becomes host ":" and
        // port "1", and the host is then refused.
        host = rest.left(colon);
        portText = rest.mid(colon + 1);
    }

    LoopbackEndpoint endpoint;
    if (!endpoint.address.setAddress(host)) {
        *error = text + u": " + host + u" is not an IP address";
        return std::nullopt;
    }
    if (!endpoint.address.isLoopback()) {
        *error = text + u": " + host + u" is not a loopback address; refusing to listen there";
        return std::nullopt;
    }
    if (!portText.isNull()) {
        // Five digits at most cannot overflow, and 65536 to 99999 fail the range test below. The
        // digit test refuses signs and spaces, which toUInt would accept.
        bool ok = portText.size() <= 5 && !portText.isEmpty();
        for (const QChar c : portText)
            ok = ok && c >= u'0' && c <= u'9';
        const uint port = ok ? portText.toUInt(&ok) : 0;
        if (!ok || port > 65535) {
            *error = text + u": bad port";
            return std::nullopt;
        }
        endpoint.port = quint16(port);
    }
    return endpoint;
}

QString BaseUrlOf(const LoopbackEndpoint& endpoint) {
    QString host = endpoint.address.toString();
    if (endpoint.address.protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + host + u']';
    return u"http://" + host + u':' + QString::number(endpoint.port);
}

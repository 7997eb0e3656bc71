// Telling the web engine's requests from the HTTP client's in a test server's log.
#pragma once

#include "support/TestHttpServer.h"

// The web engine's navigations say what they fetch for; the HTTP client's requests do not.
inline bool FromTheBrowser(const ReceivedRequest& request) {
    return request.headers.contains("sec-fetch-mode");
}

// The Cookie header of the browser's first request for `path`, or of the client's last.
inline QByteArray CookieSent(const TestHttpServer& server, const QByteArray& path,
                             bool byTheBrowser) {
    QByteArray sent = "(not asked)";
    for (const ReceivedRequest& request : server.RequestsFor(path)) {
        if (FromTheBrowser(request) != byTheBrowser)
            continue;
        sent = request.headers.value("cookie");
        if (byTheBrowser)
            break;
    }
    return sent;
}

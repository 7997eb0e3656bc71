/*
 * Builds responses and picks apart the raw query and cookie text of requests. The handlers create
 * their answers with Make and Redirect, and the server takes the status text from ReasonPhrase
 * when it writes them out. Nothing here decodes or checks values; that is left to the caller.
 */
#include "HttpMessage.h"

HttpResponse HttpResponse::Make(int status, QByteArray contentType, QByteArray body) {
    HttpResponse response;
    response.status = status;
    response.contentType = std::move(contentType);
    response.body = std::move(body);
    return response;
}

// The body and content type stay empty. The location must already be encoded, and the server skips
// a header whose value holds a line break.
HttpResponse HttpResponse::Redirect(int status, QByteArray location) {
    HttpResponse response;
    response.status = status;
    response.headers.append({QByteArrayLiteral("Location"), std::move(location)});
    return response;
}

QByteArray ReasonPhrase(int status) {
    switch (status) {
    case 200:
        return QByteArrayLiteral("OK");
    case 301:
        return QByteArrayLiteral("Moved Permanently");
    case 302:
        return QByteArrayLiteral("Found");
    case 303:
        return QByteArrayLiteral("See Other");
    case 304:
        return QByteArrayLiteral("Not Modified");
    case 400:
        return QByteArrayLiteral("Bad Request");
    case 403:
        return QByteArrayLiteral("Forbidden");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 405:
        return QByteArrayLiteral("Method Not Allowed");
    case 413:
        return QByteArrayLiteral("Content Too Large");
    case 431:
        return QByteArrayLiteral("Request Header Fields Too Large");
    case 500:
        return QByteArrayLiteral("Internal Server Error");
    case 501:
        return QByteArrayLiteral("Not Implemented");
    case 503:
        return QByteArrayLiteral("Service Unavailable");
    case 505:
        return QByteArrayLiteral("HTTP Version Not Supported");
    default:
        // The status line still gets some text for a code not listed above.
        return QByteArrayLiteral("Status");
    }
}

QList<QPair<QByteArray, QByteArray>> QueryItems(const QByteArray& query) {
    QList<QPair<QByteArray, QByteArray>> items;
    if (query.isEmpty())
        return items;
    const QList<QByteArray> parts = query.split('&');
    for (const QByteArray& part : parts) {
        // Only the first "=" separates: "a=b=c" gives "a" and "b=c". Order and duplicates are
        // kept, and "a&&b" yields an item with an empty key in the middle.
        const qsizetype equals = part.indexOf('=');
        if (equals < 0)
            items.append({part, QByteArray()});
        else
            items.append({part.left(equals), part.mid(equals + 1)});
    }
    return items;
}

QByteArray CookieValue(const HttpRequest& request, const QByteArray& name) {
    // The server joins repeated Cookie headers with "; ", so one split covers them all. Without
    // the header the list holds one empty piece, which matches nothing.
    const QList<QByteArray> cookies = request.headers.value(QByteArrayLiteral("cookie")).split(';');
    for (const QByteArray& cookie : cookies) {
        const QByteArray trimmed = cookie.trimmed();
        const qsizetype equals = trimmed.indexOf('=');
        // The first cookie of that name wins, names are compared with their case, and a piece
        // without a name is passed over.
        if (equals > 0 && trimmed.left(equals) == name)
            return trimmed.mid(equals + 1);
    }
    return {};
}

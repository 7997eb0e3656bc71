// A request as the stand-ins' server hands it to a handler, and the answer it sends back.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>

struct HttpRequest {
    QByteArray method;
    QByteArray target;                     // path and query exactly as sent
    QByteArray path;                       // still percent-encoded
    QByteArray query;                      // after "?", without it
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers, e.g. Location, Set-Cookie
    // Most answers change between two requests (a rule table edited); a static file may be
    // kept when it is asked for again with its validators.
    QByteArray cacheControl = QByteArrayLiteral("no-store");

    static HttpResponse Make(int status, QByteArray contentType, QByteArray body);
    static HttpResponse Redirect(int status, QByteArray location);
};

QByteArray ReasonPhrase(int status);

// The "key=value" items of a query, split on "&", neither part decoded; an item without "="
// has an empty value.
QList<QPair<QByteArray, QByteArray>> QueryItems(const QByteArray& query);

// The value of a cookie the request carries; empty when it has none of that name.
QByteArray CookieValue(const HttpRequest& request, const QByteArray& name);

// The validators of a served file and the conditional requests they answer, as a web server
// has them for its static files.
#pragma once

#include "HttpMessage.h"

#include <QByteArray>
#include <QDateTime>

struct FileValidators {
    QByteArray etag;         // a strong tag made from the content
    QByteArray lastModified; // the file's time, as an HTTP date
    QDateTime modified;      // the same, in whole seconds
};

// The IMF-fixdate of HTTP ("Sun, 06 Nov 1994 08:49:37 GMT"); no value when it is not one.
QByteArray HttpDate(const QDateTime& time);
QDateTime ParseHttpDate(const QByteArray& text);

FileValidators ValidatorsOf(const QByteArray& content, const QDateTime& modified);

// If-None-Match decides when the request carries it; If-Modified-Since only without it.
bool IsNotModified(const HttpRequest& request, const FileValidators& validators);

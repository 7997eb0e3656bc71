// What the command line and its browser helper process say to each other: one JSON request
// on the helper's standard input, one JSON reply on its standard output.
#pragma once

#include "platform/Timing.h"
#include "session/SessionFields.h"
#include "session/Settings.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct BrowserHelperRequest {
    enum class Kind { Resolve, HandOff };
    Kind kind = Kind::Resolve;
    QString address;
    QString profileFolder; // the web profile and the client cookie file
    Settings settings;
    Timing timing;
    SessionFields session; // hand-off: the fields the window would hold
};

struct BrowserHelperReply {
    std::optional<QString> location; // resolve: no value when the browser refused the address
    QString page;                    // hand-off: the page the window showed when closed
    SessionFields session;           // hand-off: the fields after the window closed
};

QByteArray EncodeBrowserHelperRequest(const BrowserHelperRequest& request);
std::optional<BrowserHelperRequest> DecodeBrowserHelperRequest(const QByteArray& bytes);
QByteArray EncodeBrowserHelperReply(const BrowserHelperReply& reply);
std::optional<BrowserHelperReply> DecodeBrowserHelperReply(const QByteArray& bytes);

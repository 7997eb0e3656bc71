// The one HTTP GET of the program, with its limits, retry and restriction test.
#pragma once

#include "fetch/FetchContext.h"

#include <QString>
#include <QUrl>

#include <optional>

// Page text (empty when nothing was obtained), or no value when the client refused the
// address: a failed step, after which the caller's value keeps what it had.
using FetchResult = std::optional<QString>;

// The address FetchPage sends for `address`; no value when it sends nothing.
std::optional<QUrl> FetchPageRequestUrl(const QString& address);

// Mode 2 waits the short limit; every other mode the normal one.
FetchResult FetchPage(const FetchContext& context, const QString& address, int mode);

// The page as the caller goes on with it: a refused address leaves `previous`.
inline QString FetchPageOr(const FetchContext& context, const QString& address, int mode,
                           const QString& previous) {
    return FetchPage(context, address, mode).value_or(previous);
}

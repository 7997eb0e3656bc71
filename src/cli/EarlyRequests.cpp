#include "cli/EarlyRequests.h"

#include "fetch/FetchPage.h"
#include "platform/Text.h"
#include "shell/InstallationId.h"
#include "shell/ServiceEndpoints.h"

#include <QUrl>

#include <algorithm>

namespace {

bool AllDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), text::IsAsciiDigit);
}

} // namespace

void SendEarlyRequests(HttpClient& http, const Settings& settings, const EarlyRequests& early) {
    const QString baseA = settings.serviceHostA + u"/soft/";
    // The start-up and version addresses end in a random number against caches: any such
    // number will do.
    const auto anyNumber = [](const QUrl& address) {
        return [address](const QUrl& url) {
            return url.adjusted(QUrl::RemoveQuery) == address.adjusted(QUrl::RemoveQuery) &&
                   AllDigits(url.query());
        };
    };
    const QUrl startup(StartupRuleTableAddress(baseA));
    http.Prefetch(startup, anyNumber(startup));
    // The version check follows a start-up rule table from host A; its answer only decides
    // a notice, never what is asked next.
    const QUrl version(VersionFileAddress(baseA));
    http.Prefetch(version, anyNumber(version));
    // As the start-up exchange will set it, then the rule table sends it.
    const QString id = EncodeInstallationId(InstallationId());
    http.Prefetch(QUrl(RuleTableAddress(baseA, id, early.stamps.first)));
    if (early.catalogue) {
        http.Prefetch(QUrl(PrefixFileAddress(settings)));
        http.Prefetch(QUrl(CategoryFileAddress(settings)));
    }
    SendEarlyPages(http, early.pages);
}

void DropEarlyStartupRequests(HttpClient& http, const Settings& settings) {
    const QString baseA = settings.serviceHostA + u"/soft/";
    const QUrl startup = QUrl(StartupRuleTableAddress(baseA)).adjusted(QUrl::RemoveQuery);
    const QUrl version = QUrl(VersionFileAddress(baseA)).adjusted(QUrl::RemoveQuery);
    http.DropPrefetches([startup, version](const QUrl& url) {
        const QUrl bare = url.adjusted(QUrl::RemoveQuery);
        return (bare == startup || bare == version) && AllDigits(url.query());
    });
}

void SendEarlyPages(HttpClient& http, const QStringList& pages) {
    for (const QString& page : pages) {
        if (const std::optional<QUrl> url = FetchPageRequestUrl(page))
            http.Prefetch(*url);
    }
}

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
    // The start-up address ends in a random number against caches: any such number will do.
    const QUrl startup(StartupRuleTableAddress(baseA));
    http.Prefetch(startup, [startup](const QUrl& url) {
        return url.adjusted(QUrl::RemoveQuery) == startup.adjusted(QUrl::RemoveQuery) &&
               AllDigits(url.query());
    });
    // As the start-up exchange will set it, then the rule table sends it.
    const QString id = EncodeInstallationId(InstallationId());
    http.Prefetch(QUrl(RuleTableAddress(baseA, id, early.stamps.first)));
    if (early.catalogue) {
        http.Prefetch(QUrl(PrefixFileAddress(settings)));
        http.Prefetch(QUrl(CategoryFileAddress(settings)));
    }
    SendEarlyPages(http, early.pages);
}

void SendEarlyPages(HttpClient& http, const QStringList& pages) {
    for (const QString& page : pages) {
        if (const std::optional<QUrl> url = FetchPageRequestUrl(page))
            http.Prefetch(*url);
    }
}

#include "batch/OfferUrlFilter.h"

#include "platform/Text.h"
#include "platform/WebAddress.h"

namespace {

int PortOf(const QUrl& url) {
    return url.port(url.scheme() == u"https" ? 443 : 80);
}

// The page at `url` is served by `domain` ("market.test", or "market.test:8080") or by one of
// its subdomains.
bool IsServedBy(const QUrl& url, const QString& domain) {
    // The setting read as the host part of an address, so that both are compared as parsed.
    const QUrl served(u"http://" + domain + u'/');
    const QString host = served.host();
    if (!served.isValid() || host.isEmpty())
        return false;
    if (served.port() != -1 && PortOf(url) != served.port())
        return false;
    const QString candidate = url.host();
    return candidate == host || candidate.endsWith(u'.' + host);
}

} // namespace

bool IsOfferUrl(const QString& item, const Settings& settings) {
    const QString scheme = text::Left(item, 4);
    if (scheme != u"http" && scheme != u"Http")
        return false;
    const QUrl url = ParseWebAddress(item);
    if (!IsWebAddress(url))
        return false;
    if (!IsServedBy(url, settings.marketDomainA) && !IsServedBy(url, settings.marketDomainB))
        return false;
    return text::Contains(item, u"offer/");
}

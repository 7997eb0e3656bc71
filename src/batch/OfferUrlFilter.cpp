#include "batch/OfferUrlFilter.h"

#include "platform/Text.h"

bool IsOfferUrl(const QString& item, const Settings& settings) {
    const QString scheme = text::Left(item, 4);
    if (scheme != u"http" && scheme != u"Http")
        return false;
    if (!text::Contains(item, settings.marketDomainA) &&
        !text::Contains(item, settings.marketDomainB))
        return false;
    return text::Contains(item, u"offer/");
}

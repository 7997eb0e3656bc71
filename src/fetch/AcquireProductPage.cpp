#include "fetch/AcquireProductPage.h"

#include "fetch/FetchPage.h"
#include "platform/Text.h"

QString AcquireProductPage(const FetchContext& context, Resolver& resolver, const QString& address,
                           const QString& marker, SecondFetch second) {
    QString page = FetchPageOr(context, address, 1, QString());
    const bool handOff = !text::Contains(page, marker);
    if (handOff) {
        const QString captured = context.handOff.HandOffToBrowser(address);
        // The single query goes on with the capture when the fetch after it fails; the
        // batch and the report ignore the capture.
        if (second == SecondFetch::AfterHandOffOnly)
            page = captured;
    }
    if (handOff || second == SecondFetch::Always)
        page = FetchPageOr(context, address, 1, page);
    if (!text::Contains(page, marker) && !context.shutdown.IsRequested()) {
        if (const auto resolved = resolver.ResolveThroughBrowser(address))
            page = FetchPageOr(context, *resolved, 1, page);
    }
    return page;
}

// The product-page acquisition that the query, the batch and the report share.
#pragma once

#include "fetch/FetchContext.h"
#include "fetch/Resolver.h"

#include <QString>

enum class SecondFetch {
    AfterHandOffOnly, // single query: the page is fetched again only after a hand-off
    Always,           // batch run and report: fetched again in every case
};

// Fetches `address`; without `marker` it hands the address to the browser window and fetches
// again, and when the page still lacks it, fetches where the hidden browser ends up.
// Failed steps leave the page as it was, as every step of a command does.
QString AcquireProductPage(const FetchContext& context, Resolver& resolver, const QString& address,
                           const QString& marker, SecondFetch second);

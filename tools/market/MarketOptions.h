// How the demo marketplace is started: its pages and the two domains it answers on.
#pragma once

#include "LoopbackEndpoint.h"

#include <QString>

struct MarketOptions {
    QString pagesDir; // templates, offers.tsv and detail.css
    LoopbackEndpoint domainA;
    LoopbackEndpoint domainB;
    bool verbose = false; // one line on standard error per request
};

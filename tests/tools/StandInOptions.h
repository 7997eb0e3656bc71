// The stand-ins as tests run them in process: every host on 127.0.0.1, on free ports.
#pragma once

#include "MarketOptions.h"
#include "ServiceOptions.h"

#include <QHostAddress>

inline MarketOptions LoopbackMarketOptions(const QString& pagesDir) {
    MarketOptions market;
    market.pagesDir = pagesDir;
    market.domainA.address = QHostAddress::LocalHost;
    market.domainB.address = QHostAddress::LocalHost;
    return market;
}

// `marketBaseUrl` is domain A of the running marketplace, which holds the sign-in page.
inline ServiceOptions LoopbackServiceOptions(const QString& dataDir, const QString& databasePath,
                                             const QString& marketBaseUrl) {
    ServiceOptions service;
    service.dataDir = dataDir;
    service.databasePath = databasePath;
    service.hostA.address = QHostAddress::LocalHost;
    service.hostB.address = QHostAddress::LocalHost;
    service.loginPageUrl = marketBaseUrl + u"/member/signin.htm";
    return service;
}

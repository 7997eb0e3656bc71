// Loopback servers at the addresses the programs were built with: for tests that run the built
// window or command line beside each other, which cannot be pointed anywhere else.
#pragma once

#include "session/Settings.h"
#include "support/TestHttpServer.h"

#include <QHostAddress>
#include <QUrl>

struct BuiltInServers {
    TestHttpServer service; // host A
    TestHttpServer mirror;  // host B, so that no fall-back reaches a stranger
    TestHttpServer market;  // the first marketplace domain

    // False when an address is taken (a demo running, say).
    bool Listen(const Settings& settings) {
        return ListenAt(service, QUrl(settings.serviceHostA).authority()) &&
               ListenAt(mirror, QUrl(settings.serviceHostB).authority()) &&
               ListenAt(market, settings.marketDomainA);
    }

private:
    static bool ListenAt(TestHttpServer& server, const QString& hostAndPort) {
        const QUrl url(u"http://" + hostAndPort);
        return server.Listen(QHostAddress(url.host()), static_cast<quint16>(url.port(80)));
    }
};

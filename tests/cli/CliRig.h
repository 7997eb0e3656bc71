// The command-line front end run in this process against the companion service and the demo
// marketplace, with its output caught and its folders thrown away afterwards.
#pragma once

#include "CompanionService.h"
#include "DemoMarket.h"
#include "tools/StandInOptions.h"

#include "BuildSettings.h"
#include "cli/CliCommands.h"
#include "cli/CliPlatform.h"
#include "cli/Console.h"
#include "desktop/WebProfile.h"
#include "support/Recorders.h"
#include "support/TestRig.h"
#include "support/WebTestMain.h"

#include <QApplication>
#include <QBuffer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Local fetches answer at once; the hidden page may take a while to start on a busy machine.
inline Timing CliTestTiming() {
    using namespace std::chrono_literals;
    Timing t;
    t.shortFetch = 5s;
    t.normalFetch = 10s;
    t.handOff = 1s;
    t.resolve = 30s;
    return t;
}

struct CliRig {
    QTemporaryDir folder;
    std::unique_ptr<DemoMarket> market;
    std::unique_ptr<CompanionService> service;
    std::unique_ptr<TestRig> rig;
    std::unique_ptr<WebProfile> web;
    QByteArray out;
    QByteArray error;
    QBuffer outBuffer{&out};
    QBuffer errorBuffer{&error};
    Console console{outBuffer, errorBuffer, false};
    RecordingLinkOpener links;
    bool canOpenFiles = false;
    bool canShowWindows = false;
    QString serviceDataDir = QStringLiteral(VORLENA_SERVICE_DATA_DIR);
    QString startError;

    CliRig() {
        // The engine may still write into the profile after it is gone: the scratch folder
        // of the test's main removes it at the very end.
        folder.setAutoRemove(false);
    }

    QString Folder(const QString& name) const { return folder.filePath(name); }
    QString DocumentsFolder() const { return Folder(QStringLiteral("documents")); }
    QString DatabasePath() const { return Folder(QStringLiteral("reports.sqlite")); }

    // `failHost`: "a" makes every answer of host A an HTTP 503.
    bool Start(const QString& failHost = QString()) {
        market = std::make_unique<DemoMarket>(
            LoopbackMarketOptions(QStringLiteral(VORLENA_MARKET_PAGES_DIR)));
        if (!market->Start(&startError))
            return false;

        ServiceOptions serviceOptions =
            LoopbackServiceOptions(serviceDataDir, DatabasePath(), market->BaseUrlA());
        serviceOptions.failHost = failHost;
        service = std::make_unique<CompanionService>(serviceOptions);
        if (!service->Start(&startError))
            return false;

        Settings settings = TestSettings(service->BaseUrlA(), service->BaseUrlB());
        settings.marketDomainA = market->BaseUrlA().mid(7);
        settings.marketDomainB = market->BaseUrlB().mid(7);
        settings.securityCheckHost = QString::fromUtf16(build_settings::SecurityCheckHost);
        settings.offerPageBase = market->BaseUrlA();
        settings.loginPageUrl = serviceOptions.loginPageUrl;
        rig = std::make_unique<TestRig>(settings, CliTestTiming());
        web = std::make_unique<WebProfile>(Folder(QStringLiteral("web")), settings.userAgent,
                                           rig->http);
        return true;
    }

    ~CliRig() {
        web.reset(); // before the client whose jar it mirrors
        rig.reset();
        service.reset();
        market.reset();
    }

    // Runs the program's command line, `arguments` after the program name.
    int Run(const QStringList& arguments) {
        // Reopened write-only, each buffer starts empty.
        outBuffer.close();
        errorBuffer.close();
        outBuffer.open(QIODevice::WriteOnly);
        errorBuffer.open(QIODevice::WriteOnly);
        CliPlatform platform{rig->settings,  rig->timing, rig->http, rig->shutdown,
                             *web,           console,     links,     DocumentsFolder(),
                             canShowWindows, canOpenFiles};
        return RunCommandLine(QStringList{QStringLiteral("vorlena-lookup")} + arguments, platform);
    }

    QString Out() const { return QString::fromUtf8(out); }
    QString Error() const { return QString::fromUtf8(error); }

    QString Offer(const QString& id, bool domainB = false) const {
        return (domainB ? market->BaseUrlB() : market->BaseUrlA()) + u"/offer/" + id + u".html";
    }
};

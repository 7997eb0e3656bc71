// The command-line front end run in this process against the companion service and the demo
// marketplace, with its output caught and its folders thrown away afterwards.
#pragma once

#include "CompanionService.h"
#include "DemoMarket.h"
#include "tools/StandInOptions.h"

#include "BuildSettings.h"
#include "browser/BrowserWindow.h"
#include "browser/InProcessFetchSeams.h"
#include "cli/CliCommands.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/NoFileChooser.h"
#include "cli/SilentLinkOpener.h"
#include "cli/StderrPrompts.h"
#include "desktop/QtPrompts.h"
#include "fetch/HandOffToBrowser.h"
#include "platform/WebProfileFolder.h"
#include "support/Recorders.h"
#include "support/TestRig.h"
#include "support/WebTestMain.h"
#include "web/WebProfile.h"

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
    // The browser window of --browser in this process, so that a test can act as the user;
    // the program shows the helper's own.
    std::unique_ptr<WebProfile> web;
    SessionFields windowSession;
    std::unique_ptr<QtPrompts> windowPrompts;
    std::unique_ptr<BrowserWindow> window;
    std::unique_ptr<InProcessBrowserWindow> windowHost;
    std::unique_ptr<BrowserHandOff> windowHandOff;
    QByteArray out;
    QByteArray error;
    QBuffer outBuffer{&out};
    QBuffer errorBuffer{&error};
    Console console{outBuffer, errorBuffer, false};
    RecordingLinkOpener links;
    bool canOpenFiles = false;
    bool canShowWindows = false;
    QString serviceDataDir = QStringLiteral(VORLENA_SERVICE_DATA_DIR);
    QString browserProgram = QStringLiteral(VORLENA_BROWSER_PROGRAM);
    QString marketPagesDir = QStringLiteral(VORLENA_MARKET_PAGES_DIR);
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
        market = std::make_unique<DemoMarket>(LoopbackMarketOptions(marketPagesDir));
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
        rig->http.UseCookieFile(ClientCookieFilePath(Folder(QStringLiteral("web"))), rig->shutdown);
        return true;
    }

    ~CliRig() {
        if (window)
            window->CloseBrowserWindow();
        windowHandOff.reset();
        windowHost.reset();
        window.reset();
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
        if (canShowWindows && !window) {
            web = std::make_unique<WebProfile>(Folder(QStringLiteral("web")),
                                               rig->settings.userAgent, rig->http);
            windowPrompts = std::make_unique<QtPrompts>(QStringLiteral("Vorlena商品类目查询"));
            window = std::make_unique<BrowserWindow>(windowSession, rig->settings, *windowPrompts,
                                                     links, *web, rig->shutdown);
            windowHost = std::make_unique<InProcessBrowserWindow>(*window);
            windowHandOff = std::make_unique<BrowserHandOff>(windowSession, *windowHost,
                                                             rig->shutdown, rig->timing);
        }
        // A session of the run's own, on the rig's services, as main() makes one.
        StderrPrompts prompts(console);
        NoFileChooser files;
        SilentLinkOpener noLinks;
        Session session(
            {rig->settings, rig->timing, rig->shutdown, rig->http, prompts, files, noLinks},
            {DocumentsFolder(), Folder(QStringLiteral("web")), browserProgram});
        CommandLine cli{session, console, links, canShowWindows, canOpenFiles};
        cli.windowHandOff = windowHandOff.get();
        return RunCommandLine(QStringList{QStringLiteral("vorlena-lookup")} + arguments, cli);
    }

    QString Out() const { return QString::fromUtf8(out); }
    QString Error() const { return QString::fromUtf8(error); }

    QString Offer(const QString& id, bool domainB = false) const {
        return (domainB ? market->BaseUrlB() : market->BaseUrlA()) + u"/offer/" + id + u".html";
    }
};

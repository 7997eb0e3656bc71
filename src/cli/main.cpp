// vorlena-lookup: the window's query, batch and report from the command line.
#include "cli/ApplicationKind.h"
#include "cli/CliCommands.h"
#include "cli/CliPlatform.h"
#include "cli/Console.h"
#include "cli/SilentLinkOpener.h"
#include "cli/Terminal.h"
#include "desktop/QtLinkOpener.h"
#include "desktop/WebProfile.h"
#include "desktop/WebSandbox.h"
#include "platform/HttpClient.h"
#include "platform/InterruptWatcher.h"
#include "platform/Shutdown.h"
#include "platform/Timing.h"
#include "session/Settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<QCoreApplication> MakeApplication(ApplicationKind kind, int& argc, char** argv) {
    switch (kind) {
    case ApplicationKind::Console:
        return std::make_unique<QCoreApplication>(argc, argv);
    case ApplicationKind::Headless:
    case ApplicationKind::Display:
        return std::make_unique<QGuiApplication>(argc, argv);
    case ApplicationKind::Desktop:
        break;
    }
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace

int main(int argc, char* argv[]) {
    QList<QByteArray> words;
    for (int i = 1; i < argc; ++i)
        words << QByteArray(argv[i]);
    const ApplicationKind kind = ChooseApplicationKind(words, HasDisplay());

    DisableWebSandboxWhenRoot();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (kind == ApplicationKind::Headless && HeadlessUsesOffscreenPlatform())
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    // The engine's report on its graphics set-up means nothing to a user of the command line.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));

    const std::unique_ptr<QCoreApplication> app = MakeApplication(kind, argc, argv);
    // Closing the browser window ends a hand-off, never the program.
    if (kind == ApplicationKind::Desktop)
        QGuiApplication::setQuitOnLastWindowClosed(false);
    // The window's names, so both programs share the web profile and its logins.
    QCoreApplication::setApplicationName(QStringLiteral("Vorlena"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vorlena"));

    PrepareConsole();
    QFile out;
    QFile error;
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    error.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    Console console(out, error, IsStandardErrorTerminal());

    const Settings settings = BuildSettings();
    const Timing timing;
    Shutdown shutdown;
    const InterruptWatcher interrupts(shutdown);
    HttpClient http(settings.userAgent, HttpClient::Proxy::System);
    QtLinkOpener desktopLinks;
    SilentLinkOpener noLinks;
    const bool display = kind == ApplicationKind::Display || kind == ApplicationKind::Desktop;

    int result = 0;
    {
        // Gone before the application object, or the profile's data is not written out.
        WebProfile web(UserWebProfileFolder(), settings.userAgent, http);
        CliPlatform platform{settings,
                             timing,
                             http,
                             shutdown,
                             web,
                             console,
                             display ? static_cast<LinkOpener&>(desktopLinks) : noLinks,
                             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                             kind == ApplicationKind::Desktop,
                             display};
        result = RunCommandLine(QCoreApplication::arguments(), platform);
    }
    return result;
}

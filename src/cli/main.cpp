// vorlena-lookup: the window's query, batch and report from the command line, on the core
// alone; the browser program does what needs a browser.
#include "browserline/ProcessBrowserLink.h"
#include "cli/CliCommands.h"
#include "cli/CliLanguage.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/ExitCodes.h"
#include "cli/NoFileChooser.h"
#include "cli/SilentLinkOpener.h"
#include "cli/StderrPrompts.h"
#include "platform/CodePage936.h"
#include "platform/ConsoleStream.h"
#include "platform/Display.h"
#include "platform/HttpClient.h"
#include "platform/InterruptWatcher.h"
#include "platform/Shutdown.h"
#include "platform/SystemLinkOpener.h"
#include "platform/Timing.h"
#include "platform/UserLanguage.h"
#include "platform/WebProfileFolder.h"
#include "session/ApplicationIdentity.h"
#include "session/Session.h"
#include "session/Settings.h"
#include "shell/SharedFiles.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace {

// Qt's own warnings mean nothing to a user of the command line and would break the progress
// line and the messages that scripts read.
void DropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

bool AskedForVerbose(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray word(argv[i]);
        if (word == "--")
            break;
        if (word == "--verbose")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool verbose = AskedForVerbose(argc, argv);
    if (!verbose)
        qInstallMessageHandler(DropQtMessage);

    QCoreApplication app(argc, argv);
    SetApplicationIdentity();
    SpeakUsersLanguage(app, UserInterfaceLanguages());

    ConsoleStream out(ConsoleStream::Channel::Output);
    ConsoleStream error(ConsoleStream::Channel::Error);
    // The progress line is redrawn only where the terminal or console takes escapes.
    Console console(out, error, error.AcceptsEscapes());
    console.SetErrorColumns([&error] { return error.Columns(); });
    if (const QString message = CheckCodePage936Converter(); !message.isEmpty()) {
        console.Error(u"vorlena-lookup: " + message + u'\n');
        return exit_code::Usage;
    }

    const Settings settings = BuildSettings();
    const Timing timing;
    Shutdown shutdown;
    const InterruptWatcher interrupts(shutdown);
    console.SetOnOutputClosed(
        [&shutdown] { shutdown.RequestForSignal(exit_code::kBrokenPipeSignal); });
    HttpClient http(settings.userAgent, HttpClient::Proxy::System);
    const QString profileFolder = UserWebProfileFolder();
    UseSharedFiles(http, settings, timing, shutdown, profileFolder); // --timeout's limit later
    SystemLinkOpener desktopLinks;
    SilentLinkOpener noLinks;
    const bool display = HasDisplay();

    // The core's links (a tutorial page, say) open nothing here; the workbook may.
    StderrPrompts prompts(console);
    NoFileChooser files;
    Session session({settings, timing, shutdown, http, prompts, files, noLinks},
                    {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                     profileFolder, BrowserProgramBesideThisProgram()});
    CommandLine cli{session, console, display ? static_cast<LinkOpener&>(desktopLinks) : noLinks,
                    display, display, verbose};
    return RunCommandLine(QCoreApplication::arguments(), cli);
}

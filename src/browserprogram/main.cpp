// vorlena-browser: the browser window, the hidden page and the web profile for the window and
// the command line, in a process of its own, so that neither of them loads a web engine and a
// fault of the engine takes neither with it. JSON lines on standard input and output; the end
// of standard input means the front end has gone.
#include "browserprogram/BrowserService.h"
#include "browserprogram/StdinLines.h"
#include "desktop/Appearance.h"
#include "desktop/QtLinkOpener.h"
#include "desktop/QtPrompts.h"
#include "desktop/QtTranslation.h"
#include "platform/Display.h"
#include "platform/InterruptWatcher.h"
#include "platform/Shutdown.h"
#include "session/ApplicationIdentity.h"
#include "web/EngineProcesses.h"
#include "web/WebSandbox.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char* argv[]) {
#ifdef Q_OS_WIN
    // Lines end in "\n" alone, and no byte of a page may end the input early.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    bool offscreen = false;
    for (int i = 1; i < argc; ++i)
        offscreen = offscreen || std::strcmp(argv[i], "--offscreen") == 0;
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // The hidden page draws nowhere, and where there is no display nothing else can.
    if (offscreen || !HasDisplay())
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
#endif
    DisableWebSandboxWhenRoot();
    ShareRenderersWithinASite();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    UseLayoutAppearance(); // the style and font the layout is tested with, on every platform
    LoadQtChineseTexts(app); // "确定", "取消" and the file dialog as the rest of the program speaks
    QApplication::setQuitOnLastWindowClosed(false); // the front end decides when this ends
    SetApplicationIdentity();

    Shutdown shutdown;
    const InterruptWatcher interrupts(shutdown);
    QtPrompts prompts(QStringLiteral("Vorlena商品类目查询"));
    QtLinkOpener links;
    int code = 0;
    {
        BrowserService service(
            [](const QByteArray& line) {
                std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
                std::fflush(stdout);
            },
            [](const QString& problem) {
                std::fprintf(stderr, "vorlena-browser: refused %s from the front end\n",
                             problem.toUtf8().constData());
            },
            prompts, links, shutdown);
        // Never destroyed: it may sit in a read that only the front end's end finishes, and a
        // thread object destroyed while its thread runs ends the program with an abort.
        auto* input = new StdinReader;
        QObject::connect(input, &StdinReader::received, &service, &BrowserService::Receive);
        QObject::connect(input, &StdinReader::endOfInput, &service, &BrowserService::EndOfInput);
        QObject::connect(
            &service, &BrowserService::finished, &app,
            [&code](int status) {
                code = status;
                QCoreApplication::exit(status);
            },
            Qt::QueuedConnection);
        // Asked to end by a signal: as if the front end had gone.
        QObject::connect(&shutdown, &Shutdown::requested, &service, &BrowserService::EndOfInput,
                         Qt::QueuedConnection);
        input->start();
        app.exec();
        input->disconnect(&service);
    }
    std::fflush(stdout);
    // Whatever the engine still runs must not keep the program alive.
    std::_Exit(code);
}

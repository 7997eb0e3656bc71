// vorlena-browser-helper: the browser work of the command line, in a process of its own,
// since the command line runs without a web engine. It reads one request on standard input,
// does it on the user's web profile and writes one reply on standard output.
#include "browser/BrowserWindow.h"
#include "desktop/Appearance.h"
#include "desktop/HiddenPageResolver.h"
#include "desktop/QtLinkOpener.h"
#include "desktop/QtPrompts.h"
#include "desktop/WebProfile.h"
#include "desktop/WebSandbox.h"
#include "fetch/BrowserHelperProtocol.h"
#include "fetch/HandOffToBrowser.h"
#include "platform/Display.h"
#include "platform/HttpClient.h"
#include "platform/InterruptWatcher.h"
#include "platform/Shutdown.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

namespace {

BrowserHelperReply Resolve(const BrowserHelperRequest& request, WebProfile& web,
                           Shutdown& shutdown) {
    HiddenPageResolver resolver(web, shutdown, request.timing);
    BrowserHelperReply reply;
    reply.location = resolver.ResolveThroughBrowser(request.address);
    return reply;
}

BrowserHelperReply ShowBrowserWindow(const BrowserHelperRequest& request, WebProfile& web,
                                     Shutdown& shutdown) {
    BrowserHelperReply reply;
    reply.session = request.session;
    QtPrompts prompts(QStringLiteral("Vorlena商品类目查询"));
    QtLinkOpener links;
    BrowserWindow window(reply.session, request.settings, prompts, links, web, shutdown);
    BrowserHandOff handOff(reply.session, window, shutdown, request.timing);
    reply.page = handOff.HandOffToBrowser(request.address);
    window.CloseBrowserWindow();
    return reply;
}

} // namespace

int main(int argc, char* argv[]) {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 2;
    const std::optional<BrowserHelperRequest> request = DecodeBrowserHelperRequest(input.readAll());
    if (!request) {
        std::fputs("vorlena-browser-helper: no valid request on standard input\n", stderr);
        return 2;
    }
    const bool window = request->kind == BrowserHelperRequest::Kind::HandOff;
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // The hidden page draws nowhere, and where there is no display nothing else can.
    if (!window || !HasDisplay())
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
#endif
    DisableWebSandboxWhenRoot();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    UseLayoutAppearance(); // the style and font the layout is tested with, on every platform
    QApplication::setQuitOnLastWindowClosed(false); // closing the window ends the hand-off
    QApplication::setApplicationName(QStringLiteral("Vorlena"));
    QApplication::setOrganizationName(QStringLiteral("Vorlena"));

    Shutdown shutdown;
    const InterruptWatcher interrupts(shutdown);
    HttpClient http(request->settings.userAgent, HttpClient::Proxy::System);
    http.UseCookieFile(ClientCookieFilePath(request->profileFolder));
    BrowserHelperReply reply;
    {
        // Gone before the client, whose cookie file then takes in what the pages set.
        WebProfile web(request->profileFolder, request->settings.userAgent, http);
        reply =
            window ? ShowBrowserWindow(*request, web, shutdown) : Resolve(*request, web, shutdown);
    }
    http.SaveCookies();
    const QByteArray bytes = EncodeBrowserHelperReply(reply);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
    return 0;
}

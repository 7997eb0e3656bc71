// The program as main() builds it, on settings from the command line and with the user's side
// recorded: it starts one command and, when the test says the command is waiting, quits the
// way the user would.
#include "app/Form1.h"
#include "support/TestRig.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cstdio>

namespace {

QString Required(const QCommandLineParser& parser, const QString& name) {
    const QString value = parser.value(name);
    if (value.isEmpty()) {
        std::fprintf(stderr, "missing --%s\n", qPrintable(name));
        std::exit(2);
    }
    return value;
}

void Quit(Form1& form, const QString& how) {
    if (how == u"close-box") {
        QCloseEvent event; // what the title bar's close box sends
        QCoreApplication::sendEvent(form.windowHandle(), &event);
    } else if (how == u"quit-button") {
        form.findChild<QPushButton*>(QStringLiteral("Command6"))->click();
    } else {
        QCoreApplication::quit(); // as a session logout does
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    for (const char* name : {"service", "address", "command", "list", "popups", "quit", "control",
                             "documents", "profile", "browser"})
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), u"value"_qs));
    parser.process(app);

    Settings settings = TestSettings(Required(parser, u"service"_qs));
    // The URL list takes only addresses on the marketplace's own host.
    if (const QUrl address(parser.value(u"address"_qs)); address.port() != -1)
        settings.marketDomainA = address.host() + u':' + QString::number(address.port());
    const Timing timing; // the program's own limits: nothing but the quit ends these waits soon
    Shutdown shutdown;
    HttpClient http(settings.userAgent, HttpClient::Proxy::None);
    RecordingPrompts prompts;
    RecordingLinkOpener links;
    ScriptedFileChooser files;
    files.next = {parser.value(u"list"_qs)};
    Session session({settings, timing, shutdown, http, prompts, files, links},
                    {Required(parser, u"documents"_qs), Required(parser, u"profile"_qs),
                     Required(parser, u"browser"_qs)});
    // As in main(): a quit that does not come through the window still ends every wait.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &shutdown, &Shutdown::Request);

    Form1 form(session);
    form.RunStartupSequence();
    form.show();

    QTcpSocket control;
    const QString quit = Required(parser, u"quit"_qs);
    QObject::connect(&control, &QTcpSocket::readyRead, &form, [&] {
        control.readAll();
        std::printf("quitting by %s\n", qPrintable(quit));
        std::fflush(stdout);
        Quit(form, quit);
    });
    control.connectToHost(QHostAddress::LocalHost, Required(parser, u"control"_qs).toUShort());

    const QString command = Required(parser, u"command"_qs);
    // Which browser program this window started, so the test can see that it went too.
    QTimer browserWatch;
    QObject::connect(&browserWatch, &QTimer::timeout, &form, [&] {
        if (const qint64 pid = form.BrowserProgram().ProcessId()) {
            std::printf("browser program %lld\n", static_cast<long long>(pid));
            std::fflush(stdout);
            browserWatch.stop();
        }
    });
    browserWatch.start(10);
    QTimer::singleShot(0, &form, [&] {
        if (parser.isSet(u"popups"_qs))
            form.Session().PopupCount = parser.value(u"popups"_qs);
        if (command == u"batch") {
            form.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        } else {
            form.findChild<QLineEdit*>(QStringLiteral("Text2"))
                ->setText(Required(parser, u"address"_qs));
            form.findChild<QPushButton*>(QStringLiteral("Command7"))->click();
        }
        std::printf("command ended\n");
        std::fflush(stdout);
    });
    const int status = app.exec();
    std::printf("event loop ended with %d\n", status);
    std::fflush(stdout);
    return status;
}

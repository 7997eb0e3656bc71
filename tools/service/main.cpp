// vorlena-service: the companion service on loopback, for the demo and the tests.
#include "CompanionService.h"

#include "BuildSettings.h"
#include "StandinConsole.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

// Checks the whole command line before the service is built, so a bad setting ends in FailWith's
// status 1 with nothing started. After a successful start, the status is that of the event loop.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Set before parsing because FailWith puts this name in front of its messages.
    QCoreApplication::setApplicationName(QStringLiteral("vorlena-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Companion service stand-in: rule table, version file, catalogue files, pages and "
        "wrong-category reports, on two loopback hosts."));
    parser.addHelpOption();
    // The default lies beside the executable, not in the working directory; applicationDirPath()
    // needs the application object above.
    const QCommandLineOption data(
        QStringLiteral("data"), QStringLiteral("Data folder (rule-table.txt, soft/)."),
        QStringLiteral("dir"),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
    // No default value here, since it depends on --data; isSet() below makes the choice.
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("SQLite file of the reports [DATA/reports.sqlite]."),
        QStringLiteral("file"));
    const QCommandLineOption hostA(
        QStringLiteral("host-a"), QStringLiteral("Host A, http://ADDRESS:PORT."),
        QStringLiteral("url"), QString::fromUtf16(build_settings::ServiceHostA));
    const QCommandLineOption hostB(
        QStringLiteral("host-b"), QStringLiteral("Host B, http://ADDRESS:PORT."),
        QStringLiteral("url"), QString::fromUtf16(build_settings::ServiceHostB));
    const QCommandLineOption login(QStringLiteral("login-page-url"),
                                   QStringLiteral("Sign-in page published as rule-table entry 17."),
                                   QStringLiteral("url"),
                                   QString::fromUtf16(build_settings::LoginPageUrl));
    const QCommandLineOption failHost(QStringLiteral("fail-host"),
                                      QStringLiteral("Make host a or b fail."),
                                      QStringLiteral("a|b"));
    const QCommandLineOption failMode(
        QStringLiteral("fail-mode"),
        QStringLiteral("How the failed host fails: unavailable (HTTP 503) or "
                       "refuse (not listening)."),
        QStringLiteral("mode"), QStringLiteral("unavailable"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Log every request to standard error."));
    parser.addOptions({data, database, hostA, hostB, login, failHost, failMode, verbose});
    // Ends the program itself on --help, an unknown option or a missing value, so the code below
    // sees only options that parsed.
    parser.process(app);
    // Catches stray words: in "--verbose a" the "a" is positional, because --verbose takes no
    // value.
    if (!parser.positionalArguments().isEmpty())
        return FailWith(QStringLiteral("unexpected argument ") +
                        parser.positionalArguments().first());

    ServiceOptions options;
    options.dataDir = QDir(parser.value(data)).absolutePath();
    // With "--data /srv/d" alone the reports go to /srv/d/reports.sqlite. A relative --database is
    // resolved against the working directory, not the data folder.
    options.databasePath = parser.isSet(database)
                               ? QDir(parser.value(database)).absolutePath()
                               : QDir(options.dataDir).filePath(QStringLiteral("reports.sqlite"));
    QString error;
    const auto a = ParseLoopbackEndpoint(parser.value(hostA), &error);
    if (!a)
        return FailWith(error);
    const auto b = ParseLoopbackEndpoint(parser.value(hostB), &error);
    if (!b)
        return FailWith(error);
    options.hostA = *a;
    options.hostB = *b;
    options.loginPageUrl = parser.value(login);
    options.failHost = parser.value(failHost);
    // Empty means that neither host fails. The comparison is case-sensitive, so "A" is refused.
    if (!options.failHost.isEmpty() && options.failHost != u"a" && options.failHost != u"b")
        return FailWith(QStringLiteral("--fail-host takes a or b"));
    // Checked even without --fail-host. "unavailable" assigns nothing and keeps the value failMode
    // has in a new ServiceOptions, so that initial value matters here.
    const QString mode = parser.value(failMode);
    if (mode == u"refuse")
        options.failMode = ServiceOptions::FailMode::Refuse;
    else if (mode != u"unavailable")
        return FailWith(QStringLiteral("--fail-mode takes unavailable or refuse"));
    options.verbose = parser.isSet(verbose);

    CompanionService service(options);
    if (!service.Start(&error))
        return FailWith(error);
    // Stays empty when no host is to fail; "--fail-host a --fail-mode refuse" gives " (host a
    // fails: refuse)".
    QString failing;
    if (!options.failHost.isEmpty())
        failing = u" (host " + options.failHost + u" fails: " + mode + u')';
    // Comes after Start() has succeeded and before exec() blocks, so a reader waiting for the
    // "ready" line is not released by a failed start.
    PrintText(stdout, u"vorlena-service: host A " + service.BaseUrlA() + u", host B " +
                          service.BaseUrlB() + failing + u"\nvorlena-service: data " +
                          options.dataDir + u", reports " + options.databasePath +
                          u"\nvorlena-service: ready\n");
    return app.exec();
}

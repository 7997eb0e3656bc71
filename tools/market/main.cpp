// vorlena-market: the demo marketplace on loopback, for the demo and the tests.
#include "DemoMarket.h"

#include "BuildSettings.h"
#include "StandinConsole.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

int main(int argc, char* argv[]) {
    // Has to exist before the options are built, because the default pages folder is taken from
    // applicationDirPath.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorlena-market"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Demo marketplace stand-in: offer pages, a verification check, a sign-in page and a "
        "script redirect, on two loopback domains."));
    parser.addHelpOption();
    const QCommandLineOption pages(
        QStringLiteral("pages"), QStringLiteral("Folder of the page templates and offers.tsv."),
        QStringLiteral("dir"),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pages")));
    const QCommandLineOption domainA(
        QStringLiteral("domain-a"), QStringLiteral("Domain A, ADDRESS:PORT."),
        QStringLiteral("host"), QString::fromUtf16(build_settings::MarketDomainA));
    const QCommandLineOption domainB(
        QStringLiteral("domain-b"), QStringLiteral("Domain B, ADDRESS:PORT."),
        QStringLiteral("host"), QString::fromUtf16(build_settings::MarketDomainB));
    const QCommandLineOption printUrls(QStringLiteral("print-demo-urls"),
                                       QStringLiteral("Print the demo offer addresses and exit."));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Log every request to standard error."));
    parser.addOptions({pages, domainA, domainB, printUrls, verbose});
    // Handles the help option and unknown options itself by printing a message and ending the
    // program, so the code below sees only options that were understood.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return FailWith(QStringLiteral("unexpected argument ") +
                        parser.positionalArguments().first());

    MarketOptions options;
    // Made absolute so that the start message names the real folder, whatever the working
    // directory.
    options.pagesDir = QDir(parser.value(pages)).absolutePath();
    QString error;
    // Both addresses are parsed before the market is built, so a malformed one ends the program
    // before a page is read.
    const auto a = ParseLoopbackEndpoint(parser.value(domainA), &error);
    if (!a)
        return FailWith(error);
    const auto b = ParseLoopbackEndpoint(parser.value(domainB), &error);
    if (!b)
        return FailWith(error);
    options.domainA = *a;
    options.domainB = *b;
    options.verbose = parser.isSet(verbose);

    // The options are copied, not moved, since the start message still needs pagesDir.
    DemoMarket market(options);
    // Loads without listening, so the addresses can be printed while another instance holds the
    // ports; they come from the options given here.
    if (parser.isSet(printUrls)) {
        if (!market.Load(&error))
            return FailWith(error);
        QString out;
        for (const auto& [note, address] : market.DemoAddresses())
            out += u"  " + address + u"   " + note + u'\n';
        PrintText(stdout, out);
        return 0;
    }
    if (!market.Start(&error))
        return FailWith(error);
    // Printed only once both domains listen, so a script that waits for "ready" can connect from
    // then on.
    PrintText(stdout, u"vorlena-market: domain A " + market.BaseUrlA() + u", domain B " +
                          market.BaseUrlB() + u", pages " + options.pagesDir +
                          u"\nvorlena-market: ready\n");
    // The event loop keeps the program, and with it the market object, alive after the start.
    return app.exec();
}

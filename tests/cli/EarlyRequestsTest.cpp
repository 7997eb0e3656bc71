// The command line sends some requests before their turn. For every case below it must print
// what the window shows and send what the window sends, give or take the two extras it may
// send: the command's rule table to host A when host A fails, and both catalogue files when
// the identifier turns out not numeric.
#include "CliRig.h"
#include "batch/BatchRun.h"
#include "batch/UrlListImport.h"
#include "batch/XlsxReadBack.h"
#include "batch/XlsxSpreadsheet.h"
#include "cli/ExitCodes.h"
#include "cli/SilentLinkOpener.h"
#include "lookup/SingleQuery.h"
#include "platform/CodePage936.h"
#include "report/WrongCategoryReport.h"
#include "shell/ServiceEndpoints.h"
#include "shell/Startup.h"

#include <QFile>
#include <QNetworkReply>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Offer identifiers shared by name with the data rows below: the first is looked up as a page on
// host A, the second on host B.
const QString kRestricted = QStringLiteral("628450017307");
const QString kRedirect = QStringLiteral("628450017308");

// Every request the client sent, as its original address, the random anti-cache numbers of
// the start-up exchange made alike.
class RequestLog : public QObject {
public:
    // Listens to the manager's finished signal, so a request enters the log when its reply ends,
    // not when it is sent. Make the log before the run it is to record, and read it only once the
    // replies have ended.
    explicit RequestLog(HttpClient& http) {
        // Passing this as the context ends the connection with the log, so a log can live for a
        // single run while the client goes on.
        connect(&http.Manager(), &QNetworkAccessManager::finished, this,
                [this](QNetworkReply* reply) {
                    // Only a query made up wholly of digits at the end of the address is replaced:
                    // s_ver.txt?48213 becomes s_ver.txt?N, while get_lm2.asp?na=5 stays as it is
                    // and is compared in full.
                    static const QRegularExpression random(QStringLiteral("\\?\\d+$"));
                    m_sent << reply->request().url().toString().replace(random, u"?N"_qs);
                });
    }
    // Sorts a copy, because early requests may finish in another order than the window's and only
    // which ones were sent, and how often, is compared.
    QStringList Sorted() const {
        QStringList sent = m_sent;
        sent.sort();
        return sent;
    }

private:
    QStringList m_sent;
};

// What `cli` sent beyond `window`; empty when `window` sent something `cli` did not.
std::optional<QStringList> Extras(QStringList cli, const QStringList& window) {
    // Each window request strikes out one equal entry, so repeats count. With cli a, a, b and
    // window a, b the result is a; with cli a and window a, a the second a is not found and the
    // result is nullopt.
    for (const QString& request : window) {
        const qsizetype at = cli.indexOf(request);
        if (at < 0)
            return std::nullopt;
        cli.removeAt(at);
    }
    return cli;
}

enum class Command { Query, Report, Batch };

// What one run leaves to compare. The exit code keeps its -1 for a batch, where neither way fills
// it in.
struct Outcome {
    QString printed;
    int exitCode = -1;
    QStringList sent;
};

} // namespace

// Each data row runs one command twice against the same rig, first through the core functions with
// a client of their own, then through the rig's command line. Both runs end in an Outcome, whose
// text, exit code and requests are then compared.
class EarlyRequestsTest : public QObject {
    Q_OBJECT

    QString WriteList(CliRig& cli) {
        // The list is written in code page 936 with CRLF line ends. The file closes as this method
        // returns, so the import that follows reads it complete.
        QString list;
        for (const auto& [note, address] : cli.market->DemoAddresses())
            list += address + u"\r\n";
        const QString path = cli.Folder(QStringLiteral("urls.txt"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(EncodeCodePage936(list));
        return path;
    }

    // Flattens a workbook to text so that two can be compared as strings. A read error takes the
    // place of the cells and so shows up in the comparison's message.
    static QString Cells(const QString& path) {
        const XlsxContent content = ReadXlsx(path);
        return content.error.isEmpty() ? CellListing(content.values).join(u'\n') : content.error;
    }

    // The window's way: the start-up exchange once, then the command's core, in order.
    Outcome AsTheWindow(CliRig& cli, Command command, const QString& argument) {
        // A client and a web folder apart from the rig's keep cookies gained here out of the
        // command line's run, which uses the folder named web. The page and its resolver build on
        // this client, so it is declared before them and destroyed after them.
        HttpClient http(cli.rig->settings.userAgent, HttpClient::Proxy::None);
        http.UseCookieFile(ClientCookieFilePath(cli.Folder(QStringLiteral("window-web"))),
                           cli.rig->shutdown);
        WebProfile web(cli.Folder(QStringLiteral("window-web")), cli.rig->settings.userAgent, http);
        HiddenPageResolver page(web, cli.rig->shutdown, cli.rig->timing);
        InProcessResolver resolver(page);
        Session context({cli.rig->settings, cli.rig->timing, cli.rig->shutdown, http,
                         cli.rig->prompts, cli.rig->files, cli.rig->links},
                        {});
        DecliningHandOff handOff;
        context.UseBrowser(handOff, resolver);
        Outcome outcome;
        {
            // Begun before the start-up exchange so that its requests count too; the command line
            // has to send them as well.
            RequestLog log(http);
            RunStartupExchange(context);
            switch (command) {
            case Command::Query: {
                const SingleQueryResult result = RunSingleQuery(context, argument);
                // Laid out exactly as the command prints it, each line with its line feed, since
                // the two texts are compared whole.
                outcome.printed = result.nameLine + u'\n' + result.categoryLine + u'\n';
                // The core returns no exit code, so the one expected of the command line is
                // derived from the result.
                outcome.exitCode = result.found ? exit_code::Success : exit_code::Negative;
                break;
            }
            case Command::Report: {
                const ReportOutcome result =
                    RunWrongCategoryReport(context, argument, ReportKind(false));
                outcome.printed = result.message + u'\n';
                outcome.exitCode = result.accepted ? exit_code::Success : exit_code::Negative;
                break;
            }
            case Command::Batch: {
                const QString folder = cli.Folder(QStringLiteral("window-book"));
                QDir().mkpath(folder);
                SilentLinkOpener noLinks;
                XlsxSpreadsheet sheet(folder, noLinks);
                // The last argument takes the messages of the run and drops them: a batch is
                // compared by the cells of its workbook.
                RunBatch(context, ImportUrlList(argument, cli.rig->settings, cli.rig->prompts),
                         sheet, [](const QString&) {});
                outcome.printed = Cells(sheet.WrittenPath());
                break;
            }
            }
            outcome.sent = log.Sorted();
        }
        return outcome;
    }

    Outcome AsTheCommandLine(CliRig& cli, Command command, const QString& argument) {
        Outcome outcome;
        // Attached to the rig's client, because the session that Run makes sends through that one.
        RequestLog log(cli.rig->http);
        switch (command) {
        case Command::Query:
            outcome.exitCode = cli.Run({QStringLiteral("query"), argument});
            outcome.printed = cli.Out();
            break;
        case Command::Report:
            outcome.exitCode = cli.Run({QStringLiteral("report"), argument});
            outcome.printed = cli.Out();
            break;
        case Command::Batch: {
            const QString book = cli.Folder(QStringLiteral("cli-book.xlsx"));
            // The exit code is dropped here, as the window's way has none to set against it.
            cli.Run({QStringLiteral("batch"), argument, QStringLiteral("--output"), book});
            outcome.printed = Cells(book);
            break;
        }
        }
        cli.rig->http.DropPrefetches(); // what was sent early and never taken is logged too
        outcome.sent = log.Sorted();
        return outcome;
    }

private Q_SLOTS:
    // The catalogue requests sent early carry the kept copy's validators like any other, and
    // the query prints what it printed with the files fetched whole.
    void earlyCatalogueRequestsCarryTheKeptValidators() {
        CliRig cli;
        QVERIFY2(cli.Start(), qPrintable(cli.startError));
        // Must come before the first run, whose answers become the copies that the second run asks
        // about.
        cli.rig->http.KeepCopies(cli.Folder(QStringLiteral("kept")),
                                 CatalogueFileUrls(cli.rig->settings), cli.rig->shutdown);
        QStringList seen; // "name If-None-Match status" for each catalogue answer
        connect(
            &cli.rig->http.Manager(), &QNetworkAccessManager::finished, this,
            [&seen](QNetworkReply* reply) {
                const QString name = reply->request().url().fileName();
                if (!name.startsWith(u"qomra_f"))
                    return;
                seen << name + u' ' +
                            QString::fromLatin1(reply->request().rawHeader("If-None-Match")) +
                            u' ' +
                            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toString();
            });
        const QString offer = cli.Offer(u"628450017301"_qs);

        QCOMPARE(cli.Run({QStringLiteral("query"), offer}), exit_code::Success);
        const QString whole = cli.Out();
        QVERIFY2(whole.contains(u"==>"), qPrintable(whole));
        seen.sort();
        // Two spaces, because the header between name and status is empty: the first run has no
        // copy yet to send a validator for.
        QCOMPARE(seen, (QStringList{u"qomra_f1.txt  200"_qs, u"qomra_f2.txt  200"_qs}));
        // Emptied so that the count below covers the second run alone.
        seen.clear();

        QCOMPARE(cli.Run({QStringLiteral("query"), offer}), exit_code::Success);
        QCOMPARE(cli.Out(), whole);
        seen.sort();
        // Checked before the loop, which would pass on an empty list.
        QCOMPARE(seen.size(), 2);
        for (const QString& answer : seen) {
            // Expects entries of the form qomra_f1.txt "tag" 304: a quoted validator straight
            // after the name, then Not Modified. An entry without a validator has no quote and
            // fails.
            QVERIFY2(answer.contains(u" \"") && answer.endsWith(u"\" 304"),
                     qPrintable(seen.join(u", ")));
        }
    }

    // The command travels as an int and is cast back in the test. A batch row leaves the offer
    // empty and takes its addresses from the market's demo list.
    void sameResultsAndRequestsAsTheWindow_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("offer"); // empty: the demo list
        QTest::addColumn<QString>("failHost");
        QTest::addColumn<bool>("domainB");
        QTest::newRow("query found")
            << int(Command::Query) << u"628450017301"_qs << QString() << false;
        QTest::newRow("query, domain B")
            << int(Command::Query) << u"628450017302"_qs << QString() << true;
        QTest::newRow("query not in the catalogue")
            << int(Command::Query) << u"628450017305"_qs << QString() << false;
        QTest::newRow("query, identifier not numeric")
            << int(Command::Query) << u"628450017306"_qs << QString() << false;
        QTest::newRow("query, host A failing")
            << int(Command::Query) << u"628450017301"_qs << u"a"_qs << false;
        QTest::newRow("query, restricted page")
            << int(Command::Query) << kRestricted << QString() << false;
        QTest::newRow("query, script redirect")
            << int(Command::Query) << kRedirect << QString() << true;
        QTest::newRow("report") << int(Command::Report) << u"628450017301"_qs << QString() << false;
        QTest::newRow("report, host A failing")
            << int(Command::Report) << u"628450017305"_qs << u"a"_qs << false;
        QTest::newRow("batch") << int(Command::Batch) << QString() << QString() << false;
        QTest::newRow("batch, host A failing")
            << int(Command::Batch) << QString() << u"a"_qs << false;
    }
    void sameResultsAndRequestsAsTheWindow() {
        QFETCH(int, command);
        QFETCH(QString, offer);
        QFETCH(QString, failHost);
        QFETCH(bool, domainB);
        CliRig cli;
        // Every row starts a rig of its own, so no cookies, files or service state pass from one
        // row to the next.
        QVERIFY2(cli.Start(failHost), qPrintable(cli.startError));
        const Command which = static_cast<Command>(command);
        const QString argument =
            which == Command::Batch ? WriteList(cli) : cli.Offer(offer, domainB);

        const Outcome window = AsTheWindow(cli, which, argument);
        const Outcome commandLine = AsTheCommandLine(cli, which, argument);
        QCOMPARE(commandLine.printed, window.printed);
        if (which != Command::Batch)
            QCOMPARE(commandLine.exitCode, window.exitCode);

        // The check on the next line returns from the test when there is no value, which is what
        // allows the loop below to dereference the optional.
        const std::optional<QStringList> extras = Extras(commandLine.sent, window.sent);
        QVERIFY2(extras, qPrintable(u"window: " + window.sent.join(u' ') + u"\ncli: " +
                                    commandLine.sent.join(u' ')));
        const QString hostA = cli.rig->settings.serviceHostA + u"/soft/qomra/";
        for (const QString& extra : *extras) {
            // Applies only in rows with a failing host. The version file can be matched exactly
            // because the log has already turned its number into N; the rule table's address is
            // matched up to na=, as its value depends on the offer.
            const bool ruleTableOnFailingA =
                !failHost.isEmpty() &&
                (extra.startsWith(hostA + u"get_lm2.asp?na=") || extra == hostA + u"s_ver.txt?N");
            // Matched by prefix, which covers both qomra_f1.txt and qomra_f2.txt, on host A only;
            // the same file asked of host B would fail the test.
            const bool catalogue = extra.startsWith(hostA + u"qomra_f");
            QVERIFY2(ruleTableOnFailingA || catalogue,
                     qPrintable(u"not allowed: " + extra + u"\nwindow: " + window.sent.join(u' ') +
                                u"\ncli: " + commandLine.sent.join(u' ')));
        }
    }
};

// Supplies the main whose scratch folder removes what the rigs leave behind, as CliRig turns off
// removal of its own folder. The moc include after it is needed because the Q_OBJECT class is
// declared in a source file.
VORLENA_WEB_TEST_MAIN(EarlyRequestsTest)
#include "EarlyRequestsTest.moc"

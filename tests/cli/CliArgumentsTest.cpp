#include "cli/CliArguments.h"

#include "cli/BatchCommand.h"
#include "cli/CategoryCommand.h"
#include "cli/QueryCommand.h"
#include "cli/ReportCommand.h"
#include "cli/SearchCommand.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

Q_DECLARE_METATYPE(CliParse::Outcome)

namespace {
QStringList Words(const char* line) {
    QStringList words{QStringLiteral("/usr/bin/vorlena-lookup")};
    const QString text = QString::fromUtf8(line);
    if (!text.isEmpty())
        words += text.split(u' ');
    return words;
}

// What a parsed command holds, in one shape for the rows of every command.
struct Given {
    QString command;
    QString argument; // address or URL list
    QStringList words;
    QString kind;
    QString output;
    bool json = false;
    bool all = false;
    bool open = false;
    bool browser = false;
};

Given GivenBy(const CliCommand& command) {
    Given given;
    given.command = command.Name();
    if (const auto* query = dynamic_cast<const QueryCommand*>(&command)) {
        given.argument = query->Given().addresses.value(0);
        given.words = query->Given().addresses;
        given.json = query->Given().json;
        given.browser = query->Given().browser;
    } else if (const auto* report = dynamic_cast<const ReportCommand*>(&command)) {
        given.argument = report->Given().address;
        given.kind = report->Given().kind;
        given.json = report->Given().json;
        given.browser = report->Given().browser;
    } else if (const auto* batch = dynamic_cast<const BatchCommand*>(&command)) {
        given.argument = batch->Given().urlListFile;
        given.output = batch->Given().outputPath;
        given.open = batch->Given().open;
        given.browser = batch->Given().browser;
    } else if (const auto* category = dynamic_cast<const CategoryCommand*>(&command)) {
        given.words = category->Given().ids;
        given.json = category->Given().json;
    } else if (const auto* search = dynamic_cast<const SearchCommand*>(&command)) {
        given.words = search->Given().texts;
        given.json = search->Given().json;
        given.all = search->Given().all;
    }
    return given;
}
} // namespace

class CliArgumentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commandsAndOptions_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("argument"); // address or URL list
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("json");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("browser");
        QTest::newRow("query") << "query http://a.test/offer/1.html" << u"query"_qs
                               << "http://a.test/offer/1.html"
                               << ""
                               << "" << false << false << false;
        QTest::newRow("query options before the address")
            << "query --json --browser http://a.test/offer/1.html" << u"query"_qs
            << "http://a.test/offer/1.html"
            << ""
            << "" << true << false << true;
        QTest::newRow("query options after the address")
            << "query http://a.test/offer/1.html --json" << u"query"_qs
            << "http://a.test/offer/1.html"
            << ""
            << "" << true << false << false;
        QTest::newRow("report kind 2 by default")
            << "report http://a.test/offer/1.html" << u"report"_qs << "http://a.test/offer/1.html"
            << "2"
            << "" << false << false << false;
        QTest::newRow("report kind 1") << "report --kind 1 http://a.test/offer/1.html --json"
                                       << u"report"_qs << "http://a.test/offer/1.html"
                                       << "1"
                                       << "" << true << false << false;
        QTest::newRow("report kind=2") << "report --kind=2 http://a.test/offer/1.html"
                                       << u"report"_qs << "http://a.test/offer/1.html"
                                       << "2"
                                       << "" << false << false << false;
        QTest::newRow("batch") << "batch list.txt" << u"batch"_qs << "list.txt"
                               << ""
                               << "" << false << false << false;
        QTest::newRow("batch with everything")
            << "batch --output out/r.xlsx --open --browser 网址.txt" << u"batch"_qs << "网址.txt"
            << ""
            << "out/r.xlsx" << false << true << true;
        QTest::newRow("an address after --") << "query -- -x" << u"query"_qs << "-x"
                                             << ""
                                             << "" << false << false << false;
    }
    void commandsAndOptions() {
        QFETCH(QString, line);
        QFETCH(QString, command);
        QFETCH(QString, argument);
        QFETCH(QString, kind);
        QFETCH(QString, output);
        QFETCH(bool, json);
        QFETCH(bool, open);
        QFETCH(bool, browser);
        const CliParse parse = ParseCliArguments(Words(line.toUtf8().constData()));
        QCOMPARE(parse.outcome, CliParse::Outcome::Run);
        QVERIFY2(parse.text.isEmpty(), qPrintable(parse.text));
        QVERIFY(parse.invocation.command);
        const Given run = GivenBy(*parse.invocation.command);
        QCOMPARE(run.command, command);
        QCOMPARE(run.argument, argument);
        QCOMPARE(run.kind, kind);
        QCOMPARE(run.output, output);
        QCOMPARE(run.json, json);
        QCOMPARE(run.open, open);
        QCOMPARE(run.browser, browser);
    }

    void commandsOverSeveralArguments_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("json");
        QTest::addColumn<bool>("all");
        QTest::newRow("query, two addresses")
            << "query http://a.test/offer/1.html --json http://a.test/offer/2.html" << u"query"_qs
            << QStringList{u"http://a.test/offer/1.html"_qs, u"http://a.test/offer/2.html"_qs}
            << true << false;
        QTest::newRow("query, standard input")
            << "query -" << u"query"_qs << QStringList{u"-"_qs} << false << false;
        QTest::newRow("category") << "category 1031910 50012 --json" << u"category"_qs
                                  << QStringList{u"1031910"_qs, u"50012"_qs} << true << false;
        QTest::newRow("search") << "search --all 女装 Dress" << u"search"_qs
                                << QStringList{u"女装"_qs, u"Dress"_qs} << false << true;
    }
    void commandsOverSeveralArguments() {
        QFETCH(QString, line);
        QFETCH(QString, command);
        QFETCH(QStringList, words);
        QFETCH(bool, json);
        QFETCH(bool, all);
        const CliParse parse = ParseCliArguments(Words(line.toUtf8().constData()));
        QCOMPARE(parse.outcome, CliParse::Outcome::Run);
        QVERIFY(parse.invocation.command);
        const Given run = GivenBy(*parse.invocation.command);
        QCOMPARE(run.command, command);
        QCOMPARE(run.words, words);
        QCOMPARE(run.json, json);
        QCOMPARE(run.all, all);
        QVERIFY(!run.browser);
    }

    // The message is what follows the program's name at the start of the text, and the hint is its
    // last line. The hint names a command's own help once that command was recognised, and the
    // program's help before that.
    void usageErrors_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("hint");
        // The empty line becomes a list with just the program's path in it.
        QTest::newRow("nothing") << ""
                                 << "no command given"
                                 << "Try 'vorlena-lookup --help'.";
        QTest::newRow("unknown command") << "lookup x"
                                         << "unknown command 'lookup'"
                                         << "Try 'vorlena-lookup --help'.";
        // With no command read yet, --json has no command to belong to, so it is unknown although
        // query would accept it.
        QTest::newRow("option before the command") << "--json query x"
                                                   << "unknown option '--json'"
                                                   << "Try 'vorlena-lookup --help'.";
        QTest::newRow("no address") << "query"
                                    << "query takes at least one URL, 0 given"
                                    << "Try 'vorlena-lookup query --help'.";
        // Standard input can't be mixed with addresses; "-" has to be the one operand.
        QTest::newRow("standard input and addresses") << "query - http://a.test/offer/1.html"
                                                      << "- (standard input) stands alone"
                                                      << "Try 'vorlena-lookup query --help'.";
        QTest::newRow("two URL lists") << "batch a.txt b.txt"
                                       << "batch takes one FILE, 2 given"
                                       << "Try 'vorlena-lookup batch --help'.";
        QTest::newRow("category ID not digits") << "category 1031910 x1"
                                                << "an ID is decimal digits, not 'x1'"
                                                << "Try 'vorlena-lookup category --help'.";
        QTest::newRow("search --browser") << "search --browser 裙"
                                          << "unknown option '--browser'"
                                          << "Try 'vorlena-lookup search --help'.";
        // An option is judged by the command it is typed after: --kind is known to report and
        // unknown to query.
        QTest::newRow("option of another command") << "query --kind 1 http://a.test/offer/1.html"
                                                   << "unknown option '--kind'"
                                                   << "Try 'vorlena-lookup query --help'.";
        QTest::newRow("kind 3") << "report --kind 3 http://a.test/offer/1.html"
                                << "--kind takes 1 or 2, not '3'"
                                << "Try 'vorlena-lookup report --help'.";
        // "--kind=" does give a value, an empty one, so it gets the message for a wrong value. The
        // next row but one step away, --kind as the last word, has no value at all and gets a
        // different message.
        QTest::newRow("kind empty") << "report --kind= http://a.test/offer/1.html"
                                    << "--kind takes 1 or 2, not ''"
                                    << "Try 'vorlena-lookup report --help'.";
        QTest::newRow("kind without value") << "report http://a.test/offer/1.html --kind"
                                            << "Missing value after '--kind'"
                                            << "Try 'vorlena-lookup report --help'.";
        QTest::newRow("json on batch") << "batch --json list.txt"
                                       << "unknown option '--json'"
                                       << "Try 'vorlena-lookup batch --help'.";
        // An empty path is refused while parsing, before a batch could do its work and have
        // nowhere to write.
        QTest::newRow("empty output") << "batch --output= list.txt"
                                      << "--output needs a path"
                                      << "Try 'vorlena-lookup batch --help'.";
        QTest::newRow("no list") << "batch --open"
                                 << "batch takes one FILE, 0 given"
                                 << "Try 'vorlena-lookup batch --help'.";
        QTest::newRow("deadline not a number")
            << "query --deadline soon http://a.test/offer/1.html"
            << "--deadline takes a number of seconds above 0, not 'soon'"
            << "Try 'vorlena-lookup query --help'.";
        QTest::newRow("deadline on search") << "search --deadline 3 裙"
                                            << "unknown option '--deadline'"
                                            << "Try 'vorlena-lookup search --help'.";
        // The echo keeps the single dash, so the message shows the option as the user typed it.
        QTest::newRow("short option as typed") << "query -b http://a.test/offer/1.html"
                                               << "unknown option '-b'"
                                               << "Try 'vorlena-lookup query --help'.";
        // What was typed is echoed, and escapes in it never reach the terminal.
        QTest::newRow("command with escapes") << "\x1b[2J\x1b]0;pwned\x07"
                                              << "unknown command '\uFFFD[2J\uFFFD]0;pwned\uFFFD'"
                                              << "Try 'vorlena-lookup --help'.";
        // The escape character becomes one U+FFFD and the printable "[2J" after it stays: "1",
        // ESC, "[2J" is shown as 1, the replacement character, [2J.
        QTest::newRow("category ID with escapes") << "category 1\x1b[2J"
                                                  << "an ID is decimal digits, not '1\uFFFD[2J'"
                                                  << "Try 'vorlena-lookup category --help'.";
        QTest::newRow("timeout with escapes")
            << "query --timeout \x1b[2J http://a.test/offer/1.html"
            << "--timeout takes a number of seconds above 0, not '\uFFFD[2J'"
            << "Try 'vorlena-lookup query --help'.";
        // The bytes C2 9B are the UTF-8 form of U+009B, a control character above ASCII. The
        // literal is broken after \x9b because a hex escape takes as many hex digits as follow,
        // and the "2" would become part of it.
        QTest::newRow("kind with escapes") << "report --kind \xc2\x9b"
                                              "2J http://a.test/offer/1.html"
                                           << "--kind takes 1 or 2, not '\uFFFD2J'"
                                           << "Try 'vorlena-lookup report --help'.";
        QTest::newRow("option with escapes") << "query --x\x1b[2J http://a.test/offer/1.html"
                                             << "unknown option '--x\uFFFD[2J'"
                                             << "Try 'vorlena-lookup query --help'.";
    }
    // Checks the two ends of the text and leaves what stands between them free, so a message may
    // carry more detail without breaking a row.
    void usageErrors() {
        QFETCH(QString, line);
        QFETCH(QString, message);
        QFETCH(QString, hint);
        const CliParse parse = ParseCliArguments(Words(line.toUtf8().constData()));
        QCOMPARE(parse.outcome, CliParse::Outcome::UsageError);
        QVERIFY2(parse.text.startsWith(u"vorlena-lookup: " + message), qPrintable(parse.text));
        QVERIFY2(parse.text.endsWith(hint + u'\n'), qPrintable(parse.text));
        // Besides the newline, no character below 0x20 and none from 0x7F to 0x9F may appear,
        // which covers both ranges of control characters and DEL. U+FFFD, the replacement, lies
        // outside them and passes.
        for (const QChar c : parse.text)
            QVERIFY2(c == u'\n' ||
                         (c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() > 0x9F)),
                     qPrintable(parse.text));
    }

    // The mentions are samples, not the whole help. The exit code lines include the two spaces
    // before and after the number, so they also fix the layout that helpListsTheManualsExitCodes
    // searches for.
    void helpOnEveryCommand_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("program") << "--help"
                                 << "Usage: vorlena-lookup COMMAND"
                                 << QStringList{u"query"_qs, u"report"_qs, u"batch"_qs,
                                                u"Exit codes"_qs};
        QTest::newRow("program, short")
            << "-h"
            << "Usage: vorlena-lookup COMMAND" << QStringList{u"query"_qs};
        QTest::newRow("query") << "query --help"
                               << "Usage: vorlena-lookup query [options] URL"
                               << QStringList{u"--json"_qs, u"--browser"_qs, u"Exit codes:"_qs,
                                              u"  2  "_qs};
        QTest::newRow("report") << "report -h"
                                << "Usage: vorlena-lookup report [options] URL"
                                << QStringList{u"--kind <1|2>"_qs, u"--json"_qs,
                                               u"提交网址成功！"_qs,
                                               u"  1  the report was not accepted"_qs};
        QTest::newRow("batch") << "batch --help"
                               << "Usage: vorlena-lookup batch [options] FILE"
                               << QStringList{u"--output <PATH.xlsx|PATH.csv>"_qs,
                                              u"--timeout <SECONDS>"_qs,
                                              u"--open"_qs,
                                              u"--browser"_qs,
                                              u"  0  the file was written"_qs,
                                              u"  128+N  interrupted"_qs};
        // Help is answered before the operands are judged, so a user who has the rest of the line
        // wrong still gets it.
        QTest::newRow("help wins over a bad argument count")
            << "query --help a b"
            << "Usage: vorlena-lookup query" << QStringList{u"--json"_qs};
    }
    void helpOnEveryCommand() {
        QFETCH(QString, line);
        QFETCH(QString, usage);
        QFETCH(QStringList, mentions);
        const CliParse parse = ParseCliArguments(Words(line.toUtf8().constData()));
        QCOMPARE(parse.outcome, CliParse::Outcome::Help);
        QVERIFY2(parse.text.startsWith(usage), qPrintable(parse.text));
        for (const QString& mention : mentions)
            QVERIFY2(parse.text.contains(mention), qPrintable(mention + u" in\n" + parse.text));
        // The usage line names the program, not the path it was started from.
        QVERIFY(!parse.text.contains(u"/usr/bin"));
    }

    // Each command's help lists every exit status that the manual's table lists.
    void helpListsTheManualsExitCodes_data() {
        QTest::addColumn<QString>("command");
        // The command serves as row name and as data. A new command needs its name added here, or
        // its help is not compared with the manual.
        for (const char* command : {"query", "report", "batch", "category", "search"})
            QTest::newRow(command) << QString::fromLatin1(command);
    }
    void helpListsTheManualsExitCodes() {
        QFETCH(QString, command);
        // The macro has to expand to a string literal, since QStringLiteral accepts nothing else.
        QFile manual(QStringLiteral(VORLENA_CLI_MANUAL));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(manual.readAll());
        // The heading is the anchor in the manual; if it is reworded, the check on the next line
        // fails rather than the test passing with no codes.
        const qsizetype table = text.indexOf(u"### Exit codes");
        QVERIFY(table >= 0);
        QStringList codes;
        // Matches a table row whose first cell starts with a digit, so the header row and the row
        // of dashes are passed over. MultilineOption lets ^ match at each line start, not just at
        // the start of the text.
        static const QRegularExpression row(QStringLiteral("^\\| ([0-9][0-9 +N]*) \\|"),
                                            QRegularExpression::MultilineOption);
        // Cuts the text from the heading to the first blank line after the row for 0. The search
        // for the blank line starts at that row because one found from the heading could be the
        // gap above the table.
        auto rows = row.globalMatch(
            text.mid(table, text.indexOf(u"\n\n", text.indexOf(u"| 0 |", table)) - table));
        // Spaces go, so a cell written "128 + N" becomes "128+N", the form the help uses.
        while (rows.hasNext())
            codes << rows.next().captured(1).remove(u' ');
        // Without a lower bound, a pattern that matched nothing would leave the loop below empty
        // and the test green.
        QVERIFY2(codes.size() >= 5, qPrintable(codes.join(u' ')));
        const CliParse parse =
            ParseCliArguments(Words((command + u" --help").toUtf8().constData()));
        // The line start and the spaces on both sides make the match exact: the code 1 is not
        // found in the line for 128+N.
        for (const QString& code : codes)
            QVERIFY2(parse.text.contains(u"\n  " + code + u"  "),
                     qPrintable(code + u" in\n" + parse.text));
    }

    void timeoutOption_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qint64>("milliseconds"); // -1: a usage error
        QTest::newRow("query, whole seconds")
            << "query --timeout 30 http://a.test/offer/1.html" << qint64(30000);
        // Fractions are kept to the millisecond: 0.25 s is 250 ms.
        QTest::newRow("report, fraction")
            << "report --timeout=0.25 http://a.test/offer/1.html" << qint64(250);
        QTest::newRow("batch") << "batch list.txt --timeout 5" << qint64(5000);
        QTest::newRow("zero") << "batch list.txt --timeout 0" << qint64(-1);
        QTest::newRow("negative") << "batch list.txt --timeout -1" << qint64(-1);
        QTest::newRow("not a number") << "batch list.txt --timeout soon" << qint64(-1);
        // "inf" reads as a valid floating-point number, so refusing it takes a check of its own
        // beyond the conversion.
        QTest::newRow("infinity") << "batch list.txt --timeout inf" << qint64(-1);
        // A day is 24 * 60 * 60 = 86400 s, so this is the first whole second past the limit.
        QTest::newRow("over a day") << "batch list.txt --timeout 86401" << qint64(-1);
        QTest::newRow("empty") << "batch list.txt --timeout=" << qint64(-1);
    }
    void timeoutOption() {
        QFETCH(QString, line);
        QFETCH(qint64, milliseconds);
        const CliParse parse = ParseCliArguments(Words(line.toUtf8().constData()));
        if (milliseconds < 0) {
            QCOMPARE(parse.outcome, CliParse::Outcome::UsageError);
            // Either message will do, because the "-1" of the negative row may be read as an
            // option of its own instead of as the value of --timeout.
            QVERIFY2(parse.text.contains(u"--timeout takes a number of seconds above 0") ||
                         parse.text.contains(u"unknown option"),
                     qPrintable(parse.text));
            return;
        }
        QCOMPARE(parse.outcome, CliParse::Outcome::Run);
        // An unset timeout turns into -1 here, which no row that gets this far expects, so it
        // shows as a plain mismatch.
        QCOMPARE(parse.invocation.timeout.value_or(std::chrono::milliseconds(-1)).count(),
                 milliseconds);
    }

    // The limit lowers the short fetch and the redirect wait but never raises them, while the
    // normal fetch takes the limit itself in both cases tried here.
    void timeoutBoundsEveryFetchWait() {
        using namespace std::chrono_literals;
        const Timing window; // 5 s at start-up, 60 s otherwise, 60 s redirect, 30 min hand-off
        // 2 s is below all three waits, 5 s, 60 s and 60 s, so each of them drops to 2 s.
        const Timing tight = TimingWithFetchLimit(window, 2s);
        QCOMPARE(tight.shortFetch, std::chrono::milliseconds(2s));
        QCOMPARE(tight.normalFetch, std::chrono::milliseconds(2s));
        QCOMPARE(tight.resolve, std::chrono::milliseconds(2s));
        QCOMPARE(tight.handOff, window.handOff); // the user at the window takes their time
        // The bound on an answer's size is not a wait and passes through unchanged.
        QCOMPARE(tight.maxAnswerBytes, window.maxAnswerBytes);
        // A longer limit than the window's start-up wait lengthens the normal fetch only.
        const Timing loose = TimingWithFetchLimit(window, 120s);
        // With 120 s the short fetch stays at 5 s and the redirect at 60 s, the smaller value in
        // each case; the normal fetch goes from 60 s to 120 s.
        QCOMPARE(loose.shortFetch, window.shortFetch);
        QCOMPARE(loose.normalFetch, std::chrono::milliseconds(120s));
        QCOMPARE(loose.resolve, window.resolve);
    }

    void version() {
        const CliParse parse = ParseCliArguments(Words("--version"));
        QCOMPARE(parse.outcome, CliParse::Outcome::Version);
        // The whole text is compared, newline included, so a new version number has to be entered
        // here too.
        QCOMPARE(parse.text, u"vorlena-lookup 2.0\n");
    }
};

// Parsing needs no window, so the main creates a QCoreApplication and runs without a display. The
// moc file is included after it because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same file.
QTEST_GUILESS_MAIN(CliArgumentsTest)
#include "CliArgumentsTest.moc"

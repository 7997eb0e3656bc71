// category, search, the query over several addresses and the limits of what a run sends early,
// run in this process against scriptable loopback servers: the service (rule table, version
// file, catalogue) and a market.
#include "CatalogueEncoder.h"
#include "cli/CliCommands.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/ExitCodes.h"
#include "cli/NoFileChooser.h"
#include "cli/SilentLinkOpener.h"
#include "cli/StderrPrompts.h"
#include "lookup/SingleQuery.h"
#include "platform/CodePage936.h"
#include "shell/Startup.h"
#include "support/Recorders.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The marker <meta offer and the keys "cid" and "subject" named in this table are the ones
// ServeOffer writes into its pages. Change either side alone and the pages stop yielding a name
// and a category.
const QByteArray kRuleTable =
    EncodeCodePage936(u"qomra#0#<meta offer#5#\"cid\":#6#,#7#\"subject\":\"#8##9#\"#10#"_qs);
// Routes and RequestsFor go by the path alone. A query such as ?t=... stays out of these constants
// and is checked separately, through target or query.
const QByteArray kRuleTablePath = "/soft/qomra/get_lm2.asp";
const QByteArray kPrefixPath = "/soft/qomra/qomra_f1.txt";
const QByteArray kCategoryPath = "/soft/qomra/qomra_f2.txt";

// Each row serves a case: 1 and 2 share a parent path and the sign 裙, 3 holds a backslash that is
// shown as 、, 4 and 5 differ in the case of Tent and TENT, and 6 holds "error", which makes it
// count as not found. The ID 424242 must stay out, because offer 2 relies on its having no
// category.
const QList<CategoryRow> kRows = {
    {1, u"1031910"_qs, u"服装^女装^连衣裙"_qs},       {2, u"1031911"_qs, u"服装^女装^半身裙"_qs},
    {3, u"50012"_qs, u"数码^手机\\配件^贴膜"_qs},     {4, u"23"_qs, u"Outdoor^Camping^Tent"_qs},
    {5, u"123"_qs, u"Outdoor^Camping^TENT poles"_qs}, {6, u"777"_qs, u"测试^error类目"_qs},
};

// A closing newline leaves an empty last piece after the split, so "a\nb\n" gives two lines and
// not three. Only that one piece is dropped: a blank line within the output still counts.
QList<QByteArray> Lines(const QByteArray& out) {
    QList<QByteArray> lines = out.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A line that does not parse gives an empty object, so the caller's comparison is what fails the
// test. The warning only puts the raw line into the log.
QJsonObject Object(const QByteArray& line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("not JSON: %s", line.constData());
    return document.object();
}

// The window's way: the start-up exchange, then the query, each request in its turn.
QString QueryAsTheWindow(const Settings& settings, const Timing& timing, const QString& address) {
    // A rig and session of its own, so nothing the command's run holds can leak into the result it
    // is compared with. Only settings and timing are shared.
    TestRig window(settings, timing);
    Session& context = window.session;
    RunStartupExchange(context);
    const SingleQueryResult result = RunSingleQuery(context, address);
    // Laid out as the command prints a single address, two lines without the blank line that
    // follows each result of a list, so the string can be compared with Out() directly.
    return result.nameLine + u'\n' + result.categoryLine + u'\n';
}

} // namespace

// Each test hands arguments to Run, which carries out the whole command in this process, then
// checks four things: the exit code, standard output, standard error and the requests the two
// loopback servers recorded. init builds new servers and a new rig for every test and data row, so
// routes, timing and a requested shutdown do not carry over. Tests change routes or m_rig->timing
// before they call Run.
class CliCatalogueCommandsTest : public QObject {
    Q_OBJECT

    TestHttpServer* m_service = nullptr;
    // Plays the market for all offers. The market's host name is only a part of the path here, the
    // real host being the loopback address.
    TestHttpServer* m_market = nullptr;
    // Holds the settings, timing, shutdown and HTTP client that Run passes to its session. A test
    // that needs other settings replaces the whole rig and must set the timing afterwards, on the
    // new one.
    std::unique_ptr<TestRig> m_rig;
    // One folder for the whole test object, not renewed by init, so the tests give their files
    // different names (urls.txt, slow.txt, many.txt).
    QTemporaryDir m_folder;
    // Filled by the latest Run only, since each Run clears both output buffers first.
    QByteArray m_out;
    QByteArray m_error;
    QByteArray m_input;
    RecordingLinkOpener m_links;

    // A second call takes the place of the catalogue that init served, because the routes are set
    // again for the same two paths. Both files come from one Publish call, so they belong
    // together. The check returns from this helper only, not from the test that called it.
    void ServeCatalogue(const QList<CategoryRow>& rows) {
        const PublishedCatalogue catalogue = CatalogueEncoder().Publish(rows);
        QVERIFY2(catalogue.error.isEmpty(), qPrintable(catalogue.error));
        m_service->Route(kPrefixPath, TestResponse::Ok(catalogue.prefixFile));
        m_service->Route(kCategoryPath, TestResponse::Ok(catalogue.categoryFile));
    }
    QString Offer(const QString& id) const {
        return m_market->BaseUrl() + u"/market-a.vorlena.test/offer/" + id + u".html";
    }
    QByteArray OfferPath(const QString& id) const {
        return "/market-a.vorlena.test/offer/" + id.toUtf8() + ".html";
    }
    // cid goes in as a bare JSON number and name is not escaped, so a name must hold no quote or
    // backslash. Calling it again for the same ID replaces the page, which is how tests make one
    // of init's offers slow.
    void ServeOffer(const QString& id, const QString& cid, const QString& name, int delayMs = 0) {
        TestResponse page = TestResponse::Ok(
            EncodeCodePage936(u"<meta offer>{\"cid\":" + cid + u",\"subject\":\"" + name + u"\"}"));
        page.delayMs = delayMs;
        m_market->Route(OfferPath(id), page);
    }
    // The requests of the command's own rule table (the start-up's has no t value).
    qsizetype CommandRuleTables() const {
        // Both rule tables are fetched from the same path, so counting by path alone would add the
        // start-up's request to the command's own.
        qsizetype n = 0;
        for (const ReceivedRequest& request : m_service->RequestsFor(kRuleTablePath))
            n += request.query.contains("&t=19225121") ? 1 : 0;
        return n;
    }

    // Every call makes a new session on the same rig, as a new start of the program would. Output
    // is cleared between calls but the servers' request records are not: a test that runs twice
    // and counts requests has to clear them itself. The default input is empty, so a command
    // reading "-" would meet its end at once.
    int Run(const QStringList& arguments, const QByteArray& input = {}) {
        m_out.clear();
        m_error.clear();
        // The buffer below reads straight from this member, so the bytes must be in place before
        // it is opened and stay unchanged until the command ends.
        m_input = input;
        QBuffer out(&m_out);
        QBuffer error(&m_error);
        QBuffer in(&m_input);
        out.open(QIODevice::WriteOnly);
        error.open(QIODevice::WriteOnly);
        in.open(QIODevice::ReadOnly);
        // Locals are destroyed in reverse order, so the buffers, console, prompts and link opener
        // declared before the session all outlive it.
        Console console(out, error, false);
        StderrPrompts prompts(console);
        NoFileChooser files;
        SilentLinkOpener noLinks;
        // The shutdown passed in is the rig's, which lets a test interrupt a running command
        // through m_rig->shutdown. The document folder lies in the temporary folder, away from the
        // user's own.
        Session session(
            {m_rig->settings, m_rig->timing, m_rig->shutdown, m_rig->http, prompts, files, noLinks},
            {m_folder.filePath(QStringLiteral("documents")), QString(), QString()});
        // Two link openers are in use: the command line gets the recording one, the session above
        // the silent one. The input buffer stands in for standard input.
        CommandLine cli{.session = session, .console = console, .desktop = m_links, .input = &in};
        // The program's name goes first, as in a real argument list, so tests write only what
        // follows it.
        return RunCommandLine(QStringList{QStringLiteral("vorlena-lookup")} + arguments, cli);
    }
    QString Out() const { return QString::fromUtf8(m_out); }
    QString Error() const { return QString::fromUtf8(m_error); }

private Q_SLOTS:
    // Qt Test calls this before each data row as well as before each plain test, so every row
    // starts with fresh servers and no recorded requests.
    void init() {
        m_service = new TestHttpServer(this);
        m_market = new TestHttpServer(this);
        // Must come before the rig is made and before any call of Offer, since both are built from
        // the addresses the servers listen on.
        QVERIFY(m_service->Listen() && m_market->Listen());
        m_service->Route(kRuleTablePath, TestResponse::Ok(kRuleTable));
        m_service->Route("/soft/qomra/s_ver.txt", TestResponse::Ok("2.0"));
        ServeCatalogue(kRows);
        // The three standard outcomes: offer 1 has a category, offer 2 has an ID the catalogue
        // lacks, and offer 3 has a path with a backslash. Many expected texts below depend on
        // these names and IDs.
        ServeOffer(u"1"_qs, u"1031910"_qs, u"夏季连衣裙"_qs);
        ServeOffer(u"2"_qs, u"424242"_qs, u"保温杯"_qs);
        ServeOffer(u"3"_qs, u"50012"_qs, u"贴膜"_qs);
        // Host B is a closed port.
        m_rig = std::make_unique<TestRig>(TestSettings(m_service->BaseUrl()));
        // With the market's host and port as the domain, a URL list keeps the addresses made by
        // Offer and passes over those of other hosts, such as elsewhere.test in the test of the
        // cap.
        m_rig->settings.marketDomainA = m_market->HostAndPort(); // the URL list takes only its host
    }
    // The rig goes first, so its HTTP client is gone before the servers it talked to. The servers
    // are deleted by hand because their parent is the test object, which would keep them listening
    // until all tests are over.
    void cleanup() {
        m_rig.reset();
        delete m_service;
        delete m_market;
    }

    void categoryPrintsTheWindowsPaths_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("one") << QStringList{u"1031910"_qs} << u"服装==>女装==>连衣裙\n"_qs
                             << exit_code::Success;
        // The IDs are given in another order than the catalogue holds them, which shows that the
        // output follows the arguments.
        QTest::newRow("several, a backslash as 、")
            << QStringList{u"50012"_qs, u"1031910"_qs}
            << u"数码==>手机、配件==>贴膜\n服装==>女装==>连衣裙\n"_qs << exit_code::Success;
        // One unknown ID turns the exit code to Negative, yet the IDs before and after it are
        // still printed, with the notice in its place.
        QTest::newRow("one missing")
            << QStringList{u"1031910"_qs, u"424242"_qs, u"23"_qs}
            << u"服装==>女装==>连衣裙\n没找到该商品类目\nOutdoor==>Camping==>Tent\n"_qs
            << exit_code::Negative;
        // Held by the catalogue, but shown and counted as the query counts a path with "error".
        QTest::newRow("a path with error")
            << QStringList{u"777"_qs} << u"没找到该商品类目\n"_qs << exit_code::Negative;
    }
    void categoryPrintsTheWindowsPaths() {
        QFETCH(QStringList, ids);
        QFETCH(QString, lines);
        QFETCH(int, exitCode);
        QCOMPARE(Run(QStringList{u"category"_qs} + ids), exitCode);
        QCOMPARE(Out(), lines);
        // Holds for the rows with an unknown ID too: the notice is a result on standard output,
        // not an error message.
        QCOMPARE(Error(), QString());
        // The query's two catalogue requests and nothing else: no start-up exchange.
        QCOMPARE(m_service->Requests().size(), 2);
        // The order counts as well as the number: first the prefix file, then the category file,
        // and two requests in all whether one ID is asked for or three.
        QCOMPARE(m_service->Requests().at(0).target, kPrefixPath + "?t=12413221");
        QCOMPARE(m_service->Requests().at(1).target, kCategoryPath + "?t=12413221");
    }

    void categoryJsonOneObjectALine() {
        // The ID 9 is in no row, so the run ends as Negative although the first ID was found.
        QCOMPARE(Run({u"category"_qs, u"--json"_qs, u"1031910"_qs, u"9"_qs}), exit_code::Negative);
        const QList<QByteArray> lines = Lines(m_out);
        QCOMPARE(lines.size(), 2);
        // Whole objects are compared, so an added or dropped key fails the test as well. The extra
        // parentheses are needed because the macro would otherwise split its arguments at the
        // commas between the braces.
        QCOMPARE(Object(lines[0]), (QJsonObject{{u"identifier"_qs, u"1031910"_qs},
                                                {u"path"_qs, u"服装==>女装==>连衣裙"_qs},
                                                {u"found"_qs, true}}));
        QCOMPARE(Object(lines[1]), (QJsonObject{{u"identifier"_qs, u"9"_qs},
                                                {u"path"_qs, u"没找到该商品类目"_qs},
                                                {u"found"_qs, false}}));
    }

    void categoryWithoutTheCatalogue() {
        // Closing the server after init makes both catalogue requests fail, which is different
        // from a catalogue that lacks the ID.
        m_service->Close();
        QCOMPARE(Run({u"category"_qs, u"1031910"_qs}), exit_code::Negative);
        QCOMPARE(Out(), QString()); // nothing was looked up, so nothing is "not found"
        QVERIFY2(Error().contains(u"the catalogue could not be fetched"), qPrintable(Error()));
    }

    void usageErrorsFetchNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("category without ID")
            << QStringList{u"category"_qs} << u"category takes at least one ID, 0 given"_qs;
        // The first ID is fine, yet the whole command is refused: all arguments are checked before
        // anything is fetched or printed.
        QTest::newRow("category ID with letters")
            << QStringList{u"category"_qs, u"1031910"_qs, u"12a"_qs}
            << u"an ID is decimal digits, not '12a'"_qs;
        // An ID is taken as typed. Blanks around it are not cut off, unlike those around a line
        // that query reads from standard input.
        QTest::newRow("category ID with a space")
            << QStringList{u"category"_qs, u" 23"_qs} << u"not ' 23'"_qs;
        QTest::newRow("search without TEXT")
            << QStringList{u"search"_qs, u"--all"_qs} << u"search takes at least one TEXT"_qs;
        // An empty text is contained in every path, so it would narrow nothing. It is refused even
        // beside a good one.
        QTest::newRow("search with an empty TEXT")
            << QStringList{u"search"_qs, u"裙"_qs, QString()} << u"an empty TEXT"_qs;
        QTest::newRow("search --browser") << QStringList{u"search"_qs, u"--browser"_qs, u"裙"_qs}
                                          << u"unknown option '--browser'"_qs;
        QTest::newRow("query - with addresses")
            << QStringList{u"query"_qs, u"-"_qs, u"http://x.test/offer/1.html"_qs}
            << u"stands alone"_qs;
    }
    void usageErrorsFetchNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QCOMPARE(Run(arguments), exit_code::Usage);
        QVERIFY2(Error().contains(message), qPrintable(Error()));
        QCOMPARE(Out(), QString());
        // Not even the start-up exchange or the catalogue was asked for, so the arguments were
        // judged before any request.
        QCOMPARE(m_service->Requests().size(), 0);
    }

    void searchListsMatchesSortedByPath_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("exitCode");
        // The order is that of the path and not of the ID: 半 (U+534A) sorts before 连 (U+8FDE), so
        // 1031911 comes ahead of 1031910.
        QTest::newRow("one text") << QStringList{u"裙"_qs}
                                  << u"1031911\t服装==>女装==>半身裙\n"
                                     u"1031910\t服装==>女装==>连衣裙\n"_qs
                                  << exit_code::Success;
        // Matching ignores case but sorting does not: capital E comes before small e, so "TENT
        // poles" stands ahead of "Tent" although it is longer. Both texts must occur in the path.
        QTest::newRow("every text, either case")
            << QStringList{u"camping"_qs, u"TENT"_qs}
            << u"123\tOutdoor==>Camping==>TENT poles\n23\tOutdoor==>Camping==>Tent\n"_qs
            << exit_code::Success;
        // The search looks at the path as it is shown. The catalogue row holds a backslash at this
        // place, and the text with 、 still finds it.
        QTest::newRow("、 as the path shows it")
            << QStringList{u"手机、"_qs} << u"50012\t数码==>手机、配件==>贴膜\n"_qs
            << exit_code::Success;
        // Each text alone would match, 女装 in rows 1 and 2 and 贴膜 in row 3, but no path holds both.
        // That gives no output and a Negative exit.
        QTest::newRow("nothing holds both")
            << QStringList{u"女装"_qs, u"贴膜"_qs} << QString() << exit_code::Negative;
    }
    void searchListsMatchesSortedByPath() {
        QFETCH(QStringList, texts);
        QFETCH(QString, lines);
        QFETCH(int, exitCode);
        QCOMPARE(Run(QStringList{u"search"_qs} + texts), exitCode);
        QCOMPARE(Out(), lines);
        // Checks both directions: the message must appear when nothing matches and must be absent
        // when something does.
        QCOMPARE(Error().contains(u"no category path holds"), exitCode == exit_code::Negative);
        QCOMPARE(m_service->Requests().size(), 2);
    }

    void searchShowsFiftyUnlessAll() {
        QList<CategoryRow> rows;
        // Seventy rows, IDs 5000 to 5069, with paths that differ only in the closing number, so
        // all match and the limit of fifty cuts off twenty.
        for (int k = 0; k < 70; ++k)
            rows.append({k + 1, QString::number(5000 + k), u"家居^收纳^盒子" + QString::number(k)});
        ServeCatalogue(rows);
        QCOMPARE(Run({u"search"_qs, u"收纳"_qs}), exit_code::Success);
        QList<QByteArray> lines = Lines(m_out);
        QCOMPARE(lines.size(), 50);
        QCOMPARE(QString::fromUtf8(lines.first()), u"5000\t家居==>收纳==>盒子0"_qs);
        QCOMPARE(QString::fromUtf8(lines.at(1)), u"5001\t家居==>收纳==>盒子1"_qs);
        // Paths sort as text, not as numbers: 盒子10 comes right after 盒子1 and before 盒子2, so the
        // third line is ID 5010.
        QCOMPARE(QString::fromUtf8(lines.at(2)), u"5010\t家居==>收纳==>盒子10"_qs);
        QVERIFY2(Error().contains(u"50 of 70 categories shown; --all shows every one"),
                 qPrintable(Error()));

        QCOMPARE(Run({u"search"_qs, u"--all"_qs, u"--json"_qs, u"收纳"_qs}), exit_code::Success);
        lines = Lines(m_out);
        QCOMPARE(lines.size(), 70);
        // In text order 盒子9 follows 盒子69, which makes ID 5009 the last of all seventy.
        QCOMPARE(Object(lines.last()), (QJsonObject{{u"identifier"_qs, u"5009"_qs},
                                                    {u"path"_qs, u"家居==>收纳==>盒子9"_qs},
                                                    {u"found"_qs, true}}));
        QCOMPARE(Error(), QString());
    }

    void queryOverSeveralAddresses() {
        // The address with the wrong scheme stands second, so the test also shows that the ones
        // after it are still worked through.
        const QStringList addresses{Offer(u"1"_qs), u"ftp://x.test/offer/1.html"_qs, Offer(u"2"_qs),
                                    Offer(u"3"_qs)};
        // Two things go wrong here, a bad address and offer 2 without a category. The bad address
        // decides the exit code: Usage, not Negative.
        QCOMPARE(Run(QStringList{u"query"_qs} + addresses), exit_code::Usage);
        QCOMPARE(Out(), u"商品名：夏季连衣裙\n商品类目：服装==>女装==>连衣裙\n\n"
                        u"商品名：保温杯\n商品类目：没找到该商品类目\n\n"
                        u"商品名：贴膜\n商品类目：数码==>手机、配件==>贴膜\n\n"_qs);
        // The bad address appears on standard error only, with the address named, and leaves no
        // gap or blank result on standard output.
        QCOMPARE(Error(),
                 u"vorlena-lookup: ftp://x.test/offer/1.html: 输入的商品网址有误，请检查！\n"_qs);
        // One rule table and one catalogue for the run, each page once.
        QCOMPARE(CommandRuleTables(), 1);
        // The catalogue is fetched once for the run and serves all three offers.
        QCOMPARE(m_service->RequestsFor(kPrefixPath).size(), 1);
        QCOMPARE(m_service->RequestsFor(kCategoryPath).size(), 1);
        for (const QString& id : {u"1"_qs, u"2"_qs, u"3"_qs})
            QCOMPARE(m_market->RequestsFor(OfferPath(id)).size(), 1);
    }

    void queryReadsStandardInput_data() {
        QTest::addColumn<bool>("json");
        QTest::newRow("lines") << false;
        QTest::newRow("json") << true;
    }
    void queryReadsStandardInput() {
        QFETCH(bool, json);
        // Line ends of either kind, blank lines passed over.
        const QByteArray input =
            Offer(u"3"_qs).toUtf8() + "\r\n\r\n   \n" + Offer(u"2"_qs).toUtf8() + "\n";
        QStringList arguments{u"query"_qs, u"-"_qs};
        if (json)
            arguments << u"--json"_qs;
        // Neither the blank lines nor the one of spaces counts as a bad address, or the code would
        // be Usage.
        QCOMPARE(Run(arguments, input), exit_code::Negative); // the second is not found
        QCOMPARE(Error(), QString());
        if (!json) {
            QCOMPARE(Out(), u"商品名：贴膜\n商品类目：数码==>手机、配件==>贴膜\n\n"
                            u"商品名：保温杯\n商品类目：没找到该商品类目\n\n"_qs);
            return;
        }
        const QList<QByteArray> lines = Lines(m_out);
        QCOMPARE(lines.size(), 2);
        const QJsonObject first = Object(lines[0]);
        // The address comes back without the carriage return that ended its line in the input.
        QCOMPARE(first.value(u"address").toString(), Offer(u"3"_qs));
        QCOMPARE(first.value(u"categoryLine").toString(), u"商品类目：数码==>手机、配件==>贴膜"_qs);
        QCOMPARE(first.value(u"found"), QJsonValue(true));
        const QJsonObject second = Object(lines[1]);
        QCOMPARE(second.value(u"address").toString(), Offer(u"2"_qs));
        // The ID is read from the page, so it is reported even when the catalogue has no path for
        // it.
        QCOMPARE(second.value(u"identifier").toString(), u"424242"_qs);
        QCOMPARE(second.value(u"found"), QJsonValue(false));
        QCOMPARE(CommandRuleTables(), 1);
    }

    void queryListWhoseAddressesAllFailFetchesNothing() {
        QCOMPARE(Run({u"query"_qs, u"-"_qs}, "www.x.test/offer/1.html\n请输入网址\n"),
                 exit_code::Usage);
        QCOMPARE(Out(), QString());
        // The two lines get different messages: a malformed address is called wrong, while the
        // text 请输入网址 is answered with the request to enter one. Both keep the order of the input.
        QCOMPARE(Error(), u"vorlena-lookup: www.x.test/offer/1.html: 输入的商品网址有误，请检查！\n"
                          u"vorlena-lookup: 请输入网址: 输入Vorlena商品网址！\n"_qs);
        QCOMPARE(m_service->Requests().size(), 0);
    }

    void queryWithEmptyStandardInput() {
        // Input made of blank lines alone leaves an empty list, which is a usage error with its
        // own message and not a run that succeeds with no results.
        QCOMPARE(Run({u"query"_qs, u"-"_qs}, "\n\n"), exit_code::Usage);
        QVERIFY2(Error().contains(u"no address on standard input"), qPrintable(Error()));
        QCOMPARE(m_service->Requests().size(), 0);
    }

    void queryListInterruptedPrintsNoMadeUpResult() {
        // Two seconds leave room for the shutdown to be requested while the page is still
        // outstanding.
        ServeOffer(u"2"_qs, u"424242"_qs, u"保温杯"_qs, 2000);
        // Ctrl+C while the second page is on its way.
        connect(m_market, &TestHttpServer::requestReceived, this,
                [this](const ReceivedRequest& request) {
                    // Runs when the market receives a request, before the delayed answer goes out,
                    // so the interruption falls at the same point each time without a timer.
                    if (request.path == OfferPath(u"2"_qs))
                        m_rig->shutdown.Request();
                });
        QCOMPARE(Run({u"query"_qs, Offer(u"1"_qs), Offer(u"2"_qs), Offer(u"3"_qs)}),
                 exit_code::Interrupted);
        // The finished first result stays, and the interrupted second one prints nothing, not even
        // a "not found" line.
        QCOMPARE(Out(), u"商品名：夏季连衣裙\n商品类目：服装==>女装==>连衣裙\n\n"_qs);
        QVERIFY(m_market->RequestsFor(OfferPath(u"3"_qs)).isEmpty());
    }

    // An early request is its step's first attempt: the limit runs from its own sending, and
    // one that ends without an answer goes on with the retry, as the window's would.
    void earlyRequestsKeepTheirStepsLimit_data() {
        QTest::addColumn<bool>("ruleTable"); // false: the page is late
        QTest::newRow("page") << false;
        QTest::newRow("command's rule table on host A") << true;
    }
    // The same query runs twice on the same servers, first the window's way and then as the
    // command. Output and request counts must agree, so a limit that starts too late or a dropped
    // retry shows as a difference.
    void earlyRequestsKeepTheirStepsLimit() {
        QFETCH(bool, ruleTable);
        using namespace std::chrono_literals;
        // init's rig has a closed port as host B. Here a second server offers the same rule table,
        // so that falling back to it can succeed and be counted.
        TestHttpServer hostB;
        QVERIFY(hostB.Listen());
        hostB.Route(kRuleTablePath, TestResponse::Ok(kRuleTable));
        m_rig = std::make_unique<TestRig>(TestSettings(m_service->BaseUrl(), hostB.BaseUrl()));
        // The start-up exchange waits the short limit, long here, so that only the command's
        // own requests can run out of time.
        m_rig->timing.shortFetch = 5s;
        m_rig->timing.normalFetch = 1000ms;
        // The step comes to the early request 700 ms after it was sent, and the answer 300 ms
        // after the limit: accepted only when the limit ran from the step's taking it.
        TestResponse version = TestResponse::Ok("2.0");
        // With these numbers a limit counted from sending ends at 1000 ms and the answer at 1300
        // ms is too late. Counted from the moment the step takes the request over, at about 700
        // ms, it would end at 1700 ms and the answer would wrongly be accepted.
        version.delayMs = 700;
        m_service->Route("/soft/qomra/s_ver.txt", version);
        TestResponse late = TestResponse::Ok(kRuleTable);
        late.delayMs = 1300;
        if (ruleTable)
            m_service->Route(kRuleTablePath, late);
        else
            ServeOffer(u"1"_qs, u"1031910"_qs, u"夏季连衣裙"_qs, 1300);

        const QString window = QueryAsTheWindow(m_rig->settings, m_rig->timing, Offer(u"1"_qs));
        // The counts are taken before the records are cleared, since the command's run below uses
        // the same servers and must be counted from zero.
        const qsizetype windowPages = m_market->RequestsFor(OfferPath(u"1"_qs)).size();
        const qsizetype windowHostB = hostB.RequestsFor(kRuleTablePath).size();
        m_market->ClearRequests();
        hostB.ClearRequests();

        Run({u"query"_qs, Offer(u"1"_qs)});
        QCOMPARE(Out(), window);
        QCOMPARE(m_market->RequestsFor(OfferPath(u"1"_qs)).size(), windowPages);
        QCOMPARE(hostB.RequestsFor(kRuleTablePath).size(), windowHostB);
        if (ruleTable) {
            QCOMPARE(windowHostB, 1); // host A's table came too late: host B's was taken
            QCOMPARE(Out(), u"商品名：夏季连衣裙\n商品类目：服装==>女装==>连衣裙\n"_qs);
        } else {
            // Each attempt timed out: no page, so no category.
            QVERIFY2(!window.contains(u"连衣裙==>"), qPrintable(window));
        }
    }

    // Early requests for one host leave the current step connections of its own: a hanging
    // page sent early never makes the step's own fetch wait in the client's queue.
    void hangingEarlyPagesLeaveTheStepAConnection() {
        using namespace std::chrono_literals;
        // Short, so that the stalled pages run out of time quickly. Offer 1 is answered without
        // delay and has no need of more.
        m_rig->timing.normalFetch = 500ms;
        QString list = Offer(u"1"_qs) + u"\r\n";
        // IDs 90 to 95, whose pages never get an answer. Six is as many requests as Qt's network
        // access manager runs at once for one host and port, enough to take up all its connections
        // if they were sent together.
        for (int i = 0; i < 6; ++i) {
            const QString id = u"9"_qs + QString::number(i);
            m_market->Route(OfferPath(id), TestResponse::Stall());
            list += Offer(id) + u"\r\n";
        }
        const QString listPath = m_folder.filePath(u"urls.txt"_qs);
        QFile file(listPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(EncodeCodePage936(list));
        // Closing writes out what is still buffered, so the command, which opens the list by its
        // path, finds it whole.
        file.close();
        const QString output = m_folder.filePath(u"rows.csv"_qs);

        // Negative because of the six stalled pages. The row of offer 1 must be in the CSV all the
        // same, as checked below.
        QCOMPARE(Run({u"batch"_qs, listPath, u"--output"_qs, output}), exit_code::Negative);
        QFile rows(output);
        QVERIFY(rows.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(rows.readAll());
        QVERIFY2(written.contains(u"夏季连衣裙"), qPrintable(written));
        QVERIFY2(!Error().contains(u"no page for " + Offer(u"1"_qs)), qPrintable(Error()));
        // Both fetches of the batch, and no retry: each was answered within its limit.
        QCOMPARE(m_market->RequestsFor(OfferPath(u"1"_qs)).size(), 2);
    }

    // `batch -` reads the URL list from standard input as the window reads a file; a list
    // that begins with a byte-order mark keeps its first address, as there, without a word.
    void batchReadsTheListFromStandardInput_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("rows"); // the names in the CSV, in order
        QTest::newRow("spaces around") << QByteArray("   ") << u"夏季连衣裙,贴膜"_qs;
        // These are the three bytes of the UTF-8 byte-order mark. If they stayed on the first
        // line, the address would begin with them, and 夏季连衣裙 would be absent from the rows.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") << u"夏季连衣裙,贴膜"_qs;
    }
    void batchReadsTheListFromStandardInput() {
        QFETCH(QByteArray, before);
        QFETCH(QString, rows);
        const QString output = m_folder.filePath(u"from-input.csv"_qs);
        const QByteArray list =
            before + Offer(u"1"_qs).toUtf8() + "  \r\n" + Offer(u"3"_qs).toUtf8() + "\r\n";
        QCOMPARE(Run({u"batch"_qs, u"-"_qs, u"--output"_qs, output}, list), exit_code::Success);
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList names;
        // The second mid leaves out the heading line. The name is what stands before the first
        // comma, which works as long as the served names hold no comma.
        for (const QByteArray& line : file.readAll().mid(3).split('\n').mid(1)) {
            if (!line.trimmed().isEmpty())
                names << QString::fromUtf8(line.left(line.indexOf(',')));
        }
        QCOMPARE(names.join(u','), rows);
        QVERIFY2(!Error().contains(u"byte-order mark"), qPrintable(Error()));
    }

    // `query -` reads a line as the batch reads an item: blanks around it go; a line longer
    // than any web address is read in pieces, is no address, and shows only its beginning;
    // a NUL fails the input check instead of cutting the address.
    void queryReadsLinesAsTheBatchReadsItems_data() {
        // OFFER1 is a placeholder: Qt Test calls the data function before init, when the servers
        // of the row do not exist yet, so the test puts the real address in later.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("said");
        QTest::newRow("spaces around") << QByteArray("  OFFER1 ") << QString();
        // What a copy from a spreadsheet brings: tabs and a carriage return.
        QTest::newRow("tabs around") << QByteArray("\t OFFER1\t\r") << QString();
        QTest::newRow("longer than any address")
            << "http://" + QByteArray(3 * 1024 * 1024, 'a')
            << u"vorlena-lookup: http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa…: a line longer than "
               u"any web address, so no address.\n"_qs;
        // The length is given because the text would otherwise end at the NUL: 6 for OFFER1, 1 for
        // the NUL, 1 for the escape character and 3 for [2J make 11. Both control characters are
        // shown as U+FFFD, so the escape sequence does not reach the terminal as one.
        QTest::newRow("a NUL")
            << QByteArray("OFFER1\0\x1b[2J", 11)
            << u"vorlena-lookup: OFFER1\uFFFD\uFFFD[2J: 输入的商品网址有误，请检查！\n"_qs;
    }
    void queryReadsLinesAsTheBatchReadsItems() {
        QFETCH(QByteArray, line);
        QFETCH(QString, said);
        line.replace("OFFER1", Offer(u"1"_qs).toUtf8());
        said.replace(u"OFFER1"_qs, Offer(u"1"_qs));
        // A good address follows the line under test, so each row also shows that reading goes on
        // properly afterwards, even after the line of 3 MiB.
        const QByteArray input = line + "\n" + Offer(u"3"_qs).toUtf8() + "\n";
        const int code = Run({u"query"_qs, u"-"_qs}, input);
        QCOMPARE(Error(), said);
        QCOMPARE(code, said.isEmpty() ? exit_code::Success : exit_code::Usage);
        const QString third = u"商品名：贴膜\n商品类目：数码==>手机、配件==>贴膜\n\n"_qs;
        QCOMPARE(Out(), said.isEmpty()
                            ? u"商品名：夏季连衣裙\n商品类目：服装==>女装==>连衣裙\n\n"_qs + third
                            : third);
        // A refused line causes no request. In the row with the NUL this shows that the address
        // was not cut at the NUL and then fetched.
        QCOMPARE(m_market->RequestsFor(OfferPath(u"1"_qs)).size(), said.isEmpty() ? 1 : 0);
    }

    // --deadline bounds one address's whole work: no retry and no further fetch once it has
    // passed, the page said missing for that reason, and the next address starts afresh.
    void deadlineBoundsEachAddress_data() {
        QTest::addColumn<bool>("batch");
        QTest::newRow("query") << false;
        QTest::newRow("batch of three") << true;
    }
    void deadlineBoundsEachAddress() {
        QFETCH(bool, batch);
        using namespace std::chrono_literals;
        // Each fetch would wait 1.5 s, and ask again: the address has 0.4 s in all.
        m_rig->timing.normalFetch = 1500ms;
        const QStringList ids{u"1"_qs, u"2"_qs, u"3"_qs};
        // Two seconds are beyond both the deadline of 0.4 s and the fetch limit of 1.5 s, so no
        // page can arrive, whichever of the two ends the wait.
        ServeOffer(u"1"_qs, u"1031910"_qs, u"夏季连衣裙"_qs, 2000);
        ServeOffer(u"2"_qs, u"424242"_qs, u"保温杯"_qs, 2000);
        ServeOffer(u"3"_qs, u"50012"_qs, u"贴膜"_qs, 2000);
        QStringList arguments{u"query"_qs, u"--deadline"_qs, u"0.4"_qs, Offer(u"1"_qs)};
        if (batch) {
            QString list;
            for (const QString& id : ids)
                list += Offer(id) + u"\r\n";
            const QString listPath = m_folder.filePath(u"slow.txt"_qs);
            QFile file(listPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(list.toUtf8());
            file.close();
            arguments = {u"batch"_qs, listPath,       u"--deadline"_qs,
                         u"0.4"_qs,   u"--output"_qs, m_folder.filePath(u"slow.csv"_qs)};
        }
        QCOMPARE(Run(arguments), exit_code::Negative);
        for (const QString& id : batch ? ids : ids.mid(0, 1)) {
            // A retry would make it two. In the batch the count also shows that the second and
            // third address were still asked for after the first had used up its 0.4 s.
            QCOMPARE(m_market->RequestsFor(OfferPath(id)).size(), 1);
            if (!batch) {
                QVERIFY2(Error().contains(u"no page for " + Offer(id) +
                                          u" (its --deadline of 0.4 s passed)"),
                         qPrintable(Error()));
            }
        }
        // One message for each address, so a passed deadline ends the work on that address and not
        // the batch.
        if (batch)
            QCOMPARE(Error().count(u"vorlena-lookup: no page for "), 3);
    }

    // Past the 200-address cap the window's message stands, and standard error says how
    // many offer addresses it left out, from a file as from standard input.
    void capSaysHowManyWereLeftOut_data() {
        QTest::addColumn<bool>("fromInput");
        QTest::newRow("file") << false;
        QTest::newRow("standard input") << true;
    }
    void capSaysHowManyWereLeftOut() {
        QFETCH(bool, fromInput);
        QByteArray list;
        // The same offer 205 times, each followed by an address of another host. Repeats count one
        // by one towards the cap, and the other host's lines do not count: 205 less 200 leaves the
        // 5 named in the message.
        for (int i = 0; i < 205; ++i)
            list += Offer(u"1"_qs).toUtf8() + "\r\nhttp://elsewhere.test/x.html\r\n";
        const QString listPath = m_folder.filePath(u"many.txt"_qs);
        QFile file(listPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(list);
        file.close();
        const QString output = m_folder.filePath(u"many.csv"_qs);
        // The same bytes go in by either way, so both rows expect the same messages. Leaving
        // addresses out does not change the exit code.
        QCOMPARE(Run({u"batch"_qs, fromInput ? u"-"_qs : listPath, u"--output"_qs, output},
                     fromInput ? list : QByteArray()),
                 exit_code::Success);
        QVERIFY2(Error().contains(u"vorlena-lookup: 最多导入商品网址200条，其余的不再导入\n"),
                 qPrintable(Error().left(300)));
        QVERIFY2(
            Error().contains(u"vorlena-lookup: 5 offer addresses after the 200th were left out.\n"),
            qPrintable(Error().left(300)));
    }
};

// Starts the tests with a QCoreApplication: they need an event loop for the servers and requests,
// but no display. The moc output is included after it because the Q_OBJECT class is declared in a
// source file.
QTEST_GUILESS_MAIN(CliCatalogueCommandsTest)
#include "CliCatalogueCommandsTest.moc"

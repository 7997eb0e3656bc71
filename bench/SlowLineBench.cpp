// A repeated single query on a seller's slow line, with the catalogue kept between runs: the
// command line from process start to exit and the window's query button, each against curl
// fetching the page alone in the same run, and the bytes that cross the line per query.
//
// The bench server paces all of its answers together at 250 KB/s, 40 ms before each, as one
// shared line; its catalogue files answer conditional requests. Without arguments it drives;
// "--window BASE FOLDER OFFER" is the window, set up as main() sets it up, that runs the query
// once for every "go" on its input and prints how long it took.
#include "BenchCorpus.h"
#include "BenchReport.h"
#include "BenchServerProcess.h"
#include "app/Form1.h"
#include "session/Settings.h"
#include "shell/ServiceEndpoints.h"
#include "support/TestRig.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

namespace {

// Together with the pace this sets the least a page can take: 300 KB at 250 KB/s is 1.2 seconds,
// plus the 40 ms delay.
constexpr int kDelayMs = 40;
constexpr qint64 kPace = 250 * 1024;
constexpr qint64 kPageBytes = 300 * 1024;
// What a repeated query may transfer beyond the page and its request, such as the conditional
// requests for the catalogue files and their answers.
constexpr qint64 kAllowanceBytes = 5 * 1024;
// Limit for one command-line or curl run, and for each wait for output from the window process.
constexpr int kLimitSeconds = 120;

// The child's side of the exchange with WindowProcess: it prints "ready" once, then answers each
// "go" with "done", the nanoseconds and the text of Label3. Any other line ends it.
int Window(int argc, char* argv[], const QString& base, const QString& folder,
           const QString& offer) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"VorlenaBench"_qs);

    TestRig rig(TestSettings(base, base), Timing());
    // The copies lie in the folder the parent passes, which is new in each round, so the window's
    // first query finds none and its second can use those the first one left.
    rig.http.KeepCopies(folder + u"/catalogue", CatalogueFileUrls(rig.settings), rig.shutdown);
    rig.session.folders = {folder + u"/documents", folder + u"/web", QString()};
    Form1 form(rig.session);
    form.RunStartupSequence();
    form.show();
    auto* text2 = form.findChild<QLineEdit*>(u"Text2"_qs);
    auto* command7 = form.findChild<QPushButton*>(u"Command7"_qs);
    auto* label3 = form.findChild<QLabel*>(u"Label3"_qs);
    // Leaving before "ready" is printed makes the parent's Ready() false.
    if (!text2 || !command7 || !label3)
        return 4;

    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 4;
    // One line is read per activation. That is enough because the parent sends its next line only
    // after reading the answer to the last, so no second line sits unread in the buffer.
    QSocketNotifier notifier(0, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &form, [&] {
        const QByteArray line = input.readLine().trimmed();
        // At the end of input the line is empty, so the window also quits when the parent closes
        // the pipe or dies.
        if (line != "go") {
            QCoreApplication::quit();
            return;
        }
        text2->setText(offer);
        QElapsedTimer clock;
        clock.start();
        command7->click(); // the query runs to its end inside the click
        // Taken before the label is read and printed, so the figure covers the click alone.
        const qint64 ns = clock.nsecsElapsed();
        std::printf("done %lld %s\n", static_cast<long long>(ns), label3->text().toUtf8().data());
        // Standard output is a pipe here and would be buffered; without the flush the parent would
        // wait for its answer until the limit.
        std::fflush(stdout);
    });
    // Printed only after the startup sequence and the connection of the notifier, so startup stays
    // out of the query times.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

// Negative seconds mark a failed query. Callers test that field, so a failing path can simply
// return the defaults.
struct Query {
    double seconds = -1;
    qint64 bytes = -1; // both ways
    QString result;
};

// The parent's side: it starts this same executable in window mode and keeps it for as long as the
// object lives, so several queries can go to one window.
class WindowProcess {
public:
    WindowProcess(const QString& base, const QString& folder, const QString& offer) {
        // Error output goes straight to the parent's own, leaving standard output to the exchange
        // of lines.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {u"--window"_qs, base, folder, offer});
        m_ready = m_process.waitForStarted(10000) && ReadLine().startsWith("ready");
    }
    ~WindowProcess() {
        // Either the word or the closed channel ends the child's event loop; a child that does not
        // react within 10 seconds is killed. The caller's temporary folder is then no longer in
        // use when it is removed.
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool Ready() const { return m_ready; }
    Query Run(BenchServerProcess& server) {
        // The counters are cleared before the query and read after its answer, so the bytes belong
        // to this query alone.
        server.Clear();
        m_process.write("go\n");
        const QByteArray line = ReadLine();
        Query query;
        if (!line.startsWith("done "))
            return query;
        // In "done 1250000000 text" the space after the number is at 15, so the ten characters
        // from 5 give 1.25 seconds and the rest from 16 is the result.
        const qsizetype space = line.indexOf(' ', 5);
        query.seconds = line.mid(5, space - 5).toDouble() / 1e9;
        query.result = QString::fromUtf8(line.mid(space + 1));
        const BenchServerProcess::Stats stats = server.Counts();
        query.bytes = stats.bytesReceived + stats.bytesSent;
        return query;
    }

private:
    // Waits for a whole line, since a read may deliver only part of one. An empty answer means a
    // timeout or an ended child, and the callers' prefix tests then fail.
    QByteArray ReadLine() {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(kLimitSeconds * 1000))
                return {};
        }
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
    bool m_ready = false;
};

Query RunCli(BenchServerProcess& server, const QString& program, const QString& offer,
             const QProcessEnvironment& environment) {
    server.Clear();
    const ProcessRun run = RunProcess(program, {u"query"_qs, offer}, kLimitSeconds, environment);
    const BenchServerProcess::Stats stats = server.Counts();
    Query query;
    if (run.exitCode == 0 && !run.crashed && !run.timedOut) {
        query.seconds = run.seconds;
        query.bytes = stats.bytesReceived + stats.bytesSent;
        // The result is the second line of the output. value() gives an empty string when there is
        // none, which check() in main() then reports as a failure.
        query.result = QString::fromUtf8(run.out).split(u'\n').value(1);
    }
    return query;
}

// Leaves the result empty because curl only fetches; main() therefore tests the seconds of these
// runs and does not pass them to check().
Query RunCurlOf(BenchServerProcess& server, const QStringList& urls) {
    server.Clear();
    const ProcessRun run = RunCurl(urls, kLimitSeconds);
    const BenchServerProcess::Stats stats = server.Counts();
    Query query;
    if (run.exitCode == 0) {
        query.seconds = run.seconds;
        query.bytes = stats.bytesReceived + stats.bytesSent;
    }
    return query;
}

QString Kilobytes(double bytes) {
    return QString::number(bytes / 1024, 'f', 1) + u" KB";
}

} // namespace

int main(int argc, char* argv[]) {
    // Decided before any application object exists, because Window() creates a QApplication and a
    // process may hold only one.
    if (argc == 5 && qstrcmp(argv[1], "--window") == 0)
        return Window(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                      QString::fromLocal8Bit(argv[4]));

    QCoreApplication application(argc, argv);
    const int rounds = EnvironmentCount("BENCH_ROUNDS", 5);
    const QString program = QStringLiteral(VORLENA_LOOKUP_PROGRAM);
    const QUrl service(BuildSettings().serviceHostA);
    // The server listens where the command-line program was built to ask. With 5 rounds it is
    // given 5 × 8 × 120 + 120 = 4920 seconds, while the 36 timed runs of six rounds, at 120
    // seconds each, need at most 4320.
    BenchServerProcess server(
        {u"--listen"_qs, service.host() + u':' + QString::number(service.port(80)),
         u"--delay-ms"_qs, QString::number(kDelayMs), u"--offers"_qs, u"1"_qs, u"--page-bytes"_qs,
         QString::number(kPageBytes), u"--categories"_qs, u"20000"_qs, u"--pace"_qs,
         QString::number(kPace), u"--validators"_qs, u"--max-seconds"_qs,
         QString::number(rounds * 8 * kLimitSeconds + 120)});
    if (!server.IsReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
        return 1;
    }
    const QString base = server.BaseUrl();
    const QString offer = base + BenchOfferPath(0);
    // What a first query has to load, the page and both catalogue files, as the measure for first
    // queries.
    const QStringList everything = {offer, PrefixFileAddress(BuildSettings()),
                                    CategoryFileAddress(BuildSettings())};

    QList<double> cliFirst, cliRepeat, windowFirst, windowRepeat, curlPage, curlAll;
    QList<double> cliBytes, windowBytes, pageBytes;
    QString problem;
    // A query counts only if it names a category and does not say that none was found, so a quick
    // wrong answer cannot pass as a fast one. A repeat must also give the first query's text. One
    // problem in any round makes every result line fail.
    const auto check = [&problem](const Query& query, const QString& what,
                                  const QString& expected) {
        if (query.seconds < 0 || !query.result.contains(u"商品类目：") ||
            query.result.contains(u"没找到"))
            problem = what + u" failed: " + query.result;
        else if (!expected.isEmpty() && query.result != expected)
            problem = what + u" differs from the first query: " + query.result;
    };
    // Round 0 warms the file cache for all of them and is not counted.
    for (int r = 0; r <= rounds; ++r) {
        // A new folder each round gives the first query an empty store. Shared between rounds, it
        // would turn every first query after round 0 into a repeat.
        QTemporaryDir home;
        const QProcessEnvironment environment = CleanEnvironment(home.path());
        const Query first = RunCli(server, program, offer, environment);
        // Runs in the same environment as the first, so it finds the catalogue that one kept.
        const Query repeat = RunCli(server, program, offer, environment);
        check(first, u"the first command-line query"_qs, {});
        check(repeat, u"the repeated command-line query"_qs, first.result);

        Query windowOne, windowTwo;
        {
            // This scope ends the window before curl runs, so the window can neither share the
            // line nor add to the counters.
            WindowProcess window(base, home.filePath(u"window"_qs), offer);
            if (!window.Ready())
                problem = u"the window did not start"_qs;
            windowOne = window.Run(server);
            windowTwo = window.Run(server);
        }
        check(windowOne, u"the window's first query"_qs, {});
        check(windowTwo, u"the window's repeated query"_qs, windowOne.result);

        // Measured in the same round and over the same paced line as the queries, so both sides of
        // each ratio meet the same conditions.
        const Query page = RunCurlOf(server, {offer});
        const Query all = RunCurlOf(server, everything);
        if (page.seconds < 0 || all.seconds < 0)
            problem = u"curl failed"_qs;
        if (r == 0)
            continue;
        cliFirst << first.seconds;
        cliRepeat << repeat.seconds;
        windowFirst << windowOne.seconds;
        windowRepeat << windowTwo.seconds;
        curlPage << page.seconds;
        curlAll << all.seconds;
        // Bytes are kept for the repeated queries only, since the first ones also carry the
        // catalogue.
        cliBytes << double(repeat.bytes);
        windowBytes << double(windowTwo.bytes);
        pageBytes << double(page.bytes);
        Progress(u"slow line round " + QString::number(r) + u": CLI " +
                 Milliseconds(first.seconds) + u" then " + Milliseconds(repeat.seconds) + u" (" +
                 Kilobytes(repeat.bytes) + u"), window " + Milliseconds(windowOne.seconds) +
                 u" then " + Milliseconds(windowTwo.seconds) + u" (" + Kilobytes(windowTwo.bytes) +
                 u"), curl page " + Milliseconds(page.seconds) + u" (" + Kilobytes(page.bytes) +
                 u"), curl page and catalogue " + Milliseconds(all.seconds));
    }

    const bool sound = problem.isEmpty();
    const double page = Median(curlPage);
    const double all = Median(curlAll);
    // Measured against the page alone, because a repeat should load little else: if curl needs 1.3
    // seconds, the median may be up to 1.56.
    const auto repeated = [&](const QString& name, const QList<double>& times) {
        const double ratio = Median(times) / page;
        PrintResult({name, Milliseconds(Median(times)), u"≤ 1.2× curl of the page"_qs,
                     Times(ratio) + u" curl of the page alone (" + Milliseconds(page) + u")",
                     sound && ratio <= 1.2,
                     sound ? QString::number(rounds) + u" rounds" : problem});
    };
    repeated(u"slow line: CLI repeated query, catalogue kept"_qs, cliRepeat);
    repeated(u"slow line: window repeated query, catalogue kept"_qs, windowRepeat);
    const double bytesAllowed = Median(pageBytes) + kAllowanceBytes;
    // The larger of the two medians is judged, so the one verdict holds for the command line and
    // the window alike.
    const double worstBytes = std::max(Median(cliBytes), Median(windowBytes));
    PrintResult({u"slow line: bytes per repeated query (CLI / window)"_qs,
                 Kilobytes(Median(cliBytes)) + u" / " + Kilobytes(Median(windowBytes)),
                 u"≤ the page + 5 KB"_qs,
                 u"page with its request " + Kilobytes(Median(pageBytes)) + u", so " +
                     Kilobytes(worstBytes - Median(pageBytes)) + u" more at worst",
                 sound && worstBytes <= bytesAllowed,
                 u"HTTP bytes both ways at the server, TCP/IP headers not counted"_qs});
    // Divides by the time for the page and both catalogue files, since a first query has no copies
    // to use.
    const auto firstQuery = [&](const QString& name, const QList<double>& times) {
        const double ratio = Median(times) / all;
        PrintResult({name, Milliseconds(Median(times)),
                     u"as before: ≤ 1.2× curl of all it fetches"_qs,
                     Times(ratio) + u" curl of the page and both catalogue files (" +
                         Milliseconds(all) + u")",
                     sound && ratio <= 1.2, sound ? u"nothing kept yet"_qs : problem});
    };
    firstQuery(u"slow line: CLI first query"_qs, cliFirst);
    firstQuery(u"slow line: window first query"_qs, windowFirst);
    // Missed targets and failed queries show only in the printed lines; status 1 means the server
    // was not ready.
    return 0;
}

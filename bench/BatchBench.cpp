// A batch of 200 offers through the batch core, against curl fetching the same requests.
#include "BenchCorpus.h"
#include "BenchReport.h"
#include "BenchServerProcess.h"
#include "batch/BatchRun.h"
#include "batch/XlsxSpreadsheet.h"
#include "platform/Text.h"
#include "support/TestRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <ctime>

namespace {

constexpr int kDelayMs = 20;
constexpr qsizetype kPageBytes = 300 * 1024;
constexpr int kCategories = 20000;
constexpr int kRunLimitSeconds = 120;

// Counts what the run writes, so a fast run that looked nothing up cannot pass for a good one.
class CountingSheet : public Spreadsheet {
public:
    explicit CountingSheet(Spreadsheet& inner)
        : m_inner(inner) {}
    void AddWorkbookWithSheet() override { m_inner.AddWorkbookWithSheet(); }
    void NameSheet(const QString& name) override { m_inner.NameSheet(name); }
    void AddSheet(const QString& name) override {
        m_firstSheet = false;
        m_inner.AddSheet(name);
    }
    void MarkUnfinished() override { m_inner.MarkUnfinished(); }
    void SetCellText(int row, int column, const QString& text) override {
        if (m_firstSheet && row > 1 && column == 2) {
            ++rows;
            if (!text::StartsWith(text, u"没找到ID："))
                ++found;
        }
        m_inner.SetCellText(row, column, text);
    }
    void Show() override { m_inner.Show(); }

    int rows = 0;
    int found = 0;

private:
    Spreadsheet& m_inner;
    bool m_firstSheet = true;
};

struct BatchRound {
    double seconds = 0;
    double cpuSeconds = 0; // the whole process: the client's own thread included
    int rows = 0;
    int found = 0;
    bool written = false;
    bool fellBack = false; // a hand-off or the hidden browser was asked: not the measured path
    bool cutShort = false; // the run's time limit ended it
};

BatchRound RunOneBatch(const QString& base, const QStringList& addresses) {
    // The program's own limits; a fresh client, as a batch in a new window would have.
    AppRig app(base, u"http://127.0.0.1:9"_qs, Timing());
    // A server that stops answering ends the run as a quit would, not after hours of limits.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &app.rig.shutdown, &Shutdown::Request);
    watchdog.start(kRunLimitSeconds * 1000);
    XlsxSpreadsheet workbook(app.rig.documents.path(), app.rig.links);
    CountingSheet sheet(workbook);
    QElapsedTimer clock;
    clock.start();
    const std::clock_t cpuStart = std::clock();
    RunBatch(app.context, BatchUrlList{addresses}, sheet, [](const QString&) {});
    BatchRound round;
    round.seconds = double(clock.nsecsElapsed()) / 1e9;
    round.cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    round.rows = sheet.rows;
    round.found = sheet.found;
    round.written = QFileInfo(workbook.WrittenPath()).size() > 0;
    round.fellBack = !app.rig.handOff.addresses.isEmpty() || !app.rig.resolver.addresses.isEmpty();
    round.cutShort = app.rig.shutdown.IsRequested();
    return round;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int rounds = EnvironmentCount("BENCH_ROUNDS", 3);
    // Fewer offers only to profile (valgrind is slow); the figures are for 200.
    const int offers = EnvironmentCount("BENCH_OFFERS", 200);

    BenchServerProcess server({u"--delay-ms"_qs, QString::number(kDelayMs), u"--offers"_qs,
                               QString::number(offers), u"--page-bytes"_qs,
                               QString::number(kPageBytes), u"--categories"_qs,
                               QString::number(kCategories), u"--max-seconds"_qs,
                               QString::number(rounds * 2 * kRunLimitSeconds + 120)});
    if (!server.IsReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
        return 1;
    }
    QStringList addresses;
    for (int k = 0; k < offers; ++k)
        addresses << server.BaseUrl() + BenchOfferPath(k);

    QList<double> program;
    QList<double> programCpu;
    QList<double> curl;
    QString problems;
    int appConnections = 0;
    int curlConnections = 0;
    int requests = 0;
    for (int r = 0; r < rounds; ++r) {
        server.Clear();
        const int connectionsBefore = server.Counts().connections;
        const BatchRound batch = RunOneBatch(server.BaseUrl(), addresses);
        const QList<QByteArray> targets = server.Log();
        const int connectionsBetween = server.Counts().connections;
        requests = int(targets.size());
        appConnections = connectionsBetween - connectionsBefore;
        // Every 20th page carries an identifier the catalogue lacks.
        const int expectedFound = offers - offers / 20;
        if (batch.rows != offers || batch.found != expectedFound || !batch.written ||
            batch.fellBack || batch.cutShort)
            problems = u"rows " + QString::number(batch.rows) + u", found " +
                       QString::number(batch.found) + u", workbook " +
                       (batch.written ? u"written"_qs : u"missing"_qs) +
                       (batch.fellBack ? u", fell back to the browser"_qs : QString()) +
                       (batch.cutShort ? u", cut short by the time limit"_qs : QString());

        // The same requests, in the same order, as the program just sent them.
        QStringList urls;
        for (const QByteArray& target : targets)
            urls << server.BaseUrl() + QString::fromUtf8(target);
        const ProcessRun fetch = RunCurl(urls, kRunLimitSeconds);
        const BenchServerProcess::Stats after = server.Counts();
        curlConnections = after.connections - connectionsBetween;
        if (fetch.exitCode != 0 || fetch.timedOut || after.requests != 2 * requests)
            problems = u"curl failed (exit " + QString::number(fetch.exitCode) + u")";
        program << batch.seconds;
        programCpu << batch.cpuSeconds;
        curl << fetch.seconds;
        Progress(u"batch round " + QString::number(r + 1) + u": program " + Seconds(batch.seconds) +
                 u" (CPU " + Seconds(batch.cpuSeconds) + u"), curl " + Seconds(fetch.seconds) +
                 u", " + QString::number(batch.found) + u" of " + QString::number(batch.rows) +
                 u" rows found, " + QString::number(requests) + u" requests");
    }

    const double ratio = Median(program) / Median(curl);
    PrintResult(
        {u"batch " + QString::number(offers) + u" offers (20 ms, 300 KB, 20 000 categories)",
         Seconds(Median(program)), u"≤ 1.10× curl"_qs,
         Times(ratio) + u" curl (" + Seconds(Median(curl)) + u")",
         problems.isEmpty() && ratio <= 1.10,
         problems.isEmpty()
             ? u"program CPU " + Seconds(Median(programCpu)) + u"; " + QString::number(requests) +
                   u" requests; connections: program " + QString::number(appConnections) +
                   u", curl " + QString::number(curlConnections) + u"; " + QString::number(rounds) +
                   u" rounds"
             : problems});
    return 0;
}

// A `vorlena-lookup batch` of 20 offers that reach their page only through a script redirect,
// on the demo marketplace and service: one browser program kept for the run against a program
// per page (the way before, kept as the baseline behind a variable only this benchmark sets),
// and how many programs each run started.
#include "BenchReport.h"
#include "session/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

// The length of the URL list. The result's title and its limit of one program are written for this
// batch size.
constexpr int kOffers = 20;
// Limit for one whole batch run, not for one offer.
constexpr int kLimitSeconds = 300;
// The demo's offer that only a script on domain B leads to.
constexpr char16_t kRedirectOffer[] = u"/offer/628450017308.html";

// A stand-in of the demo, ready once it says so.
std::unique_ptr<QProcess> StandIn(const QString& program, const QStringList& arguments) {
    // Both output channels are merged, so the ready line is found on either. The output is
    // gathered in `said` because the phrase may arrive split over two reads. The 20 seconds apply
    // to each wait, not to the whole start.
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program, arguments);
    QByteArray said;
    while (!said.contains(": ready") && process->waitForReadyRead(20000))
        said += process->readAll();
    // On failure the local QProcess is destroyed here, which kills a program that started but
    // never became ready.
    return said.contains(": ready") ? std::move(process) : nullptr;
}

// The browser programs that `parent` has started, seen in /proc.
void NoteBrowserPrograms(qint64 parent, QSet<qint64>& seen) {
    // Entries that are not processes, and processes that ended since the listing, have no stat
    // file to open and are skipped.
    const QStringList entries = QDir(u"/proc"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile stat(u"/proc/"_qs + entry + u"/stat"_qs);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('(');
        // The last parenthesis is searched for because a program name may itself contain one.
        // Linux cuts this name to 15 characters, which "vorlena-browser" just fits; a longer name
        // would never compare equal.
        const qsizetype close = text.lastIndexOf(')');
        if (open < 0 || close < 0 || text.mid(open + 1, close - open - 1) != "vorlena-browser")
            continue;
        // After the name come the state and the parent's id: "42 (vorlena-browser) S 17 ..." gives
        // "S" and "17", so field 1 is the parent. Only direct children of the batch program count.
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            seen.insert(entry.toLongLong());
    }
}

// The defaults describe a failed run: RunBatch returns them unchanged when the program does not
// start or exceeds the limit.
struct Run {
    double seconds = 0;
    int exitCode = -1;
    int programs = 0;
};

Run RunBatch(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment) {
    Run run;
    QProcess process;
    process.setProcessEnvironment(environment);
    // Output is thrown away so that a full pipe cannot hold up the program being timed.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return run;
    QSet<qint64> seen;
    // The wait doubles as the polling interval: about every 5 ms the running programs are noted.
    // The set keeps each process id once, however many polls see it.
    while (!process.waitForFinished(5)) {
        NoteBrowserPrograms(process.processId(), seen);
        if (clock.elapsed() > kLimitSeconds * 1000) {
            process.kill();
            process.waitForFinished();
            return run;
        }
    }
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    // After a crash QProcess has no valid exit code, so -1 stands for it and main() counts the run
    // as failed.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.programs = int(seen.size());
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int rounds = EnvironmentCount("BENCH_ROUNDS", 3);
    const QString lookup = QStringLiteral(VORLENA_LOOKUP_PROGRAM);
    QTemporaryDir home;
    const std::unique_ptr<QProcess> service =
        StandIn(QStringLiteral(VORLENA_SERVICE_PROGRAM),
                {u"--database"_qs, home.filePath(u"reports.sqlite"_qs)});
    const std::unique_ptr<QProcess> market = StandIn(QStringLiteral(VORLENA_MARKET_PROGRAM), {});
    if (!service || !market) {
        std::fprintf(stderr, "the demo's service or marketplace did not start\n");
        return 1;
    }
    const Settings settings = BuildSettings();
    QString list;
    // The number in the query string makes the 20 addresses distinct although they lead to the
    // same offer.
    for (int k = 0; k < kOffers; ++k)
        list += u"http://" + settings.marketDomainB + QString::fromUtf16(kRedirectOffer) + u"?n=" +
                QString::number(k) + u"\r\n";
    const QString listPath = home.filePath(u"urls.txt"_qs);
    {
        // The file's own scope closes it, so the list is fully written before a batch reads it.
        QFile file(listPath);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(list.toLatin1());
    }
    const QStringList batch = {u"batch"_qs, listPath, u"--output"_qs,
                               home.filePath(u"book.xlsx"_qs)};
    const QProcessEnvironment kept = CleanEnvironment(home.path());
    // A copy with one variable added; everything else is equal for both ways.
    QProcessEnvironment perPage = kept;
    perPage.insert(u"VORLENA_BENCH_BROWSER_PROGRAM_PER_PAGE"_qs, u"1"_qs);

    QList<double> keptTimes;
    QList<double> perPageTimes;
    int keptPrograms = 0;
    int perPagePrograms = 0;
    QString problem;
    for (int r = 0; r <= rounds; ++r) { // round 0 warms the caches and is not counted
        const Run one = RunBatch(lookup, batch, kept);
        const Run many = RunBatch(lookup, batch, perPage);
        // Checked before round 0 is skipped, so a failure while warming up also spoils the result.
        if (one.exitCode != 0 || many.exitCode != 0)
            problem = u"a batch failed (exit %1 and %2)"_qs.arg(one.exitCode).arg(many.exitCode);
        if (r == 0)
            continue;
        keptTimes << one.seconds;
        perPageTimes << many.seconds;
        // The highest count is kept, not the median: counts of 1, 1 and 2 give 2, and the result
        // misses its limit of one program.
        keptPrograms = std::max(keptPrograms, one.programs);
        perPagePrograms = std::max(perPagePrograms, many.programs);
        Progress(
            u"round %1: one program %2 (%3 started), a program per page %4 (%5 started)"_qs.arg(r)
                .arg(Milliseconds(one.seconds))
                .arg(one.programs)
                .arg(Milliseconds(many.seconds))
                .arg(many.programs));
    }
    for (QProcess* standIn : {service.get(), market.get()}) {
        standIn->kill();
        standIn->waitForFinished();
    }
    const double ratio = Median(keptTimes) / Median(perPageTimes);
    const bool sound = problem.isEmpty();
    PrintResult(
        {u"CLI batch of 20 script redirects, wall"_qs, Milliseconds(Median(keptTimes)),
         u"≤ 0.25× a program per page, 1 program"_qs,
         Times(ratio) + u" a program per page (" + Milliseconds(Median(perPageTimes)) + u')',
         sound && ratio <= 0.25 && keptPrograms == 1,
         sound ? u"browser programs started: %1 kept, %2 per page; %3 rounds"_qs.arg(keptPrograms)
                     .arg(perPagePrograms)
                     .arg(rounds)
               : problem});
    // A missed target shows only in the printed result; status 1 is for a setup that failed.
    return 0;
}

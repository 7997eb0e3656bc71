// `vorlena-lookup search` on a hostile catalogue whose records share a 4 000-character prefix
// (peak memory beside the catalogue's size), and `category` with 5 000 identifiers against
// `category` with one, each from process start to exit.
#include "BenchCorpus.h"
#include "BenchReport.h"
#include "BenchServerProcess.h"
#include "session/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Limit for one run of the program; the servers' own lifetime is worked out from it.
constexpr int kLimitSeconds = 120;
// This size and the prefix length below go both to the server and to the local copy of the
// catalogue, so the sizes measured here are meant to match what the program downloads. Change them
// only together for both.
constexpr qsizetype kHostileBytes = 3800000;
constexpr int kSharedPrefixChars = 4000;
constexpr int kCategories = 20000;
constexpr int kManyIdentifiers = 5000;

// One run's figures. An empty `problem` means success; otherwise both numbers stay at -1, which
// RunRounds takes as "not measured".
struct TimedRun {
    double seconds = -1;
    double peakMb = -1;
    QString problem;
};

// One run under /usr/bin/time: wall time and maximum resident set size.
TimedRun RunTimed(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment, const QString& report) {
    // The report goes to a file of its own, apart from what the program prints. It holds the peak
    // in kilobytes and the elapsed seconds, with a space between them.
    const ProcessRun run = RunProcess(u"/usr/bin/time"_qs,
                                      QStringList{u"-f"_qs, u"%M %e"_qs, u"-o"_qs, report} +
                                          QStringList{program} + arguments,
                                      kLimitSeconds, environment, ChildErrors::Discard);
    TimedRun timed;
    QFile file(report);
    // The file is opened only after the run has proved good. The same path serves every run, so a
    // failed one could otherwise be given the figures of the run before.
    if (run.exitCode != 0 || run.crashed || run.timedOut || !file.open(QIODevice::ReadOnly)) {
        timed.problem = u"the command failed (exit " + QString::number(run.exitCode) + u")";
        return timed;
    }
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    // A report of "40960 1.23" gives 40960 / 1024 = 40 MB. The second field is not used: the time
    // comes from RunProcess and includes the start of the time wrapper.
    timed.peakMb = fields.value(0).toDouble() / 1024;
    timed.seconds = run.seconds;
    return timed;
}

// The counted runs of one command. Both lists grow together, one entry for each good run, and can
// be shorter than the number of rounds when runs fail.
struct Rounds {
    QList<double> seconds;
    QList<double> peaksMb;
    QString problem;
};

Rounds RunRounds(int rounds, const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment, const QString& report) {
    Rounds result;
    // Round 0 warms the file cache and is not counted.
    for (int r = 0; r <= rounds; ++r) {
        const TimedRun run = RunTimed(program, arguments, environment, report);
        // A failure is kept even from round 0, and the later rounds still run. With several
        // failures the last one's text remains.
        if (!run.problem.isEmpty())
            result.problem = run.problem;
        if (r == 0 || run.seconds < 0)
            continue;
        result.seconds << run.seconds;
        result.peaksMb << run.peakMb;
    }
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int rounds = EnvironmentCount("BENCH_ROUNDS", 3);
    const QString program = QStringLiteral(VORLENA_LOOKUP_PROGRAM);
    if (!QFile::exists(program)) {
        std::fprintf(stderr, "no %s: build the vorlena_cli target\n", qPrintable(program));
        return 1;
    }
    const QUrl service(BuildSettings().serviceHostA);
    const QString listen = service.host() + u':' + QString::number(service.port(80));
    QTemporaryDir home;
    const QProcessEnvironment environment = CleanEnvironment(home.path());
    const QString report = home.filePath(u"time.txt"_qs);
    bool complete = true;

    {
        // The block ends this server before the next one is started on the same address. Its
        // lifetime fits the three searches: with 3 rounds each search runs 4 times, and 12 runs of
        // at most 120 s make 1440 s, just what 3 × 4 × 120 gives.
        BenchServerProcess server({u"--listen"_qs, listen, u"--offers"_qs, u"1"_qs,
                                   u"--shared-prefix"_qs, QString::number(kSharedPrefixChars),
                                   u"--category-bytes"_qs, QString::number(kHostileBytes),
                                   u"--max-seconds"_qs,
                                   QString::number(rounds * 4 * kLimitSeconds)});
        if (!server.IsReady()) {
            std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
            return 1;
        }
        // Built here only to be measured: the file sizes set the memory bound, and the number of
        // records goes into the result.
        const BenchCatalogue hostile = MakeSharedPrefixCatalogue(kHostileBytes, kSharedPrefixChars);
        const double fileMb =
            double(hostile.categoryFile.size() + hostile.prefixFile.size()) / (1024 * 1024);
        // A leaf that a quarter of the records hold, and a Latin text that every prefix holds
        // (both sides folded): the first 50 of each are printed, --all prints every path.
        const QList<QStringList> searches = {{u"search"_qs, u"保温杯"_qs},
                                             {u"search"_qs, u"level7==>"_qs},
                                             {u"search"_qs, u"--all"_qs, u"保温杯"_qs}};
        // The worst of the three medians. Memory and time are tracked apart, so the two may come
        // from different searches.
        double worstPeak = 0;
        double worstSeconds = 0;
        QString notes;
        for (const QStringList& search : searches) {
            Rounds run = RunRounds(rounds, program, search, environment, report);
            // One failed run drops the whole search from the worst values. `complete` then turns
            // false, which fails the result whatever the other searches gave.
            if (!run.problem.isEmpty() || run.peaksMb.isEmpty()) {
                complete = false;
                notes += search.join(u' ') + u": " + run.problem + u"; ";
                continue;
            }
            const double peak = Median(run.peaksMb);
            const double seconds = Median(run.seconds);
            worstPeak = std::max(worstPeak, peak);
            worstSeconds = std::max(worstSeconds, seconds);
            notes += search.mid(1).join(u' ') + u" " + QString::number(peak, 'f', 1) + u" MB " +
                     Milliseconds(seconds) + u"; ";
            Progress(search.join(u' ') + u": " + QString::number(peak, 'f', 1) + u" MB, " +
                     Milliseconds(seconds));
        }
        // In proportion to the catalogue: at most ten times its files, the program's own
        // start-up memory (about 15 MB) aside.
        const double bound = 15 + 10 * fileMb;
        PrintResult({u"CLI search, catalogue whose records share a 4 000-character prefix, peak "
                     u"memory"_qs,
                     QString::number(worstPeak, 'f', 1) + u" MB"_qs,
                     u"≤ 15 MB + 10× the files ("_qs + QString::number(bound, 'f', 0) + u" MB)",
                     QString::number(worstPeak / fileMb, 'f', 1) + u"× the files (" +
                         QString::number(fileMb, 'f', 1) + u" MB, " +
                         QString::number(hostile.identifiers.size()) + u" records)",
                     complete && worstPeak <= bound,
                     notes + u"slowest " + Milliseconds(worstSeconds) + u"; median of " +
                         QString::number(rounds)});
    }

    {
        BenchServerProcess server({u"--listen"_qs, listen, u"--offers"_qs, u"1"_qs,
                                   u"--categories"_qs, QString::number(kCategories),
                                   u"--max-seconds"_qs,
                                   QString::number(rounds * 4 * kLimitSeconds)});
        if (!server.IsReady()) {
            std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
            return 1;
        }
        // Made with the same number of categories as the server is given, so that the identifiers
        // asked for are ones it publishes.
        const QStringList identifiers = MakeBenchCatalogue(kCategories).identifiers;
        QStringList many{u"category"_qs};
        // Every fourth identifier, so the 5 000 are spread over the whole list: over 20 000 the
        // last index is 4999 × 4 = 19 996 and none comes twice. The remainder keeps the index in
        // range for a shorter list.
        for (int k = 0; k < kManyIdentifiers; ++k)
            many << identifiers.at((k * 4) % identifiers.size());
        const Rounds one =
            RunRounds(rounds, program, {u"category"_qs, identifiers.last()}, environment, report);
        const Rounds all = RunRounds(rounds, program, many, environment, report);
        // Needed before any median is taken, as a failed command may have left its list empty. The
        // ratio is then -1, which would pass "at most 2", so the result tests `sound` as well.
        const bool sound = one.problem.isEmpty() && all.problem.isEmpty() &&
                           !one.seconds.isEmpty() && !all.seconds.isEmpty();
        complete = complete && sound;
        const double ratio = sound ? Median(all.seconds) / Median(one.seconds) : -1;
        PrintResult({u"CLI category with 5 000 identifiers, 20 000 categories"_qs,
                     sound ? Milliseconds(Median(all.seconds)) : u"—"_qs, u"≤ 2× one identifier"_qs,
                     sound ? QString(Times(ratio) + u" category with one (" +
                                     Milliseconds(Median(one.seconds)) + u")")
                           : u"—"_qs,
                     sound && ratio <= 2,
                     sound
                         ? QString(u"process start and both catalogue files included; median of " +
                                   QString::number(rounds))
                         : one.problem + u" " + all.problem});
    }
    // 0 says that all runs could be measured, not that the bounds were met; those are judged in
    // the printed results alone.
    return complete ? 0 : 1;
}

// One `vorlena-lookup query` from process start to exit, against curl fetching the query's
// four requests, and the program's peak memory.
#include "BenchCorpus.h"
#include "BenchReport.h"
#include "BenchServerProcess.h"
#include "session/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

constexpr int kDelayMs = 20;
constexpr int kLimitSeconds = 60;

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int rounds = EnvironmentCount("BENCH_ROUNDS", 5);
    const QString program = QStringLiteral(VORLENA_LOOKUP_PROGRAM);
    if (!QFile::exists(program)) {
        std::fprintf(stderr, "no %s: build the vorlena_cli target\n", qPrintable(program));
        return 1;
    }

    // The program asks the hosts it was built with: one server as the service, one as the
    // marketplace, whose page comes from a host of its own as a real offer's does.
    const Settings settings = BuildSettings();
    const QUrl service(settings.serviceHostA);
    const auto listenOn = [rounds](const QString& where) {
        return QStringList{u"--listen"_qs,      where,
                           u"--delay-ms"_qs,    QString::number(kDelayMs),
                           u"--offers"_qs,      u"1"_qs,
                           u"--categories"_qs,  u"20000"_qs,
                           u"--max-seconds"_qs, QString::number(rounds * 4 * kLimitSeconds + 120)};
    };
    BenchServerProcess server(listenOn(service.host() + u':' + QString::number(service.port(80))));
    BenchServerProcess market(listenOn(settings.marketDomainA));
    if (!server.IsReady() || !market.IsReady()) {
        std::fprintf(stderr, "%s%s\n", qPrintable(server.Error()), qPrintable(market.Error()));
        return 1;
    }
    const QString offer = market.BaseUrl() + BenchOfferPath(0);
    QTemporaryDir home;
    const QProcessEnvironment environment = CleanEnvironment(home.path());
    const QStringList query = {u"query"_qs, offer};

    QList<double> cli;
    QList<double> curlQuery;
    QList<double> curlAll;
    QString problem;
    qsizetype programRequests = 0;
    // Round 0 warms the file cache for both and is not counted.
    for (int r = 0; r <= rounds; ++r) {
        server.Clear();
        market.Clear();
        const ProcessRun run = RunProcess(program, query, kLimitSeconds, environment);
        QStringList all;
        for (const QByteArray& target : server.Log())
            all << server.BaseUrl() + QString::fromUtf8(target);
        for (const QByteArray& target : market.Log())
            all << market.BaseUrl() + QString::fromUtf8(target);
        programRequests = all.size();
        const QString out = QString::fromUtf8(run.out);
        if (run.exitCode != 0 || run.crashed || run.timedOut || !out.contains(u"商品类目：") ||
            out.contains(u"没找到"))
            problem = u"the query failed (exit " + QString::number(run.exitCode) + u"): " +
                      out.simplified();
        // The query's own four, in the window's order (the program sends some of them at the
        // same time, so they arrive in any order): its rule table, the page, the two catalogue
        // files.
        const auto find = [&all](const QString& part) {
            for (const QString& url : all) {
                if (url.contains(part))
                    return url;
            }
            return QString();
        };
        const QStringList four = {find(u"/get_lm2.asp?na="_qs), find(BenchOfferPath(0)),
                                  find(u"qomra_f1.txt"_qs), find(u"qomra_f2.txt"_qs)};
        if (four.contains(QString()))
            problem = u"unexpected requests: " + all.join(u' ');
        const ProcessRun fetchFour = RunCurl(four, kLimitSeconds);
        const ProcessRun fetchAll = RunCurl(all, kLimitSeconds);
        if (fetchFour.exitCode != 0 || fetchAll.exitCode != 0)
            problem = u"curl failed"_qs;
        if (r == 0)
            continue;
        cli << run.seconds;
        curlQuery << fetchFour.seconds;
        curlAll << fetchAll.seconds;
        Progress(u"query round " + QString::number(r) + u": program " + Milliseconds(run.seconds) +
                 u", curl (4) " + Milliseconds(fetchFour.seconds) + u", curl (" +
                 QString::number(all.size()) + u") " + Milliseconds(fetchAll.seconds));
    }

    // Peak memory in runs of their own, so the wrapper does not weigh on the timed ones.
    QList<double> peaksMb;
    for (int r = 0; r < 3; ++r) {
        const QString report = home.filePath(u"time.txt"_qs);
        const ProcessRun run = RunProcess(u"/usr/bin/time"_qs,
                                          QStringList{u"-f"_qs, u"%M"_qs, u"-o"_qs, report} +
                                              QStringList{program} + query,
                                          kLimitSeconds, environment);
        QFile file(report);
        if (run.exitCode == 0 && file.open(QIODevice::ReadOnly))
            peaksMb << file.readAll().trimmed().toDouble() / 1024;
    }

    const double ratio = Median(cli) / Median(curlQuery);
    const double peak = peaksMb.isEmpty() ? -1 : Median(peaksMb);
    const bool sound = problem.isEmpty() && peak > 0;
    PrintResult(
        {u"CLI single query (20 ms), wall"_qs, Milliseconds(Median(cli)), u"≤ 0.75× curl"_qs,
         Times(ratio) + u" curl of 4 GETs (" + Milliseconds(Median(curlQuery)) + u")",
         sound && ratio <= 0.75,
         sound ? u"the program sent " + QString::number(programRequests) +
                     u" requests (start-up exchange included); against curl of those " +
                     Times(Median(cli) / Median(curlAll)) + u" (" + Milliseconds(Median(curlAll)) +
                     u"); " + QString::number(rounds) + u" rounds"
               : problem});
    PrintResult({u"CLI single query, peak memory"_qs,
                 peak > 0 ? QString::number(peak, 'f', 1) + u" MB"_qs : u"—"_qs, u"≤ 40 MB"_qs,
                 u"—"_qs, sound && peak <= 40,
                 u"Maximum resident set size (/usr/bin/time), median of " +
                     QString::number(peaksMb.size())});
    return 0;
}

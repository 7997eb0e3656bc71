// One `vorlena-lookup batch` of 50 offers from process start to exit, against curl fetching
// the batch's 103 requests one after another (rule table, both catalogue files, both fetches
// of every page), process start included on both sides.
#include "BenchCorpus.h"
#include "BenchReport.h"
#include "BenchServerProcess.h"
#include "platform/CodePage936.h"
#include "session/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Given to both servers, so that the program and curl face the same delay.
constexpr int kDelayMs = 20;
constexpr int kOffers = 50;
constexpr int kLimitSeconds = 120;

// The servers must outlive the whole bench. A round holds two runs of at most 120 s each, the
// program's and curl's, and is allotted three: five rounds and the warm-up give 6 × 3 × 120 = 2160
// s.
QStringList ListenOn(const QString& hostAndPort, int rounds) {
    return {u"--listen"_qs,      hostAndPort,
            u"--delay-ms"_qs,    QString::number(kDelayMs),
            u"--offers"_qs,      QString::number(kOffers),
            u"--categories"_qs,  u"20000"_qs,
            u"--max-seconds"_qs, QString::number((rounds + 1) * 3 * kLimitSeconds)};
}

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
    // marketplace (the URL list's filter wants the market's domain in every address).
    const Settings settings = BuildSettings();
    // The service setting is a whole URL, so host and port are taken out of it, with 80 when it
    // names no port. The market setting is passed on as it stands.
    const QUrl serviceUrl(settings.serviceHostA);
    BenchServerProcess service(
        ListenOn(serviceUrl.host() + u':' + QString::number(serviceUrl.port(80)), rounds));
    BenchServerProcess market(ListenOn(settings.marketDomainA, rounds));
    if (!service.IsReady() || !market.IsReady()) {
        std::fprintf(stderr, "%s%s\n", qPrintable(service.Error()), qPrintable(market.Error()));
        return 1;
    }
    QTemporaryDir home;
    const QProcessEnvironment environment = CleanEnvironment(home.path());
    QString list;
    QStringList pages;
    // Fifty different offers, kept twice: as the text of the batch's input file, one address to a
    // line, and as the list from which curl's requests are made.
    for (int k = 0; k < kOffers; ++k) {
        pages << market.BaseUrl() + BenchOfferPath(k);
        list += pages.last() + u"\r\n";
    }
    const QString listPath = home.filePath(u"urls.txt"_qs);
    {
        // The inner block closes the file, and so writes it out, before the program is started on
        // it.
        QFile file(listPath);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(EncodeCodePage936(list));
    }
    const QString book = home.filePath(u"book.xlsx"_qs);
    const QStringList batch = {u"batch"_qs, listPath, u"--output"_qs, book};

    QList<double> cli;
    QList<double> curl;
    // Holds the latest failure, from round 0 as well. Once set it is never emptied, so one bad
    // round is enough to fail the result, and its text takes the place of the notes.
    QString problem;
    qsizetype sent = 0;
    for (int r = 0; r <= rounds; ++r) { // round 0 warms the caches and is not counted
        // Both logs are emptied so that they describe this round alone.
        service.Clear();
        market.Clear();
        // With the previous workbook gone, finding one after the run proves that this run wrote
        // it.
        QFile::remove(book);
        const ProcessRun run =
            RunProcess(program, batch, kLimitSeconds, environment, ChildErrors::Discard);
        if (run.exitCode != 0 || run.crashed || run.timedOut || !QFile::exists(book))
            problem = u"the batch failed (exit " + QString::number(run.exitCode) + u")";
        QStringList serviceSent;
        for (const QByteArray& target : service.Log())
            serviceSent << service.BaseUrl() + QString::fromUtf8(target);
        // Counted before curl starts, because curl's requests go to the same servers and would be
        // logged too. The figure printed at the end is the last round's.
        sent = serviceSent.size() + market.Log().size();
        // The window's 103, in the window's order.
        QStringList window;
        // Takes the first logged address for each of the three parts, so requests of the start-up
        // exchange stay out of curl's list. If one part was not requested, fewer than three are
        // found and the round is marked as failed.
        for (const QString& part :
             {u"/get_lm2.asp?na="_qs, u"qomra_f1.txt"_qs, u"qomra_f2.txt"_qs}) {
            for (const QString& url : serviceSent) {
                if (url.contains(part)) {
                    window << url;
                    break;
                }
            }
        }
        if (window.size() != 3)
            problem = u"unexpected service requests: " + serviceSent.join(u' ');
        // Each page goes in twice in a row: 3 + 2 × 50 = 103 addresses.
        for (const QString& page : pages)
            window << page << page;
        const ProcessRun fetch = RunCurl(window, kLimitSeconds);
        if (fetch.exitCode != 0)
            problem = u"curl failed"_qs;
        if (r == 0)
            continue;
        cli << run.seconds;
        curl << fetch.seconds;
        Progress(u"batch round " + QString::number(r) + u": program " + Milliseconds(run.seconds) +
                 u", curl (" + QString::number(window.size()) + u") " +
                 Milliseconds(fetch.seconds));
    }

    // Below 1 the program is faster than curl: 1.3 s against 2.0 s gives 0.65, which just meets
    // the bound.
    const double ratio = Median(cli) / Median(curl);
    const bool sound = problem.isEmpty();
    PrintResult({u"CLI batch of 50 (20 ms), wall"_qs, Milliseconds(Median(cli)), u"≤ 0.65× curl"_qs,
                 Times(ratio) + u" curl of 103 GETs (" + Milliseconds(Median(curl)) + u")",
                 sound && ratio <= 0.65,
                 sound ? u"the program sent " + QString::number(sent) +
                             u" requests (start-up exchange included); " + QString::number(rounds) +
                             u" rounds"
                       : problem});
    // A missed bound or a failed round shows in the printed result, not in the exit code. Only a
    // set-up that fails ends with 1.
    return 0;
}

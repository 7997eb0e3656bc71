// Processor time that a fetch uses while the server never answers: the wait must sleep.
#include "BenchReport.h"
#include "BenchServerProcess.h"
#include "fetch/FetchPage.h"
#include "support/TestRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <ctime>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    using namespace std::chrono_literals;

    BenchServerProcess server(
        {u"--offers"_qs, u"0"_qs, u"--categories"_qs, u"10"_qs, u"--max-seconds"_qs, u"120"_qs});
    if (!server.IsReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
        return 1;
    }

    // Two attempts of 5 s each: the fetch waits 10 s in all, its retry included.
    Timing timing;
    timing.normalFetch = 5s;
    TestRig rig(TestSettings(server.BaseUrl()), timing);
    const Session& context = rig.session;

    QElapsedTimer clock;
    clock.start();
    // std::clock is the processor time of the whole process on Linux, every thread counted.
    const std::clock_t cpuStart = std::clock();
    const FetchResult page =
        FetchPage(context, server.BaseUrl() + u"/stall", FetchMode::NormalWait);
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double wall = double(clock.nsecsElapsed()) / 1e9;

    const int requests = server.Counts().requests;
    const bool sound = page.has_value() && page->isEmpty() && requests == 2 && wall >= 9.9;
    PrintResult({u"CPU during a 10 s stalled fetch"_qs, Seconds(cpu), u"≤ 0.1 s"_qs,
                 QString::number(cpu / wall * 100, 'f', 3) + u" % of the wall time (" +
                     Seconds(wall) + u")",
                 sound && cpu <= 0.1,
                 sound ? u"2 attempts of 5 s, both requests seen by the server"_qs
                       : u"unexpected: " + QString::number(requests) + u" requests, result " +
                             (page ? u"empty: "_qs + (page->isEmpty() ? u"yes"_qs : u"no"_qs)
                                   : u"failed"_qs)});
    return 0;
}

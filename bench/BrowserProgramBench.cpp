// The window's own process beside its browser program: its memory at rest and with the
// browser window open, the login button to the browser window's page (the program cold and
// already running), and a login finished in the open browser window to its cookie in the
// window's next fetch. Each round runs in a process of its own (this program again), so that
// one round's memory is not the sum of those before it; a last run makes and destroys windows
// in one process and follows its heap, to tell a leak from a process that has grown once.
// These processes are window processes: they link no web engine.
#include "BenchReport.h"
#include "app/Form1.h"
#include "platform/ClientCookieFile.h"
#include "platform/CodePage936.h"
#include "platform/SharedCookieJar.h"
#include "platform/WebProfileFolder.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkCookie>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>

#include <malloc.h>

namespace {

using namespace std::chrono_literals;

// Encoded once before main runs; main then routes the same bytes for each round's request for the
// table.
const QByteArray kRuleTable =
    EncodeCodePage936(u"qomra#0#<meta offer#5#\"cid\":#6#,#7#\"subject\":\"#8##9#\"#10#"_qs);

// The process's resident memory (Linux: /proc), in bytes.
double ResidentBytes() {
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // From "VmRSS: 51200 kB" the six characters of the label are cut off, "51200" is the first
        // word left, and times 1024 it gives 52,428,800 bytes. A file without such a line ends in
        // the 0 below.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    return 0;
}

// What the process's allocations hold now (glibc), after giving back what is free.
double HeapBytes() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// Tests the condition before the deadline, so one that already holds returns true at once without
// handling an event. Between tests it runs this thread's event loop, since the window and its
// network replies make no progress while the thread is blocked. False means that `ms` milliseconds
// passed first.
bool WaitFor(const std::function<bool()>& condition, int ms = 60000) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Lets the window go on working for `ms` milliseconds, which a plain sleep would not. The deadline
// lies a second beyond the clock's target, so that the clock normally ends the wait.
void Pause(int ms) {
    QElapsedTimer clock;
    clock.start();
    WaitFor([&clock, ms] { return clock.elapsed() >= ms; }, ms + 1000);
}

// What one pass of Measure found: sizes in bytes, times in seconds. `ok` turns true only at the
// very end, so each early return hands back a round that main refuses, even if some of its figures
// are filled in.
struct Round {
    bool ok = false;
    double restBytes = 0;
    double openBytes = 0;
    double cold = 0;
    double warm = 0;
    double loginToFetch = 0;
};

Round Measure(TestHttpServer& service, TestHttpServer& market) {
    Round round;
    QTemporaryDir folder;
    Settings settings = TestSettings(service.BaseUrl(), service.BaseUrl());
    settings.marketDomainA = market.BaseUrl().mid(7);
    settings.loginPageUrl = market.BaseUrl() + u"/member/signin.htm";
    TestRig rig(settings, Timing());
    rig.session.folders.webProfile = folder.filePath(u"web"_qs);
    rig.session.folders.browserProgram = QStringLiteral(VORLENA_BROWSER_PROGRAM);
    rig.http.UseCookieFile(ClientCookieFilePath(rig.session.folders.webProfile), rig.shutdown);
    Form1 form(rig.session);
    form.RunStartupSequence();
    form.show();
    Pause(300);
    round.restBytes = ResidentBytes();

    QPushButton* login = form.findChild<QPushButton*>(u"Command4"_qs);
    const auto pageAsked = [&market](qsizetype n) {
        return [&market, n] { return market.RequestsFor("/member/signin.htm").size() >= n; };
    };
    // The sign-in page; at its second showing it logs in a moment after it has loaded.
    market.Route("/member/signin.htm",
                 {TestResponse::Ok("<html><body>sign in</body></html>"),
                  TestResponse::Ok("<html><body>sign in<script>setTimeout(function () {"
                                   " document.cookie = 'login=yes; max-age=3600; path=/';"
                                   " fetch('/done'); }, 300);</script></body></html>")});
    market.ClearRequests();
    QElapsedTimer clock;
    clock.start();
    login->click();
    if (!WaitFor(pageAsked(1)))
        return round;
    round.cold = clock.nsecsElapsed() / 1e9;
    Pause(500);
    round.openBytes = ResidentBytes();

    // Closed, then shown again: the program is running.
    form.BrowserProgram().Call(u"close"_qs, {}, QDeadlineTimer(5s));
    clock.restart();
    login->click();
    if (!WaitFor(pageAsked(2)))
        return round;
    round.warm = clock.nsecsElapsed() / 1e9;

    // The page "logs in" after a moment and says so; the window fetches meanwhile.
    if (!WaitFor([&market] { return !market.RequestsFor("/done").isEmpty(); }, 30000))
        return round;
    QElapsedTimer sinceLogin;
    sinceLogin.start();
    for (;;) {
        QNetworkReply* reply = rig.http.Get(QUrl(market.BaseUrl() + u"/probe"_qs));
        WaitFor([reply] { return reply->isFinished(); }, 10000);
        reply->deleteLater();
        const QList<ReceivedRequest> probes = market.RequestsFor("/probe");
        if (!probes.isEmpty() && probes.last().headers.value("cookie").contains("login=yes"))
            break;
        if (sinceLogin.elapsed() > 10000)
            return round;
    }
    round.loginToFetch = sinceLogin.nsecsElapsed() / 1e9;
    round.ok = true;
    form.close();
    return round;
}

// Seconds to take in a cookie file of `count` cookies over 200 domains, newest last.
double LoadSeconds(int count, qsizetype* kept) {
    QTemporaryDir folder;
    const QString path = folder.filePath(u"client-cookies"_qs);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    const QDateTime expires = QDateTime::currentDateTimeUtc().addDays(30);
    for (int i = 0; i < count; ++i) {
        QNetworkCookie cookie("c" + QByteArray::number(i), "v" + QByteArray::number(i));
        cookie.setDomain(u"shop%1.test"_qs.arg(i % 200));
        cookie.setPath(u"/"_qs);
        cookie.setExpirationDate(expires);
        file.write(cookie.toRawForm(QNetworkCookie::Full) + '\n');
    }
    file.close();
    QElapsedTimer clock;
    clock.start();
    SharedCookieJar jar;
    Shutdown shutdown;
    ClientCookieFile cookies(path, jar, shutdown);
    const double seconds = clock.nsecsElapsed() / 1e9;
    *kept = jar.Cookies().size();
    return seconds;
}

// The servers a round's window talks to, in the round's own process.
struct Servers {
    TestHttpServer service;
    TestHttpServer market;
    bool Listen() {
        if (!service.Listen() || !market.Listen())
            return false;
        service.Route("/soft/qomra/get_lm2.asp", TestResponse::Ok(kRuleTable));
        market.Route("/done", TestResponse::Ok("ok"));
        market.Route("/probe", TestResponse::Ok("ok"));
        return true;
    }
};

// One round, this process's only one: its figures on standard output.
int RunRound() {
    Servers servers;
    if (!servers.Listen())
        return 1;
    const Round round = Measure(servers.service, servers.market);
    if (!round.ok)
        return 1;
    std::printf("%f %f %f %f %f\n", round.restBytes, round.openBytes, round.cold, round.warm,
                round.loginToFetch);
    return 0;
}

// `count` windows made, their browser window opened, and destroyed one after another in this
// process: the heap in use and the resident size after each, on standard output.
int RunWindows(int count) {
    Servers servers;
    if (!servers.Listen())
        return 1;
    for (int k = 0; k < count; ++k) {
        if (!Measure(servers.service, servers.market).ok)
            return 1;
        Pause(300); // what the window left for later is deleted
        // The servers' own logs are the rig's, not the window's.
        servers.service.ClearRequests();
        servers.market.ClearRequests();
        // Freed memory that the allocator keeps counts as resident until it is given back.
        const double resident = ResidentBytes();
        const double heap = HeapBytes();
        std::printf("%f %f %f\n", heap, resident, ResidentBytes());
        std::fflush(stdout);
    }
    return 0;
}

// This program again with `argument`: the lines it printed, each split into numbers.
QList<QList<double>> RunSelf(const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return {};
    QList<QList<double>> lines;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        QList<double> numbers;
        for (const QByteArray& word : line.split(' ')) {
            if (!word.isEmpty())
                numbers << word.toDouble();
        }
        if (!numbers.isEmpty())
            lines << numbers;
    }
    return lines;
}

QString Megabytes(double bytes) {
    return QString::number(bytes / 1e6, 'f', 1) + u" MB";
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"VorlenaBench"_qs);
    if (argc > 1 && std::strcmp(argv[1], "--round") == 0)
        return RunRound();
    if (argc > 2 && std::strcmp(argv[1], "--windows") == 0)
        return RunWindows(std::atoi(argv[2]));
    const int rounds = EnvironmentCount("BENCH_ROUNDS", 5);

    QList<double> rest, open, cold, warm, login;
    for (int r = 0; r <= rounds; ++r) {
        const QList<QList<double>> said = RunSelf({u"--round"_qs});
        if (said.isEmpty() || said.first().size() != 5) {
            std::fprintf(stderr, "round %d did not finish\n", r);
            return 1;
        }
        const QList<double>& round = said.first();
        Progress(u"browser program round " + QString::number(r) +
                 u" (a process of its own): rest " + Megabytes(round[0]) + u", open " +
                 Megabytes(round[1]) + u", cold " + Milliseconds(round[2]) + u", warm " +
                 Milliseconds(round[3]) + u", login to fetch " + Milliseconds(round[4]));
        if (r == 0)
            continue; // warms the file cache
        rest << round[0];
        open << round[1];
        cold << round[2];
        warm << round[3];
        login << round[4];
    }
    const double restMb = Median(rest) / 1e6;
    const double openMb = Median(open) / 1e6;
    PrintResult(
        {u"window process resident, at rest / browser window open"_qs,
         QString::number(restMb, 'f', 1) + u" / " + QString::number(openMb, 'f', 1) + u" MB",
         u"≤ 50 / ≤ 60 MB"_qs, Times(openMb / restMb) + u" open over rest",
         restMb <= 50 && openMb <= 60, u"the engine's memory is the browser program's"_qs});
    PrintResult({u"login button to the browser window's page, cold / program running"_qs,
                 Milliseconds(Median(cold)) + u" / " + Milliseconds(Median(warm)),
                 u"≤ 1.5 s / ≤ 150 ms"_qs, Times(Median(cold) / Median(warm)) + u" warm",
                 Median(cold) <= 1.5 && Median(warm) <= 0.15,
                 u"to the page's request from the browser window"_qs});
    PrintResult({u"login in the open browser window to its cookie in the window's next fetch"_qs,
                 Milliseconds(Median(login)), u"≤ 300 ms"_qs, QString(), Median(login) <= 0.3,
                 u"the window fetching back to back"_qs});

    // Many windows, one process: a leak grows the heap by about the same with every window; a
    // process that has filled its caches once stays where it is.
    const int windows = EnvironmentCount("BENCH_WINDOWS", 12);
    const QList<QList<double>> heap = RunSelf({u"--windows"_qs, QString::number(windows)});
    if (heap.size() != windows || heap.first().size() != 3) {
        std::fprintf(stderr, "the windows' process did not finish\n");
        return 1;
    }
    for (qsizetype k = 0; k < heap.size(); ++k)
        Progress(u"window " + QString::number(k + 1) + u" made and destroyed: heap in use " +
                 QString::number(heap[k][0] / 1e3, 'f', 1) + u" KB, resident " +
                 Megabytes(heap[k][1]) + u", " + Megabytes(heap[k][2]) +
                 u" once the free heap is given back");
    // From the second half on, when caches have filled.
    const qsizetype from = heap.size() / 2;
    const double perWindow = (heap.last()[0] - heap[from - 1][0]) / double(heap.size() - from);
    PrintResult(
        {u"window made and destroyed %1 times in one process, heap per window"_qs.arg(windows),
         QString::number(perWindow / 1e3, 'f', 1) + u" KB", u"no steady growth"_qs,
         u"heap after the first " + Megabytes(heap.first()[0]) + u", after the last " +
             Megabytes(heap.last()[0]) + u"; resident " + Megabytes(heap.first()[1]) + u" → " +
             Megabytes(heap.last()[1]) + u" (" + Megabytes(heap.first()[2]) + u" → " +
             Megabytes(heap.last()[2]) + u" with the free heap given back)",
         perWindow < 50e3, u"the second half's growth, per window"_qs});

    // The shared file as another process may have left it: taken in with one pass, capped.
    QList<double> small, large;
    qsizetype keptSmall = 0;
    qsizetype keptLarge = 0;
    for (int r = 0; r < 3; ++r) {
        small << LoadSeconds(16000, &keptSmall);
        large << LoadSeconds(300000, &keptLarge);
    }
    PrintResult(
        {u"taking in a cookie file of 16 000 / 300 000 cookies"_qs,
         Milliseconds(Median(small)) + u" / " + Milliseconds(Median(large)), u"linear, ≤ 1 s"_qs,
         Times(Median(large) / Median(small)) + u" for 19× the cookies", Median(large) <= 1.0,
         QString::number(keptSmall) + u" / " + QString::number(keptLarge) +
             u" kept (the landed code: 17 s for 16 000; 11 min for 300 000)"});

    return 0;
}

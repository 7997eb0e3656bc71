// The window's own process beside its browser program: its memory at rest and with the
// browser window open, the login button to the browser window's page (the program cold and
// already running), and a login finished in the open browser window to its cookie in the
// window's next fetch. This process is a window process: it links no web engine.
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
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

using namespace std::chrono_literals;

const QByteArray kRuleTable =
    EncodeCodePage936(u"qomra#0#<meta offer#5#\"cid\":#6#,#7#\"subject\":\"#8##9#\"#10#"_qs);

// The process's resident memory (Linux: /proc), in bytes.
double ResidentBytes() {
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    return 0;
}

bool WaitFor(const std::function<bool()>& condition, int ms = 60000) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void Pause(int ms) {
    QElapsedTimer clock;
    clock.start();
    WaitFor([&clock, ms] { return clock.elapsed() >= ms; }, ms + 1000);
}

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
    Platform platform = rig.AsPlatform();
    platform.webProfileFolder = folder.filePath(u"web"_qs);
    platform.browserProgram = QStringLiteral(VORLENA_BROWSER_PROGRAM);
    rig.http.UseCookieFile(ClientCookieFilePath(platform.webProfileFolder), rig.shutdown);
    Form1 form(platform);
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

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"VorlenaBench"_qs);
    const int rounds = EnvironmentCount("BENCH_ROUNDS", 5);
    TestHttpServer service;
    TestHttpServer market;
    if (!service.Listen() || !market.Listen())
        return 1;
    service.Route("/soft/qomra/get_lm2.asp", TestResponse::Ok(kRuleTable));
    market.Route("/done", TestResponse::Ok("ok"));
    market.Route("/probe", TestResponse::Ok("ok"));

    QList<double> rest, open, cold, warm, login;
    for (int r = 0; r <= rounds; ++r) {
        const Round round = Measure(service, market);
        if (!round.ok) {
            std::fprintf(stderr, "round %d did not finish\n", r);
            return 1;
        }
        Progress(u"browser program round " + QString::number(r) + u": rest " +
                 QString::number(round.restBytes / 1e6, 'f', 1) + u" MB, open " +
                 QString::number(round.openBytes / 1e6, 'f', 1) + u" MB, cold " +
                 Milliseconds(round.cold) + u", warm " + Milliseconds(round.warm) +
                 u", login to fetch " + Milliseconds(round.loginToFetch));
        if (r == 0)
            continue; // warms the file cache
        rest << round.restBytes;
        open << round.openBytes;
        cold << round.cold;
        warm << round.warm;
        login << round.loginToFetch;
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

// How long the program takes to end after the user closes the main window while a command
// waits: in a fetch, in a hand-off, in a redirect resolution and in a batch run; against a
// close while idle, in the same run.
//
// Without arguments it drives; "--child <kind> <folder>" is one program run, set up as
// main() sets it up, that closes its window once the wait has begun and prints the moment.
// The child's server is in process: it only has to stall, and the child alone can tell when
// the awaited request has arrived.
#include "BenchCorpus.h"
#include "BenchReport.h"
#include "CatalogueEncoder.h"
#include "app/Form1.h"
#include "platform/CodePage936.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kLimitSeconds = 60;
constexpr int kQuitAfterMs = 400; // the wait is well under way by then

qint64 SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QByteArray OfferPath(int id) {
    return "/market-a.vorlena.test/offer/" + QByteArray::number(id) + ".html";
}

// Which request means that the wait to be measured has begun, and what starts the command.
struct Scenario {
    QByteArray path; // empty: quit once the window is up
    int nth = 1;     // the n-th request for that path
    QString button;
    QString address;
};

int Child(int argc, char* argv[], const QString& kind, const QString& folder) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"VorlenaBench"_qs);
    QTimer::singleShot(kLimitSeconds * 1000, &app, [] { QCoreApplication::exit(3); });

    TestHttpServer server;
    if (!server.Listen())
        return 4;
    const PublishedCatalogue catalogue =
        CatalogueEncoder().Publish({{1, u"1031910"_qs, u"女装^连衣裙"_qs}});
    server.Route("/soft/qomra/get_lm2.asp", TestResponse::Ok(BenchRuleTableAnswer()));
    server.Route("/soft/qomra/s_ver.txt", TestResponse::Ok(BenchVersionFile()));
    server.Route("/soft/qomra/qomra_f1.txt", TestResponse::Ok(catalogue.prefixFile));
    server.Route("/soft/qomra/qomra_f2.txt", TestResponse::Ok(catalogue.categoryFile));
    const QByteArray noMarker = EncodeCodePage936(u"<html><body>商品已下架</body></html>"_qs);
    server.Route(OfferPath(1), TestResponse::Stall());
    server.Route(OfferPath(2), TestResponse::Ok(noMarker));
    server.Route(OfferPath(3),
                 {TestResponse::Ok(noMarker), TestResponse::Ok(noMarker), TestResponse::Stall()});
    server.Route(OfferPath(4), TestResponse::Ok(BenchOfferPage(4, u"1031910"_qs, 20000)));
    const QString offer = server.BaseUrl() + u"/market-a.vorlena.test/offer/";

    Settings settings = TestSettings(server.BaseUrl(), server.BaseUrl());
    settings.marketDomainA = server.HostAndPort(); // the URL list takes only its host
    TestRig rig(settings, Timing());
    rig.session.folders = {folder + u"/documents", folder + u"/web",
                           QStringLiteral(VORLENA_BROWSER_PROGRAM)};
    QDir().mkpath(rig.session.folders.documents);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &rig.shutdown, &Shutdown::Request);

    Scenario scenario;
    if (kind == u"fetch") {
        scenario = {OfferPath(1), 1, u"Command7"_qs, offer + u"1.html"};
    } else if (kind == u"hand-off") {
        // The page lacks the marker: the browser window opens on it and waits for the user.
        scenario = {OfferPath(2), 2, u"Command7"_qs, offer + u"2.html"};
    } else if (kind == u"resolve") {
        // No more pop-ups: after the second fetch the hidden page loads the address.
        scenario = {OfferPath(3), 3, u"Command7"_qs, offer + u"3.html"};
    } else if (kind == u"batch") {
        const QString list = folder + u"/urls.txt";
        QFile file(list);
        if (!file.open(QIODevice::WriteOnly))
            return 4;
        file.write((offer + u"4.html\r\n" + offer + u"1.html\r\n").toUtf8());
        file.close();
        rig.files.next = {list};
        scenario = {OfferPath(1), 1, u"Command2"_qs, QString()};
    } else if (kind != u"idle") {
        return 2;
    }

    Form1 form(rig.session);
    form.RunStartupSequence();
    form.show();
    if (kind == u"resolve")
        form.Session().PopupCount = u"100"_qs;

    bool reached = false;
    int seen = 0; // requests for the scenario's path so far
    auto quitSoon = [&form, &reached] {
        reached = true;
        QTimer::singleShot(kQuitAfterMs, &form, [&form] {
            std::printf("quit %lld\n", static_cast<long long>(SteadyNanoseconds()));
            std::fflush(stdout);
            form.close(); // the close box, or 退出软件
        });
    };
    if (scenario.path.isEmpty()) {
        quitSoon();
    } else {
        QObject::connect(&server, &TestHttpServer::requestReceived, &form,
                         [&, quitSoon](const ReceivedRequest& request) {
                             if (request.path == scenario.path && ++seen == scenario.nth)
                                 quitSoon();
                         });
        QTimer::singleShot(300, &form, [&form, scenario] {
            if (!scenario.address.isEmpty())
                form.findChild<QLineEdit*>(u"Text2"_qs)->setText(scenario.address);
            form.findChild<QPushButton*>(scenario.button)->click();
        });
    }
    const int result = app.exec();
    std::printf("ended %s %d\n", reached ? "reached" : "not-reached", result);
    std::fflush(stdout);
    return result;
}

struct Quit {
    bool ok = false;
    double seconds = 0; // from the close to the end of the process, as the parent sees it
    int exitCode = -1;
    QString problem;
};

Quit MeasureQuit(const QString& kind) {
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(u"runtime"_qs);
    QFile::setPermissions(folder.filePath(u"runtime"_qs),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(u"QT_QPA_PLATFORM"_qs))
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    environment.insert(u"XDG_RUNTIME_DIR"_qs, folder.filePath(u"runtime"_qs));
    environment.insert(u"QT_LOGGING_RULES"_qs, u"qt.webenginecontext.info=false"_qs);
    const ProcessRun run =
        RunProcess(QCoreApplication::applicationFilePath(), {u"--child"_qs, kind, folder.path()},
                   kLimitSeconds + 10, environment, ChildErrors::Discard);
    const qint64 ended = SteadyNanoseconds();
    Quit quit;
    quit.exitCode = run.exitCode;
    qint64 quitAt = 0;
    bool reached = false;
    for (const QByteArray& line : run.out.split('\n')) {
        if (line.startsWith("quit "))
            quitAt = line.mid(5).toLongLong();
        if (line.startsWith("ended "))
            reached = line.contains(" reached ");
    }
    if (run.timedOut || run.crashed || quitAt == 0 || !reached) {
        quit.problem = kind + u": the wait was not reached or the program did not end";
        return quit;
    }
    quit.seconds = double(ended - quitAt) / 1e9;
    quit.ok = run.exitCode == 0;
    if (!quit.ok)
        quit.problem = kind + u": exit status " + QString::number(run.exitCode);
    // Quitting a batch still writes the rows collected.
    const QStringList workbooks =
        QDir(folder.filePath(u"documents"_qs)).entryList({u"*.xlsx"_qs}, QDir::Files);
    if (kind == u"batch" && workbooks.isEmpty()) {
        quit.ok = false;
        quit.problem = kind + u": no workbook was written";
    }
    return quit;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return Child(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QCoreApplication application(argc, argv);
    const int rounds = EnvironmentCount("BENCH_ROUNDS", 3);
    const QStringList kinds = {u"idle"_qs, u"fetch"_qs, u"hand-off"_qs, u"resolve"_qs, u"batch"_qs};
    QMap<QString, QList<double>> seconds;
    QStringList problems;
    for (int r = 0; r < rounds; ++r) {
        for (const QString& kind : kinds) {
            const Quit quit = MeasureQuit(kind);
            if (!quit.problem.isEmpty())
                problems << quit.problem;
            if (quit.ok || quit.seconds > 0)
                seconds[kind] << quit.seconds;
            Progress(u"quit round " + QString::number(r + 1) + u", " + kind + u": " +
                     Milliseconds(quit.seconds) + u", exit status " +
                     QString::number(quit.exitCode));
        }
    }
    const double idle = Median(seconds.value(u"idle"_qs));
    for (const QString& kind : kinds.mid(1)) {
        const double figure = Median(seconds.value(kind));
        QStringList mine;
        for (const QString& problem : problems)
            if (problem.startsWith(kind + u':'))
                mine << problem;
        mine.removeDuplicates();
        PrintResult(
            {u"quit to exit, waiting in " + kind, Milliseconds(figure), u"≤ 2 s"_qs,
             idle > 0 ? Times(figure / idle) + u" a quit while idle (" + Milliseconds(idle) + u")"
                      : u"—"_qs,
             mine.isEmpty() && figure > 0 && figure <= 2.0,
             mine.isEmpty() ? u"exit status 0 in every round"_qs +
                                  (kind == u"batch" ? u", workbook written"_qs : QString()) +
                                  u"; " + QString::number(seconds.value(kind).size()) + u" rounds"
                            : mine.join(u"; ")});
    }
    return 0;
}

// The main window from construction to its first paint, the service answering at once, as
// main() does it; against a plain widget of the same size shown by the same kind of process.
// The web engine must not have started by then.
//
// Without arguments it drives; "--child form1|bare <service base>" is one measured start.
#include "BenchReport.h"
#include "BenchServerProcess.h"
#include "app/Form1.h"
#include "support/TestRig.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

// The child's own guard fires after this many seconds. MeasureStart passes RunProcess ten more,
// 70, so that a start that never paints ends by itself with exit code 3 first.
constexpr int kLimitSeconds = 60;

// MeasureStart subtracts its own reading from readings that the child printed, so both processes
// must count from the same origin. On Linux the steady clock is the monotonic clock, which all
// processes share.
qint64 SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Web engine helper processes among this process's children (Linux: /proc).
int EngineProcesses() {
    int count = 0;
    // Linux lists children per thread, under the thread that created them, so every task of this
    // process has to be walked. Only direct children are found, not their descendants.
    const QStringList tasks =
        QDir(u"/proc/self/task"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile children(u"/proc/self/task/" + task + u"/children");
        if (!children.open(QIODevice::ReadOnly))
            continue;
        // Splitting an empty list still gives one empty element, hence the test for an empty pid
        // below. A process that ends in between has no comm file left and is skipped.
        for (const QByteArray& pid : children.readAll().simplified().split(' ')) {
            QFile comm(u"/proc/" + QString::fromLatin1(pid) + u"/comm");
            if (!pid.isEmpty() && comm.open(QIODevice::ReadOnly) &&
                comm.readAll().startsWith("QtWebEngine"))
                ++count;
        }
    }
    return count;
}

// Notes the first paint of `window`, then ends the event loop.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget& window, QString profileFolder)
        : m_profileFolder(std::move(profileFolder)) {
        // The window is not owned and must outlive the constructor call only; Qt drops the filter
        // when this object is destroyed. Install it before show(), or the first paint could be
        // missed.
        window.installEventFilter(this);
    }
    // Steady-clock nanoseconds of the first paint. 0 means not painted yet, which also makes
    // eventFilter act once only.
    qint64 at = 0;
    bool profileCreated = false;
    int engineProcesses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && at == 0) {
            // The stamp comes first, so that the folder check and the walk through /proc do not
            // count towards the measured time. The filter runs before the window handles the
            // event, so this is the moment the paint arrives, not the moment it is finished.
            at = SteadyNanoseconds();
            profileCreated = !m_profileFolder.isEmpty() && QDir(m_profileFolder).exists();
            engineProcesses = EngineProcesses();
            // Quitting through a zero timer lets the current paint event finish before the loop
            // ends.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_profileFolder;
};

enum class Kind {
    Form1AsMain,     // as main() builds it: no browser program at the start
    Form1AfterPaint, // the same (once the variant that started the engine after the paint)
    Plain,           // a bare widget of the same size
};

int Child(int argc, char* argv[], Kind kind, const QString& service, const QString& folder) {
    // Read before QApplication exists, so that the time from main() includes building it.
    const qint64 entered = SteadyNanoseconds();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"VorlenaBench"_qs);
    QApplication::setApplicationDisplayName(u"Vorlena商品类目查询"_qs);
    // The guard ends a start that never paints.
    QTimer::singleShot(kLimitSeconds * 1000, &app, [] { QCoreApplication::exit(3); });

    TestRig rig(TestSettings(service, service), Timing());
    // Both folders lie in this start's own temporary directory, where the parent has made only
    // "runtime". A profile folder found at the paint was therefore created by this start.
    rig.session.folders = {folder + u"/documents", folder + u"/web", QString()};
    qint64 constructed = 0;
    int result = 0;
    if (kind != Kind::Plain) {
        // Taken after the application and the rig are built, so their cost counts in the time from
        // main() but not in the time from construction.
        constructed = SteadyNanoseconds();
        Form1 form(rig.session);
        FirstPaint paint(form, rig.session.folders.webProfile);
        form.RunStartupSequence();
        form.show();
        // The browser program starts at the first need only, never at the start.
        result = app.exec();
        // MeasureStart reads this line by position: ten words, with the stamps at 1 to 3 and the
        // values at 5, 7 and 9. Change both together. The session counts as "initial" while
        // TutorialUrl still holds "Text14".
        std::printf("shown %lld %lld %lld profile %d engine %d session %s\n",
                    static_cast<long long>(entered), static_cast<long long>(constructed),
                    static_cast<long long>(paint.at), paint.profileCreated ? 1 : 0,
                    paint.engineProcesses,
                    form.Session().TutorialUrl == u"Text14" ? "initial" : "from-service");
    } else {
        constructed = SteadyNanoseconds();
        QWidget window;
        window.resize(773, 254); // Form1's client area
        FirstPaint paint(window, QString());
        window.show();
        result = app.exec();
        std::printf("shown %lld %lld %lld profile 0 engine 0 session none\n",
                    static_cast<long long>(entered), static_cast<long long>(constructed),
                    static_cast<long long>(paint.at));
    }
    std::fflush(stdout);
    // 0 after the quit that follows a paint, 3 when the guard fired first.
    return result;
}

// The defaults stand for a failed start: MeasureStart returns them untouched when the child's exit
// code or output is not as expected.
struct Start {
    bool ok = false;
    double constructedToShown = 0; // seconds
    double mainToShown = 0;
    double execToShown = 0; // from the parent's start of the process
    bool profileCreated = false;
    int engineProcesses = 0;
    bool sessionFromService = false;
};

// Runs this same program as a child with fresh folders and turns its one output line into seconds.
Start MeasureStart(const QString& kind, const QString& service) {
    // The child's folders, removed here once it has ended and the engine has let go of them.
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(u"runtime"_qs);
    // A runtime directory is expected to be accessible to its owner only.
    QFile::setPermissions(folder.filePath(u"runtime"_qs),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A platform set by the caller wins; the report in main() names the same variable with the
    // same default.
    if (!environment.contains(u"QT_QPA_PLATFORM"_qs))
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    environment.insert(u"XDG_RUNTIME_DIR"_qs, folder.filePath(u"runtime"_qs));
    environment.insert(u"QT_LOGGING_RULES"_qs, u"qt.webenginecontext.info=false"_qs);
    // Read just before the launch, so execToShown also covers creating the process and loading its
    // libraries.
    const qint64 started = SteadyNanoseconds();
    const ProcessRun run = RunProcess(QCoreApplication::applicationFilePath(),
                                      {u"--child"_qs, kind, service, folder.path()},
                                      kLimitSeconds + 10, environment, ChildErrors::Discard);
    Start start;
    const QList<QByteArray> words = run.out.trimmed().split(' ');
    if (run.exitCode != 0 || words.size() != 10 || words[0] != "shown")
        return start;
    // A double holds nanoseconds exactly up to 2^53, about 104 days; beyond that the rounding is a
    // few nanoseconds. Example: constructed 1050000000 and shown 1200000000 give 0.15 s.
    const double entered = words[1].toDouble();
    const double constructed = words[2].toDouble();
    const double shown = words[3].toDouble();
    // A loop that ended without a paint leaves the stamp at 0.
    start.ok = shown > 0;
    start.constructedToShown = (shown - constructed) / 1e9;
    start.mainToShown = (shown - entered) / 1e9;
    start.execToShown = (shown - double(started)) / 1e9;
    start.profileCreated = words[5] == "1";
    start.engineProcesses = words[7].toInt();
    start.sessionFromService = words[9] == "from-service";
    return start;
}

} // namespace

int main(int argc, char* argv[]) {
    // Must be decided before the QCoreApplication below, because Child creates its own
    // QApplication and a process may hold only one.
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0) {
        const QByteArray kind = argv[2];
        // Any kind other than the two form names, "bare" included, runs the plain widget.
        return Child(argc, argv,
                     kind == "form1"        ? Kind::Form1AsMain
                     : kind == "form1-late" ? Kind::Form1AfterPaint
                                            : Kind::Plain,
                     QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    }

    QCoreApplication application(argc, argv);
    const int rounds = EnvironmentCount("BENCH_ROUNDS", 5);
    BenchServerProcess server({u"--offers"_qs, u"0"_qs, u"--categories"_qs, u"10"_qs,
                               u"--max-seconds"_qs, QString::number(rounds * 4 * kLimitSeconds)});
    if (!server.IsReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
        return 1;
    }
    QList<double> form;
    QList<double> formFromMain;
    QList<double> formFromExec;
    QList<double> late;
    QList<double> bare;
    // A problem replaces the explanation in the report, while an engine note is added to the
    // figures; either one fails the result. Both persist over the rounds, and a later one
    // overwrites an earlier one.
    QString problem;
    QString engineNote;
    // Round 0 warms the file cache and is not counted.
    for (int r = 0; r <= rounds; ++r) {
        // The counts are cleared here and read straight after the first start, so they cover that
        // start alone and not the two that follow.
        server.Clear();
        const Start window = MeasureStart(u"form1"_qs, server.BaseUrl());
        const int requests = server.Counts().requests;
        const Start afterPaint = MeasureStart(u"form1-late"_qs, server.BaseUrl());
        const Start plain = MeasureStart(u"bare"_qs, server.BaseUrl());
        if (!window.ok || !afterPaint.ok || !plain.ok)
            problem = u"a start did not paint"_qs;
        else if (!window.sessionFromService || requests < 2)
            problem = u"the start-up exchange did not reach the service"_qs;
        else if (window.profileCreated || window.engineProcesses > 0)
            engineNote =
                u"main()'s order started the web engine before the first paint (profile "_qs +
                (window.profileCreated ? u"created"_qs : u"absent"_qs) + u", " +
                QString::number(window.engineProcesses) + u" engine processes)";
        if (afterPaint.profileCreated || afterPaint.engineProcesses > 0)
            problem = u"the web engine had started before the first paint"_qs;
        // Skipped only after the checks, so a fault in the warm-up round still fails the result.
        // Five rounds thus mean six passes and five values in each list.
        if (r == 0)
            continue;
        late << afterPaint.constructedToShown;
        form << window.constructedToShown;
        formFromMain << window.mainToShown;
        formFromExec << window.execToShown;
        bare << plain.constructedToShown;
        Progress(u"start-up round " + QString::number(r) + u": main window " +
                 Milliseconds(window.constructedToShown) + u" (from main() " +
                 Milliseconds(window.mainToShown) + u", from exec " +
                 Milliseconds(window.execToShown) + u"), profile after the paint " +
                 Milliseconds(afterPaint.constructedToShown) + u", plain widget " +
                 Milliseconds(plain.constructedToShown) + u", " + QString::number(requests) +
                 u" requests");
    }
    const double figure = Median(form);
    // Passes when no round left a problem or a note and the median is at most 1 s. A median of
    // 0.15 s against 0.05 s for the plain widget is reported as a ratio of 3.
    PrintResult({u"window start-up to first show"_qs, Milliseconds(figure),
                 u"≤ 1 s, no web engine"_qs,
                 Times(figure / Median(bare)) + u" a plain widget's first show (" +
                     Milliseconds(Median(bare)) + u")",
                 problem.isEmpty() && engineNote.isEmpty() && figure <= 1.0,
                 problem.isEmpty()
                     ? (engineNote.isEmpty()
                            ? u"no profile folder and no engine process at the first paint"_qs
                            : engineNote + u"; with the profile started after the paint: " +
                                  Milliseconds(Median(late))) +
                           u"; from main(): " + Milliseconds(Median(formFromMain)) +
                           u", from exec: " + Milliseconds(Median(formFromExec)) + u"; platform " +
                           qEnvironmentVariable("QT_QPA_PLATFORM", u"offscreen"_qs)
                     : problem});
    // The exit code says only that the benchmark ran; the verdict is in the printed result.
    return 0;
}

/*
 * Formats the benchmarks' figures and runs the child processes they time. Result lines go to
 * standard output and progress to standard error. RunCurl writes its addresses to a temporary file
 * and leaves starting, timing and killing to RunProcess, whose ProcessRun tells how the child
 * ended.
 */
#include "BenchReport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

void PrintResult(const BenchResult& r) {
    // Nothing escapes a "|" inside a field, so one there would shift the columns after it.
    const QString line = u"RESULT|" + r.name + u'|' + r.figure + u'|' + r.target + u'|' + r.ratio +
                         u'|' + (r.met ? u"met"_qs : u"MISSED"_qs) + u'|' + r.note;
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void Progress(const QString& text) {
    std::fprintf(stderr, "  %s\n", text.toUtf8().constData());
}

int EnvironmentCount(const char* name, int fallback) {
    // Unset, unreadable, zero and negative values all end in the fallback: BENCH_ROUNDS=0 runs
    // BatchBench's default of 3.
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

// Sorts its own copy, so the caller's order stays. {9, 1, 4, 2} gives 3, the mean of 2 and 4. An
// empty list gives 0, which a caller must not divide by.
double Median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString Seconds(double seconds) {
    return QString::number(seconds, 'f', 3) + u" s";
}

QString Milliseconds(double seconds) {
    // Below 10 ms three decimals are kept: 0.0042 gives "4.200 ms", 0.0123 gives "12.3 ms".
    return QString::number(seconds * 1000, 'f', seconds < 0.01 ? 3 : 1) + u" ms";
}

QString Times(double ratio) {
    return QString::number(ratio, 'f', 3) + u"×";
}

ProcessRun RunProcess(const QString& program, const QStringList& arguments, int limitSeconds,
                      const QProcessEnvironment& environment, ChildErrors errors) {
    ProcessRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    if (errors == ChildErrors::Forward)
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else
        process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    // Started before the child, so launching it is part of the time.
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        // Exit code -1 and zero seconds stay as they were set by default.
        run.crashed = true;
        return run;
    }
    // A child that reads its input sees the end of it instead of waiting until the limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(limitSeconds * 1000)) {
        run.timedOut = true;
        process.kill();
        // Waits for the killed child to be gone before its output and status are read. A kill
        // normally counts as a crash exit, so look at timedOut before crashed.
        process.waitForFinished(5000);
    }
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.out = process.readAllStandardOutput();
    run.crashed = run.crashed || process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    return run;
}

ProcessRun RunCurl(const QStringList& urls, int limitSeconds) {
    QTemporaryDir folder;
    QFile config(folder.filePath(u"urls.conf"_qs));
    if (!config.open(QIODevice::WriteOnly)) {
        ProcessRun failed;
        failed.crashed = true;
        return failed;
    }
    // Every address needs its own output line, or its body would land in run.out. Addresses are
    // not escaped and must hold no quote or backslash.
    for (const QString& url : urls)
        config.write("url = \"" + url.toUtf8() + "\"\noutput = \"/dev/null\"\n");
    config.close();
    // curl honours -q only as its first argument. The folder vanishes on return, by which time
    // RunProcess has waited for curl.
    return RunProcess(u"curl"_qs,
                      {u"-q"_qs, u"--silent"_qs, u"--show-error"_qs, u"--noproxy"_qs, u"*"_qs,
                       u"--config"_qs, config.fileName()},
                      limitSeconds);
}

QProcessEnvironment CleanEnvironment(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Variable names are case-sensitive on Unix, so both spellings have to go.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(u"HOME"_qs, home);
    environment.insert(u"XDG_DATA_HOME"_qs, home + u"/data");
    environment.insert(u"XDG_CONFIG_HOME"_qs, home + u"/config");
    environment.insert(u"XDG_CACHE_HOME"_qs, home + u"/cache");
    environment.insert(u"XDG_RUNTIME_DIR"_qs, home + u"/runtime");
    return environment;
}

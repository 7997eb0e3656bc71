// What every benchmark prints, and the child processes they time.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One line for the driver's table: "RESULT|name|figure|target|ratio|verdict|note".
struct BenchResult {
    QString name;
    QString figure; // the median, with its unit
    QString target;
    QString ratio; // against the baseline measured in the same run
    bool met = false;
    QString note;
};
void PrintResult(const BenchResult& result);

// A progress line on standard error, so the table on standard output stays clean.
void Progress(const QString& text);

// A positive whole number from the environment, or `fallback`.
int EnvironmentCount(const char* name, int fallback);

double Median(QList<double> values);
QString Seconds(double seconds);      // "8.123 s"
QString Milliseconds(double seconds); // "12.3 ms"
QString Times(double ratio);          // "1.04×"

struct ProcessRun {
    double seconds = 0; // from start to the end seen by the parent
    int exitCode = -1;
    bool crashed = false;
    bool timedOut = false;
    QByteArray out;
};
enum class ChildErrors { Forward, Discard };

// Runs `program` to its end, killing it after `limitSeconds`.
ProcessRun
RunProcess(const QString& program, const QStringList& arguments, int limitSeconds,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
           ChildErrors errors = ChildErrors::Forward);

// The environment for a program under test: the user's folders point into `home`, so no run
// reads or leaves a profile elsewhere; no proxy variable can send loopback requests away.
QProcessEnvironment CleanEnvironment(const QString& home);

// curl fetching `urls` in this order in one invocation (one connection per host), bodies to
// the null device, no proxy, no ~/.curlrc.
ProcessRun RunCurl(const QStringList& urls, int limitSeconds);

/*
 * Starts the bench server as a child and talks to it in lines over its standard input and output,
 * blocking the caller instead of using an event loop. Answers carry no number, so each method must
 * read its whole answer before another command is sent.
 */
#include "BenchServerProcess.h"

#include <QDeadlineTimer>

namespace {
// Publishing the large catalogue and the pages takes the server a few seconds.
constexpr int kStartSeconds = 120;
// Applies to each line, not to a whole answer; a long log may take longer.
constexpr int kAnswerSeconds = 30;
} // namespace

// Ends with either the base address or an error set.
BenchServerProcess::BenchServerProcess(const QStringList& arguments) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VORLENA_BENCH_SERVER), arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("the bench server did not start: ") + m_process.errorString();
        return;
    }
    const QDeadlineTimer deadline(kStartSeconds * 1000);
    while (!deadline.hasExpired()) {
        // A line already buffered must be taken first, since the wait only notices new data.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("listening ")) {
            // "listening " is ten characters long.
            m_baseUrl = QString::fromUtf8(line.mid(10));
            return;
        }
    }
    m_error = QStringLiteral("the bench server did not come up");
}

BenchServerProcess::~BenchServerProcess() {
    // Also covers a server that never started.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel(); // the end of its input ends it
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void BenchServerProcess::Send(const QByteArray& line) {
    m_process.write(line + '\n');
    // QProcess only buffers a write; without an event loop, this wait is what sends it.
    m_process.waitForBytesWritten(kAnswerSeconds * 1000);
}

QByteArray BenchServerProcess::ReadLine() {
    const QDeadlineTimer deadline(kAnswerSeconds * 1000);
    while (!m_process.canReadLine()) {
        // Empty means a timeout or a server that has gone.
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            return {};
    }
    return m_process.readLine().trimmed();
}

QList<QByteArray> BenchServerProcess::Log() {
    Send("log");
    QList<QByteArray> targets;
    // An empty line ends the list as "end" does, so a lost server yields a shorter list and no
    // error.
    for (QByteArray line = ReadLine(); !line.isEmpty() && line != "end"; line = ReadLine()) {
        if (line.startsWith("request "))
            targets << line.mid(8);
    }
    return targets;
}

BenchServerProcess::Stats BenchServerProcess::Counts() {
    Send("stats");
    const QList<QByteArray> words = ReadLine().split(' ');
    Stats stats;
    // Any other answer, such as the empty one after a timeout, leaves the defaults of Stats.
    if (words.size() == 5 && words[0] == "stats") {
        stats.requests = words[1].toInt();
        stats.connections = words[2].toInt();
        stats.bytesReceived = words[3].toLongLong();
        stats.bytesSent = words[4].toLongLong();
    }
    return stats;
}

void BenchServerProcess::Clear() {
    // Nothing is answered, so nothing may be read here. The server handles lines in order, so the
    // next command already finds the log cleared.
    Send("clear");
}

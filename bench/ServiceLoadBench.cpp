// The companion service under hostile clients: 800 connections that hold half a head, opened
// within two seconds, and one client that pipelines 300 000 requests for the category file and
// reads none of the answers. Meanwhile a normal client asks for the rule table, each time on a
// new connection, and the service's memory is read from /proc. Baseline: the same fetches
// against the idle service, in the same run.
#include "BenchReport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHeldConnections = 800;
constexpr double kOpeningSeconds = 2.0;
constexpr int kPipelined = 300000;
constexpr int kFetches = 20;
// Held against the slowest loaded fetch, not the median.
constexpr double kTargetSeconds = 0.100;
constexpr double kTargetGrowthMb = 100;
// The bench stops the service past this (the landed code grew to gigabytes).
constexpr double kSafetyMb = 3000;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// "VmRSS" or "VmHWM" (the peak) of a process, in MB; -1 when it cannot be read.
double MemoryMb(qint64 pid, const QByteArray& field) {
    QFile status(u"/proc/"_qs + QString::number(pid) + u"/status"_qs);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The colon belongs to the prefix, so a longer field name that begins the same way does
        // not match.
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

// Opens a loopback TCP connection and returns its descriptor, which the caller must close, or -1.
// Without `blocking` the connection may still be in progress on return, so the caller has to poll
// for writability before it sends.
int Connect(quint16 port, bool blocking) {
    const int fd =
        ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Repeats send until every byte is handed over, as one call may take only part. It suits blocking
// sockets only: on a non-blocking one a full buffer would count as failure. MSG_NOSIGNAL turns a
// connection closed by the peer into an error return instead of a SIGPIPE that would end the
// bench.
bool SendAll(int fd, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// One rule-table request on a new connection, to the end of the answer; its time, or a
// negative value when no whole answer came within `limitSeconds`.
double FetchRuleTable(quint16 port, double limitSeconds) {
    const Clock::time_point start = Clock::now();
    const int fd = Connect(port, true);
    if (fd < 0)
        return -1;
    timeval timeout{};
    timeout.tv_sec = time_t(limitSeconds);
    // The fraction of a second goes into microseconds: a limit of 0.25 gives 0 s and 250000 µs.
    timeout.tv_usec = suseconds_t((limitSeconds - double(timeout.tv_sec)) * 1e6);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    QByteArray received;
    bool whole = false;
    // "Connection: close" matters because the loop below reads until the stream ends; on a
    // connection kept open it would wait for the timeout and the time would be meaningless.
    if (SendAll(fd, "GET /soft/qomra/get_lm2.asp?na=bench&t=1 HTTP/1.1\r\nHost: bench\r\n"
                    "Connection: close\r\n\r\n")) {
        char chunk[8192];
        while (SecondsSince(start) < limitSeconds) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            received.append(chunk, n);
        }
        // Bytes alone do not count as an answer: the status must be 200 and the rule table's
        // marker must be in the text, so a quick refusal is not timed as a success.
        whole = received.startsWith("HTTP/1.1 200 ") && received.contains("qomra#0#");
    }
    const double seconds = SecondsSince(start);
    ::close(fd);
    return whole ? seconds : -1;
}

// Runs the service as a child process for as long as the object lives. An empty `error` after
// construction means that `port` is usable; otherwise the caller must not go on.
struct Service {
    QProcess process;
    quint16 port = 0; // host A
    QString error;

    explicit Service(const QString& databasePath) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Port 0 lets the system choose free ports, so the bench cannot collide with another
        // program; the real port of host A is read from the service's output further down.
        process.start(QStringLiteral(VORLENA_SERVICE_PROGRAM),
                      {u"--data"_qs, QStringLiteral(VORLENA_SERVICE_DATA_DIR), u"--database"_qs,
                       databasePath, u"--host-a"_qs, u"http://127.0.0.1:0"_qs, u"--host-b"_qs,
                       u"http://127.0.0.1:0"_qs});
        if (!process.waitForStarted(10000)) {
            error = u"the service did not start: "_qs + process.errorString();
            return;
        }
        QByteArray out;
        const QDeadlineTimer deadline(20000);
        // Output can arrive in pieces, so it is gathered until the ready line is there, in waits
        // of at most 100 ms and for about 20 s in total.
        while (!out.contains("ready\n") && !deadline.hasExpired()) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        const QRegularExpressionMatch match =
            QRegularExpression(u"host A http://127\\.0\\.0\\.1:(\\d+)"_qs)
                .match(QString::fromUtf8(out));
        if (!match.hasMatch()) {
            error = u"the service did not come up: "_qs + QString::fromUtf8(out);
            return;
        }
        port = match.captured(1).toUShort();
    }
    ~Service() {
        // Asks the process to end, gives it 5 s, then kills it. This runs on each return from
        // main, so no path leaves the service behind.
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    // 800 sockets of its own, and the rest.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Raises the soft limit to 4096 where the hard limit permits and never lowers it: soft 1024
    // with hard 1048576 becomes 4096, soft 8192 stays. Done before the service starts, so that the
    // child inherits the raised limit too.
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, std::min<rlim_t>(limit.rlim_max, 4096));
    setrlimit(RLIMIT_NOFILE, &limit);

    QTemporaryDir state;
    // Declared after the temporary folder, hence destroyed before it: the service has ended by the
    // time the folder with its database is removed.
    Service service(state.filePath(u"reports.sqlite"_qs));
    if (!service.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(service.error));
        return 1;
    }
    const qint64 pid = service.process.processId();

    // Baseline: the idle service.
    QList<double> idle;
    for (int i = 0; i < kFetches; ++i) {
        const double seconds = FetchRuleTable(service.port, 5);
        if (seconds < 0) {
            std::fprintf(stderr, "the idle service did not answer\n");
            return 1;
        }
        idle << seconds;
    }
    const double idleMedian = Median(idle);
    // Taken after the idle fetches and before any load; the growth reported at the end is counted
    // from here.
    const double rssBefore = MemoryMb(pid, "VmRSS");
    Progress(u"idle: rule table "_qs + Milliseconds(idleMedian) + u", service " +
             QString::number(rssBefore, 'f', 1) + u" MB");

    // The pipelining client, on a thread of its own: writes as long as the service reads.
    std::atomic<bool> stop{false};
    std::atomic<qint64> pipelinedBytes{0};
    // Non-blocking, so that a service that stops reading cannot trap the thread inside send, where
    // it would never see `stop`.
    const int pipeliner = Connect(service.port, false);
    const QByteArray request = "GET /soft/qomra/qomra_f2.txt HTTP/1.1\r\nHost: bench\r\n\r\n";
    // The thread works on main's variables by reference, so it must be joined before they go out
    // of scope and before the socket is closed.
    std::thread pipelining([&] {
        QByteArray all;
        // One request is 54 bytes, so 300 000 of them make 16.2 MB, reserved at once to avoid
        // repeated regrowth.
        all.reserve(request.size() * kPipelined);
        for (int i = 0; i < kPipelined; ++i)
            all += request;
        qsizetype sent = 0;
        while (!stop && sent < all.size()) {
            pollfd writable{pipeliner, POLLOUT, 0};
            // When the socket buffers are full this times out after 50 ms and the loop looks at
            // `stop` again.
            if (::poll(&writable, 1, 50) != 1)
                continue;
            const ssize_t n =
                ::send(pipeliner, all.constData() + sent, size_t(all.size() - sent), MSG_NOSIGNAL);
            // A full buffer is only a reason to poll again; any other error ends the client.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                break;
            if (n > 0)
                sent += n;
            // Counts what the local kernel accepted, which includes bytes still waiting in socket
            // buffers.
            pipelinedBytes = sent;
        }
    });

    // 800 connections, each with half a head, within two seconds.
    std::vector<int> held;
    const Clock::time_point opening = Clock::now();
    double peakRss = rssBefore;
    bool stopped = false;
    for (int i = 0; i < kHeldConnections; ++i) {
        const int fd = Connect(service.port, true);
        if (fd >= 0) {
            // The blank line that ends a head is never sent, so the service is left waiting for
            // the rest.
            SendAll(fd, "GET /soft/qomra/get_lm2.asp HTTP/1.1\r\nHost: bench\r\nX-Held: " +
                            QByteArray::number(i));
            held.push_back(fd);
        }
        // Each connection has its due time on one fixed schedule, 2.5 ms apart: number 400 (i =
        // 399) is due at 1.0 s. A slow connect is therefore made up for by shorter sleeps instead
        // of delaying all that follow.
        const double due = kOpeningSeconds * (i + 1) / kHeldConnections;
        const double ahead = due - SecondsSince(opening);
        if (ahead > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
    }
    const double openingSeconds = SecondsSince(opening);
    Progress(u"opened "_qs + QString::number(held.size()) + u" held connections in " +
             Seconds(openingSeconds));

    // The normal client, every 100 ms, while the load holds.
    QList<double> loaded;
    int failed = 0;
    for (int i = 0; i < kFetches; ++i) {
        const double seconds = FetchRuleTable(service.port, 5);
        if (seconds < 0)
            ++failed;
        else
            loaded << seconds;
        // An unreadable status gives -1, which cannot lower the peak.
        peakRss = std::max(peakRss, MemoryMb(pid, "VmRSS"));
        if (peakRss > kSafetyMb) {
            // Ends the measuring early and makes both results fail; the service itself is ended
            // when main returns.
            stopped = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Held connections the service still keeps open: the peer has not closed them.
    int stillOpen = 0;
    for (const int fd : held) {
        // With no wait, poll gives 0 only if nothing has happened on the socket. An answer, a
        // close or an error makes it 1, so such a connection is not counted.
        pollfd closed{fd, POLLIN, 0};
        if (::poll(&closed, 1, 0) == 0)
            ++stillOpen;
    }
    // The kernel's own peak also catches a spike between two samples. It has to be read while the
    // service still runs.
    peakRss = std::max(peakRss, MemoryMb(pid, "VmHWM"));
    const double rssAfter = MemoryMb(pid, "VmRSS");
    stop = true;
    pipelining.join();
    const qint64 pipelined = pipelinedBytes;
    for (const int fd : held)
        ::close(fd);
    ::close(pipeliner);

    const double growth = peakRss - rssBefore;
    // The 0 for an empty list only avoids reading past its end; it cannot pass, since `answered`
    // requires all 20 fetches.
    const double worst = loaded.isEmpty() ? 0 : *std::max_element(loaded.begin(), loaded.end());
    const double median = Median(loaded);
    const bool answered = failed == 0 && !stopped && loaded.size() == kFetches;
    const QString load =
        QString::number(held.size()) + u" half heads opened in " +
        QString::number(openingSeconds, 'f', 1) + u" s (" + QString::number(stillOpen) +
        u" still open), the pipelining client had " +
        QString::number(double(pipelined) / 1e6, 'f', 1) + u" of " +
        QString::number(double(kPipelined) * double(request.size()) / 1e6, 'f', 1) + u" MB taken";
    PrintResult({u"service: rule table under 800 half heads and a pipelining client"_qs,
                 Milliseconds(worst) + u" worst, " + Milliseconds(median) + u" median",
                 u"≤ 100 ms"_qs,
                 Times(median / idleMedian) + u" idle (" + Milliseconds(idleMedian) + u")",
                 answered && worst <= kTargetSeconds,
                 answered ? load
                          : QString::number(failed) + u" of " + QString::number(kFetches) +
                                u" fetches unanswered" +
                                (stopped ? u", service stopped"_qs : u""_qs) + u"; " + load});
    PrintResult({u"service: memory growth under that load"_qs,
                 QString::number(growth, 'f', 1) + u" MB", u"< 100 MB"_qs,
                 u"peak "_qs + QString::number(peakRss, 'f', 1) + u" MB, idle " +
                     QString::number(rssBefore, 'f', 1) + u" MB",
                 !stopped && growth < kTargetGrowthMb,
                 u"resident set from /proc (VmHWM at the end); "_qs +
                     QString::number(rssAfter, 'f', 1) + u" MB after the load"});
    // A missed target shows only in the printed results; status 1 is for a service that did not
    // start or did not answer while idle.
    return 0;
}

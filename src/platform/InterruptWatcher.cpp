#include "platform/InterruptWatcher.h"

#include "platform/CleanupWait.h"
#include "platform/SessionEndWatcher.h"

#include <QSocketNotifier>

#include <mutex>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
#ifdef Q_OS_UNIX
// A signal handler can reach nothing but process-wide state.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int signal) {
    const char byte = char(signal); // the numbers of the signals watched fit in a byte
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}
#endif
// The console handler runs on a thread of the system's and reaches the watcher through this.
struct ConsoleEventTarget {
    std::mutex mutex;
    std::shared_ptr<CleanupWait> cleanup;
    std::chrono::milliseconds limit{};
};
ConsoleEventTarget g_consoleEvents;

#ifdef Q_OS_WIN
BOOL WINAPI OnConsoleEvent(DWORD event) {
    return InterruptWatcher::HandleConsoleEvent(event) ? TRUE : FALSE;
}
#endif
} // namespace

InterruptWatcher::InterruptWatcher(Shutdown& shutdown, QObject* parent)
    : InterruptWatcher(shutdown, kCleanupLimit, parent) {}

InterruptWatcher::InterruptWatcher(Shutdown& shutdown, std::chrono::milliseconds cleanupLimit,
                                   QObject* parent)
    : QObject(parent)
    , m_shutdown(shutdown)
    , m_cleanup(std::make_shared<CleanupWait>(shutdown)) {
    {
        const std::lock_guard lock(g_consoleEvents.mutex);
        g_consoleEvents.cleanup = m_cleanup;
        g_consoleEvents.limit = cleanupLimit;
    }
    m_sessionEnd = std::make_unique<SessionEndWatcher>(m_cleanup, cleanupLimit);
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(g_signalPipe[1], &byte, 1) == 1)
            m_shutdown.RequestForSignal(byte);
        else
            m_shutdown.Request();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // The terminal closing: the run unwinds and keeps its rows, as for a termination request.
    ::sigaction(SIGHUP, &action, nullptr);
#endif
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#endif
}

InterruptWatcher::~InterruptWatcher() {
#ifdef Q_OS_UNIX
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    if (g_signalPipe[0] >= 0) {
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
#endif
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#endif
    // A handler still waiting keeps its own reference and goes on now.
    m_cleanup->Finished();
    m_sessionEnd.reset();
    const std::lock_guard lock(g_consoleEvents.mutex);
    if (g_consoleEvents.cleanup == m_cleanup)
        g_consoleEvents.cleanup.reset();
}

bool InterruptWatcher::HandleConsoleEvent(unsigned long event) {
    // Windows' numbers: Ctrl+C 0, Ctrl+Break 1, closing 2, logoff 5, shutdown 6.
    std::shared_ptr<CleanupWait> cleanup;
    std::chrono::milliseconds limit;
    {
        const std::lock_guard lock(g_consoleEvents.mutex);
        cleanup = g_consoleEvents.cleanup;
        limit = g_consoleEvents.limit;
    }
    if (!cleanup)
        return false;
    switch (event) {
    case 0:
    case 1:
        // The program goes on and unwinds by itself.
        cleanup->Request();
        return true;
    case 2:
    case 5:
    case 6:
        // The process ends as soon as this returns: not before what it holds is written.
        cleanup->RequestAndWait(limit);
        return true;
    default:
        return false;
    }
}

void* InterruptWatcher::SessionEndWindow() const {
    return m_sessionEnd ? m_sessionEnd->Window() : nullptr;
}

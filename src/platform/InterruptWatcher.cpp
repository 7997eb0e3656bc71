#include "platform/InterruptWatcher.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <QMetaObject>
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
#ifdef Q_OS_WIN
Shutdown* g_shutdown = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD) {
    if (g_shutdown)
        QMetaObject::invokeMethod(g_shutdown, &Shutdown::Request, Qt::QueuedConnection);
    return TRUE;
}
#endif
} // namespace

InterruptWatcher::InterruptWatcher(Shutdown& shutdown, QObject* parent)
    : QObject(parent)
    , m_shutdown(shutdown) {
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
    g_shutdown = &m_shutdown;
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
    g_shutdown = nullptr;
#endif
}

// Turns Ctrl+C, termination requests and a closing terminal (SIGHUP) into a shutdown request
// that names the signal, so a running command unwinds and keeps what it has (a batch still
// writes its rows).
#pragma once

#include "platform/Shutdown.h"

#include <QObject>

#include <chrono>
#include <memory>

class CleanupWait;
class QSocketNotifier;
class SessionEndWatcher;

// One per process, alive while the application runs. The system's handler only writes to a
// pipe; the shutdown request itself is made on the event loop.
class InterruptWatcher : public QObject {
    Q_OBJECT
public:
    // How long closing the console, a logoff or a shutdown waits for the program to write
    // what it holds (the system ends the process after about 5 s).
    static constexpr std::chrono::milliseconds kCleanupLimit{4500};

    explicit InterruptWatcher(Shutdown& shutdown, QObject* parent = nullptr);
    InterruptWatcher(Shutdown& shutdown, std::chrono::milliseconds cleanupLimit,
                     QObject* parent = nullptr);
    // The program has written what it holds once this watcher is gone.
    ~InterruptWatcher() override;

    // The console handler's answer to a console event (Windows' CTRL_C_EVENT … numbers): asks
    // for the shutdown; for closing, logoff and shutdown, after which the system ends the
    // process, returns only when the watcher is gone or its limit has passed.
    static bool HandleConsoleEvent(unsigned long event);
    // The hidden window that receives logoff and shutdown (an HWND), or null.
    void* SessionEndWindow() const;

private:
    Shutdown& m_shutdown;
    QSocketNotifier* m_notifier = nullptr;
    std::shared_ptr<CleanupWait> m_cleanup;
    std::unique_ptr<SessionEndWatcher> m_sessionEnd;
};

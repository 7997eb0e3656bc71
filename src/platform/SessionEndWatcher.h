// Logoff and shutdown on Windows: once Qt Core has loaded user32, they no longer reach a
// console handler but come as WM_QUERYENDSESSION / WM_ENDSESSION to top-level windows. A
// hidden window on a thread of its own answers them, asks for the shutdown and holds the end
// of the session back until the program has written what it holds. Nothing elsewhere.
#pragma once

#include "platform/CleanupWait.h"

#include <chrono>
#include <memory>
#include <thread>

class SessionEndWatcher {
public:
    SessionEndWatcher(std::shared_ptr<CleanupWait> cleanup, std::chrono::milliseconds limit);
    ~SessionEndWatcher();
    SessionEndWatcher(const SessionEndWatcher&) = delete;
    SessionEndWatcher& operator=(const SessionEndWatcher&) = delete;

    // The hidden window (an HWND), or null where there is none.
    void* Window() const { return m_window; }

private:
    std::shared_ptr<CleanupWait> m_cleanup;
    std::chrono::milliseconds m_limit;
    void* m_window = nullptr;
    std::thread m_thread;
};

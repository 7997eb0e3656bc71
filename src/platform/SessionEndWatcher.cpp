/*
 * Answers the end-of-session messages on a separate thread, so a busy caller cannot delay the
 * reply. The constructor starts that thread and blocks until it reports a window or a failure.
 * When the session ends, the window procedure holds its return inside RequestAndWait. The
 * destructor posts WM_CLOSE, which leads through WM_DESTROY to the end of the message loop, and
 * then joins. Elsewhere than on Windows the class only keeps its arguments.
 */
#include "platform/SessionEndWatcher.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <future>

namespace {
constexpr wchar_t kWindowClass[] = L"VorlenaSessionEnd";

// Lives on the window thread's stack while its loop runs. The plain pointer stays good because the
// watcher lets go of its shared_ptr only after the destructor has joined the thread.
struct WindowState {
    CleanupWait* cleanup;
    std::chrono::milliseconds limit;
};

LRESULT CALLBACK OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Still null for the messages that arrive while CreateWindowExW runs, hence the check under
    // WM_ENDSESSION.
    auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_QUERYENDSESSION:
        // Never veto: the user asked for it. The work is saved on WM_ENDSESSION.
        return TRUE;
    case WM_ENDSESSION:
        // Once this returns with the session ending, the process may end at any moment.
        if (wParam && state)
            state->cleanup->RequestAndWait(state->limit);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
} // namespace

SessionEndWatcher::SessionEndWatcher(std::shared_ptr<CleanupWait> cleanup,
                                     std::chrono::milliseconds limit)
    : m_cleanup(std::move(cleanup))
    , m_limit(limit) {
    std::promise<HWND> created;
    std::future<HWND> made = created.get_future();
    m_thread = std::thread([this, &created] {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = OnMessage;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kWindowClass;
        RegisterClassExW(&windowClass); // fails harmlessly when a second watcher registers it
        // A top-level window, never shown: message-only windows get no session messages.
        const HWND window = CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                            nullptr, instance, nullptr);
        WindowState state{m_cleanup.get(), m_limit};
        if (window)
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
        // The constructor may return from here on, so its local `created` must not be used below.
        created.set_value(window);
        if (!window)
            return;
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    });
    m_window = made.get();
    if (!m_window && m_thread.joinable())
        m_thread.join();
}

SessionEndWatcher::~SessionEndWatcher() {
    // Only the thread that created a window may destroy it, so the request is posted there.
    if (m_window)
        PostMessageW(static_cast<HWND>(m_window), WM_CLOSE, 0, 0);
    if (m_thread.joinable())
        m_thread.join();
}
#else
SessionEndWatcher::SessionEndWatcher(std::shared_ptr<CleanupWait> cleanup,
                                     std::chrono::milliseconds limit)
    : m_cleanup(std::move(cleanup))
    , m_limit(limit) {}

SessionEndWatcher::~SessionEndWatcher() = default;
#endif

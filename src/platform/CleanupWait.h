// Lets a thread of the system's that must not return before the program has written what it
// holds (a console being closed, a logoff, a shutdown) ask for the shutdown and wait for it.
#pragma once

#include "platform/Shutdown.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class CleanupWait {
public:
    explicit CleanupWait(Shutdown& shutdown);

    // From any thread: asks the event loop for the shutdown. Nothing once Finished().
    void Request();
    // From any thread but the event loop's: Request(), then waits until Finished() or until
    // `limit` has passed. True when the program finished in time.
    bool RequestAndWait(std::chrono::milliseconds limit);
    // The program has written what it holds: waiting threads go on, and later requests no
    // longer reach the shutdown object, which may be gone.
    void Finished();

private:
    Shutdown& m_shutdown;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
};

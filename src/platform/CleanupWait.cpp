/*
 * Queues a shutdown request and lets the asking thread sleep until a mutex-guarded flag is set or
 * time runs out.
 */
#include "platform/CleanupWait.h"

#include <QMetaObject>

CleanupWait::CleanupWait(Shutdown& shutdown)
    : m_shutdown(shutdown) {}

void CleanupWait::Request() {
    const std::lock_guard lock(m_mutex);
    // Posted under the lock, so Finished() cannot come between the check and the post.
    if (!m_finished)
        QMetaObject::invokeMethod(&m_shutdown, &Shutdown::Request, Qt::QueuedConnection);
}

bool CleanupWait::RequestAndWait(std::chrono::milliseconds limit) {
    Request();
    std::unique_lock lock(m_mutex);
    return m_done.wait_for(lock, limit, [this] { return m_finished; });
}

void CleanupWait::Finished() {
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
}

/*
 * Blocks the caller in a nested event loop until a condition holds, a deadline passes or shutdown
 * is requested. Signals, timer and shutdown merely quit the loop; Until then tests condition,
 * shutdown and deadline in that order, so a condition that already holds wins over an expired
 * deadline.
 */
#include "platform/Wait.h"

#include <QTimer>

#include <limits>

Wait::Wait(Shutdown& shutdown)
    : m_shutdown(shutdown) {
    QObject::connect(&m_shutdown, &Shutdown::requested, &m_loop, [this] { m_loop.quit(); });
}

WaitOutcome Wait::Until(const std::function<bool()>& done, QDeadlineTimer deadline) {
    // The shutdown's own limit can shorten the caller's deadline but never extend it.
    const QDeadlineTimer endBy = m_shutdown.WaitsEndBy();
    if (!endBy.isForever() && (deadline.isForever() || endBy.deadline() < deadline.deadline()))
        deadline = endBy;
    QTimer timer;
    // Coarse timers may fire up to 5 % early; the deadline is re-checked on waking anyway.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &m_loop, [this] { m_loop.quit(); });
    while (true) {
        if (done())
            return WaitOutcome::Done;
        if (m_shutdown.IsRequested())
            return WaitOutcome::ShuttingDown;
        if (deadline.hasExpired())
            return WaitOutcome::TimedOut;
        if (!deadline.isForever()) {
            const qint64 left = deadline.remainingTime();
            // QTimer takes an int, about 24.8 days in milliseconds; a longer wait wakes there,
            // finds time left and starts the timer again.
            timer.start(static_cast<int>(std::min<qint64>(left, std::numeric_limits<int>::max())));
        }
        // After QCoreApplication::quit() every nested exec() returns -1 at once.
        if (m_loop.exec() == -1) {
            m_shutdown.Request();
            return WaitOutcome::ShuttingDown;
        }
    }
}

// One wait: a nested event loop that wakes on awaited signals, a deadline or shutdown.
#pragma once

#include "platform/Shutdown.h"

#include <QDeadlineTimer>
#include <QEventLoop>

#include <functional>

enum class WaitOutcome { Done, TimedOut, ShuttingDown };

// Other handlers run during the wait, as they would in any event loop; nothing spins.
class Wait {
public:
    explicit Wait(Shutdown& shutdown);
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

    // Re-checks the condition whenever `signal` of `sender` fires.
    template <typename Sender, typename Signal> void WakeOn(const Sender* sender, Signal signal) {
        QObject::connect(sender, signal, &m_loop, [this] { m_loop.quit(); });
    }

    // Returns Done as soon as `done` holds (checked before the first wait too).
    WaitOutcome Until(const std::function<bool()>& done, QDeadlineTimer deadline);

private:
    Shutdown& m_shutdown;
    QEventLoop m_loop;
};

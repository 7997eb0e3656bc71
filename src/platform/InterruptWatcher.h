// Turns Ctrl+C, termination requests and a closing terminal (SIGHUP) into a shutdown request
// that names the signal, so a running command unwinds and keeps what it has (a batch still
// writes its rows).
#pragma once

#include "platform/Shutdown.h"

#include <QObject>

#include <memory>

class QSocketNotifier;

// One per process, alive while the application runs. The system's handler only writes to a
// pipe; the shutdown request itself is made on the event loop.
class InterruptWatcher : public QObject {
    Q_OBJECT
public:
    explicit InterruptWatcher(Shutdown& shutdown, QObject* parent = nullptr);
    ~InterruptWatcher() override;

private:
    Shutdown& m_shutdown;
    QSocketNotifier* m_notifier = nullptr;
};

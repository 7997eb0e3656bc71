// Tells every wait that the program is ending, so running commands unwind at once.
#pragma once

#include <QDeadlineTimer>
#include <QObject>

class Shutdown : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool IsRequested() const { return m_requested; }
    void Request();
    // A request made because the process received `signal` (SIGINT, SIGTERM, SIGHUP).
    void RequestForSignal(int signal);
    // The signal that asked for the shutdown; 0 when none did.
    int Signal() const { return m_signal; }

    // Every wait ends by `end` as if its own limit had passed, and a fetch begun after it
    // sends nothing: the command line's --deadline for one address. Forever by default.
    void SetWaitsEndBy(QDeadlineTimer end) { m_waitsEndBy = end; }
    QDeadlineTimer WaitsEndBy() const { return m_waitsEndBy; }

Q_SIGNALS:
    void requested();

private:
    bool m_requested = false;
    int m_signal = 0;
    QDeadlineTimer m_waitsEndBy{QDeadlineTimer::Forever};
};

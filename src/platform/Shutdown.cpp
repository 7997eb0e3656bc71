/*
 * Latches the first request: later ones neither emit again nor change the signal.
 */
#include "platform/Shutdown.h"

void Shutdown::Request() {
    if (m_requested)
        return;
    m_requested = true;
    Q_EMIT requested();
}

void Shutdown::RequestForSignal(int signal) {
    if (!m_requested)
        m_signal = signal;
    Request();
}

// The browser program's standard input, read on a thread of its own (a pipe cannot be watched
// by the event loop on every platform) and handed to the main thread in pieces.
#pragma once

#include <QByteArray>
#include <QThread>

class StdinReader : public QThread {
    Q_OBJECT
public:
    using QThread::QThread;

Q_SIGNALS:
    void received(const QByteArray& bytes);
    void endOfInput();

protected:
    void run() override;
};

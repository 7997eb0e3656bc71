// The connection to a browser program: bytes both ways, told when the other side has gone.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>

// A process in the product; tests that act in the browser window as the user may serve the
// same protocol from their own process.
class BrowserLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the program; false (with the reason) when it cannot run. Again after it ended.
    virtual bool Start(QString* problem) = 0;
    // False when the program is not there at all (an installation without the browser
    // component), which no later attempt changes.
    virtual bool IsInstalled() const { return true; }
    virtual bool IsRunning() const = 0;
    virtual void Write(const QByteArray& bytes) = 0;
    // Closes the program's input and gives it `grace` to end by itself, then ends it and all
    // it started. Returns when it has gone.
    virtual void End(std::chrono::milliseconds grace) = 0;
    // The process that may take the foreground from this one; 0 when there is none.
    virtual qint64 ProcessId() const { return 0; }

Q_SIGNALS:
    void received(const QByteArray& bytes); // standard output, in pieces as they come
    void ended();                           // gone, whichever way: exited, crashed, killed, ended
};

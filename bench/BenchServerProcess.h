// The bench server in a child process, and its request log.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class BenchServerProcess {
public:
    // Starts vorlena-bench-server with `arguments` and waits until it listens.
    explicit BenchServerProcess(const QStringList& arguments);
    ~BenchServerProcess();
    BenchServerProcess(const BenchServerProcess&) = delete;
    BenchServerProcess& operator=(const BenchServerProcess&) = delete;

    bool IsReady() const { return !m_baseUrl.isEmpty(); }
    QString Error() const { return m_error; }
    QString BaseUrl() const { return m_baseUrl; }

    // Request targets (path and query) in the order they arrived since the last Clear.
    QList<QByteArray> Log();
    struct Stats {
        int requests = -1;
        int connections = -1;      // accepted since the server started
        qint64 bytesReceived = -1; // requests, since the last Clear
        qint64 bytesSent = -1;     // answers, head and body
    };
    Stats Counts();
    void Clear();

private:
    void Send(const QByteArray& line);
    QByteArray ReadLine(); // empty when the server gave no line in time

    QProcess m_process;
    QString m_baseUrl;
    QString m_error;
};

// A child process in a group of its own (a job object on Windows), so that ending it also ends
// what it started, and so that it dies with this process.
#pragma once

#include <QtGlobal>

#include <memory>

class QProcess;

class ChildProcessGroup {
public:
    ChildProcessGroup();
    ~ChildProcessGroup(); // Windows: closing the job kills what is left in it

    // Before the start: the child leads a group of its own and ends when this process dies
    // without a word.
    static void Prepare(QProcess& process);
    // After the start: the group holds the started child.
    void Adopt(const QProcess& process);
    // Ends the whole group at once; the child alone when no group holds it.
    void Kill(QProcess& process);
    // The group has gone: its number may come back for another.
    void Forget() { m_pid = 0; }

private:
    qint64 m_pid = 0; // the group's number while any of it may live
    struct Job;
    std::unique_ptr<Job> m_job;
};

// Lets the process `pid` bring its window to the front over this one's (Windows only; a
// no-op elsewhere, where the window system decides).
void AllowForegroundTo(qint64 pid);

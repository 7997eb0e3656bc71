#include "platform/ChildProcessGroup.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#endif

struct ChildProcessGroup::Job {
#ifdef Q_OS_WIN
    HANDLE handle = nullptr;
    ~Job() {
        if (handle)
            CloseHandle(handle);
    }
#endif
};

ChildProcessGroup::ChildProcessGroup() = default;
ChildProcessGroup::~ChildProcessGroup() = default;

void ChildProcessGroup::Prepare(QProcess& process) {
#ifdef Q_OS_UNIX
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        // Its input's end says the same, later.
        setsid();
#ifdef Q_OS_LINUX
        prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        if (getppid() != parent)
            _exit(1);
    });
#else
    Q_UNUSED(process);
#endif
}

void ChildProcessGroup::Adopt(const QProcess& process) {
    m_pid = process.processId();
#ifdef Q_OS_WIN
    m_job = std::make_unique<Job>();
    m_job->handle = CreateJobObjectW(nullptr, nullptr);
    if (!m_job->handle)
        return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(m_job->handle, JobObjectExtendedLimitInformation, &limits,
                            sizeof limits);
    if (HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(m_pid))) {
        AssignProcessToJobObject(m_job->handle, child);
        CloseHandle(child);
    }
#endif
}

void ChildProcessGroup::Kill(QProcess& process) {
#ifdef Q_OS_WIN
    if (m_job && m_job->handle)
        TerminateJobObject(m_job->handle, 1);
    process.kill();
#else
    if (m_pid > 0)
        ::kill(-pid_t(m_pid), SIGKILL);
    else if (process.state() != QProcess::NotRunning)
        process.kill();
#endif
}

void AllowForegroundTo(qint64 pid) {
#ifdef Q_OS_WIN
    if (pid > 0)
        AllowSetForegroundWindow(DWORD(pid));
#else
    Q_UNUSED(pid);
#endif
}

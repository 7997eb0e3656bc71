#include "platform/ProcessBrowserLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#endif

namespace {

// Enough for the engine's last complaint; an endless stream costs no more.
constexpr qsizetype kErrorTailBytes = 4096;

} // namespace

// On Windows, the job that the child is put into. The system closes the handle when this process
// ends, however that happens, so the child does not outlive it.
struct ProcessBrowserLink::Job {
#ifdef Q_OS_WIN
    HANDLE handle = nullptr;
    ~Job() {
        if (handle)
            CloseHandle(handle); // kills what is left in it
    }
#endif
};

ProcessBrowserLink::ProcessBrowserLink(QString program, QStringList arguments, QObject* parent)
    : BrowserLink(parent)
    , m_program(std::move(program))
    , m_arguments(std::move(arguments)) {}

ProcessBrowserLink::~ProcessBrowserLink() {
    if (m_process) {
        // Waiting below can still deliver signals, and none may reach an object that is being
        // destroyed.
        m_process->disconnect(this);
        KillGroup();
        m_process->waitForFinished(1000);
    }
}

bool ProcessBrowserLink::IsInstalled() const {
    // No program named at all is a set-up without a browser, which Start reports as any fault.
    return m_program.isEmpty() || QFileInfo::exists(m_program);
}

bool ProcessBrowserLink::Start(QString* problem) {
    if (IsRunning())
        return true;
    if (m_program.isEmpty()) {
        *problem = tr("no browser program");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(m_program);
    m_process->setArguments(m_arguments);
    m_process->setProcessChannelMode(m_passOnErrors ? QProcess::ForwardedErrorChannel
                                                    : QProcess::SeparateChannels);
    m_errorTail.clear();
#ifdef Q_OS_UNIX
    const pid_t parent = getpid();
    m_process->setChildProcessModifier([parent] {
        // A group of its own, which ends as one; and an end of its own when this process dies
        // without a word (its input's end says the same, later).
        setsid();
#ifdef Q_OS_LINUX
        prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        if (getppid() != parent)
            _exit(1);
    });
#endif
    QProcess* process = m_process.get();
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, process] { Q_EMIT received(process->readAllStandardOutput()); });
    connect(process, &QProcess::readyReadStandardError, this,
            [this, process] { KeepErrorTail(process->readAllStandardError()); });
    connect(process, &QProcess::finished, this, [this, process] {
        if (process != m_process.get())
            return;
        if (!m_passOnErrors)
            KeepErrorTail(process->readAllStandardError());
        // The engine's own processes may outlive the program's main one.
        KillGroup();
        m_pid = 0; // the group has gone: its number may come back for another
        Q_EMIT ended();
    });
    process->start();
    if (!process->waitForStarted(10000)) {
        *problem = process->errorString();
        process->disconnect(this);
        m_process.reset();
        return false;
    }
    m_pid = process->processId();
#ifdef Q_OS_WIN
    m_job = std::make_unique<Job>();
    m_job->handle = CreateJobObjectW(nullptr, nullptr);
    if (m_job->handle) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(m_job->handle, JobObjectExtendedLimitInformation, &limits,
                                sizeof limits);
        if (HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE,
                                       DWORD(process->processId()))) {
            AssignProcessToJobObject(m_job->handle, child);
            CloseHandle(child);
        }
    }
#endif
    return true;
}

bool ProcessBrowserLink::IsRunning() const {
    return m_process && m_process->state() != QProcess::NotRunning;
}

void ProcessBrowserLink::Write(const QByteArray& bytes) {
    if (IsRunning())
        m_process->write(bytes);
}

qint64 ProcessBrowserLink::ProcessId() const {
    return IsRunning() ? m_process->processId() : 0;
}

void ProcessBrowserLink::End(std::chrono::milliseconds grace) {
    if (!m_process)
        return;
    if (IsRunning()) {
        // The end of its input asks the program to finish by itself; only when `grace` runs out is
        // the group killed, with one more second to collect the process.
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(int(grace.count()))) {
            KillGroup();
            m_process->waitForFinished(1000);
        }
    }
    // If the finished handler has run, m_pid is 0 by now and on Unix this signals nothing.
    KillGroup();
    m_pid = 0;
}

void ProcessBrowserLink::KeepErrorTail(const QByteArray& bytes) {
    m_errorTail += bytes;
    // Cuts from the front, so the latest output stays: 4000 bytes held and 500 added make 4500,
    // and the first 404 go.
    if (m_errorTail.size() > kErrorTailBytes)
        m_errorTail.remove(0, m_errorTail.size() - kErrorTailBytes);
}

void ProcessBrowserLink::KillGroup() {
    if (!m_process)
        return;
#ifdef Q_OS_WIN
    if (m_job && m_job->handle)
        TerminateJobObject(m_job->handle, 1);
    m_process->kill();
#else
    // setsid made the child the leader of its group, so its process number is the group's too, and
    // the minus sign addresses the group. A 0 must not get here, as it would signal this program's
    // own group.
    if (m_pid > 0)
        ::kill(-pid_t(m_pid), SIGKILL);
    else if (m_process->state() != QProcess::NotRunning)
        m_process->kill();
#endif
}

// Windows lets a process pass on the right to the foreground only while it may take the foreground
// itself, so the call has to come before that is lost.
void AllowForegroundTo(qint64 pid) {
#ifdef Q_OS_WIN
    if (pid > 0)
        AllowSetForegroundWindow(DWORD(pid));
#else
    Q_UNUSED(pid);
#endif
}

QString BrowserProgramBesideThisProgram() {
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("vorlena-browser.exe");
#else
    const QString name = QStringLiteral("vorlena-browser");
#endif
    // The application object must exist by now, since applicationDirPath depends on it.
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}
